// Shared helpers of the tests: temporary folders, running outside validators, reading
// back what the writer produced.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Clock.h"

namespace testutil {

// While it lives, the clock stands at 2026-01-01 00:00, so that the creation date and the
// file identifier, which come from the clock, are the same in every run.
struct FixedClock {
    FixedClock() {
        platform::SetClock([] { return platform::LocalTime{2026, 1, 1, 0, 0, 0, 0, 4}; });
    }
    ~FixedClock() { platform::SetClock(nullptr); }
};

// A fresh folder of this process: ctest runs tests in parallel processes, and two tests
// that picked the same name must not wipe each other's files.
inline std::filesystem::path TempDir(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() /
               ("folimer-test-" + name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

struct CommandResult {
    int status = -1;     // exit status; -1 when the program could not be started or was killed
    std::string out;     // standard output
    std::string err;     // standard error
    std::string output;  // standard output, then standard error
};

struct RunOptions {
    std::filesystem::path workDir;  // empty: the test's own working directory
    std::vector<std::string> env;   // "NAME=value" entries added to the environment
};

// Runs a program with an argument vector, never through a shell: file names go to it
// as they are. args[0] is looked up on PATH when it has no slash.
inline CommandResult Run(const std::vector<std::string>& args, const RunOptions& options = {}) {
    CommandResult r;
    if (args.empty()) return r;
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0) return r;
    if (pipe(errPipe) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return r;
    }
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::string workDir = options.workDir.string();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) close(fd);
        if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(126);
        for (const std::string& e : options.env) putenv(const_cast<char*>(e.c_str()));
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(outPipe[1]);
    close(errPipe[1]);
    // Both pipes are drained together, so a program filling one of them never blocks.
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&r.out, &r.err};
    int open = 2;
    while (pid > 0 && open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[65536];
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (const pollfd& f : fds)
        if (f.fd >= 0) close(f.fd);
    int st = 0;
    if (pid > 0 && waitpid(pid, &st, 0) == pid && WIFEXITED(st)) r.status = WEXITSTATUS(st);
    r.output = r.out + r.err;
    return r;
}

// folimer-cli, built beside the tests: <build>/app/cli/folimer-cli.
inline std::filesystem::path CliPath() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return self.parent_path().parent_path() / "app/cli/folimer-cli";
}

inline std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteFile(const std::filesystem::path& p, const std::string& data) {
    std::ofstream out(p, std::ios::binary);
    out << data;
}

// qpdf --check must pass with no warnings.
// Names in Dir that hold ".tmp-": what the output writer leaves while it writes, or after
// a run was killed.
inline std::vector<std::string> Temporaries(const std::filesystem::path& dir) {
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().find(".tmp-") != std::string::npos)
            found.push_back(e.path().filename().string());
    return found;
}

inline std::string QpdfProblems(const std::filesystem::path& pdf) {
    CommandResult r = Run({"qpdf", "--check", pdf.string()});
    if (r.status != 0 || r.output.find("WARNING") != std::string::npos ||
        r.output.find("No syntax or stream encoding errors found") == std::string::npos)
        return r.output.empty() ? "qpdf failed" : r.output;
    return "";
}

inline std::string PdfToText(const std::filesystem::path& pdf) {
    return Run({"pdftotext", "-enc", "UTF-8", pdf.string(), "-"}).out;
}

// The RGB value of the pixel at (x, y) of a binary PPM (as pdftoppm and mutool write it);
// -1 in each channel outside the picture or for a file that is no PPM.
struct Pixel {
    int r = -1, g = -1, b = -1;
};
inline Pixel PpmPixel(const std::string& ppm, int x, int y) {
    int w = 0, h = 0, max = 0, used = 0;
    if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used) != 3 || x < 0 || y < 0 ||
        x >= w || y >= h)
        return {};
    size_t at = static_cast<size_t>(used) + 1 + (static_cast<size_t>(y) * w + x) * 3;
    if (at + 3 > ppm.size()) return {};
    auto byte = [&](size_t i) { return static_cast<unsigned char>(ppm[i]); };
    return {byte(at), byte(at + 1), byte(at + 2)};
}

// Strips white space, so extracted text can be compared whatever the line breaking.
inline std::string NoSpace(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t' && c != '\f') out += c;
    return out;
}

// The shared corpus of real books and metafiles: FOLIMER_CORPUS_DIR from the environment
// when set, else where the build expects it beside the repository.
inline std::filesystem::path CorpusDir() {
    const char* env = std::getenv("FOLIMER_CORPUS_DIR");
    return env && *env ? std::filesystem::path(env) : std::filesystem::path(FOLIMER_CORPUS_DIR);
}

// With FOLIMER_REQUIRE_CORPUS=1 (as CI runs) a missing corpus fails the tests that read it
// instead of skipping them, so that they cannot pass by not running.
inline bool CorpusRequired() {
    const char* env = std::getenv("FOLIMER_REQUIRE_CORPUS");
    return env && std::string(env) == "1";
}

// Whether the running test's full name (suite, instance and test) holds "Corpus".
inline bool NamedForTheCorpus() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    if (!info) return false;
    const std::string name = std::string(info->test_suite_name()) + "." + info->name();
    return name.find("Corpus") != std::string::npos;
}

// Runs a checker script of tests/pdfcheck with the system's python3.
inline CommandResult PdfCheck(const std::vector<std::string>& scriptAndArguments) {
    std::vector<std::string> args = {
        "/usr/bin/python3",
        std::string(FOLIMER_SOURCE_DIR) + "/tests/pdfcheck/" + scriptAndArguments.at(0)};
    args.insert(args.end(), scriptAndArguments.begin() + 1, scriptAndArguments.end());
    return Run(args);
}

}  // namespace testutil

// Skips the calling test when a corpus file (or folder) is missing, or fails it when the
// corpus is required. A test that reads the shared corpus carries "Corpus" in its name:
// that is what gives it the ctest label "corpus" (tests/CMakeLists.txt), so one that
// does not is refused here rather than left out of `ctest -L corpus`.
#define FOLIMER_NEED_CORPUS_FILE(path)                                                          \
    do {                                                                                        \
        ASSERT_TRUE(testutil::NamedForTheCorpus())                                              \
            << "a test that reads the shared corpus needs \"Corpus\" in its name";              \
        if (!std::filesystem::exists(path)) {                                                   \
            if (testutil::CorpusRequired())                                                     \
                FAIL() << "corpus file " << (path) << " is missing (FOLIMER_REQUIRE_CORPUS=1)"; \
            GTEST_SKIP() << "CORPUS NOT RUN: " << (path)                                        \
                         << " is missing; set FOLIMER_CORPUS_DIR to the corpus folder";         \
        }                                                                                       \
    } while (0)
