/*
 * Drives CDownloadControl on an EventLoop against emulated recorders on pseudo-terminals. Harness
 * wires every hook into plain fields. The ended hook stores the outcome and quits the loop, which
 * ends RunUntilEnded. Tests then check the outcome, the files in the work directory, the
 * reporter's messages, the progress calls and whether the discovery timer runs again. The
 * scenarios cover discovery through a fake sysfs, both recorder generations, silence, a missing
 * user, refused connects, block failure, shutdown and a port nobody answers on.
 */
#include "vireon/device/DownloadControl.h"

#include <fstream>

#include <gtest/gtest.h>

#include "DeviceTestSupport.h"
#include "EmulatorRecordings.h"

namespace vireon {
namespace {

namespace fs = std::filesystem;
using emulator::RecorderGeneration;
using test::EmulatedRecorder;
using std::chrono::milliseconds;

// Records what the download showed; called from the listener or the UI thread.
class RecordingProgress final : public DownloadProgress {
public:
    // Set by a test to look at the work directory while a download runs.
    std::function<void(int percent)> onUpdate;
    // Begin and SetTotal both append to totals_, so Totals() shows the whole sequence, for example
    // {0, 3}: 0 at Begin, 3 once the count is known.
    void Begin(const std::string& user, int total) override {
        std::lock_guard lock(mutex_);
        user_ = user;
        totals_.push_back(total);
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
        // The callback runs after the lock is released, so it can call Updates() or the other
        // getters without deadlocking on the non-recursive mutex.
        if (onUpdate) onUpdate(percent);
    }
    void End() override {
        std::lock_guard lock(mutex_);
        ++ends_;
    }
    std::string User() const { std::lock_guard lock(mutex_); return user_; }
    std::vector<int> Totals() const { std::lock_guard lock(mutex_); return totals_; }
    std::vector<std::pair<int, int>> Updates() const { std::lock_guard lock(mutex_); return updates_; }
    int Ends() const { std::lock_guard lock(mutex_); return ends_; }

private:
    // Mutable so the const getters can lock it.
    mutable std::mutex mutex_;
    std::string user_;
    std::vector<int> totals_;
    std::vector<std::pair<int, int>> updates_;
    int ends_ = 0;
};

// A download control on an event loop, with every hook recorded.
class Harness {
public:
    Harness(DownloadOptions options, const std::string& user) {
        DownloadHooks hooks;
        hooks.adapterPresence = [this](bool present) { presence.push_back(present); };
        hooks.progress = &progress;
        hooks.process = [this](const std::vector<fs::path>& files) {
            processed = files;
            ++processCalls;
        };
        // Quitting the loop here is what makes RunUntilEnded return as soon as an attempt ends.
        hooks.ended = [this](DownloadOutcome o) {
            outcome = static_cast<int>(o);
            loop.Quit();
        };
        control = std::make_unique<CDownloadControl>(loop, reporter, std::move(options), std::move(hooks));
        control->SetUserName(user);
        control->OnInitialUpdate();
    }
    // Runs the UI thread until a download attempt ended; -1 when none did in time.
    int RunUntilEnded(milliseconds timeout = milliseconds(30000)) {
        // Timer ids fired by the loop are passed to OnTimer until Quit or the timeout; on a
        // timeout outcome stays at -1.
        loop.Run([this](int id) { control->OnTimer(id); }, timeout);
        return outcome;
    }
    int Outcome() const { return outcome; }

    EventLoop loop;
    CollectingReporter reporter;
    RecordingProgress progress;
    std::vector<bool> presence;
    std::vector<fs::path> processed;
    int processCalls = 0;
    std::atomic<int> outcome{-1};
    std::unique_ptr<CDownloadControl> control;
};

constexpr int Processed = static_cast<int>(DownloadOutcome::Processed);

// An empty `device` leaves the port to be found through the adapter, as the first test does with a
// fake sysfs.
DownloadOptions Options(const fs::path& work, const std::string& device) {
    DownloadOptions o;
    o.settings = test::TestDeviceSettings();
    o.fixedDevice = device;
    o.workDirectory = work;
    return o;
}

// rfind(prefix, 0) == 0 is a prefix test. Sorting compares names as strings, so "ECG File 19"
// comes before "ECG File 9".
std::vector<fs::path> RawFilesIn(const fs::path& dir) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("ECG File ", 0) == 0) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(DownloadControl, StreamingDownloadFoundThroughTheAdapterIsByteExact) {
    test::TempDir work;
    test::TempDir sysfs;
    const auto samples = test::SampleFiles();
    ASSERT_EQ(samples.size(), 3u);
    std::vector<std::vector<uint16_t>> recordings;
    for (const auto& f : samples) recordings.push_back(emulator::LoadRawValues(f));
    EmulatedRecorder recorder(test::RecorderConfig(RecorderGeneration::Streaming, recordings));

    // The adapter is found in a fake sysfs; its port number names the pseudo-terminal.
    const std::string tty = "ttyUSB" + std::to_string(recorder.PtyNumber());
    // From class/tty, the relative link climbs two levels to the sysfs root and then descends into
    // the USB device's interface folder. That folder holds the tty, next to the device folder with
    // idVendor.
    const fs::path usb = sysfs.Path() / "devices/pci0000:00/usb1/1-1";
    fs::create_directories(usb / "1-1:1.0" / tty / "tty" / tty);
    std::ofstream(usb / "idVendor") << "067b\n";
    fs::create_directories(sysfs.Path() / "class/tty");
    fs::create_directory_symlink(fs::path("../../devices/pci0000:00/usb1/1-1/1-1:1.0") / tty / "tty" / tty,
                                 sysfs.Path() / "class/tty" / tty);
    DownloadOptions options = Options(work.Path(), "");
    // The found name ttyUSBn gives port n, and the pattern turns it into /dev/pts/n, the
    // emulator's pseudo-terminal; for example, PtyNumber 4 gives /dev/pts/4.
    options.settings.devicePattern = "/dev/pts/%d";
    options.settings.sysfsRoot = sysfs.Path().string();

    Harness h(std::move(options), "Alice");
    ASSERT_EQ(h.RunUntilEnded(), Processed);
    EXPECT_EQ(h.presence, std::vector<bool>{true});
    EXPECT_EQ(h.control->DevicePath(), recorder.Path());
    ASSERT_EQ(h.processCalls, 1);
    ASSERT_EQ(h.processed.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(h.processed[i], work.Path() / ("ECG File " + std::to_string(i + 1)));
        EXPECT_EQ(test::FileBytes(h.processed[i]), test::FileBytes(samples[i])) << samples[i];
    }
    EXPECT_TRUE(h.reporter.Empty());
    EXPECT_EQ(h.progress.User(), "Alice");
    // Totals start at 0 and are set to 3 once the stream shows three records.
    EXPECT_EQ(h.progress.Totals(), (std::vector<int>{0, 3}));
    const auto updates = h.progress.Updates();
    ASSERT_GE(updates.size(), 90u);
    EXPECT_EQ(updates.front(), std::make_pair(1, 0));
    EXPECT_EQ(updates.back().second, 2);
    EXPECT_EQ(h.progress.Ends(), 1);
    // After a processed download the control looks for the adapter again.
    EXPECT_TRUE(h.loop.TimerActive(kDiscoveryTimer));
}

TEST(DownloadControl, CommandProtocolDownloadWritesOneFilePerTenBlocks) {
    test::TempDir work;
    const std::vector<std::vector<uint16_t>> recordings{test::MakeRecording(372, 1), test::MakeRecording(372, 2)};
    auto config = test::RecorderConfig(RecorderGeneration::Command, recordings);
    // Two recordings of ten blocks each plus five extra blocks make 25 blocks served. Each
    // recording's 372 values are spread over its ten blocks.
    config.blocksPerRecord = 10;
    config.extraBlocks = 5;
    EmulatedRecorder recorder(config);
    Harness h(Options(work.Path(), recorder.Path()), "Bob");
    ASSERT_EQ(h.RunUntilEnded(), Processed);
    EXPECT_TRUE(h.reporter.Empty());
    // Files named after the last block of each recording; blocks 20..24 are dropped.
    ASSERT_EQ(h.processed, (std::vector<fs::path>{work.Path() / "ECG File 9", work.Path() / "ECG File 19"}));
    EXPECT_EQ(test::FileBytes(h.processed[0]), test::FloatBytes(recordings[0]));
    EXPECT_EQ(test::FileBytes(h.processed[1]), test::FloatBytes(recordings[1]));
    EXPECT_EQ(RawFilesIn(work.Path()).size(), 2u);
    EXPECT_EQ(recorder.Stats().blocksServed, 25);
    EXPECT_EQ(recorder.Requests("finish"), 1);
    EXPECT_EQ(h.progress.Totals(), std::vector<int>{2});
    // The last update reports block 24 of 25: 100 * 24 / 25 is 96 in integer division.
    EXPECT_EQ(h.progress.Updates().back(), std::make_pair(100 * 24 / 25, 2));
}

TEST(DownloadControl, SilenceMidStreamFailsAfterFiveSecondsAndDeletesTheFiles) {
    test::TempDir work;
    auto config = test::RecorderConfig(RecorderGeneration::Streaming,
                                       {test::MakeRecording(500, 1), test::MakeRecording(500, 2),
                                        test::MakeRecording(500, 3)});
    // Two whole records and 200 values of the third, then nothing.
    config.stopAfterStreamBytes = 5 + 1000 + 2 + 1000 + 2 + 400;
    EmulatedRecorder recorder(config);
    Harness h(Options(work.Path(), recorder.Path()), "Carol");
    // Progress comes at 1128 values, inside the third record: the first two files are there.
    std::atomic<bool> filesSeen{false};
    h.progress.onUpdate = [&](int percent) {
        if (percent == 1 && fs::exists(work.Path() / "ECG File 1") && fs::exists(work.Path() / "ECG File 2"))
            filesSeen = true;
    };
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(h.RunUntilEnded(), static_cast<int>(DownloadOutcome::StreamFailed));
    // Real time is measured because this control waits out the silence on the wall clock.
    EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(5000));
    EXPECT_TRUE(filesSeen);
    // Both files that were complete when the stream stopped are deleted.
    EXPECT_TRUE(RawFilesIn(work.Path()).empty());
    EXPECT_EQ(h.processCalls, 0);
    EXPECT_TRUE(h.reporter.Empty());  // silently
    EXPECT_TRUE(h.loop.TimerActive(kDiscoveryTimer));
}

TEST(DownloadControl, RecorderTalkingWithoutAUserGetsTheMessage) {
    test::TempDir work;
    EmulatedRecorder recorder(test::RecorderConfig(RecorderGeneration::Streaming, {test::MakeRecording(100, 1)}));
    Harness h(Options(work.Path(), recorder.Path()), "");
    ASSERT_EQ(h.RunUntilEnded(), static_cast<int>(DownloadOutcome::NoUser));
    const auto reports = h.reporter.Entries();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].caption, "Attention");
    // The text is compared exactly, trailing space included.
    EXPECT_EQ(reports[0].text, "Please create a new user before sending ECG data. ");
    EXPECT_EQ(reports[0].icon, ReportIcon::Warning);
    EXPECT_TRUE(RawFilesIn(work.Path()).empty());
    EXPECT_EQ(h.progress.Ends(), 0);
    EXPECT_TRUE(h.loop.TimerActive(kDiscoveryTimer));
}

TEST(DownloadControl, RefusedNewerRecorderAsksToSendAgain) {
    struct Case {
        const char* name;
        std::function<void(emulator::EmulatorConfig&)> change;
    };
    // Each case changes one emulator field; both must end in ConnectFailed.
    const Case cases[] = {
        {"info byte 2", [](auto& c) { c.infoByte = 2; }},
        {"other access codes", [](auto& c) { c.accessCodeB = "00000000"; }},
    };
    // A fresh folder and recorder for each case keep the request counts at zero at the start.
    for (const Case& c : cases) {
        test::TempDir work;
        auto config = test::RecorderConfig(RecorderGeneration::Command, {test::MakeRecording(100, 1)});
        c.change(config);
        EmulatedRecorder recorder(config);
        Harness h(Options(work.Path(), recorder.Path()), "Dave");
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

TEST(DownloadControl, BlockFailureKeepsTheFilesWrittenSoFar) {
    test::TempDir work;
    auto config = test::RecorderConfig(RecorderGeneration::Command,
                                       {test::MakeRecording(372, 1), test::MakeRecording(372, 2)});
    config.blocksPerRecord = 10;
    // Blocks 0 to 9 make up the first recording, written as "ECG File 9". The stop after block 12
    // leaves the second recording incomplete, so it gets no file.
    config.stopAfterBlock = 12;
    EmulatedRecorder recorder(config);
    Harness h(Options(work.Path(), recorder.Path()), "Erin");
    ASSERT_EQ(h.RunUntilEnded(), static_cast<int>(DownloadOutcome::BlockFailed));
    const auto reports = h.reporter.Entries();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, "Can't send data successfully, please send again.");
    EXPECT_EQ(h.processCalls, 0);
    // The control still lists the file it wrote, and the file stays on disk; nothing was
    // processed.
    EXPECT_EQ(h.control->DownloadFiles(), std::vector<fs::path>{work.Path() / "ECG File 9"});
    EXPECT_EQ(RawFilesIn(work.Path()), std::vector<fs::path>{work.Path() / "ECG File 9"});
    EXPECT_EQ(h.progress.Ends(), 1);
}

TEST(DownloadControl, ShutdownDuringAStreamStopsAndProcessesNothing) {
    test::TempDir work;
    auto config = test::RecorderConfig(RecorderGeneration::Streaming,
                                       {test::MakeRecording(300, 1), test::MakeRecording(300, 2)});
    // The first 300-value record arrives whole (600 bytes), then 50 values of the second, then
    // silence.
    config.stopAfterStreamBytes = 5 + 600 + 2 + 100;
    EmulatedRecorder recorder(config);
    Harness h(Options(work.Path(), recorder.Path()), "Finn");
    // Runs the loop in 50 ms slices, at most 100 of them, until the first file appears.
    for (int i = 0; i < 100 && !fs::exists(work.Path() / "ECG File 1"); ++i)
        h.loop.Run([&](int id) { h.control->OnTimer(id); }, milliseconds(50));
    ASSERT_TRUE(fs::exists(work.Path() / "ECG File 1"));
    h.control->Shutdown();
    // Shutdown ends the attempt at once with Stopped and deletes the file already written.
    EXPECT_EQ(h.Outcome(), static_cast<int>(DownloadOutcome::Stopped));
    EXPECT_TRUE(RawFilesIn(work.Path()).empty());
    EXPECT_EQ(h.processCalls, 0);
}

TEST(DownloadControl, AdapterWithoutARecorderKeepsListening) {
    test::TempDir work;
    emulator::PseudoTerminal quiet;
    Harness h(Options(work.Path(), quiet.SlavePath()), "Gina");
    // Nothing answers on the quiet terminal, so no attempt ends within 2600 ms and RunUntilEnded
    // returns -1.
    EXPECT_EQ(h.RunUntilEnded(milliseconds(2600)), -1);
    EXPECT_EQ(h.presence, std::vector<bool>{true});
    EXPECT_FALSE(h.loop.TimerActive(kDiscoveryTimer));  // a listener holds the port
    EXPECT_TRUE(h.reporter.Empty());
}

}  // namespace
}  // namespace vireon
