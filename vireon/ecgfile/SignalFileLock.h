#pragma once
// The lock every call into the file libraries is made under.
#include <mutex>

namespace vireon {

std::mutex& SignalFileLock();

}  // namespace vireon
