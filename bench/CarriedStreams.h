// The streams a PDF we wrote must carry, read back and inflated: its page contents and its
// font programs. The benchmarks time compressors over them.
#pragma once

#include <string>
#include <vector>

struct TCarriedStreams {
    std::vector<std::string> Contents;
    std::vector<std::string> FontPrograms;
};

// Each object starts on its own line as "N 0 obj", its dictionary holds "/Length N", font
// programs "/Length1"; pages name their contents as "/Contents [N 0 R]".
TCarriedStreams CarriedStreams(const std::string& pdf);
