#include "vireon/device/DownloadControl.h"

#include <chrono>

#include "vireon/common/DataDirectory.h"
#include "vireon/device/PortFinder.h"
#include "vireon/device/RecorderLink.h"
#include "vireon/device/SerialPort.h"

namespace vireon {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

CDownloadControl::CDownloadControl(TimerHost& timers, Reporter& reporter, DownloadOptions options,
                                   DownloadHooks hooks)
    : timers_(timers), reporter_(reporter), options_(std::move(options)), hooks_(std::move(hooks)) {
    if (options_.workDirectory.empty()) options_.workDirectory = EnsureDataDirectory();
}

CDownloadControl::~CDownloadControl() { Shutdown(); }

void CDownloadControl::OnInitialUpdate() { timers_.StartTimer(kDiscoveryTimer, milliseconds(1000)); }

void CDownloadControl::SetUserName(std::string name) {
    std::lock_guard lock(userMutex_);
    userName_ = std::move(name);
}

std::string CDownloadControl::UserName() const {
    std::lock_guard lock(userMutex_);
    return userName_;
}

DownloadProgress& CDownloadControl::Progress() { return hooks_.progress ? *hooks_.progress : noProgress_; }

void CDownloadControl::Ended(DownloadOutcome outcome) {
    if (hooks_.ended) hooks_.ended(outcome);
}

void CDownloadControl::OnTimer(int id) {
    switch (id) {
        case kDiscoveryTimer:
            DiscoveryTick();
            break;
        case kProcessStreamTimer:
            timers_.StopTimer(kProcessStreamTimer);
            JoinListener();
            if (hooks_.process) hooks_.process(downloadList_.Files());
            timers_.StartTimer(kDiscoveryTimer, milliseconds(1000));
            Ended(DownloadOutcome::Processed);
            break;
        case kCommandDownloadTimer:
            timers_.StopTimer(kCommandDownloadTimer);
            JoinListener();
            GetDataFromNewDevice();
            timers_.StartTimer(kDiscoveryTimer, milliseconds(1000));
            break;
        default:
            break;
    }
}

std::vector<std::string> CDownloadControl::CandidatePaths() const {
    if (!options_.fixedDevice.empty()) return {options_.fixedDevice};
    std::vector<int> ports;
    CPortFinder(options_.settings.sysfsRoot).FindPorts(ports);
    std::vector<std::string> paths;
    for (int port : ports) paths.push_back(options_.settings.DevicePath(port));
    return paths;
}

void CDownloadControl::DiscoveryTick() {
    if (shuttingDown_) return;
    JoinListener();
    const bool before = adapterPresent_;
    adapterPresent_ = false;
    CSerialPort probe(options_.settings.devicePattern);
    for (const std::string& path : CandidatePaths()) {
        if (!probe.OpenPath(path, 115200)) continue;
        devicePath_ = path;
        timers_.StopTimer(kDiscoveryTimer);
        probe.Close();
        adapterPresent_ = true;
        StartListener();
        break;
    }
    if (adapterPresent_ != before && hooks_.adapterPresence) hooks_.adapterPresence(adapterPresent_);
}

void CDownloadControl::StartListener() {
    JoinListener();
    listener_ = std::thread([this] { Listen(); });
}

void CDownloadControl::JoinListener() {
    if (listener_.joinable() && listener_.get_id() != std::this_thread::get_id()) listener_.join();
}

void CDownloadControl::Shutdown() {
    shuttingDown_ = true;
    listenerRunning_ = false;
    JoinListener();
}

void CDownloadControl::GetDataFromNewDevice() {
    std::vector<std::string> fixed;
    if (!options_.fixedDevice.empty()) fixed.push_back(options_.fixedDevice);
    CRecorderLink link(options_.settings, fixed);
    bool connected = false;
    for (int attempt = 0; attempt < 3 && !connected; ++attempt) {
        connected = link.Connect();
        if (!connected) std::this_thread::sleep_for(milliseconds(500));
    }
    if (!connected) {
        reporter_.Report(kAttentionCaption, kConnectFailedMessage, ReportIcon::Warning);
        Ended(DownloadOutcome::ConnectFailed);
        return;
    }
    downloadList_.Clear();
    const RecorderParameters p = link.Parameters();
    DownloadProgress& progress = Progress();
    progress.Begin(UserName(), p.recordCount);
    progress.Update(1, 0);
    std::vector<float> recording;
    std::vector<float> values;
    for (int j = 0; j < p.totalBlocks; ++j) {
        if (hooks_.pumpEvents) hooks_.pumpEvents();
        if (!link.ReadBlock(j, values)) {
            progress.End();
            link.Disconnect();
            reporter_.Report(kAttentionCaption, kBlockFailedMessage, ReportIcon::Warning);
            Ended(DownloadOutcome::BlockFailed);
            return;
        }
        progress.Update(100 * j / p.totalBlocks, j / p.blocksPerRecord);
        recording.insert(recording.end(), values.begin(), values.end());
        if ((j + 1) % p.blocksPerRecord == 0) {
            const fs::path file = DownloadFilePath(options_.workDirectory, j);
            if (WriteDownloadFile(file, recording)) downloadList_.Add(file);
            recording.clear();
        }
    }
    link.Finish();
    link.Disconnect();
    if (hooks_.process) hooks_.process(downloadList_.Files());
    progress.End();
    Ended(DownloadOutcome::Processed);
}

}  // namespace vireon
