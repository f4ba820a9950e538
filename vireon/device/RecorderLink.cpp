/*
 * Builds the list of candidate lines and runs one connection to a newer recorder. Connect opens
 * each candidate through the opener and builds a protocol object on it. The first line that
 * answers the wake goes on to Handshake, and a failed handshake ends the attempt without trying
 * the rest. Once connected, ReadBlock and Finish go through the same protocol object. Disconnect
 * clears the protocol, the line and the path together.
 */
#include "vireon/device/RecorderLink.h"

#include "vireon/device/PortFinder.h"

namespace vireon {

std::vector<std::string> RecorderCandidates(const DeviceSettings& settings, const std::string& fixedDevice) {
    if (!fixedDevice.empty()) return {fixedDevice};
    std::vector<int> ports;
    // Ports 3 to 17 are the fallback. FindPorts replaces them only when it finds an adapter.
    for (int n = 3; n <= 17; ++n) ports.push_back(n);
    CPortFinder(settings.sysfsRoot).FindPorts(ports);
    std::vector<std::string> paths;
    for (int port : ports) paths.push_back(settings.DevicePath(port));
    return paths;
}

CRecorderLink::CRecorderLink(DeviceSettings settings, LineOpener& opener, const std::atomic<bool>* stop)
    : settings_(std::move(settings)), opener_(opener), stop_(stop) {}

CRecorderLink::~CRecorderLink() { Disconnect(); }

bool CRecorderLink::Connect(const std::vector<std::string>& candidates) {
    // Any earlier connection is dropped first, so a failed Connect leaves the link disconnected.
    Disconnect();
    for (const std::string& path : candidates) {
        if (StopRequested(stop_)) return false;
        line_ = opener_.Open(path);
        if (!line_) continue;
        // The protocol holds a reference to *line_, so it must be reset before the line.
        // Disconnect follows that order.
        protocol_.emplace(settings_, *line_, opener_.Clock(), stop_);
        if (!protocol_->Wake()) {
            Disconnect();
            continue;
        }
        connectedPath_ = path;
        return Handshake();
    }
    return false;
}

bool CRecorderLink::Handshake() {
    std::array<uint8_t, kInfoLength> info{};
    std::vector<int> values;
    // The steps short-circuit: the first failure skips the rest, including the info-byte check.
    const bool ok = protocol_->UnlockA() && protocol_->UnlockB() && protocol_->GetSerial(serial_) &&
                    protocol_->GetInfo(info) && IsAcceptedInfoByte(info[0]) &&
                    protocol_->GetParameters(values);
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

// Retries the same block until a payload of the expected length arrives. A read failure first
// re-wakes the recorder, and a failed wake ends at once without counting. Both a read failure and
// a wrong length count toward kBlockFailureLimit.
bool CRecorderLink::ReadBlock(int blockNumber, std::vector<float>& values) {
    if (!protocol_) return false;
    const RecorderParameters p = Parameters();
    int failures = 0;
    std::vector<uint8_t> payload;
    while (true) {
        int length = 0;
        if (!protocol_->ReadBlock(blockNumber, payload, length)) {
            if (!protocol_->Wake()) return false;
            if (++failures >= kBlockFailureLimit) return false;
            continue;
        }
        // With 4 blocks per record, blocks 0, 4, 8 and so on are first blocks. When
        // blocksPerRecord is 0, every block is checked against otherBlockLength and the modulo is
        // not evaluated.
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
    if (!protocol_) return false;
    return protocol_->Finish();
}

void CRecorderLink::Disconnect() {
    protocol_.reset();
    line_.reset();
    connectedPath_.clear();
}

}  // namespace vireon
