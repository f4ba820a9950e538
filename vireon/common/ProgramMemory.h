#pragma once
// How the programs set up the C library's allocator before any work.
#include <cstddef>

namespace vireon {

// Large arrays (signals, spectra, tables) come from the heap rather than each from
// new pages of its own, and freed memory is kept for the next one instead of being
// handed back to the system. Each recording of a batch, and each edit in the
// analysis view, then reuses pages already in place instead of taking a page fault
// per 4 KB.
void UseProgramMemorySettings();

// Grows the heap by `bytes` now and fills its pages in one system call. A short run
// (one recording through vireon-cli touches about a megabyte) then takes that one
// call instead of a page fault per page. Where the kernel cannot fill pages on
// request (before Linux 5.14) they come one fault at a time, as without it.
void PrepareHeap(size_t bytes);

}  // namespace vireon
