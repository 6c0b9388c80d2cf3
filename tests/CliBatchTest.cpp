// folimer-cli --jobs: several books at once, each PDF the one a sequential run writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TestUtil.h"

namespace fs = std::filesystem;

namespace {

// libfaketime fixes the clock for the whole child process, so two runs write the same
// date and file identifier.
constexpr const char* kFakeTime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

std::string Book(int seed, size_t size) {
    std::string gbk;
    uint32_t x = 2166136261u + static_cast<uint32_t>(seed);
    while (gbk.size() < size) {
        for (int i = 0; i < 200; ++i) {
            x = x * 1103515245u + 12345u;
            gbk += static_cast<char>(0xB0 + (x >> 16) % 0x20);
            gbk += static_cast<char>(0xA1 + (x >> 8) % 0x5D);
        }
        gbk += "\r\n";
    }
    return gbk;
}

testutil::CommandResult Batch(const fs::path& dir, const std::string& jobs,
                              const std::vector<std::string>& books) {
    std::vector<std::string> args = {testutil::CliPath().string(), "--jobs", jobs, "--output-dir",
                                     "out"};
    args.insert(args.end(), books.begin(), books.end());
    testutil::RunOptions options;
    options.workDir = dir;
    // Preloading puts libfaketime ahead of the AddressSanitizer runtime, which a sanitized
    // program refuses unless told that the order is intended.
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::string asanOptions = "ASAN_OPTIONS=verify_asan_link_order=0";
    if (asan && *asan) asanOptions += std::string(":") + asan;
    // Font caches of its own for the fixed clock, so that the system's stay valid.
    options.env = {
        "FAKETIME=2026-01-01 00:00:00", std::string("LD_PRELOAD=") + kFakeTime, asanOptions,
        "XDG_CACHE_HOME=" + (dir / "cache").string(),
        std::string("FONTCONFIG_FILE=") + FOLIMER_SOURCE_DIR + "/tools/fixed-clock-fonts.conf"};
    return testutil::Run(args, options);
}

TEST(CliBatch, JobsWriteWhatOneJobWritesAndGoOnPastAFailure) {
    ASSERT_TRUE(fs::exists(kFakeTime)) << "libfaketime is missing (bash run.sh installs it)";
    const auto dir = testutil::TempDir("cli-batch");
    std::vector<std::string> books;
    for (int i = 0; i < 4; ++i) {
        books.push_back("book" + std::to_string(i) + ".txt");
        testutil::WriteFile(dir / books.back(), Book(i, 20000 + 15000 * static_cast<size_t>(i)));
    }
    // A book that cannot be read, in the middle of the batch.
    books.insert(books.begin() + 2, "missing.txt");

    const testutil::CommandResult one = Batch(dir, "1", books);
    std::vector<std::string> sequential;
    for (const std::string& b : books)
        if (b != "missing.txt")
            sequential.push_back(testutil::ReadFile(dir / "out" / (b + ".pdf")));
    fs::remove_all(dir / "out");
    const testutil::CommandResult two = Batch(dir, "3", books);

    for (const testutil::CommandResult* r : {&one, &two}) {
        EXPECT_EQ(r->status, 1) << r->output;
        EXPECT_NE(r->err.find("folimer-cli: missing.txt was not converted: "), std::string::npos)
            << r->err;
        EXPECT_NE(r->err.find("1 of 5 files were not converted"), std::string::npos) << r->err;
        // Not a terminal: one line per finished book and nothing else on the output.
        EXPECT_EQ(std::count(r->out.begin(), r->out.end(), '\n'), 4) << r->out;
    }
    size_t k = 0;
    for (const std::string& b : books) {
        if (b == "missing.txt") continue;
        SCOPED_TRACE(b);
        const fs::path pdf = dir / "out" / (b + ".pdf");
        EXPECT_NE(two.out.find("out/" + b + ".pdf: "), std::string::npos) << two.out;
        const std::string parallel = testutil::ReadFile(pdf);
        EXPECT_FALSE(parallel.empty());
        EXPECT_TRUE(parallel == sequential[k++]) << "the PDF differs from the sequential run's";
        EXPECT_EQ(testutil::QpdfProblems(pdf), "");
    }
}

// --jobs takes a whole number of 1 or more and says so; it used to print a range up to a
// number of 309 digits. A number larger than an int is as many books as there are.
TEST(CliBatch, JobsMustBePositive) {
    const auto dir = testutil::TempDir("cli-batch-jobs");
    testutil::WriteFile(dir / "a.txt", "abc");
    testutil::RunOptions options;
    options.workDir = dir;
    for (const char* jobs : {"0", "00", "-1", "1.5", "two", ""}) {
        SCOPED_TRACE(jobs);
        const auto r =
            testutil::Run({testutil::CliPath().string(), "--jobs", jobs, "a.txt"}, options);
        EXPECT_EQ(r.status, 2) << r.output;
        EXPECT_TRUE(r.err.starts_with(std::string("--jobs: '") + jobs +
                                      "' is not a whole number of 1 or more\n"))
            << r.err;
        EXPECT_FALSE(fs::exists(dir / "ebook" / "a.txt.pdf"));
    }
    const auto r =
        testutil::Run({testutil::CliPath().string(), "--jobs", "99999999999", "a.txt"}, options);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(fs::exists(dir / "ebook" / "a.txt.pdf"));
}

}  // namespace
