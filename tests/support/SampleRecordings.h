#pragma once
// The raw sample recordings of a folder (the "mitdb-*" files without an extension,
// not their ".ref" beat lists), sorted by name.
#include <filesystem>
#include <vector>

namespace vireon::test {

std::vector<std::filesystem::path> SampleRecordings(const std::filesystem::path& folder);

}  // namespace vireon::test
