#pragma once
// The state a download run shares with its thread (private to DownloadRun*.cpp).
// The thread holds it by shared pointer, so a thread that Shutdown left to finish
// on its own never touches a destroyed run; every call to the owner passes the
// gate, which Shutdown closes for good.
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "vireon/device/DownloadFiles.h"
#include "vireon/device/DownloadRun.h"

namespace vireon {

class ByteStream;

struct DownloadRun::State {
    State(Reporter& ownerReporter, DownloadRunOptions runOptions, DownloadRunHooks runHooks);

    // Calls `call` unless the owner is gone; the gate is held during the call.
    template <class Call>
    void ToOwner(Call&& call) {
        std::lock_guard lock(gate);
        if (!ownerGone) call();
    }
    // Closes the gate once an owner call in progress has returned.
    void CloseGate();
    void SetPhase(RunPhase p) { phase = p; }

    // The thread's steps (DownloadRun.cpp, DownloadSteps.cpp).
    void Run();
    void DiscoveryTick();
    std::vector<std::string> AdapterPaths() const;
    void Listen();
    void StreamDownload(std::unique_ptr<ByteStream> line, const DownloadUser& user);
    void CommandDownload(const DownloadUser& user);
    void Process(const DownloadUser& user, bool endProgressAfter);
    // Deletes the download's files and ends the attempt.
    void Abort(DownloadOutcome outcome);
    // A fresh folder for the download's files; false (reported) when none can be made.
    bool StartDownloadFolder();
    // Keeps the download's files that are still there, and removes its folder.
    KeptRecordings KeepLeftovers();
    void RemoveDownloadFolder();
    void Ended(DownloadAttempt attempt);
    void Report(const char* text);

    // Gated faces of the owner's reporter and progress.
    class GatedReporter final : public Reporter {
    public:
        explicit GatedReporter(State& state) : state_(state) {}
        void Report(std::string_view caption, std::string_view text, ReportIcon icon) override;

    private:
        State& state_;
    };
    class GatedProgress final : public DownloadProgress {
    public:
        explicit GatedProgress(State& state) : state_(state) {}
        void Begin(const std::string& userName, int totalRecords) override;
        void SetTotal(int totalRecords) override;
        void Update(int percent, int recordsReceived) override;
        void End() override;

    private:
        State& state_;
    };

    // Owner side, behind the gate.
    std::recursive_mutex gate;
    bool ownerGone = false;
    Reporter& ownerReporter;
    DownloadRunHooks hooks;
    GatedReporter reporter{*this};
    GatedProgress progress{*this};

    DownloadRunOptions options;
    SerialLineOpener serialOpener;
    LineOpener& opener;
    DeviceClock& clock;
    std::atomic<bool> stop{false};
    std::atomic<RunPhase> phase{RunPhase::Idle};

    mutable std::mutex userMutex;
    DownloadUser user;

    std::mutex doneMutex;
    std::condition_variable doneChanged;
    bool done = false;

    // The run thread's own.
    bool adapterPresent = false;
    std::string devicePath;
    DownloadList downloadList;
    std::filesystem::path downloadFolder;
};

}  // namespace vireon
