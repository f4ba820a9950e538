#pragma once
// The derived files that carry a recording's bulky arrays between the pipeline,
// the database layer and the analysis view. Every value is 32 bits, little-endian,
// written back to back with no header; each file is read or written as a whole.
//   .ecg  length floats (the kept ECG, scaled)
//   .rri  pair form: intervalCount x (interval in samples, type); signed form: one
//         i32 per interval, negated when its type is 0 (readers: |v| is the interval,
//         v >= 0 is normal-to-normal)
//   .trd  intervalCount i32 trend values in ms; empty when the record has no results
//   .psd  N/2 floats of each of fftRaw, arRaw, fftDetrended, arDetrended; empty when N/2 is 0
#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "vireon/record/RawRecordFile.h"  // FileStatus
#include "vireon/record/WholeFile.h"

namespace vireon {

FileStatus WriteEcgFile(const std::filesystem::path& file, std::span<const float> samples);
FileStatus ReadEcgFile(const std::filesystem::path& file, std::vector<float>& samples);

// Pair form, as the pipeline writes it.
FileStatus WriteRriPairFile(const std::filesystem::path& file, std::span<const int32_t> intervals,
                            std::span<const int32_t> types);
FileStatus ReadRriPairFile(const std::filesystem::path& file, std::vector<int32_t>& intervals,
                           std::vector<int32_t>& types);

// Signed form, as the database stores it and writes its working copies.
FileStatus WriteRriSignedFile(const std::filesystem::path& file, std::span<const int32_t> intervals,
                              std::span<const int32_t> types);
FileStatus ReadRriSignedFile(const std::filesystem::path& file, std::vector<int32_t>& intervals,
                             std::vector<int32_t>& types);

// Conversions between the two forms, on buffers.
std::vector<int32_t> RriPairsToSigned(std::span<const int32_t> pairWords);
void RriSignedToIntervals(std::span<const int32_t> signedWords, std::vector<int32_t>& intervals,
                          std::vector<int32_t>& types);

FileStatus WriteTrendFile(const std::filesystem::path& file, std::span<const int32_t> trend);
FileStatus ReadTrendFile(const std::filesystem::path& file, std::vector<int32_t>& trend);

// The four spectra, each of the same length (N/2 values written per spectrum).
struct SpectraArrays {
    std::array<std::vector<float>, 4> spectra;  // fftRaw, arRaw, fftDetrended, arDetrended
};
FileStatus WritePsdFile(const std::filesystem::path& file,
                        const std::array<std::span<const float>, 4>& spectra);
FileStatus ReadPsdFile(const std::filesystem::path& file, SpectraArrays& out);

}  // namespace vireon
