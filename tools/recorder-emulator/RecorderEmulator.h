#pragma once
// An emulated handheld recorder holding N recordings. It plays either generation:
// an older recorder announces itself with zero bytes and streams everything once
// answered; a newer one sends FF 'w' 'w' FE and then answers framed commands.
// Faults can be injected per command. It runs over any byte stream (normally the
// master side of a pseudo-terminal) until its sessions are done or it is stopped.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "vireon/device/ByteStream.h"

namespace vireon::emulator {

enum class RecorderGeneration { Streaming, Command };

// What the recorder does with one request.
enum class ReplyFault {
    Normal,
    Silent,    // no reply at all
    BadCheck,  // a reply whose check byte is wrong
    Reject,    // a well-formed reply refusing the command ('n', or wake byte 0)
    Short,     // a block reply one byte pair short
};

struct EmulatorConfig {
    RecorderGeneration generation = RecorderGeneration::Streaming;
    // The recordings: each the whole raw record file as 12-bit values (header first).
    std::vector<std::vector<uint16_t>> recordings;

    // Command protocol.
    int blocksPerRecord = 0;  // 0: as few as the 2000-byte payload allows
    int extraBlocks = 0;      // blocks counted after the last whole recording
    uint8_t infoByte = 0x21;
    std::string serial = "VR300417";
    std::string accessCodeA;  // the codes this recorder accepts
    std::string accessCodeB;
    // Per command ("wake", "info", "serial", "unlockA", "unlockB", "params", "block",
    // "block:N", "finish"): what to do with its 1st, 2nd, ... request.
    std::map<std::string, std::vector<ReplyFault>> faults;
    int stopAfterBlock = -1;  // go silent after serving this block

    // Streaming.
    long stopAfterStreamBytes = -1;  // go silent after this many bytes of the stream

    // False: start answering commands (or streaming) at once, without announcing.
    bool announce = true;
    // Announce without a pause and never listen, until stopped: a line that never
    // goes quiet (no session is ever served).
    bool endlessAnnounce = false;

    // For demonstrations, on a real line (Run) only: quiet this long before the
    // first announcement, and what the recorder sends paced like a serial cable
    // (bytes per second; 115200 baud carry 11520; 0 = as fast as the line takes it).
    std::chrono::milliseconds startDelay{0};
    int bytesPerSecond = 0;

    // Sessions: downloads to serve before Run returns (0 = until stopped).
    int sessions = 1;
    std::chrono::milliseconds announceInterval{100};
    std::chrono::milliseconds pauseBetweenSessions{1500};
};

// Parses "silent,badcheck,ok,reject,short" into faults; false on an unknown word.
bool ParseFaultList(const std::string& text, std::vector<ReplyFault>& out);

struct EmulatorStats {
    int sessionsDone = 0;
    int framesReceived = 0;
    int blocksServed = 0;
    std::map<std::string, int> requests;  // per command
};

class RecorderEmulator {
public:
    explicit RecorderEmulator(EmulatorConfig config);

    // Plays the recorder on `line` until the sessions are done or `stop` is set.
    // `writeSome` (optional) writes without waiting, for the announcements.
    void Run(ByteStream& line, const std::atomic<bool>& stop);

    EmulatorStats Stats() const;

    // The block layout of the command protocol, derived from the recordings.
    struct Layout {
        int blocksPerRecord = 0;
        int firstValues = 0;  // values in the first block of a record
        int otherValues = 0;  // values in every other block
        int totalBlocks = 0;
    };
    Layout BlockLayout() const { return layout_; }
    // The reply payload of block n (without framing).
    std::vector<uint8_t> BlockPayload(int blockNumber) const;
    // The whole streaming transfer after the answer: header, records, separators.
    std::vector<uint8_t> StreamBytes() const;

    // The recorder's logic without a line, for an in-process line (VirtualLine.h).
    const EmulatorConfig& Config() const { return config_; }
    // What the recorder sends until it is answered, and the answer it waits for.
    std::vector<uint8_t> Announcement() const;
    std::vector<uint8_t> HostAnswer() const;
    // Answers it needs before it serves: the newer recorder switches to commands on
    // the first, the older one streams after the second (the listener answers again
    // when it starts reading).
    int AnswersNeeded() const;
    // A new download session: the recorder is locked again.
    void BeginSession();
    // Counts a served session; true when the sessions asked for are all done.
    bool EndSession();
    // Takes the command frames out of `pending` (bytes from the host) and appends
    // the reply frames to `replies`; true when the download finished.
    bool ServeFrames(std::vector<uint8_t>& pending, std::vector<uint8_t>& replies);

private:
    // One command's reply before faults and framing.
    struct Reply {
        std::string key;  // the command's name in the fault table
        std::vector<uint8_t> payload;
        bool finished = false;
        int block = -1;
    };
    bool Announce(ByteStream& line, const std::atomic<bool>& stop);
    void AnnounceEndlessly(ByteStream& line, const std::atomic<bool>& stop);
    bool ServeStream(ByteStream& line, const std::atomic<bool>& stop);
    bool ServeCommands(ByteStream& line, const std::atomic<bool>& stop);
    // Handles one command frame's content: the reply frame to send (empty: none);
    // `finished` tells whether the download finished.
    std::vector<uint8_t> HandleCommand(const std::vector<uint8_t>& content, bool& finished);
    // The reply a command gets from a recorder that works; false for bytes that are
    // not a command this recorder answers.
    bool Answer(const std::vector<uint8_t>& command, Reply& reply);
    ReplyFault FaultFor(const Reply& reply);
    static std::vector<uint8_t> Frame(const std::vector<uint8_t>& payload, bool damaged);
    ReplyFault NextFault(const std::string& key);
    void Count(const std::string& key);

    EmulatorConfig config_;
    Layout layout_;
    std::map<std::string, size_t> faultCursor_;
    bool unlockedA_ = false;
    bool unlockedB_ = false;
    bool silentFromNow_ = false;
    int sessionsDone_ = 0;
    mutable std::mutex statsMutex_;
    EmulatorStats stats_;
};

}  // namespace vireon::emulator
