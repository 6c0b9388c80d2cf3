// libFuzzer target for the platform's sfnt reader (platform/FontFile).
#include "FuzzSfnt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (FuzzSfnt(data, size) != 0) __builtin_trap();
    return 0;
}
