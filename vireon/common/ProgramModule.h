#pragma once
// Parts of the program that need large libraries (the readers of standard ECG files,
// the spreadsheet writer) live in modules of their own, shared objects loaded on
// first use. A run that never needs them, such as `vireon-cli analyze` of a raw
// record, does not pay for mapping and relocating those libraries at start-up.
//
// A module is looked for in the program's own library folders first (the build
// tree's run path names the modules' folder), then in the module folder of an
// installation, relative to the program (so an unpacked package works too).
// Modules stay loaded until the process ends.
#include <string>

namespace vireon {

// The address of the function `entry` of the module `fileName` (for example
// "vireon-xlsx.so"); nullptr with `error` set ("the module ... could not be loaded:
// why") when the module is missing, does not load, or lacks the function.
void* ModuleEntry(const std::string& fileName, const char* entry, std::string& error);

}  // namespace vireon
