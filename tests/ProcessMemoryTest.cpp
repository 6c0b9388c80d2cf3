// Huge-page advice: which stretches of memory the system is asked to back with huge pages,
// read back from the process's own memory map.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/ProcessMemory.h"

namespace {

constexpr uintptr_t kHuge = uintptr_t{2} << 20;

bool HugePagesOffered() {
    std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(in, modes);
    return modes.find("[never]") == std::string::npos && !modes.empty();
}

// Whether the mapping that holds `at` carries the huge-page advice ("hg" in its VmFlags).
bool AdvisedHuge(uintptr_t at) {
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        uintptr_t start = 0, end = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> start >> dash >> end && dash == '-' && line.find(':') > 8) {
            inside = start <= at && at < end;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0)
            return (line + " ").find(" hg ") != std::string::npos;
    }
    return false;
}

// A private anonymous mapping holding `stretches` huge pages from a huge-page boundary
// (`base`), unmapped at the end of the test.
struct TAlignedMapping {
    explicit TAlignedMapping(size_t stretches) : size((stretches + 1) * kHuge) {
        raw = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED) raw = nullptr;
        if (raw) base = (reinterpret_cast<uintptr_t>(raw) + kHuge - 1) & ~(kHuge - 1);
    }
    ~TAlignedMapping() {
        if (raw) munmap(raw, size);
    }
    size_t size;
    void* raw = nullptr;
    uintptr_t base = 0;
};

}  // namespace

TEST(ProcessMemory, AdvisesOnlyTheWholeHugeStretchesOfALargeBuffer) {
    if (!HugePagesOffered()) GTEST_SKIP() << "the system offers no huge pages";
    const TAlignedMapping mapping(6);
    ASSERT_NE(mapping.raw, nullptr);
    const uintptr_t base = mapping.base;
    // A buffer from half a stretch in to half a stretch before the end of the fifth: the
    // second to the fourth stretches lie wholly inside it.
    platform::AdviseHugePages(reinterpret_cast<void*>(base + kHuge / 2), 4 * kHuge);
    EXPECT_FALSE(AdvisedHuge(base));
    EXPECT_FALSE(AdvisedHuge(base + kHuge - 1));
    EXPECT_TRUE(AdvisedHuge(base + kHuge));
    EXPECT_TRUE(AdvisedHuge(base + 4 * kHuge - 1));
    EXPECT_FALSE(AdvisedHuge(base + 4 * kHuge));
    // Below two stretches a buffer is left as it is, even when it holds a whole one.
    platform::AdviseHugePages(reinterpret_cast<void*>(base + 4 * kHuge), 2 * kHuge - 1);
    EXPECT_FALSE(AdvisedHuge(base + 4 * kHuge));
    platform::AdviseHugePages(nullptr, 8 * kHuge);  // nothing to advise, and no failure
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// (A sanitizer's allocator takes the place of the C library's: its heap is not the one
// KeepFreedMemory shapes.)
TEST(ProcessMemory, BuffersOfABookComeFromTheHeapsHugePageRoom) {
    if (!HugePagesOffered()) GTEST_SKIP() << "the system offers no huge pages";
    platform::KeepFreedMemory();
    // A large text's buffer: from the heap rather than a mapping of its own, inside the
    // room marked for huge pages.
    const size_t size = size_t{40} << 20;
    void* text = std::malloc(size);
    ASSERT_NE(text, nullptr);
    const uintptr_t middle = reinterpret_cast<uintptr_t>(text) + size / 2;
    EXPECT_TRUE(AdvisedHuge(middle));
    std::free(text);
}
#endif
