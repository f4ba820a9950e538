#pragma once
// DownloadRun: the loop behind the connection pane and `vireon-cli download`. Once a
// second it looks for the recorder's adapter; while one is there it listens for a
// recorder to talk, downloads it (an older recorder streams, a newer one is read
// with the command protocol), writes one "ECG File %d" raw file per recording into
// a fresh folder, processes and stores them for the download's user, and keeps
// (KeptRecordings.h) whatever of a download's whole recordings was not stored.
// Then it looks for the adapter again, until it is stopped.
//
// Threads. Everything runs on one thread of the run's own, started by Start and
// ended by Shutdown. The owner's thread only calls the public functions below,
// none of which waits for a download. The run calls its owner, always from the run
// thread and never after Shutdown returned:
//   - DownloadRunHooks::adapterPresence, when the adapter comes or goes;
//   - the DownloadProgress given in the hooks (Begin, SetTotal, Update, End), while
//     a download runs;
//   - the Reporter, for the failures the user is told about (a connect or a block
//     of a newer recorder that failed, no folder for the files);
//   - DownloadRunHooks::ended, once per download attempt, with its outcome.
// These calls must return promptly and must not wait for the owner's thread (a
// window forwards them with queued signals): the run never waits for an answer,
// and "no user selected" is an outcome the owner shows, not a question.
// DownloadRunOptions::store, when given, also runs on the run thread.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "vireon/common/Reporter.h"
#include "vireon/device/DeviceClock.h"
#include "vireon/device/DeviceSettings.h"
#include "vireon/device/DownloadProgress.h"
#include "vireon/device/KeptRecordings.h"
#include "vireon/device/LineOpener.h"
#include "vireon/record/FileProcess.h"

namespace vireon {

inline constexpr const char* kNoUserMessage = "Please create a new user before sending ECG data. ";
inline constexpr const char* kConnectFailedMessage = "Please send data again.  ";
inline constexpr const char* kBlockFailedMessage = "Can't send data successfully, please send again.";

// How a download attempt ended.
enum class DownloadOutcome {
    Processed,       // the recordings went through the store step
    NoUser,          // a recorder talked while no user was selected
    ConnectFailed,   // a newer recorder did not connect in three tries
    BlockFailed,     // a block of a newer recorder could not be read
    StreamFailed,    // the streaming transfer fell silent
    PortLost,        // the listener could not (re)open the adapter's port
    Stopped,         // stopped while downloading
    LineNeverQuiet,  // a newer recorder went on sending after it was answered
    CannotSave,      // no folder for the download's files could be made
};

// What the run is doing.
enum class RunPhase { Idle, Discovering, Listening, Streaming, CommandDownload, Processing, Ended };

// The user a download is stored for; an empty name means no user is selected.
struct DownloadUser {
    std::string name;
    int32_t serialno = 0;
};

// One download attempt, as the owner is told of it.
struct DownloadAttempt {
    DownloadOutcome outcome = DownloadOutcome::Stopped;
    std::string devicePath;    // the adapter's line
    FileProcessResult stored;  // Processed: what the store step did
    KeptRecordings kept;       // the download's whole recordings that were not stored
};

struct DownloadRunOptions {
    DeviceSettings settings = DeviceSettings::Load();
    // A device path to use instead of discovering adapters.
    std::string fixedDevice;
    // Where each download makes its folder for the raw files; empty = the data directory.
    std::filesystem::path workDirectory;
    // Where recordings that were not stored are kept; empty = "unstored" of the data directory.
    std::filesystem::path keptDirectory;
    // The store step: FileProcess into `database` for the download's user, with the
    // derived files in `processDirectory` (empty = a work folder of the batch).
    std::filesystem::path database;
    std::filesystem::path processDirectory;
    // Replaces the store step (run thread). It removes the files it stored; the
    // files still there afterwards are kept.
    std::function<FileProcessResult(const std::vector<std::filesystem::path>&, const DownloadUser&)> store;
    // Opens the lines; nullptr = serial devices. Its clock times every wait.
    LineOpener* opener = nullptr;
};

struct DownloadRunHooks {
    std::function<void(bool present, const std::string& devicePath)> adapterPresence;
    DownloadProgress* progress = nullptr;
    std::function<void(const DownloadAttempt&)> ended;
};

class DownloadRun {
public:
    // The reporter, the progress and the hooks must stay usable until Shutdown returned.
    DownloadRun(Reporter& reporter, DownloadRunOptions options, DownloadRunHooks hooks);
    // Shuts the run down.
    ~DownloadRun();
    DownloadRun(const DownloadRun&) = delete;
    DownloadRun& operator=(const DownloadRun&) = delete;

    // Starts the run thread (once).
    void Start();
    // The selected user; any thread, any time. A download takes the user selected
    // when its recorder is recognised.
    void SetUser(DownloadUser user);
    DownloadUser User() const;
    // Asks the run to end soon, for good; any thread, also a signal watcher. A
    // command-protocol download in progress ends with Stopped, keeping its whole
    // recordings; a streaming transfer cut short leaves nothing.
    void RequestStop();
    // Requests the stop and gives the run thread kShutdownWait to end. When it does
    // not (a long store step), it is left to finish on its own, detached. Either
    // way no owner call happens after Shutdown returned. Not from an owner call.
    void Shutdown();

    RunPhase Phase() const;

    static constexpr std::chrono::milliseconds kShutdownWait{1000};
    static constexpr std::chrono::milliseconds kDiscoveryPeriod{1000};

private:
    struct State;
    std::shared_ptr<State> state_;
    std::thread thread_;
};

}  // namespace vireon
