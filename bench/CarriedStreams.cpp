#include "CarriedStreams.h"

#include <zlib.h>

#include <cstdlib>
#include <set>

namespace {

std::string Inflate(const std::string& data) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return {};
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    std::string out;
    int rc = Z_OK;
    while (rc == Z_OK) {
        char buffer[1 << 16];
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
    }
    inflateEnd(&z);
    return out;
}

}  // namespace

TCarriedStreams CarriedStreams(const std::string& pdf) {
    std::set<long> contents;
    for (size_t at = 0; (at = pdf.find("/Contents [", at)) != std::string::npos; ++at)
        contents.insert(std::strtol(pdf.c_str() + at + 11, nullptr, 10));
    TCarriedStreams streams;
    for (size_t at = 0; (at = pdf.find(" 0 obj\r\n", at)) != std::string::npos; ++at) {
        const size_t line = pdf.rfind('\n', at);
        const long number = std::strtol(pdf.c_str() + line + 1, nullptr, 10);
        const size_t end = pdf.find("endobj", at);
        const size_t stream = pdf.find(">>\r\nstream\r\n", at);
        if (stream == std::string::npos || stream > end) continue;
        const std::string dict = pdf.substr(at, stream - at);
        const size_t length = dict.find("/Length ");
        const bool font = dict.find("/Length1 ") != std::string::npos;
        if (length == std::string::npos || (!font && contents.count(number) == 0)) continue;
        const size_t size = std::strtoul(dict.c_str() + length + 8, nullptr, 10);
        (font ? streams.FontPrograms : streams.Contents)
            .push_back(Inflate(pdf.substr(stream + 12, size)));
    }
    return streams;
}
