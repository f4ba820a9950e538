#pragma once
// CDownloadControl: everything the connection pane does, without its window. Once a
// second it looks for the recorder's adapter; while one is there a listener thread
// waits for a recorder to talk. An older recorder is read by the listener itself
// (streaming); a newer one is handed to the user-interface thread, which reads it
// with the command protocol. Both write "ECG File %d" raw files into a fresh folder
// per download, collect them in the download list and hand the list to the
// processing step. Whatever of a download's files is still there after processing,
// or after a command-protocol download failed, was not stored: those files are kept
// (KeptRecordings.h), never deleted.
//
// Threads: OnTimer, GetDataFromNewDevice and the processing step run on the thread
// that runs the timers (the user-interface thread). The listener hands over only by
// starting timer 1126 or 1127 and ending; the UI thread joins it before it touches
// the download list.
#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "vireon/common/MessageCaptions.h"
#include "vireon/common/Reporter.h"
#include "vireon/device/DeviceSettings.h"
#include "vireon/device/DownloadFiles.h"
#include "vireon/device/DownloadProgress.h"
#include "vireon/device/KeptRecordings.h"
#include "vireon/device/Recognition.h"
#include "vireon/device/TimerHost.h"

namespace vireon {

inline constexpr int kDiscoveryTimer = 1125;       // 1000 ms
inline constexpr int kProcessStreamTimer = 1126;   // 500 ms, one shot
inline constexpr int kCommandDownloadTimer = 1127; // 100 ms, one shot

inline constexpr const char* kNoUserMessage = "Please create a new user before sending ECG data. ";
inline constexpr const char* kConnectFailedMessage = "Please send data again.  ";
inline constexpr const char* kBlockFailedMessage = "Can't send data successfully, please send again.";

// How a download attempt ended.
enum class DownloadOutcome {
    Processed,      // raw files handed to the processing step
    NoUser,         // a recorder talked while no user was selected
    ConnectFailed,  // a newer recorder did not connect in three tries
    BlockFailed,    // a block of a newer recorder could not be read
    StreamFailed,   // the streaming transfer fell silent
    PortLost,       // the listener could not (re)open the adapter's port
    Stopped,        // shut down while downloading
    LineNeverQuiet, // a newer recorder went on sending after it was answered
    CannotSave,     // no folder for the download's files could be made
};

struct DownloadOptions {
    DeviceSettings settings = DeviceSettings::Load();
    // A device path to use instead of discovering adapters (listener and link alike).
    std::string fixedDevice;
    // Where each download makes its folder for the raw files; empty = the data directory.
    std::filesystem::path workDirectory;
    // Where recordings that were not stored are kept; empty = "unstored" of the data directory.
    std::filesystem::path keptDirectory;
};

struct DownloadHooks {
    std::function<void(bool present)> adapterPresence;  // UI thread, on change
    DownloadProgress* progress = nullptr;
    std::function<void()> pumpEvents;                    // between blocks of a command download
    // The processing step (FileProcess), UI thread. It removes the files it stored;
    // the files still there afterwards are kept.
    std::function<void(const std::vector<std::filesystem::path>&)> process;
    // Recordings of the download that were kept (UI thread, before `ended`).
    std::function<void(const KeptRecordings&)> kept;
    // After every download attempt; from the listener thread for its own failures.
    std::function<void(DownloadOutcome)> ended;
};

class CDownloadControl {
public:
    CDownloadControl(TimerHost& timers, Reporter& reporter, DownloadOptions options, DownloadHooks hooks);
    ~CDownloadControl();
    CDownloadControl(const CDownloadControl&) = delete;
    CDownloadControl& operator=(const CDownloadControl&) = delete;

    // Starts the discovery timer.
    void OnInitialUpdate();
    void OnTimer(int id);
    // The selected user's name (empty when none); any thread.
    void SetUserName(std::string name);
    std::string UserName() const;
    // Asks every part of a download to end soon, for good (the control does not start
    // again); any thread, also a signal watcher. A command-protocol download in
    // progress ends with Stopped, keeping its whole recordings.
    void RequestStop();
    // Stops the listener and waits for it.
    void Shutdown();

    // The command-protocol download (UI thread).
    void GetDataFromNewDevice();

    bool AdapterPresent() const { return adapterPresent_; }
    const std::string& DevicePath() const { return devicePath_; }
    // The current download's raw files, where they are now (UI thread, when no listener runs).
    const std::vector<std::filesystem::path>& DownloadFiles() const { return downloadList_.Files(); }

private:
    void DiscoveryTick();
    void StartListener();
    void JoinListener();
    void Listen();
    void StreamDownload(class CSerialPort& port, const std::string& user);
    // Deletes the download's files and lets discovery resume.
    void Abort(DownloadOutcome outcome);
    // A fresh folder for the next download's files; false (reported) when none can be made.
    bool StartDownloadFolder();
    // Keeps the download's files that are still there, and removes its folder.
    void KeepLeftovers();
    void RemoveDownloadFolder();
    std::vector<std::string> CandidatePaths() const;
    void Ended(DownloadOutcome outcome);
    DownloadProgress& Progress();

    TimerHost& timers_;
    Reporter& reporter_;
    DownloadOptions options_;
    DownloadHooks hooks_;
    DownloadProgress noProgress_;

    std::thread listener_;
    std::atomic<bool> listenerRunning_{false};
    std::atomic<bool> shuttingDown_{false};
    bool adapterPresent_ = false;
    std::string devicePath_;
    DownloadList downloadList_;
    std::filesystem::path downloadFolder_;

    mutable std::mutex userMutex_;
    std::string userName_;
};

}  // namespace vireon
