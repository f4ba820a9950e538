#pragma once
// Output helpers of vireon-cli: every JSON object and every stored text reaches
// standard output as valid UTF-8, whatever bytes the database holds.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vireon::cli {

// Prints the object on one line of standard output; text that is not UTF-8 is
// replaced by U+FFFD instead of aborting the dump.
void PrintJson(const nlohmann::json& object);

// A stored or outside text, made printable as UTF-8 (the same replacement).
std::string Printable(std::string_view text);

}  // namespace vireon::cli
