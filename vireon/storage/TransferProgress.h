#pragma once
// Progress of a database export, import or collection: a per-cent figure and the
// progress window's message line.
#include <functional>
#include <string_view>

namespace vireon {

using TransferProgress = std::function<void(int percent, std::string_view message)>;

}  // namespace vireon
