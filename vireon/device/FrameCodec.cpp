#include "vireon/device/FrameCodec.h"

#include <algorithm>
#include <utility>

#include "vireon/device/DeviceCommands.h"

namespace vireon {

uint8_t CheckByte(std::span<const uint8_t> bytes) {
    uint8_t x = 0;
    for (uint8_t b : bytes) x ^= b;
    return x;
}

std::vector<uint8_t> BuildCommandFrame(std::span<const uint8_t> command) {
    std::vector<uint8_t> frame;
    frame.reserve(command.size() + 6);
    frame.push_back(kFrameStart);
    frame.insert(frame.end(), command.begin(), command.end());
    frame.push_back(CheckByte(command));
    frame.push_back(kFrameEnd);
    frame.insert(frame.end(), {0x00, 0x00, 0x00});
    return frame;
}

std::vector<uint8_t> BlockCommand(int blockNumber) {
    return {command::kBlock.code, static_cast<uint8_t>((blockNumber >> 6) & 0x3F),
            static_cast<uint8_t>(blockNumber & 0x3F)};
}

ReplyStatus ParseReply(std::span<const uint8_t> collected, bool sawEnd, std::vector<uint8_t>& payload) {
    if (collected.empty()) return ReplyStatus::NoResponse;
    if (!sawEnd || collected.front() != kFrameStart || collected.size() < 3) return ReplyStatus::DataError;
    const auto body = collected.subspan(1, collected.size() - 2);
    if (CheckByte(body) != collected.back()) return ReplyStatus::DataError;
    payload.assign(body.begin(), body.end());
    return ReplyStatus::Ok;
}

size_t ReplyCollector::Add(std::span<const uint8_t> bytes) {
    size_t used = 0;
    while (used < bytes.size() && !sawEnd_) {
        const uint8_t byte = bytes[used++];
        if (byte == kFrameEnd)
            sawEnd_ = true;
        else if (collected_.size() < kCollectCapacity)
            collected_.push_back(byte);
    }
    return used;
}

ReplyStatus ReplyCollector::Finish(std::vector<uint8_t>& payload, int& length) const {
    std::vector<uint8_t> body;
    const ReplyStatus status = ParseReply(collected_, sawEnd_, body);
    if (status != ReplyStatus::Ok) return status;
    length = static_cast<int>(body.size());
    if (body.size() > kPayloadCapacity) body.resize(kPayloadCapacity);
    payload = std::move(body);
    return status;
}

std::vector<int> ParseParameters(std::span<const uint8_t> payload) {
    std::vector<int> values;
    for (size_t i = 0; i + 1 < payload.size() && values.size() < kParameterCount; i += 2)
        values.push_back(payload[i] * 64 + payload[i + 1]);
    return values;
}

std::string ParseSerialText(std::span<const uint8_t> payload) {
    std::string text;
    for (uint8_t b : payload) {
        if (b == 0 || text.size() >= kSerialLength) break;
        text += static_cast<char>(b);
    }
    return text;
}

bool IsAcceptedInfoByte(uint8_t first) {
    switch (first) {
        case 0x01:
        case 0x03:
        case 0x20:
        case 0x21:
        case 0x32:
        case 0x33:
            return true;
        default:
            return false;
    }
}

std::vector<float> DecodeBlockValues(std::span<const uint8_t> payload) {
    const auto end = std::find(payload.begin(), payload.end(), kBlockDataEnd);
    const size_t dataLength = static_cast<size_t>(end - payload.begin());
    std::vector<float> values(dataLength / 2);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float>(payload[2 * i] * 64 + payload[2 * i + 1]);
    return values;
}

RecorderParameters NameParameters(std::span<const int> values) {
    auto at = [&](size_t i) { return i < values.size() ? values[i] : 0; };
    return RecorderParameters{at(0), at(1), at(3), at(4), at(5)};
}

}  // namespace vireon
