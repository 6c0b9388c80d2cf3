#include <cstdlib>

#include "fuzz/WrapFuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (FuzzWrapText(data, size) != 0) std::abort();
    return 0;
}
