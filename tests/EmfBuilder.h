// A tiny writer of enhanced-metafile bytes for tests: a header record, then records made
// of 32-bit fields, then EMR_EOF. Sizes and counts are filled in unless a test damages
// them on purpose.
#pragma once

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "metafile/records/EmfReader.h"
#include "platform/BinaryReader.h"

namespace emftest {

inline uint32_t F(float v) { return std::bit_cast<uint32_t>(v); }
inline uint32_t I(int32_t v) { return static_cast<uint32_t>(v); }

class EmfBuilder {
  public:
    platform::RectL bounds{0, 0, 99, 49};
    platform::RectL frame{0, 0, 2646, 1323};
    uint16_t nHandles = 8;
    platform::SizeL device{1920, 1440};
    platform::SizeL millimeters{508, 381};
    std::u16string description;

    // A record of the type with these 32-bit fields after the type and size.
    EmfBuilder& Record(uint32_t type, std::initializer_list<uint32_t> fields) {
        return Record(type, std::vector<uint32_t>(fields));
    }
    EmfBuilder& Record(uint32_t type, const std::vector<uint32_t>& fields) {
        std::string r;
        platform::PutU32LE(r, type);
        platform::PutU32LE(r, static_cast<uint32_t>(8 + 4 * fields.size()));
        for (uint32_t v : fields) platform::PutU32LE(r, v);
        records_ += r;
        return *this;
    }
    // Bytes as they stand, for damaged records.
    EmfBuilder& Raw(const std::string& bytes) {
        records_ += bytes;
        return *this;
    }
    // A logical font record for slot `slot`.
    EmfBuilder& Font(uint32_t slot, int32_t height, int32_t weight, const std::u16string& face) {
        std::string r;
        platform::PutU32LE(r, platform::EMR_EXTCREATEFONTINDIRECTW);
        platform::PutU32LE(r, 104);
        platform::PutU32LE(r, slot);
        for (int32_t v : {height, 0, 0, 0, weight}) platform::PutU32LE(r, I(v));
        platform::PutU32LE(r, 0);  // italic … charset
        platform::PutU32LE(r, 0);  // precisions, quality, pitch
        for (size_t i = 0; i < 32; ++i)
            platform::PutU16LE(r, i < face.size() ? static_cast<uint16_t>(face[i]) : 0);
        records_ += r;
        return *this;
    }

    // The whole metafile; `eof` false leaves the closing record out.
    std::vector<uint8_t> Bytes(bool eof = true) const {
        std::string body = records_;
        if (eof) {
            for (uint32_t v : {14u, 20u, 0u, 16u, 20u}) platform::PutU32LE(body, v);
        }
        const uint32_t descBytes = static_cast<uint32_t>((description.size() * 2 + 3) / 4 * 4);
        const uint32_t headerSize = 108 + descBytes;
        std::string h;
        platform::PutU32LE(h, platform::EMR_HEADER);
        platform::PutU32LE(h, headerSize);
        for (const platform::RectL& r : {bounds, frame})
            for (int32_t v : {r.left, r.top, r.right, r.bottom}) platform::PutU32LE(h, I(v));
        platform::PutU32LE(h, platform::ENHMETA_SIGNATURE);
        platform::PutU32LE(h, 0x10000);
        platform::PutU32LE(h, static_cast<uint32_t>(headerSize + body.size()));
        platform::PutU32LE(h, 0);  // nRecords, not trusted by the reader
        platform::PutU16LE(h, nHandles);
        platform::PutU16LE(h, 0);
        platform::PutU32LE(h, static_cast<uint32_t>(description.size()));
        platform::PutU32LE(h, description.empty() ? 0 : 108);
        platform::PutU32LE(h, 0);  // nPalEntries
        for (int32_t v : {device.cx, device.cy, millimeters.cx, millimeters.cy})
            platform::PutU32LE(h, I(v));
        for (uint32_t v : {0u, 0u, 0u}) platform::PutU32LE(h, v);  // no pixel format, no OpenGL
        platform::PutU32LE(h, I(millimeters.cx * 1000));
        platform::PutU32LE(h, I(millimeters.cy * 1000));
        for (char16_t c : description) platform::PutU16LE(h, static_cast<uint16_t>(c));
        h.resize(headerSize, '\0');
        std::string all = h + body;
        return std::vector<uint8_t>(all.begin(), all.end());
    }

  private:
    std::string records_;
};

}  // namespace emftest
