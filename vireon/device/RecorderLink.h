#pragma once
// CRecorderLink: one command-protocol download's connection to a newer recorder:
// finds it on the candidate ports, unlocks it, reads its parameters, reads and
// decodes blocks, and finishes.
#include <string>
#include <vector>

#include "vireon/device/DeviceProtocol.h"

namespace vireon {

class CRecorderLink {
public:
    // `fixedPaths`, when given, are the only candidate devices (a named device
    // instead of the adapter discovery).
    explicit CRecorderLink(DeviceSettings settings, std::vector<std::string> fixedPaths = {});
    ~CRecorderLink();
    CRecorderLink(const CRecorderLink&) = delete;
    CRecorderLink& operator=(const CRecorderLink&) = delete;

    // Tries the candidate ports in order; the first that answers the wake is the
    // recorder, and the rest of the connect runs on it alone.
    bool Connect();
    // Connects over a given stream (which must outlive the link).
    bool ConnectOver(ByteStream& stream);
    // Block n as sample values; checks the payload length against the parameters.
    bool ReadBlock(int blockNumber, std::vector<float>& values);
    bool Finish();
    void Disconnect();
    // Once `stop` is set every command fails at once (the flag must outlive the link).
    void SetStopFlag(const std::atomic<bool>* stop) { protocol_.SetStopFlag(stop); }

    bool Connected() const { return connectedPort_ >= 0; }
    // The port number that answered (the candidate's index for fixed paths).
    int ConnectedPort() const { return connectedPort_; }
    const std::vector<int>& ParameterValues() const { return parameters_; }
    RecorderParameters Parameters() const { return NameParameters(parameters_); }
    const std::string& Serial() const { return serial_; }

    static constexpr int kBlockFailureLimit = 3;

private:
    // Unlock, serial, info and parameters on the port that answered the wake.
    bool Handshake();

    DeviceSettings settings_;
    std::vector<std::string> fixedPaths_;
    std::vector<int> parameters_;
    CDeviceProtocol protocol_;
    int connectedPort_ = -1;
    std::string serial_;
};

}  // namespace vireon
