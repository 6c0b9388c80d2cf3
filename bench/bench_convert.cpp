// Converts one book and reports the input rate, the page rate, the process's peak memory
// and the ratio of the time to the floor: what zlib alone needs, at level 6 on one core,
// to deflate the bytes the PDF must carry (its page contents and font programs, read back
// from the output and inflated). Or writes a generated Chinese book of a given size. One
// book per process, so the peak memory is that book's.
//
//   bench_convert [--english] [--workers N] BOOK [OUT.pdf]
//   bench_convert --generate MEGABYTES OUT.gbk.txt OUT.utf8.txt
#include <sys/resource.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ConvertSettings.h"
#include "platform/CodePages.h"

namespace {

// Paragraphs of common characters (the first level of GB2312) with Chinese punctuation
// and the odd ASCII word, chosen by a fixed generator so every run gets the same book.
int Generate(double megabytes, const std::string& gbkPath, const std::string& utf8Path) {
    const size_t target = static_cast<size_t>(megabytes * 1024 * 1024);
    uint64_t state = 0x9E3779B97F4A7C15ull;
    auto next = [&state](uint32_t n) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<uint32_t>(state % n);
    };
    std::string gbk;
    gbk.reserve(target + 1024);
    const char* words[] = {"PDF", "Folimer", "e-book", "2010", "OK"};
    while (gbk.size() < target) {
        gbk += "\xA1\xA1\xA1\xA1";  // two ideographic spaces open a paragraph
        const uint32_t length = 40 + next(400);
        for (uint32_t i = 0; i < length; ++i) {
            const uint32_t r = next(100);
            if (r < 6) {
                gbk += "\xA3\xAC";  // ，
            } else if (r < 8) {
                gbk += "\xA1\xA3";  // 。
            } else if (r < 9) {
                gbk += std::string(" ") + words[next(5)] + " ";
            } else {
                gbk += static_cast<char>(0xB0 + next(0xD7 - 0xB0));
                gbk += static_cast<char>(0xA1 + next(0xFE - 0xA1));
            }
        }
        gbk += "\xA1\xA3\r\n";
    }
    std::ofstream(gbkPath, std::ios::binary) << gbk;
    std::ofstream(utf8Path, std::ios::binary)
        << platform::WideToMultiByte(65001, platform::MultiByteToWide(936, gbk));
    return 0;
}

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

// The page contents and font programs of a PDF we wrote, inflated: each object starts on
// its own line as "N 0 obj", its dictionary holds "/Length N", font programs "/Length1".
std::vector<std::string> CarriedStreams(const std::string& pdf) {
    std::set<long> contents;
    for (size_t at = 0; (at = pdf.find("/Contents [", at)) != std::string::npos; ++at)
        contents.insert(std::strtol(pdf.c_str() + at + 11, nullptr, 10));
    std::vector<std::string> streams;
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
        streams.push_back(Inflate(pdf.substr(stream + 12, size)));
    }
    return streams;
}

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct TFloor {
    double wall = 0, cpu = 0;
};

// What zlib takes at level 6 on this thread to deflate the streams one by one, in wall
// and in processor seconds: on a shared machine only the latter is steady.
TFloor FloorSeconds(const std::vector<std::string>& streams) {
    std::vector<Bytef> out;
    const double cpuStart = ThreadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& s : streams) {
        uLongf size = compressBound(static_cast<uLong>(s.size()));
        out.resize(size);
        compress2(out.data(), &size, reinterpret_cast<const Bytef*>(s.data()),
                  static_cast<uLong>(s.size()), 6);
    }
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            ThreadCpuSeconds() - cpuStart};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--generate")
        return Generate(std::atof(argv[2]), argv[3], argv[4]);
    int arg = 1;
    bool english = false;
    int workers = 0;
    for (; arg < argc; ++arg) {
        const std::string a = argv[arg];
        if (a == "--english") {
            english = true;
        } else if (a == "--workers" && arg + 1 < argc) {
            workers = std::atoi(argv[++arg]);
        } else {
            break;
        }
    }
    if (arg >= argc) {
        std::fprintf(stderr,
                     "usage: bench_convert [--english] [--workers N] BOOK [OUT.pdf]\n"
                     "       bench_convert --generate MEGABYTES OUT.gbk.txt OUT.utf8.txt\n");
        return 2;
    }
    const std::string book = argv[arg];
    const std::string out = arg + 1 < argc
                                ? argv[arg + 1]
                                : (std::filesystem::temp_directory_path() /
                                   (std::filesystem::path(book).filename().string() + ".pdf"))
                                      .string();
    const double megabytes = static_cast<double>(std::filesystem::file_size(book)) / (1024 * 1024);

    const auto start = std::chrono::steady_clock::now();
    TConvertSettings settings;  // the window's defaults
    settings.InputFile = book;
    settings.OutputFile = out;
    settings.English = english;
    settings.Workers = workers;
    const TConvertOutcome result = RunConversion(settings);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!result.Ok) {
        std::fprintf(stderr, "bench_convert: %s: %s\n", book.c_str(), result.Message.c_str());
        return 1;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double peak = static_cast<double>(usage.ru_maxrss) / 1024;  // ru_maxrss is in KiB
    // Processor time as well as wall time: on a shared machine the wall clock also counts
    // the other programs' turns.
    auto secondsOf = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    const double cpu = secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime);
    const double budget = 3 * megabytes + 50;
    std::ostringstream pdf;
    pdf << std::ifstream(out, std::ios::binary).rdbuf();
    const TFloor floor = FloorSeconds(CarriedStreams(pdf.str()));
    std::printf(
        "%-24s %5.2f MB %5d pages | wall %6.3f s %6.2f MB/s %5.0f pages/s | cpu %6.3f s | "
        "peak %5.1f MB (budget %.0f: %s) | floor %.3f s (cpu %.3f s) | ratio wall %.2f, "
        "cpu %.2f\n",
        std::filesystem::path(book).filename().string().c_str(), megabytes, result.Pages, seconds,
        megabytes / seconds, result.Pages / seconds, cpu, peak, budget,
        peak <= budget ? "ok" : "over", floor.wall, floor.cpu, seconds / floor.wall,
        cpu / floor.cpu);
    return 0;
}
