// The figures the compression choice rests on: every deflate encoder we could use, at
// each of its levels, over the page contents and the font programs of PDFs we wrote (read
// back and inflated), one stream at a time as the writer deflates them. For each: the
// bytes out against today's (contents at zlib's default level, font programs at 9) and
// the processor seconds on this thread.
//
//   bench_codecs OUT.pdf...
#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BookText.h"
#include "CarriedStreams.h"

namespace {

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Compresses one stream into out (zlib format), returning the size.
using TEncoder = std::function<size_t(const std::string& in, std::vector<uint8_t>& out)>;

size_t Zlib(int level, const std::string& in, std::vector<uint8_t>& out) {
    uLongf size = compressBound(static_cast<uLong>(in.size()));
    out.resize(size);
    compress2(out.data(), &size, reinterpret_cast<const Bytef*>(in.data()),
              static_cast<uLong>(in.size()), level);
    return size;
}

size_t Isal(int level, const std::string& in, std::vector<uint8_t>& out) {
    static const uint32_t kBuffer[] = {ISAL_DEF_LVL0_DEFAULT, ISAL_DEF_LVL1_DEFAULT,
                                       ISAL_DEF_LVL2_DEFAULT, ISAL_DEF_LVL3_DEFAULT};
    std::vector<uint8_t> levelBuffer(kBuffer[level]);
    isal_zstream s;
    isal_deflate_init(&s);
    s.level = static_cast<uint32_t>(level);
    s.level_buf = levelBuffer.data();
    s.level_buf_size = static_cast<uint32_t>(levelBuffer.size());
    s.gzip_flag = IGZIP_ZLIB;
    s.end_of_stream = 1;
    s.flush = NO_FLUSH;
    out.resize(in.size() + in.size() / 8 + 1024);
    s.next_in = reinterpret_cast<uint8_t*>(const_cast<char*>(in.data()));
    s.avail_in = static_cast<uint32_t>(in.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uint32_t>(out.size());
    if (isal_deflate_stateless(&s) != COMP_OK) return SIZE_MAX;
    return s.total_out;
}

struct TResult {
    size_t Bytes = 0;
    double Seconds = 0;
};

TResult Measure(const std::vector<std::string>& streams, const TEncoder& encode) {
    std::vector<uint8_t> out;
    TResult r;
    const double start = ThreadCpuSeconds();
    for (const std::string& s : streams) r.Bytes += encode(s, out);
    r.Seconds = ThreadCpuSeconds() - start;
    return r;
}

struct TCodec {
    std::string Name;
    TEncoder Encode;
};

std::vector<TCodec> Codecs() {
    std::vector<TCodec> codecs;
    for (int level = 1; level <= 9; ++level)
        codecs.push_back({"zlib " + std::to_string(level),
                          [level](const std::string& in, std::vector<uint8_t>& out) {
                              return Zlib(level, in, out);
                          }});
    for (int level = 1; level <= 12; ++level) {
        // One compressor per level, made once, as the writer keeps one per thread.
        std::shared_ptr<libdeflate_compressor> c(libdeflate_alloc_compressor(level),
                                                 libdeflate_free_compressor);
        codecs.push_back({"libdeflate " + std::to_string(level),
                          [c](const std::string& in, std::vector<uint8_t>& out) {
                              out.resize(libdeflate_zlib_compress_bound(c.get(), in.size()));
                              return libdeflate_zlib_compress(c.get(), in.data(), in.size(),
                                                              out.data(), out.size());
                          }});
    }
    for (int level = 0; level <= 3; ++level)
        codecs.push_back({"isa-l " + std::to_string(level),
                          [level](const std::string& in, std::vector<uint8_t>& out) {
                              return Isal(level, in, out);
                          }});
    return codecs;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_codecs OUT.pdf...\n");
        return 2;
    }
    TCarriedStreams all;
    for (int i = 1; i < argc; ++i) {
        TCarriedStreams one = CarriedStreams(ReadWholeFile(argv[i]));
        for (std::string& s : one.Contents) all.Contents.push_back(std::move(s));
        for (std::string& s : one.FontPrograms) all.FontPrograms.push_back(std::move(s));
    }
    const std::vector<TCodec> codecs = Codecs();
    const struct {
        const char* Name;
        const std::vector<std::string>& Streams;
        int TodayLevel;
    } kinds[] = {{"page contents", all.Contents, 6}, {"font programs", all.FontPrograms, 9}};
    for (const auto& kind : kinds) {
        size_t raw = 0;
        for (const std::string& s : kind.Streams) raw += s.size();
        const TResult today = Measure(kind.Streams, codecs[size_t(kind.TodayLevel - 1)].Encode);
        std::printf("%s: %zu streams, %.2f MB; today (zlib %d) %zu bytes, %.3f s\n", kind.Name,
                    kind.Streams.size(), double(raw) / 1048576.0, kind.TodayLevel, today.Bytes,
                    today.Seconds);
        for (const TCodec& codec : codecs) {
            const TResult r = Measure(kind.Streams, codec.Encode);
            std::printf("  %-14s %10zu bytes %+7.2f %% | cpu %7.3f s %8.1f MB/s %6.2f x today\n",
                        codec.Name.c_str(), r.Bytes,
                        100.0 * (double(r.Bytes) / double(today.Bytes) - 1), r.Seconds,
                        double(raw) / 1048576.0 / r.Seconds, r.Seconds / today.Seconds);
        }
    }
    return 0;
}
