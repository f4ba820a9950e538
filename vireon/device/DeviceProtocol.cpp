#include "vireon/device/DeviceProtocol.h"

#include "vireon/common/Trace.h"

namespace vireon {

namespace {
bool Accepted(const CommandRule& rule, std::span<const uint8_t> payload) {
    return rule.acceptFirst < 0 || (!payload.empty() && payload[0] == rule.acceptFirst);
}
}  // namespace

CDeviceProtocol::CDeviceProtocol(DeviceSettings settings, ByteStream& line, DeviceClock& clock,
                                 const std::atomic<bool>* stop)
    : settings_(std::move(settings)), line_(line), clock_(clock), stop_(stop) {}

void CDeviceProtocol::Flush() { line_.Flush(); }

bool CDeviceProtocol::SendFrame(std::span<const uint8_t> command) {
    Flush();
    payload_.clear();
    payloadLength_ = 0;
    const std::vector<uint8_t> frame = BuildCommandFrame(command);
    return line_.Write(frame.data(), frame.size()) == frame.size();
}

ReplyStatus CDeviceProtocol::ReceiveReply() {
    using std::chrono::milliseconds;
    ReplyCollector reply;
    const auto start = clock_.Now();
    auto lastByte = start;
    line_.WaitReadable(kReplyWait);
    uint8_t chunk[512];
    // A line that keeps sending without an end marker, or a stop request, ends the
    // reply as it stands. Bytes of a chunk after the end marker are dropped with it.
    while (!reply.SawEnd() && !StopRequested(stop_) && clock_.Now() - start < kReplyTimeLimit) {
        const size_t n = line_.Read(chunk, sizeof chunk);
        if (n > 0) {
            reply.Add({chunk, n});
            lastByte = clock_.Now();
            continue;
        }
        const auto idle = std::chrono::duration_cast<milliseconds>(clock_.Now() - lastByte);
        if (idle > kReplyWait) break;
        line_.WaitReadable(kReplyWait - idle + milliseconds(1));
    }
    std::vector<uint8_t> payload;
    int length = 0;
    const ReplyStatus status = reply.Finish(payload, length);
    if (status == ReplyStatus::Ok) {
        payloadLength_ = length;
        payload_ = std::move(payload);
    }
    return status;
}

bool CDeviceProtocol::Exchange(const CommandRule& rule, std::span<const uint8_t> command, bool traceBlocks) {
    int misses = 0;
    for (int attempt = 0; attempt < rule.attempts; ++attempt) {
        if (StopRequested(stop_)) return false;
        if (!SendFrame(command)) continue;
        if (traceBlocks) Trace("send command ok");
        switch (ReceiveReply()) {
            case ReplyStatus::Ok:
                misses = 0;
                if (Accepted(rule, payload_)) return true;
                break;
            case ReplyStatus::NoResponse:
                if (++misses >= rule.missLimit) {
                    if (traceBlocks) Trace("no-response");
                    return false;
                }
                break;
            case ReplyStatus::DataError:
                if (traceBlocks) Trace("data-error");
                misses = 0;
                break;
        }
    }
    if (traceBlocks) clock_.SleepFor(kBlockGiveUpWait, stop_);
    return false;
}

bool CDeviceProtocol::Wake() { return Exchange(command::kWake); }

bool CDeviceProtocol::GetInfo(std::array<uint8_t, kInfoLength>& info) {
    if (!Exchange(command::kInfo)) return false;
    info.fill(0);
    for (size_t i = 0; i < info.size() && i < payload_.size(); ++i) info[i] = payload_[i];
    return true;
}

bool CDeviceProtocol::GetSerial(std::string& serial) {
    if (!Exchange(command::kSerial)) return false;
    serial = ParseSerialText(payload_);
    return true;
}

bool CDeviceProtocol::Unlock(const CommandRule& rule, const std::string& code) {
    // Without a configured code there is nothing the recorder could accept.
    if (code.empty()) return false;
    std::vector<uint8_t> command{rule.code};
    command.insert(command.end(), code.begin(), code.end());
    return Exchange(rule, command);
}

bool CDeviceProtocol::UnlockA() { return Unlock(command::kUnlockA, settings_.accessCodeA); }
bool CDeviceProtocol::UnlockB() { return Unlock(command::kUnlockB, settings_.accessCodeB); }

bool CDeviceProtocol::GetParameters(std::vector<int>& values) {
    if (!Exchange(command::kParameters)) return false;
    values = ParseParameters(payload_);
    return true;
}

bool CDeviceProtocol::ReadBlock(int blockNumber, std::vector<uint8_t>& payload, int& length) {
    Flush();
    const std::vector<uint8_t> command = BlockCommand(blockNumber);
    if (!Exchange(command::kBlock, command, /*traceBlocks=*/true)) return false;
    payload = payload_;
    length = payloadLength_;
    return true;
}

bool CDeviceProtocol::Finish() { return Exchange(command::kFinish); }

}  // namespace vireon
