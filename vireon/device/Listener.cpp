// The listener thread of the download control: keeps the adapter's port open, waits
// for a recorder to talk, and reads an older recorder's stream itself.
#include <algorithm>
#include <chrono>
#include <thread>

#include "vireon/common/MessageCaptions.h"
#include "vireon/device/DownloadControl.h"
#include "vireon/device/SerialPort.h"
#include "vireon/device/StopFlag.h"
#include "vireon/device/StreamTransfer.h"

namespace vireon {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kReopenAfter{1000};
constexpr milliseconds kRetryOpenAfter{3000};
constexpr milliseconds kIdleWait{100};

// Turns the stream decoder's events into raw files and progress reports.
class StreamSink final : public StreamEvents {
public:
    StreamSink(const std::filesystem::path& directory, DownloadList& list, DownloadProgress& progress)
        : directory_(directory), list_(list), progress_(progress) {}
    void OnHeader(int recordCount) override { progress_.SetTotal(recordCount); }
    void OnRecord(int number, std::span<const float> values) override {
        const auto file = DownloadFilePath(directory_, number);
        if (WriteDownloadFile(file, values)) list_.Add(file);
    }
    void OnProgress(int percent, int finished) override { progress_.Update(percent, finished); }

private:
    const std::filesystem::path& directory_;
    DownloadList& list_;
    DownloadProgress& progress_;
};

}  // namespace

void CDownloadControl::Abort(DownloadOutcome outcome) {
    downloadList_.DeleteFiles();
    RemoveDownloadFolder();
    if (!shuttingDown_) timers_.StartTimer(kDiscoveryTimer, milliseconds(1000));
    Ended(outcome);
}

void CDownloadControl::Listen() {
    downloadList_.Clear();
    CSerialPort port(options_.settings.devicePattern);
    listenerRunning_ = port.OpenPath(devicePath_, 115200);
    if (!listenerRunning_) {
        SleepUnlessStopped(&shuttingDown_, kRetryOpenAfter);
        listenerRunning_ = !shuttingDown_ && port.OpenPath(devicePath_, 115200);
        if (!listenerRunning_) {
            if (!shuttingDown_) Abort(DownloadOutcome::PortLost);
            return;
        }
    }
    auto lastActivity = Clock::now();
    uint8_t block[kRecognitionBlock];
    while (listenerRunning_ && !shuttingDown_) {
        const size_t queued = port.BytesAvailable();
        if (queued <= kRecognitionBlock) {
            const auto since = Clock::now() - lastActivity;
            if (since > kReopenAfter) {
                lastActivity = Clock::now();
                port.Close();
                if (!port.OpenPath(devicePath_, 115200)) {
                    Abort(DownloadOutcome::PortLost);
                    return;
                }
                continue;
            }
            if (queued == 0) {
                const auto untilReopen = std::chrono::duration_cast<milliseconds>(kReopenAfter - since);
                port.WaitReadable(std::clamp(untilReopen + milliseconds(1), milliseconds(1), kIdleWait));
            } else {
                // A few bytes are in: give the rest of the block time to arrive.
                std::this_thread::sleep_for(milliseconds(5));
            }
            continue;
        }
        port.Read(block, kRecognitionBlock);
        lastActivity = Clock::now();
        AnswerDrain drain = AnswerDrain::Quiet;
        const RecorderKind kind = Recognise(block, port, RecognitionLimits{&shuttingDown_}, &drain);
        if (kind == RecorderKind::None || drain == AnswerDrain::Stopped) continue;
        if (drain == AnswerDrain::TimeLimit) {
            // Whatever keeps talking there does not wait for its download.
            port.Close();
            Abort(DownloadOutcome::LineNeverQuiet);
            return;
        }

        const std::string user = UserName();
        if (user.empty()) {
            port.Close();
            reporter_.Report(kCaptionAttention, kNoUserMessage, ReportIcon::Warning);
            SleepUnlessStopped(&shuttingDown_, milliseconds(1000));
            Abort(DownloadOutcome::NoUser);
            return;
        }
        if (kind == RecorderKind::Newer) {
            port.Close();
            timers_.StartTimer(kCommandDownloadTimer, milliseconds(100));
            return;
        }
        StreamDownload(port, user);
        return;
    }
    port.Close();
}

void CDownloadControl::StreamDownload(CSerialPort& port, const std::string& user) {
    if (!StartDownloadFolder()) {
        port.Close();
        Abort(DownloadOutcome::CannotSave);
        return;
    }
    DownloadProgress& progress = Progress();
    progress.Begin(user, 0);
    progress.Update(1, 0);
    StreamSink sink(downloadFolder_, downloadList_, progress);
    const TransferResult result = StreamTransfer(port, sink, listenerRunning_);
    port.Close();
    switch (result) {
        case TransferResult::Completed:
            progress.End();
            timers_.StartTimer(kProcessStreamTimer, milliseconds(500));
            break;
        case TransferResult::Failed:
            Abort(DownloadOutcome::StreamFailed);
            progress.End();
            break;
        case TransferResult::Stopped:
            // Shut down mid-transfer: nothing of it will be processed.
            downloadList_.DeleteFiles();
            RemoveDownloadFolder();
            progress.End();
            Ended(DownloadOutcome::Stopped);
            break;
    }
}

}  // namespace vireon
