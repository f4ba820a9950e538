#pragma once
// CRecorderLink: one command-protocol download's connection to a newer recorder:
// finds it among the candidate lines, unlocks it, reads its parameters, reads and
// decodes blocks, and finishes. Lines are opened by the opener it is given.
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vireon/device/DeviceProtocol.h"
#include "vireon/device/LineOpener.h"

namespace vireon {

// The lines a command download tries: `fixedDevice` alone when given, else the
// adapters' ports that the port finder sees, else ports 3 to 17; ports become
// device paths through the settings' device pattern.
std::vector<std::string> RecorderCandidates(const DeviceSettings& settings, const std::string& fixedDevice);

class CRecorderLink {
public:
    // `opener` and `stop` (optional) must outlive the link; once `stop` is set every
    // command fails at once.
    CRecorderLink(DeviceSettings settings, LineOpener& opener, const std::atomic<bool>* stop = nullptr);
    ~CRecorderLink();
    CRecorderLink(const CRecorderLink&) = delete;
    CRecorderLink& operator=(const CRecorderLink&) = delete;

    // Tries the candidate lines in order; the first that answers the wake is the
    // recorder, and the rest of the connect runs on it alone.
    bool Connect(const std::vector<std::string>& candidates);
    // Block n as sample values; checks the payload length against the parameters.
    bool ReadBlock(int blockNumber, std::vector<float>& values);
    bool Finish();
    void Disconnect();

    bool Connected() const { return protocol_.has_value(); }
    // The device path of the line that answered; empty when not connected.
    const std::string& ConnectedPath() const { return connectedPath_; }
    const std::vector<int>& ParameterValues() const { return parameters_; }
    RecorderParameters Parameters() const { return NameParameters(parameters_); }
    const std::string& Serial() const { return serial_; }

private:
    // Unlock, serial, info and parameters on the line that answered the wake.
    bool Handshake();

    DeviceSettings settings_;
    LineOpener& opener_;
    const std::atomic<bool>* stop_;
    std::vector<int> parameters_;
    std::unique_ptr<ByteStream> line_;
    std::optional<CDeviceProtocol> protocol_;
    std::string connectedPath_;
    std::string serial_;
};

}  // namespace vireon
