#include "vireon/device/DeviceProtocol.h"

#include "vireon/common/Trace.h"
#include "vireon/device/StopFlag.h"

namespace vireon {

namespace {
using Clock = std::chrono::steady_clock;

bool AlwaysAccept(std::span<const uint8_t>) { return true; }
bool FirstByteIs(std::span<const uint8_t> payload, uint8_t value) { return !payload.empty() && payload[0] == value; }
}  // namespace

CDeviceProtocol::CDeviceProtocol(DeviceSettings settings)
    : settings_(std::move(settings)), port_(settings_.devicePattern) {}

bool CDeviceProtocol::OpenPort(int portNumber) {
    if (!port_.Open(portNumber, kRecorderBaudRate)) return false;
    portNumber_ = portNumber;
    portOpen_ = true;
    return true;
}

bool CDeviceProtocol::OpenPath(const std::string& devicePath) {
    if (!port_.OpenPath(devicePath, kRecorderBaudRate)) return false;
    portNumber_ = -1;
    portOpen_ = true;
    return true;
}

void CDeviceProtocol::Attach(ByteStream& stream) {
    attached_ = &stream;
    portOpen_ = true;
}

void CDeviceProtocol::ClosePort() {
    if (!portOpen_) return;
    if (attached_) attached_ = nullptr;
    else port_.Close();
    portOpen_ = false;
}

void CDeviceProtocol::Flush() { Stream().Flush(); }

bool CDeviceProtocol::SendFrame(std::span<const uint8_t> command) {
    Flush();
    payload_.clear();
    payloadLength_ = 0;
    const std::vector<uint8_t> frame = BuildCommandFrame(command);
    return Stream().Write(frame.data(), frame.size()) == frame.size();
}

ReplyStatus CDeviceProtocol::ReceiveReply() {
    ByteStream& stream = Stream();
    ReplyCollector reply;
    const auto start = Clock::now();
    auto lastByte = start;
    stream.WaitReadable(kReplyWait);
    uint8_t chunk[512];
    // A line that keeps sending without an end marker, or a stop request, ends the
    // reply as it stands. Bytes of a chunk after the end marker are dropped with it.
    while (!reply.SawEnd() && !StopRequested(stop_) && Clock::now() - start < kReplyTimeLimit) {
        const size_t n = stream.Read(chunk, sizeof chunk);
        if (n > 0) {
            reply.Add({chunk, n});
            lastByte = Clock::now();
            continue;
        }
        const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastByte);
        if (idle > kReplyWait) break;
        stream.WaitReadable(kReplyWait - idle + std::chrono::milliseconds(1));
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

bool CDeviceProtocol::Exchange(std::span<const uint8_t> command, int attempts, int missLimit,
                               const Accept& accept, bool traceBlocks) {
    int misses = 0;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (StopRequested(stop_)) return false;
        if (!SendFrame(command)) continue;
        if (traceBlocks) Trace("send command ok");
        switch (ReceiveReply()) {
            case ReplyStatus::Ok:
                misses = 0;
                if (accept(payload_)) return true;
                break;
            case ReplyStatus::NoResponse:
                if (++misses >= missLimit) {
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
    if (traceBlocks) SleepUnlessStopped(stop_, kBlockGiveUpWait);
    return false;
}

bool CDeviceProtocol::Wake() {
    const uint8_t command[] = {0x60};
    return Exchange(command, 5, 2, [](auto p) { return FirstByteIs(p, 1); });
}

bool CDeviceProtocol::GetInfo(std::array<uint8_t, kInfoLength>& info) {
    const uint8_t command[] = {'a'};
    if (!Exchange(command, 10, 2, AlwaysAccept)) return false;
    info.fill(0);
    for (size_t i = 0; i < info.size() && i < payload_.size(); ++i) info[i] = payload_[i];
    return true;
}

bool CDeviceProtocol::GetSerial(std::string& serial) {
    const uint8_t command[] = {'e'};
    if (!Exchange(command, 10, 2, AlwaysAccept)) return false;
    serial = ParseSerialText(payload_);
    return true;
}

bool CDeviceProtocol::Unlock(uint8_t commandByte, const std::string& code) {
    // Without a configured code there is nothing the recorder could accept.
    if (code.empty()) return false;
    std::vector<uint8_t> command{commandByte};
    command.insert(command.end(), code.begin(), code.end());
    return Exchange(command, 10, 2, [](auto p) { return FirstByteIs(p, 'q'); });
}

bool CDeviceProtocol::UnlockA() { return Unlock('u', settings_.accessCodeA); }
bool CDeviceProtocol::UnlockB() { return Unlock('v', settings_.accessCodeB); }

bool CDeviceProtocol::GetParameters(std::vector<int>& values) {
    const uint8_t command[] = {'r'};
    if (!Exchange(command, 20, 2, AlwaysAccept)) return false;
    values = ParseParameters(payload_);
    return true;
}

bool CDeviceProtocol::ReadBlock(int blockNumber, std::vector<uint8_t>& payload, int& length) {
    Flush();
    const std::vector<uint8_t> command = BlockCommand(blockNumber);
    if (!Exchange(command, 10, 5, AlwaysAccept, /*traceBlocks=*/true)) return false;
    payload = payload_;
    length = payloadLength_;
    return true;
}

bool CDeviceProtocol::Finish() {
    const uint8_t command[] = {'t'};
    return Exchange(command, 10, 2, [](auto p) { return FirstByteIs(p, 'q'); });
}

}  // namespace vireon
