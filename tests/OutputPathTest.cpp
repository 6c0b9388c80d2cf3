// Where the replacing writer may put a file: never over a device, a pipe, a socket or a
// folder, through a symbolic link to the file it names, never over an input, and what a
// killed run left behind is cleared by the next run of the same output, never a live one's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "TestUtil.h"
#include "platform/OutputPath.h"
#include "platform/ReplacingFile.h"

namespace fs = std::filesystem;

namespace {

void WriteWhole(const fs::path& target, const std::string& bytes) {
    platform::ReplacingFile file(target.string());
    ASSERT_TRUE(file.Write(bytes.data(), bytes.size()));
    file.Commit();
}

// A Unix socket bound at Path; the descriptor, which keeps it, or -1.
int BindSocket(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
        return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

// The id of a process that has ended and been reaped.
pid_t DeadPid() {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

// A child that opens a replacing file on Target, writes some bytes and waits to be
// killed; returned once its temporary is there.
pid_t WriterThatWaits(const fs::path& target) {
    const fs::path folder = target.parent_path();
    const std::vector<std::string> before = testutil::Temporaries(folder);
    const pid_t pid = fork();
    if (pid == 0) {
        try {
            platform::ReplacingFile file(target.string());
            const std::string some(5000, 'x');
            file.Write(some.data(), some.size());
            std::fflush(nullptr);
            for (;;) ::pause();
        } catch (...) {
            _exit(1);
        }
    }
    // Back once the child's temporary holds its bytes: a kill before then would leave an
    // empty file, or none.
    const auto written = [&] {
        for (const std::string& name : testutil::Temporaries(folder)) {
            if (std::find(before.begin(), before.end(), name) != before.end()) continue;
            std::error_code error;
            const auto size = fs::file_size(folder / name, error);
            if (!error && size > 0) return true;
        }
        return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!written() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return pid;
}

}  // namespace

// Each kind of file that is not a regular one is refused, through links too, and stays as
// it was; a FIFO or a folder used to be replaced by a regular file.
TEST(OutputPath, WhatIsNoRegularFileIsRefusedAndKept) {
    const fs::path dir = testutil::TempDir("output-path-kinds");
    ASSERT_EQ(::mkfifo((dir / "pipe.pdf").c_str(), 0644), 0);
    fs::create_directories(dir / "folder.pdf");
    const int socket = BindSocket(dir / "socket.pdf");
    ASSERT_GE(socket, 0) << std::strerror(errno);
    fs::create_symlink("pipe.pdf", dir / "to-pipe.pdf");
    fs::create_symlink("loop-b.pdf", dir / "loop-a.pdf");
    fs::create_symlink("loop-a.pdf", dir / "loop-b.pdf");
    testutil::WriteFile(dir / "plain.pdf", "old");

    struct Case {
        const char* name;
        const char* refusal;
        fs::file_type kept;
    };
    const Case cases[] = {
        {"pipe.pdf", "a FIFO (named pipe), not a regular file", fs::file_type::fifo},
        {"folder.pdf", "a folder, not a regular file", fs::file_type::directory},
        {"socket.pdf", "a socket, not a regular file", fs::file_type::socket},
        {"to-pipe.pdf", "a FIFO (named pipe), not a regular file", fs::file_type::symlink},
        {"loop-a.pdf", "a loop of symbolic links, not a regular file", fs::file_type::symlink},
        {"plain.pdf", "", fs::file_type::regular},
        {"new.pdf", "", fs::file_type::not_found},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir / c.name;
        EXPECT_EQ(platform::OutputRefusal(path.string()), c.refusal);
        if (*c.refusal == '\0') continue;
        try {
            platform::ReplacingFile file(path.string());
            ADD_FAILURE() << "the writer took it";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Cannot create file \"" + path.string() + "\": it is " + c.refusal);
        }
        EXPECT_EQ(fs::symlink_status(path).type(), c.kept);
        EXPECT_EQ(fs::status(dir / "pipe.pdf").type(), fs::file_type::fifo);
    }
    EXPECT_EQ(testutil::Temporaries(dir), std::vector<std::string>{});
    ::close(socket);
}

// A link is followed to the file it names, through a chain of relative links in other
// folders; the links stay and the file keeps its permissions. The link used to be replaced
// by a regular file and its target left as it was.
TEST(OutputPath, ALinkedOutputIsWrittenAtItsTarget) {
    const fs::path dir = testutil::TempDir("output-path-link");
    fs::create_directories(dir / "books/pdf");
    testutil::WriteFile(dir / "books/pdf/real.pdf", "old");
    fs::permissions(dir / "books/pdf/real.pdf", fs::perms(0640));
    fs::create_symlink("pdf/real.pdf", dir / "books/middle.pdf");
    fs::create_symlink("books/middle.pdf", dir / "out.pdf");
    // A link to a name that is not there yet makes that file.
    fs::create_symlink("books/pdf/fresh.pdf", dir / "fresh.pdf");

    EXPECT_EQ(platform::LinkedName((dir / "out.pdf").string()),
              (dir / "books" / "pdf/real.pdf").string());
    WriteWhole(dir / "out.pdf", "new bytes");
    WriteWhole(dir / "fresh.pdf", "fresh");
    EXPECT_TRUE(fs::is_symlink(dir / "out.pdf"));
    EXPECT_TRUE(fs::is_symlink(dir / "books/middle.pdf"));
    EXPECT_TRUE(fs::is_symlink(dir / "fresh.pdf"));
    EXPECT_EQ(testutil::ReadFile(dir / "books/pdf/real.pdf"), "new bytes");
    EXPECT_EQ(testutil::ReadFile(dir / "books/pdf/fresh.pdf"), "fresh");
    EXPECT_EQ(fs::status(dir / "books/pdf/real.pdf").permissions(), fs::perms(0640));
    EXPECT_EQ(testutil::Temporaries(dir / "books/pdf"), std::vector<std::string>{});
    EXPECT_EQ(testutil::Temporaries(dir), std::vector<std::string>{});
}

// An output that is an input under any name (itself, another spelling, a symbolic or a
// hard link) is refused naming both; two inputs that would write one file are refused
// the second time; a new name or another file is free.
TEST(OutputPath, ClaimsSeeTheInputsThroughEveryName) {
    const fs::path dir = testutil::TempDir("output-path-claims");
    testutil::WriteFile(dir / "a.emf", "a");
    testutil::WriteFile(dir / "b.emf", "b");
    testutil::WriteFile(dir / "other.pdf", "o");
    fs::create_symlink("a.emf", dir / "soft.emf");
    fs::create_hard_link(dir / "a.emf", dir / "hard.emf");
    const std::string a = (dir / "a.emf").string(), b = (dir / "b.emf").string();
    platform::OutputClaims claims({a, b, (dir / "missing.emf").string()});

    const std::string sameAsA = "; the output must be a file other than the inputs";
    for (const fs::path& out :
         {dir / "a.emf", dir / "." / "a.emf", dir / "soft.emf", dir / "hard.emf"}) {
        SCOPED_TRACE(out);
        EXPECT_EQ(claims.Claim(out.string(), b),
                  "its output " + out.string() + " is the same file as the input " + a + sameAsA);
    }
    EXPECT_EQ(claims.Claim((dir / "other.pdf").string(), a), "");
    EXPECT_EQ(claims.Claim((dir / "new.pdf").string(), a), "");
    EXPECT_EQ(claims.Claim((dir / "x" / ".." / "new.pdf").string(), b),
              "its output " + (dir / "x" / ".." / "new.pdf").string() + " is that of " + a);
    fs::create_symlink("other.pdf", dir / "link-to-other.pdf");
    EXPECT_EQ(claims.Claim((dir / "link-to-other.pdf").string(), b),
              "its output " + (dir / "link-to-other.pdf").string() + " is that of " + a);
    ASSERT_EQ(::mkfifo((dir / "pipe.pdf").c_str(), 0644), 0);
    EXPECT_EQ(claims.Claim((dir / "pipe.pdf").string(), a),
              "its output " + (dir / "pipe.pdf").string() +
                  " is a FIFO (named pipe), not a regular file");
}

// A run killed with SIGKILL cannot remove its temporary; the next run of the same output
// does, while a live run's temporary, a locked one and other names stay. It used to stay
// for good, one more after each killed run.
TEST(OutputPath, AKilledRunsTemporaryIsRemovedByTheNextRun) {
    const fs::path dir = testutil::TempDir("output-path-leftover");
    const fs::path target = dir / "book.pdf";
    testutil::WriteFile(target, "previous");

    // A live run, then one killed while it writes.
    const pid_t live = WriterThatWaits(target);
    const std::vector<std::string> liveFiles = testutil::Temporaries(dir);
    ASSERT_EQ(liveFiles.size(), 1u);
    const pid_t killed = WriterThatWaits(target);
    ASSERT_EQ(::kill(killed, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(killed, &status, 0), killed);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    std::vector<std::string> left;
    for (const std::string& name : testutil::Temporaries(dir))
        if (name != liveFiles[0]) left.push_back(name);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].rfind("book.pdf.tmp-" + std::to_string(killed) + "-", 0), 0u) << left[0];
    EXPECT_GT(fs::file_size(dir / left[0]), 0u);
    EXPECT_EQ(testutil::ReadFile(target), "previous");

    // What must stay besides: a dead run's temporary that someone holds locked (its process
    // id reused), and names that are no temporary of this output.
    const pid_t dead = DeadPid();
    const std::string locked = "book.pdf.tmp-" + std::to_string(dead) + "-Locked";
    testutil::WriteFile(dir / locked, "held");
    const int lock = ::open((dir / locked).c_str(), O_RDONLY);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    const std::vector<std::string> others = {"book.pdf.tmp-notes",
                                             "other.pdf.tmp-" + std::to_string(dead) + "-AbCdEf",
                                             "book.pdf.tmp-" + std::to_string(dead) + "-toolong"};
    for (const std::string& name : others) testutil::WriteFile(dir / name, "keep");

    WriteWhole(target, "new");
    EXPECT_EQ(testutil::ReadFile(target), "new");
    EXPECT_FALSE(fs::exists(dir / left[0]));
    EXPECT_TRUE(fs::exists(dir / liveFiles[0]));
    EXPECT_TRUE(fs::exists(dir / locked));
    for (const std::string& name : others) EXPECT_TRUE(fs::exists(dir / name)) << name;

    // Unlocked, the dead run's file goes with the next run; the live one still stays.
    ::close(lock);
    WriteWhole(target, "newer");
    EXPECT_FALSE(fs::exists(dir / locked));
    EXPECT_TRUE(fs::exists(dir / liveFiles[0]));
    ::kill(live, SIGKILL);
    waitpid(live, nullptr, 0);
}
