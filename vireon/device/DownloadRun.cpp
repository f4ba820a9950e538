#include "vireon/device/DownloadRun.h"

#include "vireon/common/DataDirectory.h"
#include "vireon/common/MessageCaptions.h"
#include "vireon/device/DownloadRunState.h"
#include "vireon/device/PortFinder.h"

namespace vireon {

namespace fs = std::filesystem;

DownloadRun::State::State(Reporter& ownerReporterIn, DownloadRunOptions runOptions, DownloadRunHooks runHooks)
    : ownerReporter(ownerReporterIn),
      hooks(std::move(runHooks)),
      options(std::move(runOptions)),
      opener(options.opener ? *options.opener : serialOpener),
      clock(opener.Clock()) {
    if (options.workDirectory.empty()) options.workDirectory = EnsureDataDirectory();
}

void DownloadRun::State::CloseGate() {
    std::lock_guard lock(gate);
    ownerGone = true;
}

void DownloadRun::State::GatedReporter::Report(std::string_view caption, std::string_view text,
                                               ReportIcon icon) {
    state_.ToOwner([&] { state_.ownerReporter.Report(caption, text, icon); });
}

void DownloadRun::State::GatedProgress::Begin(const std::string& userName, int totalRecords) {
    state_.ToOwner([&] {
        if (state_.hooks.progress) state_.hooks.progress->Begin(userName, totalRecords);
    });
}

void DownloadRun::State::GatedProgress::SetTotal(int totalRecords) {
    state_.ToOwner([&] {
        if (state_.hooks.progress) state_.hooks.progress->SetTotal(totalRecords);
    });
}

void DownloadRun::State::GatedProgress::Update(int percent, int recordsReceived) {
    state_.ToOwner([&] {
        if (state_.hooks.progress) state_.hooks.progress->Update(percent, recordsReceived);
    });
}

void DownloadRun::State::GatedProgress::End() {
    state_.ToOwner([&] {
        if (state_.hooks.progress) state_.hooks.progress->End();
    });
}

void DownloadRun::State::Ended(DownloadAttempt attempt) {
    attempt.devicePath = devicePath;
    ToOwner([&] {
        if (hooks.ended) hooks.ended(attempt);
    });
}

void DownloadRun::State::Report(const char* text) {
    reporter.Report(kCaptionAttention, text, ReportIcon::Warning);
}

void DownloadRun::State::Run() {
    while (!stop) {
        SetPhase(RunPhase::Discovering);
        if (!clock.SleepFor(kDiscoveryPeriod, &stop)) break;
        DiscoveryTick();
    }
    SetPhase(RunPhase::Ended);
    {
        std::lock_guard lock(doneMutex);
        done = true;
    }
    doneChanged.notify_all();
}

std::vector<std::string> DownloadRun::State::AdapterPaths() const {
    if (!options.fixedDevice.empty()) return {options.fixedDevice};
    std::vector<int> ports;
    CPortFinder(options.settings.sysfsRoot).FindPorts(ports);
    std::vector<std::string> paths;
    for (int port : ports) paths.push_back(options.settings.DevicePath(port));
    return paths;
}

void DownloadRun::State::DiscoveryTick() {
    const bool before = adapterPresent;
    adapterPresent = false;
    for (const std::string& path : AdapterPaths()) {
        // Only a probe: the listener opens the line again for itself.
        if (!opener.Open(path)) continue;
        devicePath = path;
        adapterPresent = true;
        break;
    }
    if (adapterPresent != before) {
        ToOwner([&] {
            if (hooks.adapterPresence) hooks.adapterPresence(adapterPresent, devicePath);
        });
    }
    if (adapterPresent) Listen();
}

DownloadRun::DownloadRun(Reporter& reporter, DownloadRunOptions options, DownloadRunHooks hooks)
    : state_(std::make_shared<State>(reporter, std::move(options), std::move(hooks))) {}

DownloadRun::~DownloadRun() { Shutdown(); }

void DownloadRun::Start() {
    if (thread_.joinable() || state_->stop) return;
    thread_ = std::thread([state = state_] { state->Run(); });
}

void DownloadRun::SetUser(DownloadUser user) {
    std::lock_guard lock(state_->userMutex);
    state_->user = std::move(user);
}

DownloadUser DownloadRun::User() const {
    std::lock_guard lock(state_->userMutex);
    return state_->user;
}

void DownloadRun::RequestStop() { state_->stop = true; }

RunPhase DownloadRun::Phase() const { return state_->phase; }

void DownloadRun::Shutdown() {
    RequestStop();
    if (!thread_.joinable()) {
        state_->CloseGate();
        return;
    }
    if (thread_.get_id() == std::this_thread::get_id()) {
        // From an owner call: the thread cannot wait for itself; it ends on its own.
        state_->CloseGate();
        thread_.detach();
        return;
    }
    bool finished = false;
    {
        std::unique_lock lock(state_->doneMutex);
        finished = state_->doneChanged.wait_for(lock, kShutdownWait, [this] { return state_->done; });
    }
    state_->CloseGate();
    if (finished)
        thread_.join();
    else
        thread_.detach();  // a long store step: it finishes alone, and tells nobody
}

}  // namespace vireon
