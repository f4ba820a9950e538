#pragma once
// The newer recorders' framed command protocol as pure functions over bytes.
//   command frame: FF, command bytes, check (XOR of the command bytes), FE, 00 00 00
//   reply frame:   FF, payload, check (XOR of the payload), FE
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vireon {

inline constexpr uint8_t kFrameStart = 0xFF;
inline constexpr uint8_t kFrameEnd = 0xFE;
inline constexpr uint8_t kBlockDataEnd = 0x40;
inline constexpr size_t kPayloadCapacity = 2000;   // bytes of a reply payload kept
inline constexpr size_t kCollectCapacity = 10000;  // bytes of a reply collected
inline constexpr size_t kParameterCount = 10;
inline constexpr size_t kInfoLength = 8;
inline constexpr size_t kSerialLength = 10;

uint8_t CheckByte(std::span<const uint8_t> bytes);

// The whole frame for the given command bytes (the check byte is added here).
std::vector<uint8_t> BuildCommandFrame(std::span<const uint8_t> command);

// Command bytes of block n (0..4095): 's', (n >> 6) & 0x3F, n & 0x3F.
std::vector<uint8_t> BlockCommand(int blockNumber);

enum class ReplyStatus { Ok = 0, NoResponse = 1, DataError = 2 };

// Judges the bytes collected for one reply: `collected` holds the bytes before the
// end marker, `sawEnd` tells whether the end marker came. On Ok, `payload` gets the
// payload bytes.
ReplyStatus ParseReply(std::span<const uint8_t> collected, bool sawEnd, std::vector<uint8_t>& payload);

// One reply frame as its bytes arrive: every byte before the end marker is
// collected (at most kCollectCapacity of them kept); the end marker completes it.
class ReplyCollector {
public:
    // Takes bytes up to and including the end marker; returns how many it took.
    size_t Add(std::span<const uint8_t> bytes);
    bool SawEnd() const { return sawEnd_; }
    std::span<const uint8_t> Collected() const { return collected_; }
    // Judges the reply with ParseReply. On Ok, `payload` keeps at most
    // kPayloadCapacity bytes and `length` gets the payload's full length.
    ReplyStatus Finish(std::vector<uint8_t>& payload, int& length) const;

private:
    std::vector<uint8_t> collected_;
    bool sawEnd_ = false;
};

// Parameters reply: each byte pair (b0, b1) gives b0 * 64 + b1; at most 10 values.
std::vector<int> ParseParameters(std::span<const uint8_t> payload);

// Serial reply: the payload up to its first zero byte, at most 10 characters.
std::string ParseSerialText(std::span<const uint8_t> payload);

// First info bytes of the recorders this program reads.
bool IsAcceptedInfoByte(uint8_t first);

// Block payload: data up to the first 0x40 (or the end); value i = byte(2i) * 64 +
// byte(2i + 1); an odd last byte is dropped.
std::vector<float> DecodeBlockValues(std::span<const uint8_t> payload);

// The parameters reply's values, by name.
struct RecorderParameters {
    int totalBlocks = 0;
    int recordCount = 0;
    int firstBlockLength = 0;  // payload length of the first block of a record
    int otherBlockLength = 0;  // payload length of every other block
    int blocksPerRecord = 0;
};
RecorderParameters NameParameters(std::span<const int> values);

}  // namespace vireon
