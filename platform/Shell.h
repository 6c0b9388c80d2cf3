// Opening files and folders with the desktop's opener. Paths travel as one argument of
// an argument list; no shell ever sees them.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Starts `program` with the arguments, detached; false when it could not be started.
bool StartProcess(const std::string& program, const std::vector<std::string>& args);
// xdg-open on the path (a file or a folder).
bool OpenWithDesktop(const std::string& path);

}  // namespace platform
