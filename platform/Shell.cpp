#include "platform/Shell.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <thread>

extern char** environ;

namespace platform {

bool StartProcess(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> owned;
    owned.push_back(program);
    owned.insert(owned.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    // Some openers stay in the foreground as long as the viewer runs; reap the child on a
    // thread of its own so that the caller never waits and no zombie stays.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

bool OpenWithDesktop(const std::string& path) { return StartProcess("xdg-open", {path}); }

}  // namespace platform
