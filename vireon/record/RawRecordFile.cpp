// Raw record files: little-endian float32 words, a 12-word header, the samples.
#include "vireon/record/RawRecordFile.h"

#include <array>
#include <cstring>
#include <fstream>

namespace vireon {

namespace {

constexpr int64_t kHeaderWords = 12;
constexpr int64_t kSkippedWords = 48;  // l = words - 48: the trailing 36 words are never read

float FromLittleEndian(const unsigned char* p) {
    uint32_t bits = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                    static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

void ToLittleEndian(float v, unsigned char* p) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    p[0] = static_cast<unsigned char>(bits);
    p[1] = static_cast<unsigned char>(bits >> 8);
    p[2] = static_cast<unsigned char>(bits >> 16);
    p[3] = static_cast<unsigned char>(bits >> 24);
}

bool WriteWords(std::ofstream& out, std::span<const float> words) {
    unsigned char buffer[4096];
    size_t used = 0;
    for (float w : words) {
        ToLittleEndian(w, buffer + used);
        used += 4;
        if (used == sizeof buffer) {
            out.write(reinterpret_cast<const char*>(buffer), static_cast<std::streamsize>(used));
            used = 0;
        }
    }
    out.write(reinterpret_cast<const char*>(buffer), static_cast<std::streamsize>(used));
    return static_cast<bool>(out);
}

RawRecordHeader HeaderFromWords(const float* w) {
    RawRecordHeader h;
    h.scaleCode = w[0];
    h.word1 = w[1];
    h.month = w[2];
    h.day = w[3];
    h.hour = w[4];
    h.minute = w[5];
    h.heartRate = w[6];
    h.stLevel = w[7];
    h.sdnn = w[8];
    h.year = w[9];
    h.word10 = w[10];
    h.word11 = w[11];
    return h;
}

std::array<float, kHeaderWords> WordsFromHeader(const RawRecordHeader& h) {
    return {h.scaleCode, h.word1, h.month, h.day,  h.hour,   h.minute,
            h.heartRate, h.stLevel, h.sdnn, h.year, h.word10, h.word11};
}

}  // namespace

const char* FileStatusText(FileStatus status) {
    switch (status) {
        case FileStatus::Ok: return "ok";
        case FileStatus::CannotOpen: return "cannot be opened";
        case FileStatus::TooShort: return "is too short";
        case FileStatus::ReadError: return "cannot be read";
        case FileStatus::WriteError: return "cannot be written";
    }
    return "unknown status";
}

FileStatus ReadRawRecordFile(const std::filesystem::path& file, RawRecord& out) {
    out = RawRecord{};
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) return FileStatus::CannotOpen;
    std::ifstream in(file, std::ios::binary);
    if (!in) return FileStatus::CannotOpen;
    in.seekg(0, std::ios::end);
    const std::streamoff bytes = in.tellg();
    in.seekg(0, std::ios::beg);
    if (bytes < 0 || !in) return FileStatus::ReadError;
    if (bytes < static_cast<std::streamoff>(sizeof(RawRecordHeader))) return FileStatus::TooShort;

    unsigned char head[sizeof(RawRecordHeader)];
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return FileStatus::ReadError;
    float words[kHeaderWords];
    for (int64_t i = 0; i < kHeaderWords; ++i) words[i] = FromLittleEndian(head + 4 * i);
    out.header = HeaderFromWords(words);

    out.inputWords = static_cast<int64_t>(bytes / 4) - kSkippedWords;
    if (out.inputWords <= 0) return FileStatus::Ok;

    std::vector<unsigned char> raw(static_cast<size_t>(out.inputWords) * 4);
    if (!in.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size())))
        return FileStatus::ReadError;
    out.input.resize(static_cast<size_t>(out.inputWords));
    for (size_t i = 0; i < out.input.size(); ++i) out.input[i] = FromLittleEndian(raw.data() + 4 * i);
    return FileStatus::Ok;
}

FileStatus WriteRawRecordFile(const std::filesystem::path& file, const RawRecordHeader& header,
                              std::span<const float> samples, size_t padding) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return FileStatus::CannotOpen;
    const auto words = WordsFromHeader(header);
    if (!WriteWords(out, words) || !WriteWords(out, samples)) return FileStatus::WriteError;
    const std::vector<float> zeros(padding, 0.0f);
    if (!WriteWords(out, zeros)) return FileStatus::WriteError;
    out.close();
    return out ? FileStatus::Ok : FileStatus::WriteError;
}

}  // namespace vireon
