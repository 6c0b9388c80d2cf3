// The platform's sfnt reader under arbitrary input: the table directory of every face,
// metrics, 1252 widths, character map look-ups and the stand-alone copy of a face; and the
// same input as a font file on disk, read through its mapping and table by table.
// Shared by the libFuzzer target fuzz_sfnt and the replay in PlatformFontsTest.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "platform/FontFile.h"
#include "platform/FontFileBytes.h"

// 0 unless the face as a file on disk reads otherwise than the face in memory: both ways
// of reading the file must find the same faces and hand out the same table bytes.
inline int FuzzSfntOnDisk(std::span<const uint8_t> file, int faces) {
    // Written aside and renamed into place, as a font update is: the name's mapping from
    // the previous input is then seen to be stale.
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    const std::string path = (dir / ("fuzz-sfnt-" + std::to_string(getpid()) + ".ttf")).string();
    {
        std::ofstream out(path + ".new", std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        if (!out) return 0;
    }
    std::rename((path + ".new").c_str(), path.c_str());
    int result = 0;
    for (int i = 0; i <= faces && result == 0; ++i) {
        const std::optional<platform::SfntFace> memory = platform::SfntFace::Parse(file, i);
        for (const std::optional<platform::FaceOnDisk>& disk :
             {platform::FaceOnDisk::Open(path, i), platform::FaceOnDisk::Read(path, i)}) {
            if (disk.has_value() != memory.has_value()) result = 1;
            if (!disk || !memory) continue;
            if (disk->Tables().size() != memory->Tables().size()) result = 1;
            for (const platform::SfntTableRecord& rec : memory->Tables()) {
                platform::FontBytes bytes;
                const std::span<const uint8_t> expected = memory->Table(rec.tableTag);
                if (!disk->Table(rec.tableTag, bytes) ||
                    !std::equal(bytes.begin(), bytes.end(), expected.begin(), expected.end()))
                    result = 1;
            }
        }
    }
    std::remove(path.c_str());
    return result;
}

// 0 unless an invariant breaks: a stand-alone copy of a face must parse again with the
// same tables.
inline int FuzzSfnt(const uint8_t* data, size_t size) {
    if (size > (size_t(1) << 20)) return 0;
    const std::span<const uint8_t> file(data, size);
    const int faces = std::min(platform::SfntFaceCount(file), 4);
    if (size > 0 && FuzzSfntOnDisk(file, faces) != 0) return 1;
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
