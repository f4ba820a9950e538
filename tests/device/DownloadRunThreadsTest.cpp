// The download run's thread contract: every owner call comes from the run thread,
// an owner slow to answer holds nothing up for good, and Shutdown ends every phase
// within its bound, with no owner call after it returned and no file of an
// unfinished transfer left behind.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "DeviceTestSupport.h"
#include "vireon/device/DownloadRun.h"

namespace vireon {
namespace {

namespace fs = std::filesystem;
using emulator::RecorderGeneration;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Every call the run makes to its owner: which thread it came from, whether it came
// after Shutdown returned, and a pause in each (an owner slow to answer).
class OwnerLog {
public:
    void Call() {
        std::lock_guard lock(mutex_);
        threads_.insert(std::this_thread::get_id());
        ++calls_;
        if (shutdownReturned_) ++callsAfterShutdown_;
    }
    void ShutdownReturned() {
        std::lock_guard lock(mutex_);
        shutdownReturned_ = true;
    }
    int Calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    int CallsAfterShutdown() const {
        std::lock_guard lock(mutex_);
        return callsAfterShutdown_;
    }
    std::set<std::thread::id> Threads() const {
        std::lock_guard lock(mutex_);
        return threads_;
    }

private:
    mutable std::mutex mutex_;
    std::set<std::thread::id> threads_;
    int calls_ = 0;
    int callsAfterShutdown_ = 0;
    bool shutdownReturned_ = false;
};

class LoggingReporter final : public Reporter {
public:
    explicit LoggingReporter(OwnerLog& log) : log_(log) {}
    void Report(std::string_view, std::string_view, ReportIcon) override { log_.Call(); }

private:
    OwnerLog& log_;
};

class LoggingProgress final : public DownloadProgress {
public:
    LoggingProgress(OwnerLog& log, milliseconds pause) : log_(log), pause_(pause) {}
    std::function<void(int percent)> onUpdate;
    void Begin(const std::string&, int) override { Call(); }
    void SetTotal(int) override { Call(); }
    void Update(int percent, int) override {
        Call();
        if (onUpdate) onUpdate(percent);
    }
    void End() override { Call(); }

private:
    void Call() {
        log_.Call();
        std::this_thread::sleep_for(pause_);
    }
    OwnerLog& log_;
    milliseconds pause_;
};

// Signals the test's thread once, from the run thread.
class Latch {
public:
    void Open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    bool Wait(milliseconds timeout) {
        std::unique_lock lock(mutex_);
        return opened_.wait_for(lock, timeout, [this] { return open_; });
    }
    bool IsOpen() {
        std::lock_guard lock(mutex_);
        return open_;
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

// A run whose owner logs and pauses in every call.
struct LoggedRun {
    LoggedRun(DownloadRunOptions options, milliseconds pause) : progress(log, pause) {
        DownloadRunHooks hooks;
        hooks.adapterPresence = [this, pause](bool, const std::string&) {
            log.Call();
            std::this_thread::sleep_for(pause);
            present.Open();
        };
        hooks.progress = &progress;
        hooks.ended = [this, pause](const DownloadAttempt& attempt) {
            log.Call();
            {
                std::lock_guard lock(mutex);
                attempts.push_back(attempt);
            }
            std::this_thread::sleep_for(pause);
            ended.Open();
        };
        run = std::make_unique<DownloadRun>(reporter, std::move(options), std::move(hooks));
        run->SetUser(DownloadUser{"Kai", 1});
    }
    // Shuts the run down; how long that took.
    milliseconds Shutdown() {
        const auto start = Clock::now();
        run->Shutdown();
        log.ShutdownReturned();
        return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    }
    std::vector<DownloadAttempt> Attempts() {
        std::lock_guard lock(mutex);
        return attempts;
    }

    OwnerLog log;
    LoggingReporter reporter{log};
    LoggingProgress progress;
    Latch present;
    Latch ended;
    std::mutex mutex;
    std::vector<DownloadAttempt> attempts;
    std::unique_ptr<DownloadRun> run;
};

DownloadRunOptions BaseOptions(const fs::path& work) {
    DownloadRunOptions o;
    o.settings = test::TestDeviceSettings();
    o.workDirectory = work;
    o.keptDirectory = work / "kept";
    o.store = [](const std::vector<fs::path>& files, const DownloadUser&) {
        for (const fs::path& f : files) fs::remove(f);
        return FileProcessResult{};
    };
    return o;
}

// Every file under `dir` that is not in its folder of kept recordings.
std::vector<fs::path> LooseFiles(const fs::path& dir) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator();
         ++it) {
        if (it->path() == dir / "kept") {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file()) files.push_back(it->path());
    }
    return files;
}

size_t KeptFiles(const fs::path& dir) {
    size_t n = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir / "kept", ec);
         it != fs::recursive_directory_iterator(); ++it)
        if (it->is_regular_file()) ++n;
    return n;
}

// An owner that takes 20 ms to answer each call still gets the whole download, every
// call from one thread that is not its own, and a prompt Shutdown.
TEST(DownloadRunThreads, OwnerSlowToAnswerGetsEveryCallFromTheRunThread) {
    test::TempFolder work;
    auto config = test::RecorderConfig(RecorderGeneration::Command,
                                       {test::MakeRecording(372, 1), test::MakeRecording(372, 2)});
    config.blocksPerRecord = 10;
    test::VirtualRecorder recorder(config);
    DownloadRunOptions options = BaseOptions(work.Path());
    options.fixedDevice = test::VirtualRecorder::kVirtualPath;
    options.opener = &recorder.opener;
    LoggedRun r(std::move(options), milliseconds(20));
    r.run->Start();
    ASSERT_TRUE(r.ended.Wait(milliseconds(20000)));
    const milliseconds took = r.Shutdown();
    EXPECT_LT(took, DownloadRun::kShutdownWait);
    const auto attempts = r.Attempts();
    ASSERT_GE(attempts.size(), 1u);
    EXPECT_EQ(attempts[0].outcome, DownloadOutcome::Processed);
    EXPECT_EQ(recorder.line.Stats().blocksServed, 20);
    const auto threads = r.log.Threads();
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_NE(*threads.begin(), std::this_thread::get_id());
    EXPECT_GE(r.log.Calls(), 20);
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_EQ(r.log.CallsAfterShutdown(), 0);
}

// Shutdown in the middle of each phase of a download.
TEST(DownloadRunThreads, ShutdownInEveryPhaseIsBoundedAndFinal) {
    struct Case {
        const char* name;
        // Sets up the recorder and the options; returns what keeps the recorder alive.
        std::function<std::shared_ptr<void>(DownloadRunOptions&)> recorder;
        // The phase is reached this long after the adapter was found, or (-1) when
        // the download's progress reaches `percent`.
        milliseconds afterPresence;
        int percent;
        milliseconds shutdownBelow;
        size_t attempts;   // download attempts that end (Stopped)
        size_t keptFiles;  // whole recordings of a command download stopped midway
    };
    auto virtualRecorder = [](emulator::EmulatorConfig config) {
        return [config](DownloadRunOptions& o) -> std::shared_ptr<void> {
            auto recorder = std::make_shared<test::VirtualRecorder>(config);
            o.fixedDevice = test::VirtualRecorder::kVirtualPath;
            o.opener = &recorder->opener;
            return recorder;
        };
    };
    auto ptyRecorder = [](emulator::EmulatorConfig config) {
        return [config](DownloadRunOptions& o) -> std::shared_ptr<void> {
            auto recorder = std::make_shared<test::EmulatedRecorder>(config);
            o.fixedDevice = recorder->Path();
            return recorder;
        };
    };
    auto quietLine = [](DownloadRunOptions& o) -> std::shared_ptr<void> {
        auto pty = std::make_shared<emulator::PseudoTerminal>();
        o.fixedDevice = pty->SlavePath();
        return pty;
    };
    std::vector<std::vector<uint16_t>> three;
    for (unsigned i = 1; i <= 3; ++i) three.push_back(test::MakeRecording(5000, i));
    auto streaming = test::RecorderConfig(RecorderGeneration::Streaming, three);
    auto command = test::RecorderConfig(RecorderGeneration::Command,
                                        {test::MakeRecording(372, 1), test::MakeRecording(372, 2)});
    command.blocksPerRecord = 10;
    auto endless = test::RecorderConfig(RecorderGeneration::Command, {test::MakeRecording(100, 1)});
    endless.endlessAnnounce = true;
    static constexpr milliseconds kByProgress{-1};

    const Case cases[] = {
        {"waiting for a recorder", quietLine, milliseconds(1500), 0, milliseconds(1000), 0, 0},
        {"recognising", ptyRecorder(endless), milliseconds(500), 0, milliseconds(1000), 0, 0},
        {"streaming download", virtualRecorder(streaming), kByProgress, 5, milliseconds(1000), 1, 0},
        {"command download", virtualRecorder(command), kByProgress, 60, milliseconds(1000), 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder work;
        DownloadRunOptions options = BaseOptions(work.Path());
        const std::shared_ptr<void> recorder = c.recorder(options);
        LoggedRun r(std::move(options), milliseconds(0));
        Latch reached;
        r.progress.onUpdate = [&c, &reached](int percent) {
            if (c.afterPresence != kByProgress || percent < c.percent) return;
            reached.Open();
            // Still inside the download when the stop comes.
            std::this_thread::sleep_for(milliseconds(50));
        };
        r.run->Start();
        if (c.afterPresence == kByProgress) {
            ASSERT_TRUE(reached.Wait(milliseconds(20000)));
        } else {
            ASSERT_TRUE(r.present.Wait(milliseconds(20000)));
            std::this_thread::sleep_for(c.afterPresence);
        }
        const milliseconds took = r.Shutdown();
        EXPECT_LT(took, c.shutdownBelow);
        const auto attempts = r.Attempts();
        ASSERT_EQ(attempts.size(), c.attempts);
        for (const DownloadAttempt& a : attempts) EXPECT_EQ(a.outcome, DownloadOutcome::Stopped);
        EXPECT_TRUE(LooseFiles(work.Path()).empty());
        EXPECT_EQ(KeptFiles(work.Path()), c.keptFiles);
        std::this_thread::sleep_for(milliseconds(100));
        EXPECT_EQ(r.log.CallsAfterShutdown(), 0);
    }
}

// A store step longer than the Shutdown bound: Shutdown returns after the bound, the
// store finishes on its own, and the owner hears nothing more.
TEST(DownloadRunThreads, ShutdownDuringProcessingReturnsAfterItsBound) {
    test::TempFolder work;
    auto config = test::RecorderConfig(RecorderGeneration::Streaming,
                                       {test::MakeRecording(400, 1), test::MakeRecording(400, 2)});
    test::VirtualRecorder recorder(config);
    DownloadRunOptions options = BaseOptions(work.Path());
    options.fixedDevice = test::VirtualRecorder::kVirtualPath;
    options.opener = &recorder.opener;
    auto storing = std::make_shared<Latch>();
    auto stored = std::make_shared<Latch>();
    options.store = [storing, stored](const std::vector<fs::path>& files, const DownloadUser&) {
        storing->Open();
        std::this_thread::sleep_for(milliseconds(1500));
        for (const fs::path& f : files) fs::remove(f);
        stored->Open();
        return FileProcessResult{};
    };
    LoggedRun r(std::move(options), milliseconds(0));
    r.run->Start();
    ASSERT_TRUE(storing->Wait(milliseconds(20000)));
    EXPECT_EQ(r.run->Phase(), RunPhase::Processing);
    const milliseconds took = r.Shutdown();
    EXPECT_GE(took, DownloadRun::kShutdownWait);
    EXPECT_LT(took, DownloadRun::kShutdownWait + milliseconds(300));
    EXPECT_FALSE(stored->IsOpen()) << "the store was still going when Shutdown returned";
    ASSERT_TRUE(stored->Wait(milliseconds(5000)));
    // The run ends its attempt by itself, telling nobody.
    for (int i = 0; i < 200 && r.run->Phase() != RunPhase::Ended; ++i)
        std::this_thread::sleep_for(milliseconds(5));
    EXPECT_EQ(r.run->Phase(), RunPhase::Ended);
    EXPECT_TRUE(r.Attempts().empty());
    EXPECT_EQ(r.log.CallsAfterShutdown(), 0);
    EXPECT_TRUE(LooseFiles(work.Path()).empty());
}

}  // namespace
}  // namespace vireon
