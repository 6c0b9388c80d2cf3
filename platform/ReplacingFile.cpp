#include "platform/ReplacingFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string_view>

#include "platform/OutputPath.h"

namespace platform {

namespace {

// The temporaries not yet committed, in fixed storage that a signal handler can read
// without allocating or locking. A slot is published only once its path is complete.
constexpr int kSlots = 16;
constexpr size_t kPathMax = 4096;
std::atomic<int> slotState[kSlots];  // 0 free, 1 being filled, 2 holds a pending path
char slotPath[kSlots][kPathMax];

// Creates the temporary from Pattern inside a free slot and publishes the slot; -1 and
// errno when it cannot. With every slot taken the file is made outside them: it works,
// only a signal would not find it.
int CreateInSlot(std::string& pattern, int& slot) {
    slot = -1;
    if (pattern.size() < kPathMax) {
        for (int i = 0; i < kSlots && slot < 0; ++i) {
            int expected = 0;
            if (slotState[i].compare_exchange_strong(expected, 1)) slot = i;
        }
    }
    if (slot < 0) return ::mkostemp(pattern.data(), O_CLOEXEC);
    std::memcpy(slotPath[slot], pattern.c_str(), pattern.size() + 1);
    const int fd = ::mkostemp(slotPath[slot], O_CLOEXEC);
    if (fd < 0) {
        slotState[slot].store(0);
        slot = -1;
        return -1;
    }
    pattern = slotPath[slot];
    slotState[slot].store(2);
    return fd;
}

void ReleaseSlot(int& slot) {
    if (slot >= 0) slotState[slot].store(0);
    slot = -1;
}

// What a newly created file gets: read-write for everyone the umask lets through.
mode_t NewFileMode() {
    static const mode_t mode = [] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

std::runtime_error Failure(const std::string& what, const std::string& target, int error) {
    return std::runtime_error(what + " \"" + target + "\": " + std::strerror(error));
}

// Makes the rename itself durable; a folder that cannot be synced changes nothing.
void SyncFolderOf(const std::string& target) {
    std::string folder = std::filesystem::path(target).parent_path().string();
    if (folder.empty()) folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The process id in a temporary's name "<target>.tmp-<pid>-XXXXXX", or 0 when `name` is
// not one of the target's temporaries.
pid_t TemporaryOwner(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix)) return 0;
    name.remove_prefix(prefix.size());
    const size_t dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || name.size() - dash - 1 != 6) return 0;
    pid_t pid = 0;
    for (const char c : name.substr(0, dash)) {
        if (c < '0' || c > '9' || pid > 99999999) return 0;
        pid = pid * 10 + (c - '0');
    }
    return pid;
}

}  // namespace

void RemoveLeftovers(const std::string& target) {
    namespace fs = std::filesystem;
    const fs::path path = target;
    const std::string prefix = path.filename().string() + ".tmp-";
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const pid_t owner = TemporaryOwner(name, prefix);
        // Only a file whose run has died: a live run's file is never touched, and the
        // lock tells a reused process id from its owner.
        if (owner <= 0 || owner == ::getpid() || ::kill(owner, 0) == 0 || errno != ESRCH) continue;
        const std::string file = (folder / name).string();
        const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(file.c_str());
        ::close(fd);
    }
}

ReplacingFile::ReplacingFile(const std::string& target) : target_(LinkedName(target)) {
    const std::string refusal = OutputRefusal(target_);
    if (!refusal.empty())
        throw std::runtime_error("Cannot create file \"" + target + "\": it is " + refusal);
    RemoveLeftovers(target_);
    std::string pattern = target_ + ".tmp-" + std::to_string(::getpid()) + "-XXXXXX";
    const int fd = CreateInSlot(pattern, slot_);
    if (fd < 0) throw Failure("Cannot create file", target, errno);
    temp_ = pattern;
    // Held while the file is written: another run's clean-up leaves a locked file alone.
    ::flock(fd, LOCK_EX | LOCK_NB);
    // The file keeps the permissions of the one it replaces, or those of a new file.
    struct stat old {};
    const mode_t mode = ::stat(target_.c_str(), &old) == 0 ? (old.st_mode & 07777) : NewFileMode();
    ::fchmod(fd, mode);
    file_.reset(::fdopen(fd, "wb"));
    if (!file_) {
        const int error = errno;
        ::close(fd);
        Discard();
        throw Failure("Cannot create file", target, error);
    }
    std::setvbuf(file_.get(), nullptr, _IOFBF, 1 << 16);
}

ReplacingFile::~ReplacingFile() { Discard(); }

bool ReplacingFile::Write(const void* data, size_t size) {
    return file_ && std::fwrite(data, 1, size, file_.get()) == size;
}

void ReplacingFile::Commit() {
    if (!file_) throw Failure("Cannot write the PDF file", target_, EBADF);
    int error = 0;
    if (std::fflush(file_.get()) != 0 || ::fsync(::fileno(file_.get())) != 0) error = errno;
    if (std::fclose(file_.release()) != 0 && error == 0) error = errno;
    if (error == 0 && std::rename(temp_.c_str(), target_.c_str()) != 0) error = errno;
    if (error != 0) {
        Discard();
        throw Failure("Cannot write the PDF file", target_, error);
    }
    ReleaseSlot(slot_);
    temp_.clear();
    SyncFolderOf(target_);
}

void ReplacingFile::Discard() {
    file_.reset();
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    ReleaseSlot(slot_);
}

void RemovePendingTemporaries() {
    for (int i = 0; i < kSlots; ++i)
        if (slotState[i].load() == 2) ::unlink(slotPath[i]);
}

namespace {

// Interrupted, the program takes the file it was writing with it, so that the output name
// keeps what it held before; the default action then ends the process, and its exit
// status says which signal it was.
extern "C" void RemoveTemporaryAndDie(int signal) {
    RemovePendingTemporaries();
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

}  // namespace

void RemoveTemporariesOnSignals() {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action {};
        action.sa_handler = RemoveTemporaryAndDie;
        sigemptyset(&action.sa_mask);
        // A signal ignored by whoever started us stays ignored (nohup, background jobs).
        struct sigaction old {};
        if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace platform
