// A file written beside the one it replaces and renamed over it only when complete, so
// that the name holds either the previous file or the whole new one, never a part.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

namespace platform {

class ReplacingFile {
  public:
    // Creates "<target>.tmp-<pid>-XXXXXX" in the target's folder and locks it while it is
    // written; a target that is a symbolic link is written at the file the link names,
    // and the link stays. First removes what killed runs left of the target
    // (RemoveLeftovers). Throws std::runtime_error naming the target when it cannot, or
    // when the target is there but is no regular file (a device, a FIFO, a socket, a
    // folder), which is never replaced.
    explicit ReplacingFile(const std::string& target);
    // Removes the temporary when Commit has not run.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // false when the bytes could not be written (errno tells why).
    bool Write(const void* data, size_t size);
    // Flushes, syncs to disk, closes and renames the temporary over the target; the
    // rename is the commit point. Throws std::runtime_error (and removes the temporary)
    // when any of it fails, leaving the target as it was.
    void Commit();
    // Closes and removes the temporary; the target stays as it was.
    void Discard();

    const std::string& TemporaryName() const { return temp_; }

  private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::string target_;
    std::string temp_;
    std::unique_ptr<std::FILE, Closer> file_;
    int slot_ = -1;
};

// Removes the temporaries "<target>.tmp-<pid>-XXXXXX" of runs that died without cleaning
// up (killed with SIGKILL, or the machine went down): those whose process is gone and
// that no one holds locked. A live run's temporary is never touched.
void RemoveLeftovers(const std::string& target);

// Removes every temporary of this process that is not yet committed. Async-signal-safe:
// a handler of SIGINT or SIGTERM calls it before the process dies.
void RemovePendingTemporaries();

// Makes SIGINT, SIGTERM and SIGHUP remove the pending temporaries before the process dies
// of them, so that an interrupted program leaves the output name as it was. A signal that
// whoever started the process ignores stays ignored.
void RemoveTemporariesOnSignals();

}  // namespace platform
