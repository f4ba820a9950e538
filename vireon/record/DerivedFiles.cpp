#include "vireon/record/DerivedFiles.h"

#include <bit>
#include <cstdint>

#include "vireon/common/BeatTypes.h"
#include "vireon/common/LittleEndian.h"

namespace vireon {

namespace {

// Reads a file that must hold whole records of `recordBytes` bytes; a partial
// record means the file was cut short or is not of this kind.
FileStatus ReadRecords(const std::filesystem::path& file, size_t recordBytes,
                       std::vector<unsigned char>& bytes) {
    const FileStatus status = ReadWholeFile(file, bytes);
    if (status != FileStatus::Ok) return status;
    if (bytes.size() % recordBytes != 0) {
        bytes.clear();
        return FileStatus::ReadError;
    }
    return FileStatus::Ok;
}

}  // namespace

FileStatus WriteEcgFile(const std::filesystem::path& file, std::span<const float> samples) {
    // On a little-endian machine the samples in memory are the file's bytes.
    if constexpr (std::endian::native == std::endian::little)
        return WriteWholeFile(file,
                              {reinterpret_cast<const unsigned char*>(samples.data()), samples.size_bytes()});
    else
        return WriteWholeFile(file, le::EncodeFloats(samples));
}

FileStatus ReadEcgFile(const std::filesystem::path& file, std::vector<float>& samples) {
    samples.clear();
    std::vector<unsigned char> bytes;
    const FileStatus status = ReadRecords(file, 4, bytes);
    if (status != FileStatus::Ok) return status;
    samples = le::DecodeFloats(bytes);
    return FileStatus::Ok;
}

FileStatus WriteRriPairFile(const std::filesystem::path& file, std::span<const int32_t> intervals,
                            std::span<const int32_t> types) {
    if (intervals.size() != types.size()) return FileStatus::WriteError;
    std::vector<int32_t> pairs(intervals.size() * 2);
    for (size_t i = 0; i < intervals.size(); ++i) {
        pairs[2 * i] = intervals[i];
        pairs[2 * i + 1] = types[i];
    }
    return WriteWholeFile(file, le::EncodeInts(pairs));
}

FileStatus ReadRriPairFile(const std::filesystem::path& file, std::vector<int32_t>& intervals,
                           std::vector<int32_t>& types) {
    intervals.clear();
    types.clear();
    std::vector<unsigned char> bytes;
    const FileStatus status = ReadRecords(file, 8, bytes);
    if (status != FileStatus::Ok) return status;
    const std::vector<int32_t> pairs = le::DecodeInts(bytes);
    const size_t count = pairs.size() / 2;
    intervals.resize(count);
    types.resize(count);
    for (size_t i = 0; i < count; ++i) {
        intervals[i] = pairs[2 * i];
        types[i] = pairs[2 * i + 1];
    }
    return FileStatus::Ok;
}

namespace {
// An interval of type 0 is stored negated; every other type is stored as is.
// -2^31 has no negation in 32 bits: it is taken as the largest interval, as the
// database's own encoding and the signed-form reader take it, so its type survives.
int32_t SignedWord(int32_t interval, int32_t type) {
    const int32_t magnitude = interval == INT32_MIN ? INT32_MAX : interval;
    return type != kBeatNonNormal ? magnitude : -magnitude;
}
}  // namespace

FileStatus WriteRriSignedFile(const std::filesystem::path& file, std::span<const int32_t> intervals,
                              std::span<const int32_t> types) {
    if (intervals.size() != types.size()) return FileStatus::WriteError;
    std::vector<int32_t> words(intervals.size());
    for (size_t i = 0; i < intervals.size(); ++i) words[i] = SignedWord(intervals[i], types[i]);
    return WriteWholeFile(file, le::EncodeInts(words));
}

FileStatus ReadRriSignedFile(const std::filesystem::path& file, std::vector<int32_t>& intervals,
                             std::vector<int32_t>& types) {
    intervals.clear();
    types.clear();
    std::vector<unsigned char> bytes;
    const FileStatus status = ReadRecords(file, 4, bytes);
    if (status != FileStatus::Ok) return status;
    RriSignedToIntervals(le::DecodeInts(bytes), intervals, types);
    return FileStatus::Ok;
}

std::vector<int32_t> RriPairsToSigned(std::span<const int32_t> pairWords) {
    std::vector<int32_t> out;
    out.reserve(pairWords.size() / 2);
    for (size_t i = 0; i + 1 < pairWords.size(); i += 2)
        out.push_back(SignedWord(pairWords[i], pairWords[i + 1]));
    return out;
}

void RriSignedToIntervals(std::span<const int32_t> signedWords, std::vector<int32_t>& intervals,
                          std::vector<int32_t>& types) {
    intervals.resize(signedWords.size());
    types.resize(signedWords.size());
    for (size_t i = 0; i < signedWords.size(); ++i) {
        const int32_t v = signedWords[i];
        // |INT32_MIN| does not exist; such a word can only come from a damaged
        // file, and the largest interval is the nearest sound reading of it.
        intervals[i] = v >= 0 ? v : (v == INT32_MIN ? INT32_MAX : -v);
        types[i] = v >= 0 ? kBeatNormal : kBeatNonNormal;  // a zero interval counts as normal
    }
}

FileStatus WriteTrendFile(const std::filesystem::path& file, std::span<const int32_t> trend) {
    return WriteWholeFile(file, le::EncodeInts(trend));
}

FileStatus ReadTrendFile(const std::filesystem::path& file, std::vector<int32_t>& trend) {
    trend.clear();
    std::vector<unsigned char> bytes;
    const FileStatus status = ReadRecords(file, 4, bytes);
    if (status != FileStatus::Ok) return status;
    trend = le::DecodeInts(bytes);
    return FileStatus::Ok;
}

FileStatus WritePsdFile(const std::filesystem::path& file,
                        const std::array<std::span<const float>, 4>& spectra) {
    // All four arrays have the same length; a shorter one would shift the others
    // when the file is read back by its length.
    const size_t count = spectra[0].size();
    for (const auto& s : spectra)
        if (s.size() != count) return FileStatus::WriteError;
    std::vector<unsigned char> bytes(count * 4 * le::kWordBytes);
    for (size_t s = 0; s < 4; ++s)
        le::EncodeFloatsInto(spectra[s], bytes.data() + s * count * le::kWordBytes);
    return WriteWholeFile(file, bytes);
}

FileStatus ReadPsdFile(const std::filesystem::path& file, SpectraArrays& out) {
    for (auto& s : out.spectra) s.clear();
    std::vector<unsigned char> bytes;
    const FileStatus status = ReadWholeFile(file, bytes);
    if (status != FileStatus::Ok) return status;
    // The length of each array is recovered from the file length alone.
    const size_t count = bytes.size() / 16;
    for (size_t s = 0; s < 4; ++s) {
        out.spectra[s].resize(count);
        le::DecodeFloatsInto(bytes.data() + s * count * le::kWordBytes, out.spectra[s]);
    }
    return FileStatus::Ok;
}

}  // namespace vireon
