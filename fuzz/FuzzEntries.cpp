#include "fuzz/FuzzEntries.h"

#include <exception>
#include <vector>

#include "pdf/fonts/pdfsfnt.h"
#include "pdf/fonts/pdfttf.h"
#include "platform/BinaryReader.h"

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
    return [file, faceIndex](uint32_t tag, std::vector<uint8_t>& out) {
        if (tag == 0) {
            out.assign(file.begin(), file.end());
            return true;
        }
        try {
            platform::BEReader r(file);
            size_t dir = 0;
            if (r.U32At(0) == FontTableTag("ttcf")) {
                if (faceIndex >= r.U32At(8)) return false;
                dir = r.U32At(12 + 4 * size_t(faceIndex));
            } else if (faceIndex != 0) {
                return false;
            }
            const uint16_t numTables = r.U16At(dir + 4);
            for (size_t i = 0; i < numTables; ++i) {
                const size_t rec = dir + 12 + 16 * i;
                if (r.U32At(rec) != tag) continue;
                const size_t offset = r.U32At(rec + 8);
                const size_t length = r.U32At(rec + 12);
                if (offset > file.size() || length > file.size() - offset) return false;
                out.assign(file.begin() + offset, file.begin() + offset + length);
                return true;
            }
        } catch (const platform::ReadError&) {
        }
        return false;
    };
}

std::string CheckFontDirectory(std::span<const uint8_t> program, bool padded) {
    try {
        platform::BEReader r(program);
        if (r.U32At(0) != 0x00010000) return "sfnt version";
        const uint16_t n = r.U16At(4);
        uint16_t selector = 0;
        while (n >> (selector + 1)) ++selector;
        if (r.U16At(6) != 16u << selector || r.U16At(8) != selector ||
            r.U16At(10) != 16 * n - (16u << selector))
            return "search fields";
        size_t expected = 12 + 16 * size_t(n);
        for (size_t i = 0; i < n; ++i) {
            const size_t rec = 12 + 16 * i;
            const size_t offset = r.U32At(rec + 8);
            const size_t length = r.U32At(rec + 12);
            if (offset != expected) return "table " + std::to_string(i) + " offset";
            if (offset > program.size() || length > program.size() - offset)
                return "table " + std::to_string(i) + " outside the program";
            if (sfnt::TableChecksum(program.subspan(offset, length)) != r.U32At(rec + 4))
                return "table " + std::to_string(i) + " checksum";
            expected = offset + (padded ? (length + 3) & ~size_t(3) : length);
        }
        if (expected != program.size()) return "trailing bytes";
    } catch (const platform::ReadError& e) {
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
