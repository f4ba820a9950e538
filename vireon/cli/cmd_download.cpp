// vireon-cli download: waits for the recorder, downloads its recordings with a
// progress bar on the terminal, processes and stores them for a user, and prints
// the stored records. --device names the recorder's line directly (a real adapter
// or an emulator's pseudo-terminal); --port N names it by number through the
// serial.devicePattern setting; otherwise the adapter is discovered.
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "CliRegistry.h"
#include "vireon/common/PrivateFolder.h"
#include "vireon/device/DownloadControl.h"
#include "vireon/record/FileProcess.h"
#include "vireon/storage/RecordDatabase.h"

namespace vireon::cli {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr int kFftLfHf = hrv_index::FftRaw + static_cast<int>(hrv_index::BandLFHF);

struct DownloadCliOptions {
    std::string userId;
    int port = -1;
    std::string device;
    bool once = false;
};


// Ctrl-C and SIGTERM end the wait cleanly, so the port is released properly.
class InterruptWatch {
public:
    explicit InterruptWatch(EventLoop& loop) {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGINT);
        sigaddset(&set, SIGTERM);
        sigaddset(&set, SIGUSR1);
        pthread_sigmask(SIG_BLOCK, &set, &previous_);
        thread_ = std::thread([this, set, &loop] {
            int sig = 0;
            sigwait(&set, &sig);
            if (sig != SIGUSR1) {
                interrupted_ = true;
                loop.Quit();
            }
        });
    }
    ~InterruptWatch() {
        pthread_kill(thread_.native_handle(), SIGUSR1);
        thread_.join();
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    bool Interrupted() const { return interrupted_; }

private:
    sigset_t previous_;
    std::atomic<bool> interrupted_{false};
    std::thread thread_;
};

// The download's progress as one redrawn line on standard error.
class TerminalProgress final : public DownloadProgress {
public:
    void Begin(const std::string& user, int total) override {
        std::lock_guard lock(mutex_);
        user_ = user;
        total_ = total;
        percent_ = 0;
        received_ = 0;
        Draw();
    }
    void SetTotal(int total) override {
        std::lock_guard lock(mutex_);
        total_ = total;
        Draw();
    }
    void Update(int percent, int received) override {
        std::lock_guard lock(mutex_);
        percent_ = percent;
        received_ = received;
        Draw();
    }
    void End() override {
        std::lock_guard lock(mutex_);
        if (drawn_) std::fputc('\n', stderr);
        drawn_ = false;
        lastTenth_ = -1;
    }

private:
    void Draw() {
        constexpr int kWidth = 30;
        const int shown = percent_ < 0 ? 0 : percent_ > 100 ? 100 : percent_;
        // Into a file or a pipe: one line per tenth instead of a redrawn bar.
        if (!terminal_) {
            if (shown / 10 == lastTenth_) return;
            lastTenth_ = shown / 10;
            std::fprintf(stderr, "Receiving data %3d %%  user %s  records %d/%d\n", shown, user_.c_str(), received_,
                         total_);
            return;
        }
        const int filled = shown * kWidth / 100;
        std::string bar(static_cast<size_t>(filled), '#');
        bar.append(static_cast<size_t>(kWidth - filled), '-');
        std::fprintf(stderr, "\rReceiving data [%s] %3d %%  user %s  records %d/%d ", bar.c_str(), shown,
                     user_.c_str(), received_, total_);
        std::fflush(stderr);
        drawn_ = true;
    }
    std::mutex mutex_;
    std::string user_;
    int total_ = 0;
    int percent_ = 0;
    int received_ = 0;
    bool drawn_ = false;
    const bool terminal_ = ::isatty(STDERR_FILENO) == 1;
    int lastTenth_ = -1;
};

void PrintStored(const FileProcessResult& result) {
    for (size_t i = 0; i < result.records.size(); ++i) {
        const RecordSummary& r = result.records[i];
        const HrvResult& h = result.results[i];
        std::printf("%d  %s  %s %s  hr %s  ST %s  SDNN %.1f ms  LF/HF %.2f\n", r.serialno, r.filename.c_str(),
                    r.date.c_str(), r.time.c_str(), r.hr.c_str(), r.st.c_str(),
                    static_cast<double>(h.value[hrv_index::SDNN]), static_cast<double>(h.value[kFftLfHf]));
    }
    std::fflush(stdout);
}

void RunDownload(const DownloadCliOptions& options) {
    StderrReporter reporter;
    const fs::path database = DatabasePath();
    UserRecord user;
    {
        CRecordDatabase db(reporter);
        if (!db.OpenDefault(database)) FailWith("cannot open the database " + database.string());
        bool found = false;
        if (!db.FindUserById(options.userId, user, found)) FailWith("cannot read the users of " + database.string());
        if (!found) {
            // The recorder's data would have no owner.
            reporter.Report(kAttentionCaption, kNoUserMessage, ReportIcon::Warning);
            Fail(1);
        }
    }

    PrivateFolder work("vireon-download");
    if (work.Path().empty()) FailWith("cannot create a temporary folder");
    DownloadOptions downloadOptions;
    if (options.port >= 0) downloadOptions.fixedDevice = downloadOptions.settings.DevicePath(options.port);
    if (!options.device.empty()) downloadOptions.fixedDevice = options.device;
    downloadOptions.workDirectory = work.Path();

    EventLoop loop;
    TerminalProgress progress;
    std::atomic<int> outcome{-1};
    FileProcessResult result;
    int downloads = 0;
    bool anyStored = false;
    bool anySkipped = false;

    std::unique_ptr<CDownloadControl> control;
    DownloadHooks hooks;
    hooks.progress = &progress;
    hooks.adapterPresence = [&](bool present) {
        if (present)
            std::fprintf(stderr, "Waiting for the recorder on %s (user %s)...\n", control->DevicePath().c_str(),
                         user.id.c_str());
        else
            std::fprintf(stderr, "Waiting for the recorder's adapter...\n");
    };
    hooks.process = [&](const std::vector<fs::path>& files) {
        FileProcessOptions fileOptions;
        fileOptions.deleteRawFiles = true;
        fileOptions.workDirectory = work.Path();
        result = FileProcess(files, user.serialno, database, reporter, fileOptions);
    };
    hooks.ended = [&](DownloadOutcome o) {
        outcome = static_cast<int>(o);
        loop.Quit();
    };

    InterruptWatch interrupts(loop);
    control = std::make_unique<CDownloadControl>(loop, reporter, downloadOptions, hooks);
    control->SetUserName(user.name.empty() ? user.id : user.name);
    control->OnInitialUpdate();
    std::fprintf(stderr, "Looking for the recorder...\n");
    while (true) {
        outcome = -1;
        loop.Run([&](int id) { control->OnTimer(id); }, std::chrono::hours(24 * 365));
        if (outcome.load() < 0 && interrupts.Interrupted()) {
            control->Shutdown();
            if (downloads == 0) FailWith("interrupted before a download");
            break;
        }
        switch (static_cast<DownloadOutcome>(outcome.load())) {
            case DownloadOutcome::Processed:
                ++downloads;
                PrintStored(result);
                anyStored = anyStored || result.stored;
                anySkipped = anySkipped || !result.skipped.empty();
                if (!result.stored) std::fprintf(stderr, "vireon-cli: no recording of this download was stored\n");
                else if (!result.skipped.empty())
                    std::fprintf(stderr, "vireon-cli: %zu recordings of this download were not stored\n",
                                 result.skipped.size());
                break;
            case DownloadOutcome::ConnectFailed:
            case DownloadOutcome::BlockFailed:
            case DownloadOutcome::NoUser:
                Fail(1);  // the message went out through the reporter
            case DownloadOutcome::StreamFailed:
                std::fprintf(stderr, "vireon-cli: the recorder fell silent during the transfer; nothing was stored\n");
                if (options.once) Fail(1);
                continue;
            case DownloadOutcome::PortLost:
                std::fprintf(stderr, "vireon-cli: the recorder's port was lost\n");
                if (options.once) Fail(1);
                continue;
            case DownloadOutcome::Stopped:
                break;
        }
        if (options.once || interrupts.Interrupted()) break;
    }
    if (!anyStored || anySkipped) Fail(1);
}

const CommandRegistrar registrar([](CLI::App& app) {
    auto options = std::make_shared<DownloadCliOptions>();
    CLI::App* cmd = app.add_subcommand("download", "Wait for the recorder, download its recordings and store them");
    cmd->add_option("--user", options->userId, "ID of the user who owns the recordings")->required();
    auto* port = cmd->add_option("--port", options->port, "Port number, turned into a device path by serial.devicePattern")
                     ->check(CLI::NonNegativeNumber);
    auto* device = cmd->add_option("--device", options->device, "Device path of the recorder's line (adapter or pseudo-terminal)");
    port->excludes(device);
    cmd->add_flag("--once", options->once, "Return after one download");
    cmd->callback([options] { RunDownload(*options); });
});

}  // namespace
}  // namespace vireon::cli
