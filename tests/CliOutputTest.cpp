// What folimer-cli leaves under an output name when a run is interrupted, fails, races
// another run or meets a second input of the same name: the previous file or a whole new
// one, never a part, and no temporary beside it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TestUtil.h"

namespace fs = std::filesystem;

namespace {

fs::path CliPath() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path() /
           "app/cli/folimer-cli";
}

// A child that runs on while the test watches it: its output goes to files in its
// working folder, and a file size limit (with SIGXFSZ ignored, so that a write past it
// fails with EFBIG) stands in for a full disk.
struct Child {
    pid_t pid = -1;
    fs::path out, err;
};

Child Spawn(const std::vector<std::string>& args, const fs::path& workDir, const std::string& tag,
            rlim_t fileSizeLimit = RLIM_INFINITY) {
    Child c;
    c.out = workDir / (tag + ".stdout");
    c.err = workDir / (tag + ".stderr");
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::string dir = workDir.string(), out = c.out.string(), err = c.err.string();
    c.pid = fork();
    if (c.pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(126);
        if (fileSizeLimit != RLIM_INFINITY) {
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
            signal(SIGXFSZ, SIG_IGN);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    return c;
}

// The raw wait status.
int Finish(const Child& c) {
    int status = 0;
    if (waitpid(c.pid, &status, 0) != c.pid) return -1;
    return status;
}

// A PDF with the creation time and the file identifier blanked: both runs of the same
// settings give the same bytes then. Both fields have a fixed length, so no offset moves.
std::string Comparable(std::string pdf) {
    pdf = std::regex_replace(pdf, std::regex(R"(/CreationDate \(D:[0-9]{14}\))"),
                             "/CreationDate (D:00000000000000)");
    return std::regex_replace(pdf, std::regex(R"(/ID \[<[0-9a-f]{32}><[0-9a-f]{32}>\])"),
                              "/ID [<0><0>]");
}

// Lines of one book, long enough that writing its PDF takes a while.
std::string BigBook(int lines) {
    std::string s;
    s.reserve(static_cast<size_t>(lines) * 64);
    for (int i = 0; i < lines; ++i)
        s += "Line " + std::to_string(i) + " of a book that is long enough to be interrupted.\r\n";
    return s;
}

class CliOutput : public testing::Test {
  protected:
    void SetUp() override {
        cli_ = CliPath();
        ASSERT_TRUE(fs::exists(cli_)) << "folimer-cli not built at " << cli_;
        dir_ = testutil::TempDir(std::string("cli-output-") +
                                 testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_ / "out");
    }
    testutil::CommandResult Cli(std::vector<std::string> args) const {
        args.insert(args.begin(), cli_.string());
        return testutil::Run(args, {.workDir = dir_, .env = {}});
    }
    // A good PDF under out/<name>.pdf, from a small text of that name.
    std::string PreviousPdf(const std::string& name) const {
        testutil::WriteFile(dir_ / name, "The previous edition.\r\n");
        const auto r = Cli({"--output-dir", "out", name});
        EXPECT_EQ(r.status, 0) << r.output;
        return testutil::ReadFile(dir_ / "out" / (name + ".pdf"));
    }
    fs::path cli_, dir_;
};

// Interrupted while writing (seen by its temporary appearing), the program removes the
// temporary and dies of the signal; the previous PDF is untouched. It used to leave a
// damaged PDF under the name instead.
TEST_F(CliOutput, ASignalLeavesThePreviousFileAndNoTemporary) {
    const std::string previous = PreviousPdf("big.txt");
    ASSERT_FALSE(previous.empty());
    testutil::WriteFile(dir_ / "big.txt", BigBook(100000));
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        const Child c = Spawn({cli_.string(), "--output-dir", "out", "big.txt"}, dir_, "signal");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool writing = false;
        while (!writing && std::chrono::steady_clock::now() < deadline) {
            writing = !testutil::Temporaries(dir_ / "out").empty();
            if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Some of the file is written, not just created.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        kill(c.pid, sig);
        const int status = Finish(c);
        ASSERT_TRUE(writing) << "no temporary appeared";
        ASSERT_TRUE(WIFSIGNALED(status))
            << "the run was not interrupted: status " << status << " " << testutil::ReadFile(c.err);
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_EQ(testutil::ReadFile(dir_ / "out/big.txt.pdf"), previous);
        EXPECT_EQ(testutil::Temporaries(dir_ / "out"), std::vector<std::string>{});
    }
}

// Killed with SIGKILL, a run cannot clean up: its temporary stays beside the previous PDF,
// and the next run of that output removes it. Such files used to pile up for good.
TEST_F(CliOutput, AKilledRunsTemporaryIsRemovedByTheNextRun) {
    const std::string previous = PreviousPdf("big.txt");
    ASSERT_FALSE(previous.empty());
    testutil::WriteFile(dir_ / "big.txt", BigBook(100000));
    const Child c = Spawn({cli_.string(), "--output-dir", "out", "big.txt"}, dir_, "killed");
    // Killed once some of the PDF is written, not just its file made.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (bool writing = false; !writing && std::chrono::steady_clock::now() < deadline;) {
        for (const std::string& name : testutil::Temporaries(dir_ / "out")) {
            std::error_code ec;
            const auto size = fs::file_size(dir_ / "out" / name, ec);
            writing = writing || (!ec && size > 0);
        }
        if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(c.pid, SIGKILL);
    const int status = Finish(c);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the run was not killed: status " << status << " " << testutil::ReadFile(c.err);
    const std::vector<std::string> left = testutil::Temporaries(dir_ / "out");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].rfind("big.txt.pdf.tmp-" + std::to_string(c.pid) + "-", 0), 0u) << left[0];
    EXPECT_GT(fs::file_size(dir_ / "out" / left[0]), 0u);
    EXPECT_EQ(testutil::ReadFile(dir_ / "out/big.txt.pdf"), previous);

    const auto r = Cli({"--output-dir", "out", "big.txt"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(testutil::Temporaries(dir_ / "out"), std::vector<std::string>{});
    EXPECT_EQ(testutil::QpdfProblems(dir_ / "out/big.txt.pdf"), "");
}

// An output that is no regular file or is one of the books, and a folder named as a book,
// are refused with the reason; the rest of the batch converts and a linked output is
// written at the file the link names. A FIFO used to be replaced by a regular file, and a
// book named like another's output was overwritten by it.
TEST_F(CliOutput, OutputsThatAreNoRegularFileOrABookAreRefused) {
    for (const char* name : {"piped.txt", "b.txt", "linked.txt"})
        testutil::WriteFile(dir_ / name, std::string("Book ") + name + "\r\n");
    testutil::WriteFile(dir_ / "b.txt.pdf", "A book whose name ends in .pdf.\r\n");
    ASSERT_EQ(::mkfifo((dir_ / "piped.txt.pdf").c_str(), 0644), 0);
    fs::create_directories(dir_ / "books");
    fs::create_directories(dir_ / "pdf");
    testutil::WriteFile(dir_ / "pdf/real.pdf", "old");
    fs::create_symlink("pdf/real.pdf", dir_ / "linked.txt.pdf");

    const auto r =
        Cli({"--output-dir", ".", "piped.txt", "b.txt", "books", "b.txt.pdf", "linked.txt"});
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_EQ(r.err,
              "folimer-cli: piped.txt was not converted: its output ./piped.txt.pdf is a FIFO "
              "(named pipe), not a regular file\n"
              "folimer-cli: b.txt was not converted: its output ./b.txt.pdf is the same file as "
              "the input b.txt.pdf; the output must be a file other than the inputs\n"
              "folimer-cli: books was not converted: it is a folder, not a text file; name the "
              "books in it, e.g. books/*.txt\n"
              "folimer-cli: 3 of 5 files were not converted\n");
    EXPECT_EQ(fs::status(dir_ / "piped.txt.pdf").type(), fs::file_type::fifo);
    EXPECT_EQ(testutil::ReadFile(dir_ / "b.txt.pdf"), "A book whose name ends in .pdf.\r\n");
    EXPECT_EQ(testutil::NoSpace(testutil::PdfToText(dir_ / "b.txt.pdf.pdf")),
              "Abookwhosenameendsin.pdf.");
    EXPECT_TRUE(fs::is_symlink(dir_ / "linked.txt.pdf"));
    EXPECT_EQ(testutil::NoSpace(testutil::PdfToText(dir_ / "pdf/real.pdf")), "Booklinked.txt");
    EXPECT_EQ(testutil::Temporaries(dir_), std::vector<std::string>{});
    EXPECT_EQ(testutil::Temporaries(dir_ / "pdf"), std::vector<std::string>{});
}

// Two runs racing for one name, with different settings, leave one whole PDF: the one
// either of them writes alone. They used to leave a mix of both (8 of 8 tries).
TEST_F(CliOutput, ConcurrentWritersLeaveOneCompleteFile) {
    testutil::WriteFile(dir_ / "book.txt", BigBook(10000));
    const std::vector<std::vector<std::string>> settings = {
        {"--output-dir", "out", "book.txt"},
        {"--height", "480", "--width", "320", "--font-size", "16", "--output-dir", "out",
         "book.txt"}};
    std::vector<std::string> alone;
    for (std::vector<std::string> args : settings) {
        args.insert(args.begin(), cli_.string());
        ASSERT_EQ(testutil::Run(args, {.workDir = dir_, .env = {}}).status, 0);
        alone.push_back(Comparable(testutil::ReadFile(dir_ / "out/book.txt.pdf")));
    }
    ASSERT_NE(alone[0], alone[1]);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        fs::remove(dir_ / "out/book.txt.pdf");
        std::vector<Child> children;
        for (size_t i = 0; i < settings.size(); ++i) {
            std::vector<std::string> args = settings[i];
            args.insert(args.begin(), cli_.string());
            children.push_back(Spawn(args, dir_, "writer" + std::to_string(i)));
        }
        for (const Child& c : children) {
            const int status = Finish(c);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << testutil::ReadFile(c.err);
        }
        EXPECT_EQ(testutil::QpdfProblems(dir_ / "out/book.txt.pdf"), "");
        const std::string result = Comparable(testutil::ReadFile(dir_ / "out/book.txt.pdf"));
        EXPECT_TRUE(result == alone[0] || result == alone[1]) << "a mix of both runs";
        EXPECT_EQ(testutil::Temporaries(dir_ / "out"), std::vector<std::string>{});
    }
}

// A disk that fills up while the PDF is written: the run fails, says so once on standard
// error, and the previous PDF stays. It used to be deleted. The full disk is a small tmpfs
// where this test may mount one, and in every case a file size limit on the child.
TEST_F(CliOutput, AFullDiskKeepsThePreviousFile) {
    // Both write out/big.txt.pdf: the small one first, the large one fails.
    fs::create_directories(dir_ / "small");
    fs::create_directories(dir_ / "large");
    testutil::WriteFile(dir_ / "small/big.txt", "The previous edition.\r\n");
    testutil::WriteFile(dir_ / "large/big.txt", BigBook(20000));
    struct Way {
        const char* name;
        bool tmpfs;
    };
    for (const Way way : {Way{"file size limit", false}, Way{"full tmpfs", true}}) {
        SCOPED_TRACE(way.name);
        fs::path out = dir_ / "out";
        if (way.tmpfs) {
            out = dir_ / "small-disk";
            fs::create_directories(out);
            if (geteuid() != 0 ||
                testutil::Run({"mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", out.string()})
                        .status != 0)
                continue;  // the file size limit has shown it already
        }
        EXPECT_EQ(Cli({"--output-dir", out.string(), "small/big.txt"}).status, 0);
        const std::string previous = testutil::ReadFile(out / "big.txt.pdf");
        EXPECT_FALSE(previous.empty());

        const Child c = Spawn({cli_.string(), "--output-dir", out.string(), "large/big.txt"}, dir_,
                              "full", way.tmpfs ? RLIM_INFINITY : 64 * 1024);
        const int status = Finish(c);
        // Under the file size limit fontconfig may fail to refresh its cache and say so
        // on stderr; that is fontconfig's own line, not the program's.
        std::string err;
        {
            std::istringstream lines(testutil::ReadFile(c.err));
            for (std::string line; std::getline(lines, line);)
                if (!line.starts_with("Fontconfig")) err += line + "\n";
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << " " << err;
        EXPECT_EQ(testutil::ReadFile(out / "big.txt.pdf"), previous);
        EXPECT_EQ(testutil::Temporaries(out), std::vector<std::string>{});
        EXPECT_EQ(testutil::ReadFile(c.out), "");
        EXPECT_TRUE(
            err.starts_with("folimer-cli: large/big.txt was not converted: Cannot write the PDF"))
            << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        if (way.tmpfs) testutil::Run({"umount", out.string()});
    }
}

// Two inputs of one name would write one PDF: the second is refused, naming both, and the
// rest of the batch converts. Both used to report success while one PDF was lost.
TEST_F(CliOutput, ABatchRefusesASecondInputForTheSameOutput) {
    for (const char* d : {"d1", "d2", "d3"}) fs::create_directories(dir_ / d);
    testutil::WriteFile(dir_ / "d1/novel.txt", "First novel.\r\n");
    testutil::WriteFile(dir_ / "d2/novel.txt", "Second novel.\r\n");
    testutil::WriteFile(dir_ / "d3/other.txt", "Another book.\r\n");
    const auto r = Cli({"--output-dir", "out", "d1/novel.txt", "d2/novel.txt", "d3/other.txt"});
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.err.find("folimer-cli: d2/novel.txt was not converted: its output "
                         "out/novel.txt.pdf is that of d1/novel.txt\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(testutil::NoSpace(testutil::PdfToText(dir_ / "out/novel.txt.pdf")), "Firstnovel.");
    EXPECT_EQ(testutil::NoSpace(testutil::PdfToText(dir_ / "out/other.txt.pdf")), "Anotherbook.");
    EXPECT_EQ(r.out.find("novel.txt.pdf: 1 page\n"), r.out.rfind("novel.txt.pdf: 1 page\n"));

    // The same file twice, by two spellings, is one output too.
    const auto twice = Cli({"--output-dir", "out", "d1/novel.txt", "d1/../d1/novel.txt"});
    EXPECT_EQ(twice.status, 1) << twice.output;
    EXPECT_NE(twice.err.find("d1/../d1/novel.txt was not converted"), std::string::npos)
        << twice.err;
}

// Option errors exit with the documented 2 and CLI11's message; they used to exit with
// CLI11's own codes 104 to 109.
TEST_F(CliOutput, OptionErrorsExitTwoWithTheParsersMessage) {
    struct Case {
        std::vector<std::string> args;
        const char* said;
    };
    const Case cases[] = {
        {{"--font-size", "ten", "a.txt"}, "--font-size"},
        {{"--no-such-option", "a.txt"}, "--no-such-option"},
        {{}, "files is required"},
        {{"--encoding", "latin9", "a.txt"}, "latin9"},
        {{"a.txt", "--height"}, "--height"},
    };
    for (const Case& c : cases) {
        const auto r = Cli(c.args);
        EXPECT_EQ(r.status, 2) << c.said << ": " << r.output;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir_ / "ebook"));
    }
    EXPECT_EQ(Cli({"--help"}).status, 0);
}

// A failed book is said once, on standard error with the program's name, on a line of its
// own; the run's own line on standard output is not echoed. It used to come twice.
TEST_F(CliOutput, AFailedBookIsReportedOnce) {
    testutil::WriteFile(dir_ / "book.txt", "Some text.\r\n");
    // A folder where the PDF should go: the file cannot take its name.
    fs::create_directories(dir_ / "out/book.txt.pdf");
    const auto r = Cli({"--output-dir", "out", "book.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("folimer-cli: book.txt was not converted: ")) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(testutil::Temporaries(dir_ / "out"), std::vector<std::string>{});
}

}  // namespace
