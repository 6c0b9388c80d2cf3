// How the process keeps the memory it frees.
#pragma once

#include <cstddef>

namespace platform {

// A conversion allocates and frees buffers of megabytes over and over (a book's text, its
// pages' streams, font programs), and a batch does so book after book. By default the C
// library hands each such buffer back to the system when it is freed, and the next one is
// faulted in and zeroed page by page again; that cost a batch about a twentieth of its
// time. Called once at start-up by the command-line programs (not by the window, which
// lives on), this keeps freed memory in the process for the next buffer. The peak stays
// that of the largest book.
void KeepFreedMemory();

// Asks the system to back the whole two-megabyte stretches of a large buffer with huge
// pages, before the buffer is first written. Filling a fresh 40 MB buffer otherwise takes
// ten thousand page faults, each a trip into the kernel that on a virtual machine costs
// more than zeroing the page; with huge pages it takes twenty. Only advice: a buffer
// below a few megabytes, or a system that offers no huge pages, is left as it is.
void AdviseHugePages(void* data, size_t bytes);

}  // namespace platform
