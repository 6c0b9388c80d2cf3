#include "fuzz/FuzzEntries.h"

#include <exception>
#include <vector>

#include "pdf/fonts/pdfttf.h"
#include "platform/BinaryReader.h"
#include "platform/FontFile.h"
#include "platform/Sfnt.h"

namespace {

std::span<const uint8_t> AsBytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Codes that reach the usual paths: the space, the quotation mark the subsetters add,
// Latin letters (one adjacent run), a composite-prone accented letter, a code page 1252
// symbol, an ideograph and the cmap terminator.
constexpr uint16_t kProbeCodes[] = {0x20, 0x22, 0x41,   0x42,   0x43,
                                    0xC0, 0xE9, 0x20AC, 0x4E00, 0xFFFF};

}  // namespace

TFontTableSource SfntTableSource(std::span<const uint8_t> file, uint32_t faceIndex) {
    return [file, faceIndex](uint32_t tag, platform::FontBytes& out) {
        // Each table in a buffer of its own size, so that a read past its end is caught by
        // the address sanitizer and not hidden by the table that follows it in the file.
        if (tag == 0) {
            out = platform::FontBytes(std::vector<uint8_t>(file.begin(), file.end()));
            return true;
        }
        std::optional<platform::SfntFace> face =
            platform::SfntFace::Parse(file, static_cast<int>(faceIndex));
        if (!face || !face->Find(tag)) return false;
        const std::span<const uint8_t> table = face->Table(tag);
        out = platform::FontBytes(std::vector<uint8_t>(table.begin(), table.end()));
        return true;
    };
}

std::string CheckFontDirectory(std::span<const uint8_t> program, bool padded) {
    try {
        platform::BEReader r(program);
        if (r.U32At(0) != 0x00010000) return "sfnt version";
        const uint16_t n = r.U16At(4);
        const platform::SfntSearchFields search =
            platform::SfntSearchFieldsFor(n, platform::kSfntTableRecordSize);
        if (r.U16At(6) != search.searchRange || r.U16At(8) != search.entrySelector ||
            r.U16At(10) != search.rangeShift)
            return "search fields";
        size_t expected = 12 + 16 * size_t(n);
        for (size_t i = 0; i < n; ++i) {
            const size_t rec = 12 + 16 * i;
            const size_t offset = r.U32At(rec + 8);
            const size_t length = r.U32At(rec + 12);
            if (offset != expected) return "table " + std::to_string(i) + " offset";
            if (offset > program.size() || length > program.size() - offset)
                return "table " + std::to_string(i) + " outside the program";
            if (platform::SfntChecksum(program.subspan(offset, length)) != r.U32At(rec + 4))
                return "table " + std::to_string(i) + " checksum";
            expected = offset + (padded ? (length + 3) & ~size_t(3) : length);
        }
        if (expected != program.size()) return "trailing bytes";
    } catch (const platform::EReadError& e) {
        return e.what();
    }
    return "";
}

int FuzzTTFData(const uint8_t* data, size_t size) {
    if (size > kMaxFuzzInput) return 0;
    const std::span<const uint8_t> file(data, size);
    std::string program;
    try {
        TTTFData font(SfntTableSource(file), size % 2 == 1);
        for (uint16_t code : kProbeCodes) {
            font.GetCharWidth(code);
            font.UseChar(code);
        }
        font.UseGlyph(3);
        font.WriteSubset(program);
        std::string cmap = font.GetWArray();
        font.WriteToUnicode("TT1", cmap);
    } catch (const std::exception&) {
        return 0;
    }
    return CheckFontDirectory(AsBytes(program), true).empty() ? 0 : 1;
}

int FuzzAnsiSubset(const uint8_t* data, size_t size) {
    if (size > kMaxFuzzInput) return 0;
    const TFontTableSource source = SfntTableSource(std::span<const uint8_t>(data, size));
    const std::vector<std::vector<uint16_t>> requests = {
        {0x41}, {0x20}, {0x41, 0xA0}, {0x21, 0x41, 0x42, 0x43, 0x61, 0xC0, 0xE9, 0x20AC}};
    int result = 0;
    for (const std::vector<uint16_t>& codes : requests) {
        std::string program;
        try {
            SubsetAnsiFont(source, "Fuzz", 0, program, uint16_t(codes.size()), codes.data());
        } catch (const std::exception&) {
            continue;
        }
        if (!CheckFontDirectory(AsBytes(program), false).empty()) result = 1;
    }
    return result;
}
