#include <cstdlib>

#include "fuzz/UnwrapFuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (FuzzUnwrap(data, size) != 0) std::abort();
    return 0;
}
