#pragma once
// CDeviceProtocol: frames the newer recorders' commands, reads their replies and
// retries. Runs over its own serial port (115200 baud) or over a given byte stream.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "vireon/device/DeviceSettings.h"
#include "vireon/device/FrameCodec.h"
#include "vireon/device/SerialPort.h"

namespace vireon {

inline constexpr int kRecorderBaudRate = 115200;

class CDeviceProtocol {
public:
    explicit CDeviceProtocol(DeviceSettings settings);

    bool OpenPort(int portNumber);
    bool OpenPath(const std::string& devicePath);
    // Talks over `stream` (which must outlive the protocol) instead of the port.
    void Attach(ByteStream& stream);
    void ClosePort();
    bool PortOpen() const { return portOpen_; }
    // Once `stop` is set every command fails at once (the flag must outlive the protocol).
    void SetStopFlag(const std::atomic<bool>* stop) { stop_ = stop; }
    int PortNumber() const { return portNumber_; }

    void Flush();
    // Sends one frame for the command bytes (the check byte is added).
    bool SendFrame(std::span<const uint8_t> command);
    // Reads one reply frame. 250 ms for its first byte, 250 ms of silence ends it; a
    // reply still unfinished after kReplyTimeLimit is a data error.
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

    static constexpr std::chrono::milliseconds kReplyWait{250};
    static constexpr std::chrono::milliseconds kBlockGiveUpWait{1000};
    // Far more than the longest reply takes at 115200 baud (10000 bytes: 0.9 s).
    static constexpr std::chrono::milliseconds kReplyTimeLimit{2000};

private:
    using Accept = std::function<bool(std::span<const uint8_t>)>;
    // Sends the command up to `attempts` times; fails at once after `missLimit`
    // consecutive attempts without any reply.
    bool Exchange(std::span<const uint8_t> command, int attempts, int missLimit, const Accept& accept,
                  bool traceBlocks = false);
    bool Unlock(uint8_t commandByte, const std::string& code);
    ByteStream& Stream() { return attached_ ? *attached_ : static_cast<ByteStream&>(port_); }

    DeviceSettings settings_;
    std::vector<uint8_t> payload_;
    int payloadLength_ = 0;
    int portNumber_ = -1;
    bool portOpen_ = false;
    CSerialPort port_;
    ByteStream* attached_ = nullptr;
    const std::atomic<bool>* stop_ = nullptr;
};

}  // namespace vireon
