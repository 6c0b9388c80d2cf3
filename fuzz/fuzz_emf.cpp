// libFuzzer target for the metafile reader and the device context replay
// (metafile/records/EmfReader, metafile/records/EmfRecords, metafile/dc/DeviceContext).
#include "FuzzEmf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (FuzzEmf(data, size) != 0) __builtin_trap();
    return 0;
}
