#include "platform/OutputPath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace platform {

std::string LinkedName(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path name = path;
    // As many links as the system itself follows before it calls it a loop.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(name, ec))) return name.string();
        const fs::path target = fs::read_symlink(name, ec);
        if (ec) return name.string();
        name = target.is_absolute() ? target : name.parent_path() / target;
    }
    return path;
}

std::string OutputRefusal(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return errno == ELOOP ? "a loop of symbolic links, not a regular file" : "";
    if (S_ISREG(st.st_mode)) return "";
    if (S_ISDIR(st.st_mode)) return "a folder, not a regular file";
    if (S_ISFIFO(st.st_mode)) return "a FIFO (named pipe), not a regular file";
    if (S_ISSOCK(st.st_mode)) return "a socket, not a regular file";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device, not a regular file";
    return "not a regular file";
}

std::string FolderGivenAsFile(const std::string& path, const std::string& kind,
                              const std::string& files, const std::string& extension) {
    std::error_code ec;
    if (!std::filesystem::is_directory(path, ec)) return "";
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder != "/") folder += '/';
    return "it is a folder, not " + kind + "; name the " + files + " in it, e.g. " + folder + "*" +
           extension;
}

OutputClaims::OutputClaims(const std::vector<std::string>& inputs) {
    for (const std::string& input : inputs) {
        struct stat st {};
        if (::stat(input.c_str(), &st) == 0)
            inputs_.emplace(std::pair(st.st_dev, st.st_ino), input);
    }
}

std::string OutputClaims::Claim(const std::string& output, const std::string& input) {
    const std::string refusal = OutputRefusal(output);
    if (!refusal.empty()) return "its output " + output + " is " + refusal;
    struct stat st {};
    if (::stat(output.c_str(), &st) == 0) {
        const auto read = inputs_.find(std::pair(st.st_dev, st.st_ino));
        if (read != inputs_.end())
            return "its output " + output + " is the same file as the input " + read->second +
                   "; the output must be a file other than the inputs";
    }
    std::error_code ec;
    std::filesystem::path key = std::filesystem::weakly_canonical(LinkedName(output), ec);
    if (ec) key = std::filesystem::absolute(output).lexically_normal();
    const auto [at, added] = writers_.emplace(key.string(), input);
    return added ? "" : "its output " + output + " is that of " + at->second;
}

}  // namespace platform
