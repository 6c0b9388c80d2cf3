#include "platform/ProcessMemory.h"

#include <malloc.h>

namespace platform {

void KeepFreedMemory() {
#if defined(__GLIBC__)
    // Buffers up to 256 MB come from the heap rather than a mapping of their own, and the
    // heap's free top is given back only beyond 1 GB.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
}

}  // namespace platform
