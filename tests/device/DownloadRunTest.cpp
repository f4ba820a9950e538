#include "vireon/device/DownloadRun.h"
#include "vireon/device/Recognition.h"
#include "vireon/device/StreamTransfer.h"

#include <condition_variable>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "DeviceTestSupport.h"
#include "EmulatorRecordings.h"

namespace vireon {
namespace {

namespace fs = std::filesystem;
using emulator::RecorderGeneration;
using std::chrono::milliseconds;
using test::EmulatedRecorder;

// Records what the download showed; called from the run thread.
class RecordingProgress final : public DownloadProgress {
public:
    std::function<void(int percent)> onUpdate;
    std::function<void()> onBegin;
    void Begin(const std::string& user, int total) override {
        {
            std::lock_guard lock(mutex_);
            user_ = user;
            totals_.push_back(total);
        }
        if (onBegin) onBegin();
    }
    void SetTotal(int total) override {
        std::lock_guard lock(mutex_);
        totals_.push_back(total);
    }
    void Update(int percent, int received) override {
        {
            std::lock_guard lock(mutex_);
            updates_.emplace_back(percent, received);
        }
        if (onUpdate) onUpdate(percent);
    }
    void End() override {
        std::lock_guard lock(mutex_);
        ++ends_;
    }
    std::string User() const {
        std::lock_guard lock(mutex_);
        return user_;
    }
    std::vector<int> Totals() const {
        std::lock_guard lock(mutex_);
        return totals_;
    }
    std::vector<std::pair<int, int>> Updates() const {
        std::lock_guard lock(mutex_);
        return updates_;
    }
    int Ends() const {
        std::lock_guard lock(mutex_);
        return ends_;
    }

private:
    mutable std::mutex mutex_;
    std::string user_;
    std::vector<int> totals_;
    std::vector<std::pair<int, int>> updates_;
    int ends_ = 0;
};

// Whether the owner holds the run in its `ended` call until Release (an owner slow
// to answer), so that a run in virtual time does not race on to the next attempt.
enum class Hold { Never, AfterAttempt };

// A download run with every owner call recorded, as an owner on another thread
// sees them.
class Harness {
public:
    Harness(DownloadRunOptions options, const std::string& user, Hold hold = Hold::Never) : hold_(hold) {
        DownloadRunHooks hooks;
        hooks.adapterPresence = [this](bool present, const std::string&) {
            std::lock_guard lock(mutex_);
            presence.push_back(present);
        };
        hooks.progress = &progress;
        options.store = [this](const std::vector<fs::path>& files, const DownloadUser&) {
            std::lock_guard lock(mutex_);
            processed = files;
            processedBytes.clear();
            for (const fs::path& f : files) processedBytes.push_back(test::FileBytes(f));
            ++processCalls;
            // A store consumes the files it stored.
            if (storeSucceeds)
                for (const fs::path& f : files) fs::remove(f);
            return FileProcessResult{};
        };
        hooks.ended = [this](const DownloadAttempt& attempt) {
            {
                std::lock_guard lock(mutex_);
                attempts_.push_back(attempt);
                if (!attempt.kept.Empty()) kept.push_back(attempt.kept);
                devicePath = attempt.devicePath;
            }
            changed_.notify_all();
            if (hold_ == Hold::Never) return;
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return releasedForGood_ || released_ >= attempts_.size(); });
        };
        run = std::make_unique<DownloadRun>(reporter, std::move(options), std::move(hooks));
        run->SetUser(DownloadUser{user, 1});
    }
    ~Harness() {
        {
            std::lock_guard lock(mutex_);
            releasedForGood_ = true;
        }
        changed_.notify_all();
        run->Shutdown();
    }
    // Lets the run go on after the attempts ended so far.
    void Release() {
        {
            std::lock_guard lock(mutex_);
            released_ = attempts_.size();
        }
        changed_.notify_all();
    }
    std::vector<bool> Presence() const {
        std::lock_guard lock(mutex_);
        return presence;
    }

    // Starts the run once the test has set up its owner.
    void Start() { run->Start(); }
    // Starts the run when it has not been, and waits for the next download attempt to
    // end; its outcome, or -1 when none did in time.
    int RunUntilEnded(milliseconds timeout = milliseconds(30000)) {
        Start();
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, timeout, [this] { return attempts_.size() > seen_; })) return -1;
        return static_cast<int>(attempts_[seen_++].outcome);
    }
    int Outcome() const {
        std::lock_guard lock(mutex_);
        return attempts_.empty() ? -1 : static_cast<int>(attempts_.back().outcome);
    }
    // After an attempt the run looks for the adapter again.
    bool DiscoveryResumes() const {
        for (int i = 0; i < 2000; ++i) {
            if (run->Phase() == RunPhase::Discovering) return true;
            std::this_thread::sleep_for(milliseconds(1));
        }
        return false;
    }
    // The same for a run held after its attempt in virtual time: once let go, it
    // opens the line again to look for the adapter.
    bool DiscoveryResumes(const emulator::VirtualLineOpener& opener) {
        const int before = opener.Opens();
        Release();
        for (int i = 0; i < 2000; ++i) {
            if (opener.Opens() > before) return true;
            std::this_thread::sleep_for(milliseconds(1));
        }
        return false;
    }

    CollectingReporter reporter;
    RecordingProgress progress;
    std::vector<bool> presence;
    std::vector<fs::path> processed;
    std::vector<std::vector<uint8_t>> processedBytes;
    std::atomic<bool> storeSucceeds{true};
    std::vector<KeptRecordings> kept;
    std::string devicePath;
    int processCalls = 0;
    std::unique_ptr<DownloadRun> run;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<DownloadAttempt> attempts_;
    size_t seen_ = 0;
    const Hold hold_;
    size_t released_ = 0;
    bool releasedForGood_ = false;
};

constexpr int Processed = static_cast<int>(DownloadOutcome::Processed);

DownloadRunOptions Options(const fs::path& work, const std::string& device) {
    DownloadRunOptions o;
    o.settings = test::TestDeviceSettings();
    o.fixedDevice = device;
    o.workDirectory = work;
    o.keptDirectory = work / "kept";
    return o;
}

// The same, on a recorder in this process whose line lives in virtual time.
DownloadRunOptions VirtualOptions(const fs::path& work, test::VirtualRecorder& recorder) {
    DownloadRunOptions o = Options(work, test::VirtualRecorder::kVirtualPath);
    o.opener = &recorder.opener;
    return o;
}

// Every file under `dir`, sorted.
std::vector<fs::path> FilesUnder(const fs::path& dir) {
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Every folder directly in `dir`.
std::vector<fs::path> FoldersIn(const fs::path& dir) {
    std::vector<fs::path> folders;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_directory()) folders.push_back(e.path());
    std::sort(folders.begin(), folders.end());
    return folders;
}

// A download's files lie in a fresh folder of the work directory.
void ExpectInOneDownloadFolder(const std::vector<fs::path>& files, const fs::path& work) {
    ASSERT_FALSE(files.empty());
    const fs::path folder = files.front().parent_path();
    EXPECT_EQ(folder.parent_path(), work);
    EXPECT_EQ(folder.filename().string().rfind("download-", 0), 0u) << folder;
    for (const fs::path& f : files) EXPECT_EQ(f.parent_path(), folder) << f;
}

TEST(DownloadRun, StreamingDownloadFoundThroughTheAdapterIsByteExact) {
    test::TempFolder work;
    test::TempFolder sysfs;
    const auto samples = test::SampleFiles();
    ASSERT_EQ(samples.size(), 3u);
    std::vector<std::vector<uint16_t>> recordings;
    for (const auto& f : samples) recordings.push_back(emulator::LoadRawValues(f));
    EmulatedRecorder recorder(test::RecorderConfig(RecorderGeneration::Streaming, recordings));

    // The adapter is found in a fake sysfs; its port number names the pseudo-terminal.
    const std::string tty = "ttyUSB" + std::to_string(recorder.PtyNumber());
    const fs::path usb = sysfs.Path() / "devices/pci0000:00/usb1/1-1";
    fs::create_directories(usb / "1-1:1.0" / tty / "tty" / tty);
    std::ofstream(usb / "idVendor") << "067b\n";
    fs::create_directories(sysfs.Path() / "class/tty");
    fs::create_directory_symlink(fs::path("../../devices/pci0000:00/usb1/1-1/1-1:1.0") / tty / "tty" / tty,
                                 sysfs.Path() / "class/tty" / tty);
    DownloadRunOptions options = Options(work.Path(), "");
    options.settings.devicePattern = "/dev/pts/%d";
    options.settings.sysfsRoot = sysfs.Path().string();

    Harness h(std::move(options), "Alice");
    ASSERT_EQ(h.RunUntilEnded(), Processed);
    EXPECT_EQ(h.Presence(), std::vector<bool>{true});
    EXPECT_EQ(h.devicePath, recorder.Path());
    ASSERT_EQ(h.processCalls, 1);
    ASSERT_EQ(h.processed.size(), 3u);
    ExpectInOneDownloadFolder(h.processed, work.Path());
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(h.processed[i].filename(), "ECG File " + std::to_string(i + 1));
        EXPECT_EQ(h.processedBytes[i], test::FileBytes(samples[i])) << samples[i];
    }
    // All stored: nothing kept, and the download's folder is gone.
    EXPECT_TRUE(h.kept.empty());
    EXPECT_TRUE(FoldersIn(work.Path()).empty());
    EXPECT_TRUE(h.reporter.Empty());
    EXPECT_EQ(h.progress.User(), "Alice");
    EXPECT_EQ(h.progress.Totals(), (std::vector<int>{0, 3}));
    const auto updates = h.progress.Updates();
    ASSERT_GE(updates.size(), 90u);
    EXPECT_EQ(updates.front(), std::make_pair(1, 0));
    EXPECT_EQ(updates.back().second, 2);
    EXPECT_EQ(h.progress.Ends(), 1);
    EXPECT_TRUE(h.DiscoveryResumes());
}

TEST(DownloadRun, CommandProtocolDownloadWritesOneFilePerTenBlocks) {
    test::TempFolder work;
    const std::vector<std::vector<uint16_t>> recordings{test::MakeRecording(372, 1),
                                                        test::MakeRecording(372, 2)};
    auto config = test::RecorderConfig(RecorderGeneration::Command, recordings);
    config.blocksPerRecord = 10;
    config.extraBlocks = 5;
    EmulatedRecorder recorder(config);
    Harness h(Options(work.Path(), recorder.Path()), "Bob");
    ASSERT_EQ(h.RunUntilEnded(), Processed);
    EXPECT_TRUE(h.reporter.Empty());
    // Files named after the last block of each recording; blocks 20..24 are dropped.
    ASSERT_EQ(h.processed.size(), 2u);
    ExpectInOneDownloadFolder(h.processed, work.Path());
    EXPECT_EQ(h.processed[0].filename(), "ECG File 9");
    EXPECT_EQ(h.processed[1].filename(), "ECG File 19");
    EXPECT_EQ(h.processedBytes[0], test::FloatBytes(recordings[0]));
    EXPECT_EQ(h.processedBytes[1], test::FloatBytes(recordings[1]));
    EXPECT_TRUE(h.kept.empty());
    EXPECT_TRUE(FilesUnder(work.Path()).empty());
    EXPECT_EQ(recorder.Stats().blocksServed, 25);
    EXPECT_EQ(recorder.Requests("finish"), 1);
    EXPECT_EQ(h.progress.Totals(), std::vector<int>{2});
    EXPECT_EQ(h.progress.Updates().back(), std::make_pair(100 * 24 / 25, 2));
}

// Virtual time: the five seconds of silence pass without waiting for them.
TEST(DownloadRun, SilenceMidStreamFailsAfterFiveSecondsAndDeletesTheFiles) {
    test::TempFolder work;
    auto config = test::RecorderConfig(
        RecorderGeneration::Streaming,
        {test::MakeRecording(500, 1), test::MakeRecording(500, 2), test::MakeRecording(500, 3)});
    // Two whole records and 200 values of the third, then nothing.
    config.stopAfterStreamBytes = 5 + 1000 + 2 + 1000 + 2 + 400;
    test::VirtualRecorder recorder(config);
    Harness h(VirtualOptions(work.Path(), recorder), "Carol", Hold::AfterAttempt);
    // Progress comes at 1128 values, inside the third record: the first two files are there.
    std::atomic<bool> filesSeen{false};
    h.progress.onUpdate = [&](int percent) {
        if (percent == 1 && FilesUnder(work.Path()).size() == 2) filesSeen = true;
    };
    std::chrono::milliseconds streamStart{-1};
    h.progress.onBegin = [&] { streamStart = recorder.clock.Elapsed(); };
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(h.RunUntilEnded(), static_cast<int>(DownloadOutcome::StreamFailed));
    EXPECT_GE(recorder.clock.Elapsed() - streamStart, kStreamSilenceLimit);
    EXPECT_LT(recorder.clock.Elapsed() - streamStart, kStreamSilenceLimit + milliseconds(500));
    EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(5000)) << "no real waiting";
    EXPECT_TRUE(filesSeen);
    EXPECT_TRUE(FilesUnder(work.Path()).empty());
    EXPECT_TRUE(FoldersIn(work.Path()).empty());
    EXPECT_EQ(h.processCalls, 0);
    EXPECT_TRUE(h.reporter.Empty());  // silently
    EXPECT_TRUE(h.DiscoveryResumes(recorder.opener));
}

// No user selected: the run does not ask, it ends the attempt with NoUser for the
// owner to show, and deletes nothing but its own files.
TEST(DownloadRun, RecorderTalkingWithoutAUserEndsWithNoUser) {
    test::TempFolder work;
    test::VirtualRecorder recorder(
        test::RecorderConfig(RecorderGeneration::Streaming, {test::MakeRecording(100, 1)}));
    Harness h(VirtualOptions(work.Path(), recorder), "", Hold::AfterAttempt);
    ASSERT_EQ(h.RunUntilEnded(), static_cast<int>(DownloadOutcome::NoUser));
    EXPECT_TRUE(h.reporter.Empty()) << "the owner shows the outcome";
    EXPECT_TRUE(FilesUnder(work.Path()).empty());
    EXPECT_EQ(h.progress.Ends(), 0);
    EXPECT_TRUE(h.DiscoveryResumes(recorder.opener));
}

TEST(DownloadRun, RefusedNewerRecorderAsksToSendAgain) {
    struct Case {
        const char* name;
        std::function<void(emulator::EmulatorConfig&)> change;
    };
    const Case cases[] = {
        {"info byte 2", [](auto& c) { c.infoByte = 2; }},
        {"other access codes", [](auto& c) { c.accessCodeB = "00000000"; }},
    };
    for (const Case& c : cases) {
        test::TempFolder work;
        auto config = test::RecorderConfig(RecorderGeneration::Command, {test::MakeRecording(100, 1)});
        c.change(config);
        test::VirtualRecorder recorder(config);
        Harness h(VirtualOptions(work.Path(), recorder), "Dave", Hold::AfterAttempt);
        ASSERT_EQ(h.RunUntilEnded(), static_cast<int>(DownloadOutcome::ConnectFailed)) << c.name;
        const auto reports = h.reporter.Entries();
        ASSERT_EQ(reports.size(), 1u) << c.name;
        EXPECT_EQ(reports[0].caption, "Attention");
        EXPECT_EQ(reports[0].text, "Please send data again.  ");
        EXPECT_EQ(recorder.Requests("wake"), 3) << c.name;  // three connects
        EXPECT_EQ(recorder.Requests("params"), 0) << c.name;
        EXPECT_EQ(h.processCalls, 0);
    }
}

TEST(DownloadRun, BlockFailureKeepsTheWholeRecordingsReadSoFar) {
    test::TempFolder work;
    const std::vector<std::vector<uint16_t>> recordings{test::MakeRecording(372, 1),
                                                        test::MakeRecording(372, 2)};
    auto config = test::RecorderConfig(RecorderGeneration::Command, recordings);
    config.blocksPerRecord = 10;
    config.stopAfterBlock = 12;
    test::VirtualRecorder recorder(config);
    Harness h(VirtualOptions(work.Path(), recorder), "Erin", Hold::AfterAttempt);
    ASSERT_EQ(h.RunUntilEnded(), static_cast<int>(DownloadOutcome::BlockFailed));
    const auto reports = h.reporter.Entries();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, "Can't send data successfully, please send again.");
    EXPECT_EQ(h.processCalls, 0);
    EXPECT_EQ(h.progress.Ends(), 1);
    // The first recording was whole: it is kept in a folder of its own, in order.
    ASSERT_EQ(h.kept.size(), 1u);
    const KeptRecordings& kept = h.kept[0];
    EXPECT_EQ(kept.folder.parent_path(), work.Path() / "kept");
    ASSERT_EQ(kept.files, std::vector<fs::path>{kept.folder / "01 ECG File 9"});
    EXPECT_TRUE(kept.AllInFolder());
    EXPECT_EQ(test::FileBytes(kept.files[0]), test::FloatBytes(recordings[0]));
    EXPECT_EQ(fs::status(kept.folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(FilesUnder(work.Path()), kept.files);
    EXPECT_EQ(FoldersIn(work.Path()), std::vector<fs::path>{work.Path() / "kept"});
}

// Two downloads whose store failed: each one's recordings are kept in a folder of
// their own, and none overwrites the other's, although the files had the same names.
TEST(DownloadRun, RecordingsNotStoredAreKeptAndNeverOverwritten) {
    test::TempFolder work;
    auto config = test::RecorderConfig(RecorderGeneration::Streaming,
                                       {test::MakeRecording(400, 1), test::MakeRecording(400, 2)});
    config.sessions = 2;
    config.pauseBetweenSessions = milliseconds(200);
    test::VirtualRecorder recorder(config);
    Harness h(VirtualOptions(work.Path(), recorder), "Hana", Hold::AfterAttempt);
    h.storeSucceeds = false;
    std::vector<std::vector<std::vector<uint8_t>>> processedBytes;
    for (int download = 0; download < 2; ++download) {
        ASSERT_EQ(h.RunUntilEnded(), Processed) << download;
        processedBytes.push_back(h.processedBytes);
        h.Release();
    }
    ASSERT_EQ(h.processCalls, 2);
    ASSERT_EQ(h.kept.size(), 2u);
    EXPECT_NE(h.kept[0].folder, h.kept[1].folder);
    for (size_t i = 0; i < 2; ++i) {
        const KeptRecordings& kept = h.kept[i];
        EXPECT_EQ(kept.folder.parent_path(), work.Path() / "kept");
        ASSERT_EQ(kept.files,
                  (std::vector<fs::path>{kept.folder / "01 ECG File 1", kept.folder / "02 ECG File 2"}));
        EXPECT_EQ(test::FileBytes(kept.files[0]), processedBytes[i][0]);
        EXPECT_EQ(test::FileBytes(kept.files[1]), processedBytes[i][1]);
    }
    h.run->Shutdown();
    EXPECT_EQ(FilesUnder(work.Path()).size(), 4u);
    // The download folders themselves are gone.
    EXPECT_EQ(FoldersIn(work.Path()), std::vector<fs::path>{work.Path() / "kept"});
}

TEST(DownloadRun, ShutdownDuringAStreamStopsAndProcessesNothing) {
    test::TempFolder work;
    auto config = test::RecorderConfig(RecorderGeneration::Streaming,
                                       {test::MakeRecording(300, 1), test::MakeRecording(300, 2)});
    config.stopAfterStreamBytes = 5 + 600 + 2 + 100;
    EmulatedRecorder recorder(config);
    Harness h(Options(work.Path(), recorder.Path()), "Finn");
    h.Start();
    for (int i = 0; i < 500 && FilesUnder(work.Path()).empty(); ++i)
        std::this_thread::sleep_for(milliseconds(10));
    ASSERT_EQ(FilesUnder(work.Path()).size(), 1u);
    h.run->Shutdown();
    EXPECT_EQ(h.Outcome(), static_cast<int>(DownloadOutcome::Stopped));
    EXPECT_TRUE(FilesUnder(work.Path()).empty());
    EXPECT_TRUE(FoldersIn(work.Path()).empty());
    EXPECT_EQ(h.processCalls, 0);
}

TEST(DownloadRun, AdapterWithoutARecorderKeepsListening) {
    test::TempFolder work;
    emulator::PseudoTerminal quiet;
    Harness h(Options(work.Path(), quiet.SlavePath()), "Gina");
    EXPECT_EQ(h.RunUntilEnded(milliseconds(2600)), -1);
    EXPECT_EQ(h.Presence(), std::vector<bool>{true});
    EXPECT_EQ(h.run->Phase(), RunPhase::Listening);  // a listener holds the port
    EXPECT_TRUE(h.reporter.Empty());
}

// A line that goes on sending after the answer is given up on after the drain
// limit (in virtual time), and the adapter is looked for again.
TEST(DownloadRun, LineThatNeverGoesQuietEndsTheAttempt) {
    test::TempFolder work;
    auto config = test::RecorderConfig(RecorderGeneration::Command, {test::MakeRecording(100, 1)});
    config.endlessAnnounce = true;
    test::VirtualRecorder recorder(config);
    Harness h(VirtualOptions(work.Path(), recorder), "Ivan", Hold::AfterAttempt);
    ASSERT_EQ(h.RunUntilEnded(milliseconds(15000)), static_cast<int>(DownloadOutcome::LineNeverQuiet));
    // One discovery period, then the drain limit.
    const auto took = recorder.clock.Elapsed();
    EXPECT_GE(took, DownloadRun::kDiscoveryPeriod + kAnswerDrainLimit);
    EXPECT_LT(took, DownloadRun::kDiscoveryPeriod + kAnswerDrainLimit + milliseconds(1000));
    EXPECT_EQ(recorder.Requests("wake"), 0);
    EXPECT_EQ(h.processCalls, 0);
    EXPECT_TRUE(FilesUnder(work.Path()).empty());
    EXPECT_TRUE(h.reporter.Empty());
    EXPECT_TRUE(h.DiscoveryResumes(recorder.opener));
}

// A stop request from another thread (a signal watcher) ends both waits promptly:
// the answering of a line that never goes quiet, and a command download whose
// recorder stopped replying. The whole recording read before is kept.
TEST(DownloadRun, StopRequestEndsTheDownloadPromptly) {
    struct Case {
        const char* name;
        emulator::EmulatorConfig config;
        int stopAtPercent;  // -1: as soon as the adapter is there
        size_t keptFiles;
    };
    auto endless = test::RecorderConfig(RecorderGeneration::Command, {test::MakeRecording(100, 1)});
    endless.endlessAnnounce = true;
    auto stalled = test::RecorderConfig(RecorderGeneration::Command,
                                        {test::MakeRecording(372, 1), test::MakeRecording(372, 2)});
    stalled.blocksPerRecord = 10;
    stalled.stopAfterBlock = 12;
    const Case cases[] = {
        {"endless announcement", endless, -1, 0},
        {"stalled command download", stalled, 100 * 12 / 20, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder work;
        EmulatedRecorder recorder(c.config);
        Harness h(Options(work.Path(), recorder.Path()), "Jana");
        std::atomic<bool> reached{false};
        h.progress.onUpdate = [&](int percent) {
            if (c.stopAtPercent >= 0 && percent >= c.stopAtPercent) reached = true;
        };
        h.Start();
        if (c.stopAtPercent < 0) {
            while (h.Presence().empty()) std::this_thread::sleep_for(milliseconds(5));
            reached = true;
        }
        while (!reached) std::this_thread::sleep_for(milliseconds(5));
        // Past the recognition of the block, well inside the stalled read.
        std::this_thread::sleep_for(milliseconds(c.stopAtPercent < 0 ? 1500 : 300));
        const auto stoppedAt = std::chrono::steady_clock::now();
        h.run->RequestStop();
        h.run->Shutdown();
        const auto ended = std::chrono::steady_clock::now();
        EXPECT_LT(ended - stoppedAt, milliseconds(1000));
        EXPECT_EQ(h.processCalls, 0);
        EXPECT_TRUE(h.reporter.Empty());  // a stop is not a failure to report
        size_t kept = 0;
        for (const KeptRecordings& k : h.kept) kept += k.files.size();
        EXPECT_EQ(kept, c.keptFiles);
        EXPECT_EQ(FilesUnder(work.Path()).size(), c.keptFiles);
        if (c.keptFiles > 0) {
            EXPECT_EQ(h.Outcome(), static_cast<int>(DownloadOutcome::Stopped));
        }
    }
}

}  // namespace
}  // namespace vireon
