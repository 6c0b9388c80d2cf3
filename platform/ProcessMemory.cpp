#include "platform/ProcessMemory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace platform {

void KeepFreedMemory() {
#if defined(__GLIBC__)
    // Buffers up to 256 MB come from the heap rather than a mapping of their own, and the
    // heap's free top is given back only beyond 1 GB.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    // The heap is stretched once over room for the largest books, and that room is marked
    // for huge pages: the buffers carved from it later are faulted in two megabytes at a
    // time. Nothing is written here, so the room costs no memory until it is used; freed,
    // it stays the heap's free top.
    constexpr size_t kRoom = size_t{192} << 20;
    if (void* room = malloc(kRoom)) {
        AdviseHugePages(room, kRoom);
        free(room);
    }
#endif
}

void AdviseHugePages(void* data, size_t bytes) {
#if defined(MADV_HUGEPAGE)
    constexpr uintptr_t kHuge = uintptr_t{2} << 20;
    if (data == nullptr || bytes < 2 * kHuge) return;
    const uintptr_t start = (reinterpret_cast<uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kHuge - 1);
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

}  // namespace platform
