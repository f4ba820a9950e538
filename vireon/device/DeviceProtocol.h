#pragma once
// CDeviceProtocol: frames the newer recorders' commands, reads their replies and
// retries, over a byte stream it is handed (it opens nothing itself). Its waits go
// through the stream and the given clock; a stop request ends every command at once.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "vireon/device/ByteStream.h"
#include "vireon/device/DeviceClock.h"
#include "vireon/device/DeviceCommands.h"
#include "vireon/device/DeviceSettings.h"
#include "vireon/device/FrameCodec.h"

namespace vireon {

class CDeviceProtocol {
public:
    // `line`, `clock` and `stop` (optional) must outlive the protocol.
    CDeviceProtocol(DeviceSettings settings, ByteStream& line, DeviceClock& clock = SystemClock(),
                    const std::atomic<bool>* stop = nullptr);

    void Flush();
    // Sends one frame for the command bytes (the check byte is added).
    bool SendFrame(std::span<const uint8_t> command);
    // Reads one reply frame: kReplyWait for its first byte, kReplyWait of silence
    // ends it; a reply still unfinished after kReplyTimeLimit is a data error.
    ReplyStatus ReceiveReply();

    bool Wake();
    bool GetInfo(std::array<uint8_t, kInfoLength>& info);
    bool GetSerial(std::string& serial);
    bool UnlockA();
    bool UnlockB();
    bool GetParameters(std::vector<int>& values);
    // Block n's payload (at most 2000 bytes) and the payload length the reply had.
    bool ReadBlock(int blockNumber, std::vector<uint8_t>& payload, int& length);
    bool Finish();

    // The last reply's payload (at most 2000 bytes kept) and its full length.
    std::span<const uint8_t> Payload() const { return payload_; }
    int PayloadLength() const { return payloadLength_; }

private:
    // Sends the command up to the rule's attempts; fails at once after its miss
    // limit of consecutive attempts without any reply.
    bool Exchange(const CommandRule& rule, std::span<const uint8_t> command, bool traceBlocks = false);
    bool Exchange(const CommandRule& rule) { return Exchange(rule, std::span<const uint8_t>(&rule.code, 1)); }
    bool Unlock(const CommandRule& rule, const std::string& code);

    DeviceSettings settings_;
    ByteStream& line_;
    DeviceClock& clock_;
    const std::atomic<bool>* stop_;
    std::vector<uint8_t> payload_;
    int payloadLength_ = 0;
};

}  // namespace vireon
