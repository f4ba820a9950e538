#include "vireon/common/LittleEndian.h"

#include <cstring>

namespace vireon::le {

namespace {

// On a little-endian host the words are already in file order and are copied as
// they are; elsewhere each is put together byte by byte.
constexpr bool kHostIsLittleEndian = std::endian::native == std::endian::little;

template <class T>
void EncodeInto(std::span<const T> values, unsigned char* out) {
    static_assert(sizeof(T) == kWordBytes);
    if constexpr (kHostIsLittleEndian) {
        if (!values.empty()) std::memcpy(out, values.data(), values.size() * kWordBytes);
    } else {
        for (size_t i = 0; i < values.size(); ++i)
            StoreWord(out + i * kWordBytes, std::bit_cast<uint32_t>(values[i]));
    }
}

template <class T>
void DecodeInto(const unsigned char* bytes, std::span<T> out) {
    static_assert(sizeof(T) == kWordBytes);
    if constexpr (kHostIsLittleEndian) {
        if (!out.empty()) std::memcpy(out.data(), bytes, out.size() * kWordBytes);
    } else {
        for (size_t i = 0; i < out.size(); ++i) out[i] = std::bit_cast<T>(LoadWord(bytes + i * kWordBytes));
    }
}

}  // namespace

Bytes EncodeInts(std::span<const int32_t> values) {
    Bytes bytes(values.size() * kWordBytes);
    EncodeInto(values, bytes.data());
    return bytes;
}

Bytes EncodeFloats(std::span<const float> values) {
    Bytes bytes(values.size() * kWordBytes);
    EncodeInto(values, bytes.data());
    return bytes;
}

std::vector<int32_t> DecodeInts(std::span<const unsigned char> bytes) {
    std::vector<int32_t> values(bytes.size() / kWordBytes);
    DecodeInto(bytes.data(), std::span<int32_t>(values));
    return values;
}

std::vector<float> DecodeFloats(std::span<const unsigned char> bytes) {
    std::vector<float> values(bytes.size() / kWordBytes);
    DecodeInto(bytes.data(), std::span<float>(values));
    return values;
}

void EncodeFloatsInto(std::span<const float> values, unsigned char* out) { EncodeInto(values, out); }

void DecodeFloatsInto(const unsigned char* bytes, std::span<float> out) { DecodeInto(bytes, out); }

void AppendInt(Bytes& bytes, int32_t value) {
    const size_t at = bytes.size();
    bytes.resize(at + kWordBytes);
    StoreInt(bytes.data() + at, value);
}

void AppendFloat(Bytes& bytes, float value) {
    const size_t at = bytes.size();
    bytes.resize(at + kWordBytes);
    StoreFloat(bytes.data() + at, value);
}

}  // namespace vireon::le
