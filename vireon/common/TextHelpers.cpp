#include "TextHelpers.h"

#include <cstdio>

namespace vireon {

std::string FloatText(float value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%2.2f", static_cast<double>(value));
    return buffer;
}

std::string IntText(int value) { return std::to_string(value); }

std::string TrimLeft(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

}  // namespace vireon
