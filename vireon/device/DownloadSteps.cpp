// The steps of a download run's thread: listening for a recorder, the streaming
// and the command-protocol download, processing, and the end of an attempt.
#include <algorithm>
#include <chrono>

#include "vireon/common/MessageCaptions.h"
#include "vireon/device/DownloadRunState.h"
#include "vireon/device/Recognition.h"
#include "vireon/device/RecorderLink.h"
#include "vireon/device/StreamTransfer.h"

namespace vireon {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

namespace {

constexpr milliseconds kReopenAfter{1000};
constexpr milliseconds kRetryOpenAfter{3000};
constexpr milliseconds kIdleWait{100};
constexpr milliseconds kBlockArrivalWait{5};
constexpr milliseconds kNoUserPause{1000};
constexpr milliseconds kBeforeCommandDownload{100};
constexpr milliseconds kBeforeProcessing{500};

// Turns the stream decoder's events into raw files and progress reports.
class StreamSink final : public StreamEvents {
public:
    StreamSink(const fs::path& directory, DownloadList& list, DownloadProgress& progress)
        : directory_(directory), list_(list), progress_(progress) {}
    void OnHeader(int recordCount) override { progress_.SetTotal(recordCount); }
    void OnRecord(int number, std::span<const float> values) override {
        const auto file = DownloadFilePath(directory_, number);
        if (WriteDownloadFile(file, values)) list_.Add(file);
    }
    void OnProgress(int percent, int finished) override { progress_.Update(percent, finished); }

private:
    const fs::path& directory_;
    DownloadList& list_;
    DownloadProgress& progress_;
};

}  // namespace

bool DownloadRun::State::StartDownloadFolder() {
    downloadFolder = MakeDownloadFolder(options.workDirectory);
    if (!downloadFolder.empty()) return true;
    reporter.Report(kCaptionAttention,
                    "The recordings cannot be saved: no folder can be made in \"" +
                        options.workDirectory.string() + "\".",
                    ReportIcon::Warning);
    return false;
}

void DownloadRun::State::RemoveDownloadFolder() {
    if (downloadFolder.empty()) return;
    std::error_code ec;
    fs::remove(downloadFolder, ec);  // only when empty: nothing unknown is deleted
    downloadFolder.clear();
}

KeptRecordings DownloadRun::State::KeepLeftovers() {
    KeptRecordings kept = KeepRecordings(downloadList.Files(), options.keptDirectory);
    downloadList.Assign(kept.files);
    RemoveDownloadFolder();
    return kept;
}

void DownloadRun::State::Abort(DownloadOutcome outcome) {
    downloadList.DeleteFiles();
    RemoveDownloadFolder();
    Ended(DownloadAttempt{outcome, {}, {}, {}});
}

void DownloadRun::State::Listen() {
    SetPhase(RunPhase::Listening);
    downloadList.Clear();
    std::unique_ptr<ByteStream> line = opener.Open(devicePath);
    if (!line) {
        if (!clock.SleepFor(kRetryOpenAfter, &stop)) return;
        line = opener.Open(devicePath);
        if (!line) {
            Abort(DownloadOutcome::PortLost);
            return;
        }
    }
    auto lastActivity = clock.Now();
    uint8_t block[kRecognitionBlock];
    while (!stop) {
        const size_t queued = line->BytesAvailable();
        if (queued <= kRecognitionBlock) {
            const auto since = clock.Now() - lastActivity;
            if (since > kReopenAfter) {
                // A line that stays quiet is opened afresh once a second.
                lastActivity = clock.Now();
                line.reset();
                line = opener.Open(devicePath);
                if (!line) {
                    Abort(DownloadOutcome::PortLost);
                    return;
                }
                continue;
            }
            if (queued == 0) {
                const auto untilReopen = std::chrono::duration_cast<milliseconds>(kReopenAfter - since);
                line->WaitReadable(std::clamp(untilReopen + milliseconds(1), milliseconds(1), kIdleWait));
            } else {
                // A few bytes are in: give the rest of the block time to arrive.
                clock.SleepFor(kBlockArrivalWait, &stop);
            }
            continue;
        }
        line->Read(block, kRecognitionBlock);
        lastActivity = clock.Now();
        AnswerDrain drain = AnswerDrain::Quiet;
        const RecorderKind kind =
            Recognise(block, *line, RecognitionLimits{&stop, kAnswerDrainLimit, &clock}, &drain);
        if (kind == RecorderKind::None || drain == AnswerDrain::Stopped) continue;
        if (drain == AnswerDrain::TimeLimit) {
            // Whatever keeps talking there does not wait for its download.
            line.reset();
            Abort(DownloadOutcome::LineNeverQuiet);
            return;
        }
        const DownloadUser downloadUser = [this] {
            std::lock_guard lock(userMutex);
            return user;
        }();
        if (downloadUser.name.empty()) {
            line.reset();
            clock.SleepFor(kNoUserPause, &stop);
            Abort(DownloadOutcome::NoUser);
            return;
        }
        if (kind == RecorderKind::Newer) {
            // The command protocol opens the line again for itself.
            line.reset();
            clock.SleepFor(kBeforeCommandDownload, &stop);
            CommandDownload(downloadUser);
            return;
        }
        StreamDownload(std::move(line), downloadUser);
        return;
    }
}

void DownloadRun::State::StreamDownload(std::unique_ptr<ByteStream> line, const DownloadUser& downloadUser) {
    if (!StartDownloadFolder()) {
        line.reset();
        Abort(DownloadOutcome::CannotSave);
        return;
    }
    SetPhase(RunPhase::Streaming);
    progress.Begin(downloadUser.name, 0);
    progress.Update(1, 0);
    StreamSink sink(downloadFolder, downloadList, progress);
    const TransferResult result = StreamTransfer(*line, sink, stop, clock);
    line.reset();
    switch (result) {
        case TransferResult::Completed:
            progress.End();
            if (!clock.SleepFor(kBeforeProcessing, &stop)) {
                // Stopped before processing: the whole recordings are kept.
                DownloadAttempt attempt{DownloadOutcome::Stopped, {}, {}, KeepLeftovers()};
                Ended(std::move(attempt));
                return;
            }
            Process(downloadUser, /*endProgressAfter=*/false);
            break;
        case TransferResult::Failed:
            Abort(DownloadOutcome::StreamFailed);
            progress.End();
            break;
        case TransferResult::Stopped:
            // Stopped mid-transfer: nothing of it will be processed.
            downloadList.DeleteFiles();
            RemoveDownloadFolder();
            progress.End();
            Ended(DownloadAttempt{DownloadOutcome::Stopped, {}, {}, {}});
            break;
    }
}

void DownloadRun::State::CommandDownload(const DownloadUser& downloadUser) {
    SetPhase(RunPhase::CommandDownload);
    CRecorderLink link(options.settings, opener, &stop);
    const std::vector<std::string> candidates = RecorderCandidates(options.settings, options.fixedDevice);
    bool connected = false;
    for (int attempt = 0; attempt < kConnectAttempts && !connected && !stop; ++attempt) {
        connected = link.Connect(candidates);
        if (!connected) clock.SleepFor(kConnectRetryWait, &stop);
    }
    if (stop) {
        link.Disconnect();
        Ended(DownloadAttempt{DownloadOutcome::Stopped, {}, {}, {}});
        return;
    }
    if (!connected) {
        Report(kConnectFailedMessage);
        Ended(DownloadAttempt{DownloadOutcome::ConnectFailed, {}, {}, {}});
        return;
    }
    downloadList.Clear();
    if (!StartDownloadFolder()) {
        link.Disconnect();
        Ended(DownloadAttempt{DownloadOutcome::CannotSave, {}, {}, {}});
        return;
    }
    const RecorderParameters p = link.Parameters();
    progress.Begin(downloadUser.name, p.recordCount);
    progress.Update(1, 0);
    std::vector<float> recording;
    std::vector<float> values;
    for (int j = 0; j < p.totalBlocks; ++j) {
        if (stop || !link.ReadBlock(j, values)) {
            // The recordings already written are whole: they are kept, not processed.
            const bool stopped = stop;
            progress.End();
            link.Disconnect();
            if (!stopped) Report(kBlockFailedMessage);
            DownloadAttempt attempt{
                stopped ? DownloadOutcome::Stopped : DownloadOutcome::BlockFailed, {}, {}, KeepLeftovers()};
            Ended(std::move(attempt));
            return;
        }
        progress.Update(100 * j / p.totalBlocks, j / p.blocksPerRecord);
        recording.insert(recording.end(), values.begin(), values.end());
        if ((j + 1) % p.blocksPerRecord == 0) {
            const fs::path file = DownloadFilePath(downloadFolder, j);
            if (WriteDownloadFile(file, recording)) downloadList.Add(file);
            recording.clear();
        }
    }
    link.Finish();
    link.Disconnect();
    Process(downloadUser, /*endProgressAfter=*/true);
}

void DownloadRun::State::Process(const DownloadUser& downloadUser, bool endProgressAfter) {
    SetPhase(RunPhase::Processing);
    DownloadAttempt attempt;
    attempt.outcome = DownloadOutcome::Processed;
    if (options.store) {
        attempt.stored = options.store(downloadList.Files(), downloadUser);
    } else {
        FileProcessOptions fileOptions;
        fileOptions.deleteRawFiles = true;
        fileOptions.workDirectory = options.processDirectory;
        attempt.stored =
            FileProcess(downloadList.Files(), downloadUser.serialno, options.database, reporter, fileOptions);
    }
    attempt.kept = KeepLeftovers();
    if (endProgressAfter) progress.End();
    Ended(std::move(attempt));
}

}  // namespace vireon
