#pragma once
// What both readers of the module share: the lock every call into the file
// libraries is made under, and the trimming of the libraries' padded texts.
#include <mutex>
#include <string>

namespace vireon {

std::mutex& SignalFileLock();

// A label or unit as the file pads it, without the spaces around it.
inline std::string Trimmed(const char* text) {
    std::string s(text);
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace vireon
