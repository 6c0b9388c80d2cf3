// Where an output may go: a regular file or a new name, never a device, a pipe, a socket
// or a folder, and never one of the files the run reads.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// The path an output is written at: a symbolic link's target, followed through every
// link (a relative target is taken from the link's folder), so that the link stays; the
// path itself when it is no link, or when the links go round in a loop.
std::string LinkedName(const std::string& path);

// Why `path` cannot be an output, e.g. "a FIFO, not a regular file"; "" when it is a
// regular file or does not exist yet. Links are followed.
std::string OutputRefusal(const std::string& path);

// When the input `path` is a folder: why it cannot be read as `kind` (e.g. "a text
// file"), with a hint at the files in it, e.g. "it is a folder, not a text file; name the
// books in it, e.g. books/*.txt". "" otherwise.
std::string FolderGivenAsFile(const std::string& path, const std::string& kind,
                              const std::string& files, const std::string& extension);

// The outputs of one run, checked against its inputs (by device and inode, so that a
// link or another name of an input is seen through) and against each other.
class OutputClaims {
  public:
    // The files the run reads; one that does not exist claims nothing.
    explicit OutputClaims(const std::vector<std::string>& inputs);

    // "" when `input` may write `output`, which is then claimed for it; else why not, as
    // "its output OUT is ...": not a regular file, one of the inputs, or written already
    // for an earlier input.
    std::string Claim(const std::string& output, const std::string& input);

  private:
    std::map<std::pair<dev_t, ino_t>, std::string> inputs_;
    std::map<std::string, std::string> writers_;  // by the file written, who writes it
};

}  // namespace platform
