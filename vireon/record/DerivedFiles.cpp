#include "vireon/record/DerivedFiles.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace vireon {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Every value in these files is a 32-bit little-endian word; the byte order is
// spelled out so the files read the same on any host.
void PutWord(unsigned char* out, uint32_t w) {
    out[0] = static_cast<unsigned char>(w);
    out[1] = static_cast<unsigned char>(w >> 8);
    out[2] = static_cast<unsigned char>(w >> 16);
    out[3] = static_cast<unsigned char>(w >> 24);
}

uint32_t GetWord(const unsigned char* in) {
    return static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8) |
           (static_cast<uint32_t>(in[2]) << 16) | (static_cast<uint32_t>(in[3]) << 24);
}

void AppendInt(std::vector<unsigned char>& bytes, int32_t v) {
    const size_t at = bytes.size();
    bytes.resize(at + 4);
    PutWord(bytes.data() + at, static_cast<uint32_t>(v));
}

void AppendFloat(std::vector<unsigned char>& bytes, float v) {
    const size_t at = bytes.size();
    bytes.resize(at + 4);
    PutWord(bytes.data() + at, std::bit_cast<uint32_t>(v));
}

int32_t IntAt(const std::vector<unsigned char>& bytes, size_t word) {
    return static_cast<int32_t>(GetWord(bytes.data() + 4 * word));
}

float FloatAt(const std::vector<unsigned char>& bytes, size_t word) {
    return std::bit_cast<float>(GetWord(bytes.data() + 4 * word));
}

// Reads a file that must hold whole records of `recordBytes` bytes; a partial
// record means the file was cut short or is not of this kind.
FileStatus ReadRecords(const std::filesystem::path& file, size_t recordBytes, std::vector<unsigned char>& bytes) {
    const FileStatus status = ReadWholeFile(file, bytes);
    if (status != FileStatus::Ok) return status;
    if (bytes.size() % recordBytes != 0) {
        bytes.clear();
        return FileStatus::ReadError;
    }
    return FileStatus::Ok;
}

}  // namespace

FileStatus ReadWholeFile(const std::filesystem::path& file, std::vector<unsigned char>& bytes) {
    bytes.clear();
    FileHandle f(std::fopen(file.c_str(), "rb"));
    if (!f) return FileStatus::CannotOpen;
    unsigned char buffer[65536];
    for (;;) {
        const size_t got = std::fread(buffer, 1, sizeof buffer, f.get());
        bytes.insert(bytes.end(), buffer, buffer + got);
        if (got < sizeof buffer) break;
    }
    if (std::ferror(f.get())) {
        bytes.clear();
        return FileStatus::ReadError;
    }
    return FileStatus::Ok;
}

FileStatus WriteWholeFile(const std::filesystem::path& file, std::span<const unsigned char> bytes) {
    FileHandle f(std::fopen(file.c_str(), "wb"));
    if (!f) return FileStatus::CannotOpen;
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size())
        return FileStatus::WriteError;
    // Close here so a failure to flush the last block is reported too.
    if (std::fclose(f.release()) != 0) return FileStatus::WriteError;
    return FileStatus::Ok;
}

FileStatus WriteEcgFile(const std::filesystem::path& file, std::span<const float> samples) {
    std::vector<unsigned char> bytes;
    bytes.reserve(samples.size() * 4);
    for (float v : samples) AppendFloat(bytes, v);
    return WriteWholeFile(file, bytes);
}

FileStatus ReadEcgFile(const std::filesystem::path& file, std::vector<float>& samples) {
    samples.clear();
    std::vector<unsigned char> bytes;
    const FileStatus status = ReadRecords(file, 4, bytes);
    if (status != FileStatus::Ok) return status;
    samples.resize(bytes.size() / 4);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = FloatAt(bytes, i);
    return FileStatus::Ok;
}

FileStatus WriteRriPairFile(const std::filesystem::path& file, std::span<const int32_t> intervals,
                            std::span<const int32_t> types) {
    if (intervals.size() != types.size()) return FileStatus::WriteError;
    std::vector<unsigned char> bytes;
    bytes.reserve(intervals.size() * 8);
    for (size_t i = 0; i < intervals.size(); ++i) {
        AppendInt(bytes, intervals[i]);
        AppendInt(bytes, types[i]);
    }
    return WriteWholeFile(file, bytes);
}

FileStatus ReadRriPairFile(const std::filesystem::path& file, std::vector<int32_t>& intervals,
                           std::vector<int32_t>& types) {
    intervals.clear();
    types.clear();
    std::vector<unsigned char> bytes;
    const FileStatus status = ReadRecords(file, 8, bytes);
    if (status != FileStatus::Ok) return status;
    const size_t count = bytes.size() / 8;
    intervals.resize(count);
    types.resize(count);
    for (size_t i = 0; i < count; ++i) {
        intervals[i] = IntAt(bytes, 2 * i);
        types[i] = IntAt(bytes, 2 * i + 1);
    }
    return FileStatus::Ok;
}

namespace {
// An interval of type 0 is stored negated; every other type is stored as is.
// -2^31 has no negation in 32 bits: it is taken as the largest interval, as the
// database's own encoding and the signed-form reader take it, so its type survives.
int32_t SignedWord(int32_t interval, int32_t type) {
    const int32_t magnitude = interval == INT32_MIN ? INT32_MAX : interval;
    return type != 0 ? magnitude : -magnitude;
}
}  // namespace

FileStatus WriteRriSignedFile(const std::filesystem::path& file, std::span<const int32_t> intervals,
                              std::span<const int32_t> types) {
    if (intervals.size() != types.size()) return FileStatus::WriteError;
    std::vector<unsigned char> bytes;
    bytes.reserve(intervals.size() * 4);
    for (size_t i = 0; i < intervals.size(); ++i) AppendInt(bytes, SignedWord(intervals[i], types[i]));
    return WriteWholeFile(file, bytes);
}

FileStatus ReadRriSignedFile(const std::filesystem::path& file, std::vector<int32_t>& intervals,
                             std::vector<int32_t>& types) {
    intervals.clear();
    types.clear();
    std::vector<unsigned char> bytes;
    const FileStatus status = ReadRecords(file, 4, bytes);
    if (status != FileStatus::Ok) return status;
    std::vector<int32_t> words(bytes.size() / 4);
    for (size_t i = 0; i < words.size(); ++i) words[i] = IntAt(bytes, i);
    RriSignedToIntervals(words, intervals, types);
    return FileStatus::Ok;
}

std::vector<int32_t> RriPairsToSigned(std::span<const int32_t> pairWords) {
    std::vector<int32_t> out;
    out.reserve(pairWords.size() / 2);
    for (size_t i = 0; i + 1 < pairWords.size(); i += 2) out.push_back(SignedWord(pairWords[i], pairWords[i + 1]));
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
        types[i] = v >= 0 ? 1 : 0;  // a zero interval counts as normal
    }
}

FileStatus WriteTrendFile(const std::filesystem::path& file, std::span<const int32_t> trend) {
    std::vector<unsigned char> bytes;
    bytes.reserve(trend.size() * 4);
    for (int32_t v : trend) AppendInt(bytes, v);
    return WriteWholeFile(file, bytes);
}

FileStatus ReadTrendFile(const std::filesystem::path& file, std::vector<int32_t>& trend) {
    trend.clear();
    std::vector<unsigned char> bytes;
    const FileStatus status = ReadRecords(file, 4, bytes);
    if (status != FileStatus::Ok) return status;
    trend.resize(bytes.size() / 4);
    for (size_t i = 0; i < trend.size(); ++i) trend[i] = IntAt(bytes, i);
    return FileStatus::Ok;
}

FileStatus WritePsdFile(const std::filesystem::path& file, const std::array<std::span<const float>, 4>& spectra) {
    // All four arrays have the same length; a shorter one would shift the others
    // when the file is read back by its length.
    const size_t count = spectra[0].size();
    for (const auto& s : spectra)
        if (s.size() != count) return FileStatus::WriteError;
    std::vector<unsigned char> bytes;
    bytes.reserve(count * 16);
    for (const auto& s : spectra)
        for (float v : s) AppendFloat(bytes, v);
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
        for (size_t i = 0; i < count; ++i) out.spectra[s][i] = FloatAt(bytes, s * count + i);
    }
    return FileStatus::Ok;
}

}  // namespace vireon
