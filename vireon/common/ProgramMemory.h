#pragma once
// How the programs set up the C library's allocator before any work: large arrays
// (signals, spectra, tables) come from the heap rather than each from new pages of
// its own, and freed memory is kept for the next one instead of being handed back
// to the system. Each recording of a batch, and each edit in the analysis view,
// then reuses pages already in place instead of taking a page fault per 4 KB.
namespace vireon {

void UseProgramMemorySettings();

}  // namespace vireon
