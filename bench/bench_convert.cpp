// Converts one book and reports the input rate, the page rate, the process's peak memory
// and the ratio of the time to the floor: what zlib alone needs, at level 6 on one core,
// to deflate the bytes the PDF must carry (its page contents and font programs, read back
// from the output and inflated). Or writes a generated Chinese book of a given size. One
// book per process, so the peak memory is that book's.
//
//   bench_convert [--english] [--workers N] [--compression fast|default|max] BOOK [OUT.pdf]
//   bench_convert --generate MEGABYTES OUT.gbk.txt OUT.utf8.txt
//   bench_convert --floor OUT.pdf...   (the floor of PDFs already written, summed)
#include <sys/resource.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BookText.h"
#include "CarriedStreams.h"
#include "ConvertSettings.h"
#include "SettingsTable.h"
#include "platform/CodePages.h"
#include "platform/ProcessMemory.h"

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

// The floor of the PDFs: their page contents and font programs, all deflated one by one.
TFloor FloorOf(const std::vector<std::string>& pdfs) {
    std::vector<std::string> streams;
    for (const std::string& path : pdfs) {
        TCarriedStreams carried = CarriedStreams(ReadWholeFile(path));
        for (std::string& s : carried.Contents) streams.push_back(std::move(s));
        for (std::string& s : carried.FontPrograms) streams.push_back(std::move(s));
    }
    return FloorSeconds(streams);
}

}  // namespace

int main(int argc, char** argv) {
    platform::KeepFreedMemory();
    if (argc == 5 && std::string(argv[1]) == "--generate")
        return Generate(std::atof(argv[2]), argv[3], argv[4]);
    if (argc >= 3 && std::string(argv[1]) == "--floor") {
        const TFloor floor = FloorOf(std::vector<std::string>(argv + 2, argv + argc));
        std::printf("%.3f %.3f\n", floor.wall, floor.cpu);
        return 0;
    }
    int arg = 1;
    bool english = false;
    int workers = 0;
    std::string compression = "max";
    for (; arg < argc; ++arg) {
        const std::string a = argv[arg];
        if (a == "--english") {
            english = true;
        } else if (a == "--workers" && arg + 1 < argc) {
            workers = std::atoi(argv[++arg]);
        } else if (a == "--compression" && arg + 1 < argc) {
            compression = argv[++arg];
        } else {
            break;
        }
    }
    if (arg >= argc) {
        std::fprintf(
            stderr,
            "usage: bench_convert [--english] [--workers N] [--compression fast|default|max] "
            "BOOK [OUT.pdf]\n"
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
    if (!SetChoice(SettingRow("Compression"), compression, settings)) {
        std::fprintf(stderr, "bench_convert: no compression %s\n", compression.c_str());
        return 2;
    }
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
    const size_t outSize = std::filesystem::file_size(out);
    const TFloor floor = FloorOf({out});
    std::printf(
        "%-24s %-7s %5.2f MB %5d pages | wall %6.3f s %6.2f MB/s %5.0f pages/s | cpu %6.3f s | "
        "peak %5.1f MB (budget %.0f: %s) | out %9zu bytes | floor %.3f s (cpu %.3f s) | ratio "
        "wall %.2f, cpu %.2f\n",
        std::filesystem::path(book).filename().string().c_str(), compression.c_str(), megabytes,
        result.Pages, seconds, megabytes / seconds, result.Pages / seconds, cpu, peak, budget,
        peak <= budget ? "ok" : "over", outSize, floor.wall, floor.cpu, seconds / floor.wall,
        cpu / floor.cpu);
    return 0;
}
