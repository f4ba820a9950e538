#include "vireon/common/MessageCaptions.h"
#include "vireon/device/DownloadControl.h"

#include <chrono>

#include "vireon/common/DataDirectory.h"
#include "vireon/device/PortFinder.h"
#include "vireon/device/RecorderLink.h"
#include "vireon/device/SerialPort.h"
#include "vireon/device/StopFlag.h"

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
            KeepLeftovers();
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

void CDownloadControl::RequestStop() {
    shuttingDown_ = true;
    listenerRunning_ = false;
}

void CDownloadControl::Shutdown() {
    RequestStop();
    JoinListener();
}

bool CDownloadControl::StartDownloadFolder() {
    downloadFolder_ = MakeDownloadFolder(options_.workDirectory);
    if (!downloadFolder_.empty()) return true;
    reporter_.Report(kCaptionAttention,
                     "The recordings cannot be saved: no folder can be made in \"" + options_.workDirectory.string() +
                         "\".",
                     ReportIcon::Warning);
    return false;
}

void CDownloadControl::RemoveDownloadFolder() {
    if (downloadFolder_.empty()) return;
    std::error_code ec;
    fs::remove(downloadFolder_, ec);  // only when empty: nothing unknown is deleted
    downloadFolder_.clear();
}

void CDownloadControl::KeepLeftovers() {
    KeptRecordings kept = KeepRecordings(downloadList_.Files(), options_.keptDirectory);
    downloadList_.Assign(kept.files);
    RemoveDownloadFolder();
    if (!kept.Empty() && hooks_.kept) hooks_.kept(kept);
}

void CDownloadControl::GetDataFromNewDevice() {
    std::vector<std::string> fixed;
    if (!options_.fixedDevice.empty()) fixed.push_back(options_.fixedDevice);
    CRecorderLink link(options_.settings, fixed);
    link.SetStopFlag(&shuttingDown_);
    bool connected = false;
    for (int attempt = 0; attempt < 3 && !connected && !shuttingDown_; ++attempt) {
        connected = link.Connect();
        if (!connected) SleepUnlessStopped(&shuttingDown_, milliseconds(500));
    }
    if (shuttingDown_) {
        link.Disconnect();
        Ended(DownloadOutcome::Stopped);
        return;
    }
    if (!connected) {
        reporter_.Report(kCaptionAttention, kConnectFailedMessage, ReportIcon::Warning);
        Ended(DownloadOutcome::ConnectFailed);
        return;
    }
    downloadList_.Clear();
    if (!StartDownloadFolder()) {
        link.Disconnect();
        Ended(DownloadOutcome::CannotSave);
        return;
    }
    const RecorderParameters p = link.Parameters();
    DownloadProgress& progress = Progress();
    progress.Begin(UserName(), p.recordCount);
    progress.Update(1, 0);
    std::vector<float> recording;
    std::vector<float> values;
    for (int j = 0; j < p.totalBlocks; ++j) {
        if (hooks_.pumpEvents) hooks_.pumpEvents();
        if (shuttingDown_ || !link.ReadBlock(j, values)) {
            // The recordings already written are whole: they are kept, not processed.
            const bool stopped = shuttingDown_;
            progress.End();
            link.Disconnect();
            if (!stopped) reporter_.Report(kCaptionAttention, kBlockFailedMessage, ReportIcon::Warning);
            KeepLeftovers();
            Ended(stopped ? DownloadOutcome::Stopped : DownloadOutcome::BlockFailed);
            return;
        }
        progress.Update(100 * j / p.totalBlocks, j / p.blocksPerRecord);
        recording.insert(recording.end(), values.begin(), values.end());
        if ((j + 1) % p.blocksPerRecord == 0) {
            const fs::path file = DownloadFilePath(downloadFolder_, j);
            if (WriteDownloadFile(file, recording)) downloadList_.Add(file);
            recording.clear();
        }
    }
    link.Finish();
    link.Disconnect();
    if (hooks_.process) hooks_.process(downloadList_.Files());
    KeepLeftovers();
    progress.End();
    Ended(DownloadOutcome::Processed);
}

}  // namespace vireon
