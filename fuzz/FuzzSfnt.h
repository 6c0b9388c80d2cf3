// The platform's sfnt reader under arbitrary input: the table directory of every face,
// metrics, 1252 widths, character map look-ups and the stand-alone copy of a face.
// Shared by the libFuzzer target fuzz_sfnt and the replay in PlatformFontsTest.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/FontFile.h"

// 0 unless an invariant breaks: a stand-alone copy of a face must parse again with the
// same tables.
inline int FuzzSfnt(const uint8_t* data, size_t size) {
    if (size > (size_t(1) << 20)) return 0;
    const std::span<const uint8_t> file(data, size);
    const int faces = std::min(platform::SfntFaceCount(file), 4);
    for (int i = 0; i < faces; ++i) {
        std::optional<platform::SfntFace> face = platform::SfntFace::Parse(file, i);
        if (!face) continue;
        platform::TextMetrics tm;
        platform::OutlineMetrics om;
        platform::ReadFaceMetrics(*face, tm, om);
        int32_t widths[256];
        platform::ReadAnsiWidths(*face, widths);
        if (std::optional<platform::SfntCmap> cmap = platform::SfntCmap::Load(*face))
            for (uint32_t c : {0x0u, 0x41u, 0xF041u, 0x4E2Du, 0xFFFFu, 0x1F600u, 0x10FFFFu})
                cmap->Glyph(c);
        if (!face->InCollection()) continue;
        std::vector<uint8_t> alone = face->StandaloneFont();
        if (alone.empty()) continue;
        std::optional<platform::SfntFace> again = platform::SfntFace::Parse(alone, 0);
        if (!again || again->InCollection()) return 1;
        for (const platform::SfntTableRecord& rec : again->Tables()) {
            std::span<const uint8_t> copy = again->Table(rec.tableTag),
                                     source = face->Table(rec.tableTag);
            if (rec.tableTag == platform::SfntTag("head")) continue;  // checkSumAdjustment differs
            if (!std::equal(copy.begin(), copy.end(), source.begin(), source.end())) return 1;
        }
    }
    return 0;
}
