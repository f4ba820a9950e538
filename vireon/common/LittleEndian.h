#pragma once
// 32-bit little-endian words: the one encoding of every file and blob the program
// writes (raw records, derived files, database blobs, the command line's signal
// output). Integers are two's complement, floats IEEE 754 single precision, each
// written as four bytes, lowest first, so the bytes are the same on any host.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vireon::le {

inline constexpr size_t kWordBytes = 4;

using Bytes = std::vector<unsigned char>;

constexpr uint32_t LoadWord(const unsigned char* in) {
    return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
           static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24;
}

constexpr void StoreWord(unsigned char* out, uint32_t word) {
    out[0] = static_cast<unsigned char>(word);
    out[1] = static_cast<unsigned char>(word >> 8);
    out[2] = static_cast<unsigned char>(word >> 16);
    out[3] = static_cast<unsigned char>(word >> 24);
}

inline int32_t LoadInt(const unsigned char* in) { return static_cast<int32_t>(LoadWord(in)); }
inline float LoadFloat(const unsigned char* in) { return std::bit_cast<float>(LoadWord(in)); }
inline void StoreInt(unsigned char* out, int32_t value) { StoreWord(out, static_cast<uint32_t>(value)); }
inline void StoreFloat(unsigned char* out, float value) { StoreWord(out, std::bit_cast<uint32_t>(value)); }

// Word `index` of the bytes; zero when the bytes end before the word does.
inline uint32_t WordAt(std::span<const unsigned char> bytes, size_t index) {
    if (index >= bytes.size() / kWordBytes) return 0;
    return LoadWord(bytes.data() + index * kWordBytes);
}
inline int32_t IntAt(std::span<const unsigned char> bytes, size_t index) {
    return static_cast<int32_t>(WordAt(bytes, index));
}
inline float FloatAt(std::span<const unsigned char> bytes, size_t index) {
    return std::bit_cast<float>(WordAt(bytes, index));
}

// Whole arrays; the decoders read whole words only and leave a partial last word out.
Bytes EncodeInts(std::span<const int32_t> values);
Bytes EncodeFloats(std::span<const float> values);
std::vector<int32_t> DecodeInts(std::span<const unsigned char> bytes);
std::vector<float> DecodeFloats(std::span<const unsigned char> bytes);
// Into a given place: `out` holds 4 * values.size() bytes; `bytes` at least 4 * out.size().
void EncodeFloatsInto(std::span<const float> values, unsigned char* out);
void DecodeFloatsInto(const unsigned char* bytes, std::span<float> out);

// Adds one word to the end of the bytes.
void AppendInt(Bytes& bytes, int32_t value);
void AppendFloat(Bytes& bytes, float value);

}  // namespace vireon::le
