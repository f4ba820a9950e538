#include "vireon/device/RecorderLink.h"

#include "vireon/device/PortFinder.h"

namespace vireon {

CRecorderLink::CRecorderLink(DeviceSettings settings, std::vector<std::string> fixedPaths)
    : settings_(std::move(settings)), fixedPaths_(std::move(fixedPaths)), protocol_(settings_) {}

CRecorderLink::~CRecorderLink() { Disconnect(); }

bool CRecorderLink::Connect() {
    Disconnect();
    if (!fixedPaths_.empty()) {
        for (size_t i = 0; i < fixedPaths_.size(); ++i) {
            if (!protocol_.OpenPath(fixedPaths_[i])) continue;
            if (!protocol_.Wake()) {
                protocol_.ClosePort();
                continue;
            }
            connectedPort_ = static_cast<int>(i);
            return Handshake();
        }
        return false;
    }
    // COM3..COM17 unless the adapters' ports are found.
    std::vector<int> candidates;
    for (int n = 3; n <= 17; ++n) candidates.push_back(n);
    CPortFinder(settings_.sysfsRoot).FindPorts(candidates);
    for (int port : candidates) {
        if (!protocol_.OpenPort(port)) continue;
        if (!protocol_.Wake()) {
            protocol_.ClosePort();
            continue;
        }
        connectedPort_ = port;
        return Handshake();
    }
    return false;
}

bool CRecorderLink::ConnectOver(ByteStream& stream) {
    Disconnect();
    protocol_.Attach(stream);
    if (!protocol_.Wake()) {
        protocol_.ClosePort();
        return false;
    }
    connectedPort_ = 0;
    return Handshake();
}

bool CRecorderLink::Handshake() {
    std::array<uint8_t, kInfoLength> info{};
    std::vector<int> values;
    const bool ok = protocol_.UnlockA() && protocol_.UnlockB() && protocol_.GetSerial(serial_) &&
                    protocol_.GetInfo(info) && IsAcceptedInfoByte(info[0]) && protocol_.GetParameters(values);
    // A recorder that claims blocks but no blocks per record could not be split
    // into recordings; it is refused like one that does not answer.
    const RecorderParameters p = NameParameters(values);
    if (!ok || (p.totalBlocks > 0 && p.blocksPerRecord <= 0)) {
        Disconnect();
        return false;
    }
    parameters_ = std::move(values);
    return true;
}

bool CRecorderLink::ReadBlock(int blockNumber, std::vector<float>& values) {
    const RecorderParameters p = Parameters();
    int failures = 0;
    std::vector<uint8_t> payload;
    while (true) {
        int length = 0;
        if (!protocol_.ReadBlock(blockNumber, payload, length)) {
            if (!protocol_.Wake()) return false;
            if (++failures >= kBlockFailureLimit) return false;
            continue;
        }
        const bool first = p.blocksPerRecord > 0 && blockNumber % p.blocksPerRecord == 0;
        const int expected = first ? p.firstBlockLength : p.otherBlockLength;
        if (length != expected) {
            if (++failures >= kBlockFailureLimit) return false;
            continue;
        }
        values = DecodeBlockValues(payload);
        return true;
    }
}

bool CRecorderLink::Finish() {
    if (connectedPort_ < 0) return false;
    return protocol_.Finish();
}

void CRecorderLink::Disconnect() {
    protocol_.ClosePort();
    connectedPort_ = -1;
}

}  // namespace vireon
