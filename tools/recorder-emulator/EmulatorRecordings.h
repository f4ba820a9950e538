#pragma once
// Recordings for the emulated recorder: whole raw record files, or synthetic ones.
#include <cstdint>
#include <filesystem>
#include <vector>

namespace vireon::emulator {

// Every 32-bit float of a raw record file (header, samples, padding) as a 12-bit
// value, rounded and kept within 0..4095. Empty when the file cannot be read.
std::vector<uint16_t> LoadRawValues(const std::filesystem::path& file);

// N recordings cycling through the files.
std::vector<std::vector<uint16_t>> RecordingsFromFiles(const std::vector<std::filesystem::path>& files,
                                                       int count);

// A synthetic recording of `values` values in all (header and 36 padding words
// included), seeded by `seed`.
std::vector<uint16_t> SyntheticRecording(int values, uint64_t seed);

}  // namespace vireon::emulator
