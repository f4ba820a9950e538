/*
 * Emulates a recorder on a ByteStream, in either the streaming or the command-driven generation.
 * Run loops over sessions: Announce optionally waits for the host's answers, then ServeStream
 * pushes every recording as one paced byte stream, or ServeCommands reads framed commands through
 * ServeFrames, HandleCommand, Answer, FaultFor and Frame. Configured reply faults are consumed in
 * order through per-key cursors that persist across sessions. The per-session flags unlockedA_,
 * unlockedB_ and silentFromNow_ are reset by BeginSession. Stats are guarded by statsMutex_ so
 * that Stats() can be called while Run is working.
 */
#include "RecorderEmulator.h"

#include <algorithm>
#include <deque>
#include <thread>

#include "PseudoTerminal.h"
#include "vireon/device/DeviceCommands.h"

namespace vireon::emulator {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr uint8_t kStart = 0xFF;
constexpr uint8_t kEnd = 0xFE;
// ServeCommands abandons a session when no valid frame has arrived for this long.
constexpr milliseconds kHostGaveUp{3000};
// After the first of two needed answers, this is how long Announce waits for the second before
// starting the count over.
constexpr milliseconds kSecondAnswerWait{2000};
// After a deliberately cut stream, the line stays silent this long before being flushed for the
// next session.
constexpr milliseconds kSilentAfterStop{7000};

// Used for the check byte of frames received and sent; an empty input gives 0.
uint8_t Xor(const std::vector<uint8_t>& bytes) {
    uint8_t x = 0;
    for (uint8_t b : bytes) x ^= b;
    return x;
}

// Writes without waiting on a pseudo-terminal (announcements nobody reads are
// dropped); other streams take everything.
void WriteAnnouncement(ByteStream& line, const std::vector<uint8_t>& bytes) {
    // The dynamic_cast picks the pseudo-terminal's non-blocking write. Other streams get their
    // ordinary Write.
    if (auto* pty = dynamic_cast<PseudoTerminal*>(&line))
        pty->WriteSome(bytes.data(), bytes.size());
    else
        line.Write(bytes.data(), bytes.size());
}

void WriteWhole(ByteStream& line, const uint8_t* data, size_t count, const std::atomic<bool>& stop) {
    if (auto* pty = dynamic_cast<PseudoTerminal*>(&line))
        pty->WriteAll(data, count, stop);
    else
        line.Write(data, count);
}

// Writes everything at `bytesPerSecond` (0: at once), in small steps that keep to
// the pace from the first byte on.
void WritePaced(ByteStream& line, const uint8_t* data, size_t count, int bytesPerSecond,
                const std::atomic<bool>& stop) {
    if (bytesPerSecond <= 0) {
        WriteWhole(line, data, count, stop);
        return;
    }
    // Each step is one hundredth of the rate, and at least one byte, so at 11520 bytes/s steps are
    // 115 bytes, roughly every 10 ms.
    const size_t step = std::max<size_t>(1, static_cast<size_t>(bytesPerSecond) / 100);
    const auto start = Clock::now();
    size_t written = 0;
    while (written < count && !stop.load()) {
        const size_t n = std::min(step, count - written);
        WriteWhole(line, data + written, n, stop);
        written += n;
        // The due time is derived from the start and the total written, not from summed sleeps, so
        // a late step is made up by the next. At 1000 bytes/s, 30 bytes are due at start + 30 ms.
        const auto due =
            start + std::chrono::microseconds(static_cast<int64_t>(written) * 1000000 / bytesPerSecond);
        std::this_thread::sleep_until(due);
    }
}

// Sleeping in 10 ms steps lets stop end the wait within about 10 ms.
void SleepUnless(const std::atomic<bool>& stop, milliseconds total) {
    const auto end = Clock::now() + total;
    while (!stop.load() && Clock::now() < end) std::this_thread::sleep_for(milliseconds(10));
}

// True when the last bytes seen end with `pattern`.
bool EndsWith(const std::deque<uint8_t>& window, const std::vector<uint8_t>& pattern) {
    if (window.size() < pattern.size()) return false;
    return std::equal(pattern.begin(), pattern.end(), window.end() - static_cast<long>(pattern.size()));
}

}  // namespace

// Words are separated by commas. Letting `at` reach text.size() lets the final word be parsed:
// "ok,silent" yields "ok", then "silent", and `at` becomes 10. An empty text or a trailing comma
// produces an empty word and so returns false. On failure, out keeps the words parsed before the
// bad one.
bool ParseFaultList(const std::string& text, std::vector<ReplyFault>& out) {
    out.clear();
    size_t at = 0;
    while (at <= text.size()) {
        const size_t comma = std::min(text.find(',', at), text.size());
        const std::string word = text.substr(at, comma - at);
        if (word == "ok")
            out.push_back(ReplyFault::Normal);
        else if (word == "silent")
            out.push_back(ReplyFault::Silent);
        else if (word == "badcheck")
            out.push_back(ReplyFault::BadCheck);
        else if (word == "reject")
            out.push_back(ReplyFault::Reject);
        else if (word == "short")
            out.push_back(ReplyFault::Short);
        else
            return false;
        at = comma + 1;
    }
    return true;
}

// The first block of a record carries at most 12 values, and the rest are split over the remaining
// blocks with rounding up. For a longest recording of 3048 values: blocksPerRecord = 1 + (3036 +
// 999) / 1000 = 5, firstValues = 12, otherValues = (3036 + 3) / 4 = 759. With no recordings,
// longest is 0 and each block carries one value.
RecorderEmulator::RecorderEmulator(EmulatorConfig config) : config_(std::move(config)) {
    int longest = 0;
    for (const auto& r : config_.recordings) longest = std::max(longest, static_cast<int>(r.size()));
    Layout& l = layout_;
    if (config_.blocksPerRecord > 0)
        l.blocksPerRecord = config_.blocksPerRecord;
    else
        l.blocksPerRecord = longest <= 12 ? 1 : 1 + (longest - 12 + 999) / 1000;
    if (l.blocksPerRecord == 1) {
        l.firstValues = l.otherValues = std::max(longest, 1);
    } else {
        // The min covers a configured blocksPerRecord above 1 combined with recordings of 12
        // values or fewer.
        l.firstValues = std::min(12, std::max(longest, 1));
        l.otherValues =
            std::max(1, (longest - l.firstValues + l.blocksPerRecord - 2) / (l.blocksPerRecord - 1));
    }
    // Extra blocks follow the last record, and BlockPayload gives them a flat line.
    l.totalBlocks = static_cast<int>(config_.recordings.size()) * l.blocksPerRecord + config_.extraBlocks;
}

EmulatorStats RecorderEmulator::Stats() const {
    std::lock_guard lock(statsMutex_);
    return stats_;
}

void RecorderEmulator::Count(const std::string& key) {
    std::lock_guard lock(statsMutex_);
    ++stats_.requests[key];
}

// Each call consumes the next fault of the key's list. Once the list is used up, or for a key
// without a list, replies are Normal.
ReplyFault RecorderEmulator::NextFault(const std::string& key) {
    auto it = config_.faults.find(key);
    if (it == config_.faults.end()) return ReplyFault::Normal;
    size_t& cursor = faultCursor_[key];
    return cursor < it->second.size() ? it->second[cursor++] : ReplyFault::Normal;
}

// Using the layout above, block 7 is record 1, k = 2, starting at value 12 + 759 = 771 and holding
// 759 values. Each value becomes two six-bit bytes, high then low, so 2048 gives 0x20, 0x00.
std::vector<uint8_t> RecorderEmulator::BlockPayload(int blockNumber) const {
    const int b = layout_.blocksPerRecord;
    const size_t record = static_cast<size_t>(blockNumber / b);
    const int k = blockNumber % b;
    const int count = k == 0 ? layout_.firstValues : layout_.otherValues;
    const size_t start =
        k == 0 ? 0 : static_cast<size_t>(layout_.firstValues + (k - 1) * layout_.otherValues);
    std::vector<uint8_t> payload;
    payload.reserve(static_cast<size_t>(2 * count));
    for (int i = 0; i < count; ++i) {
        uint16_t value = 2048;  // blocks after the last whole recording carry a flat line
        if (record < config_.recordings.size()) {
            const auto& values = config_.recordings[record];
            // A recording shorter than the layout stops early, and the resize below pads the
            // payload to full length.
            if (start + static_cast<size_t>(i) >= values.size()) break;
            value = values[start + static_cast<size_t>(i)];
        }
        payload.push_back(static_cast<uint8_t>((value >> 6) & 0x3F));
        payload.push_back(static_cast<uint8_t>(value & 0x3F));
    }
    // A partly filled block ends its data with 0x40 and keeps its length.
    if (payload.size() < static_cast<size_t>(2 * count)) payload.resize(static_cast<size_t>(2 * count), 0x40);
    return payload;
}

// The stream is a start byte, two 0x40 bytes, then the record count as two marked six-bit halves
// (3 records give 0x40, 0x43). Each value's high half carries 0x40 and its low half 0x80, so 2048
// gives 0x60, 0x80. The stream ends with five start bytes.
std::vector<uint8_t> RecorderEmulator::StreamBytes() const {
    const size_t n = config_.recordings.size();
    // The recorder sets marker bits above the six data bits; only the low six count.
    std::vector<uint8_t> bytes{kStart, 0x40, 0x40, static_cast<uint8_t>(0x40 | ((n >> 6) & 0x3F)),
                               static_cast<uint8_t>(0x40 | (n & 0x3F))};
    for (size_t r = 0; r < n; ++r) {
        for (uint16_t v : config_.recordings[r]) {
            bytes.push_back(static_cast<uint8_t>(0x40 | ((v >> 6) & 0x3F)));
            bytes.push_back(static_cast<uint8_t>(0x80 | (v & 0x3F)));
        }
        // Two separators keep the pairing of halves in step for the next record.
        if (r + 1 < n) bytes.insert(bytes.end(), {kStart, kStart});
    }
    bytes.insert(bytes.end(), 5, kStart);
    return bytes;
}

// An unfinished session, where the host went silent or the stream was cut, loops back to
// announcing without being counted. Finished sessions are counted, and Run returns after
// config_.sessions of them; zero means no limit.
void RecorderEmulator::Run(ByteStream& line, const std::atomic<bool>& stop) {
    SleepUnless(stop, config_.startDelay);
    if (config_.endlessAnnounce) {
        AnnounceEndlessly(line, stop);
        return;
    }
    while (!stop.load()) {
        // Announce returns false only when stop is set.
        if (config_.announce && !Announce(line, stop)) return;
        BeginSession();
        const bool finished = config_.generation == RecorderGeneration::Streaming ? ServeStream(line, stop)
                                                                                  : ServeCommands(line, stop);
        if (!finished) continue;
        if (EndSession()) return;
        SleepUnless(stop, config_.pauseBetweenSessions);
    }
}

// Clearing the unlock flags each session means every new session must unlock again before blocks
// are served.
void RecorderEmulator::BeginSession() { unlockedA_ = unlockedB_ = silentFromNow_ = false; }

bool RecorderEmulator::EndSession() {
    std::lock_guard lock(statsMutex_);
    stats_.sessionsDone = ++sessionsDone_;
    // sessionsDone_ is copied into the stats under the lock, so Stats() sees the same count.
    return config_.sessions > 0 && sessionsDone_ >= config_.sessions;
}

std::vector<uint8_t> RecorderEmulator::HostAnswer() const {
    if (config_.generation == RecorderGeneration::Streaming) return {'f', 'f', 0, 0, 0};
    return {0xFF, 'q', 'q', 0xFE};
}

// The streaming generation waits for the host's answer twice; the command generation needs it
// once.
int RecorderEmulator::AnswersNeeded() const {
    return config_.generation == RecorderGeneration::Streaming ? 2 : 1;
}

std::vector<uint8_t> RecorderEmulator::Announcement() const {
    // The streaming generation announces with 32 zero bytes; the command generation sends the same
    // four-byte frame six times.
    if (config_.generation == RecorderGeneration::Streaming) return std::vector<uint8_t>(32, 0x00);
    return {0xFF, 'w', 'w', 0xFE, 0xFF, 'w', 'w', 0xFE, 0xFF, 'w', 'w', 0xFE,
            0xFF, 'w', 'w', 0xFE, 0xFF, 'w', 'w', 0xFE, 0xFF, 'w', 'w', 0xFE};
}

void RecorderEmulator::AnnounceEndlessly(ByteStream& line, const std::atomic<bool>& stop) {
    // About twice what the line carries at 115200 baud; what is not read is dropped.
    const std::vector<uint8_t> announcement = Announcement();
    uint8_t sink[512];
    while (!stop.load()) {
        WriteAnnouncement(line, announcement);
        // Reading and discarding keeps the program's answers from piling up unread on the line.
        // The 1 ms sleep paces the loop.
        line.Read(sink, sizeof sink);  // the answers are not listened to
        std::this_thread::sleep_for(milliseconds(1));
    }
}

// Announces every announceInterval until the first answer, then goes quiet. If the second answer
// misses kSecondAnswerWait, the count drops back to 0 and announcing resumes.
bool RecorderEmulator::Announce(ByteStream& line, const std::atomic<bool>& stop) {
    const std::vector<uint8_t> announcement = Announcement();
    const std::vector<uint8_t> answer = HostAnswer();
    std::deque<uint8_t> window;
    int answers = 0;
    auto lastAnswer = Clock::now();
    auto nextAnnounce = Clock::now();
    uint8_t chunk[256];
    while (!stop.load()) {
        const auto now = Clock::now();
        if (answers == 0 && now >= nextAnnounce) {
            WriteAnnouncement(line, announcement);
            nextAnnounce = now + config_.announceInterval;
        }
        if (answers == 1 && now - lastAnswer > kSecondAnswerWait) answers = 0;
        line.WaitReadable(milliseconds(20));
        const size_t n = line.Read(chunk, sizeof chunk);
        for (size_t i = 0; i < n; ++i) {
            window.push_back(chunk[i]);
            // Eight bytes hold the longest answer pattern, and clearing on a match keeps the same
            // bytes from counting twice.
            if (window.size() > 8) window.pop_front();
            if (EndsWith(window, answer)) {
                ++answers;
                lastAnswer = Clock::now();
                window.clear();
            }
        }
        if (answers >= AnswersNeeded()) return true;
    }
    return false;
}

// A non-negative stopAfterStreamBytes cuts the stream short; 0 sends nothing. A cut stream is
// followed by silence and a flush, and returns false so that Run does not count the session.
bool RecorderEmulator::ServeStream(ByteStream& line, const std::atomic<bool>& stop) {
    const std::vector<uint8_t> bytes = StreamBytes();
    size_t limit = bytes.size();
    if (config_.stopAfterStreamBytes >= 0)
        limit = std::min(limit, static_cast<size_t>(config_.stopAfterStreamBytes));
    WritePaced(line, bytes.data(), limit, config_.bytesPerSecond, stop);
    if (limit == bytes.size()) return true;
    SleepUnless(stop, kSilentAfterStop);
    line.Flush();
    return false;
}

// pending carries partial frames over from one read to the next. lastFrame starts with the
// session, so the host has kHostGaveUp to send its first valid frame. Replies collected from a
// batch of frames are written together, paced when bytesPerSecond is set.
bool RecorderEmulator::ServeCommands(ByteStream& line, const std::atomic<bool>& stop) {
    std::vector<uint8_t> pending;
    std::vector<uint8_t> replies;
    auto lastFrame = Clock::now();
    uint8_t chunk[512];
    while (!stop.load()) {
        line.WaitReadable(milliseconds(50));
        const size_t n = line.Read(chunk, sizeof chunk);
        pending.insert(pending.end(), chunk, chunk + n);
        const int framesBefore = Stats().framesReceived;
        const bool finished = ServeFrames(pending, replies);
        if (!replies.empty()) {
            if (config_.bytesPerSecond > 0)
                WritePaced(line, replies.data(), replies.size(), config_.bytesPerSecond, stop);
            else
                line.Write(replies.data(), replies.size());
        }
        replies.clear();
        // Only a valid frame, one with a good check byte, resets the give-up timer; noise and
        // damaged frames do not.
        if (Stats().framesReceived != framesBefore) lastFrame = Clock::now();
        if (finished) return true;
        if (Clock::now() - lastFrame > kHostGaveUp) return false;
    }
    return false;
}

// Bytes before a start byte are dropped, and an incomplete frame is kept from its start byte.
// Between start and end, the last byte is the check over the others. Frames under two bytes, or
// with a wrong check, are dropped without reply. After a finishing command, the bytes left in
// pending are dropped along with ServeCommands' local buffer.
bool RecorderEmulator::ServeFrames(std::vector<uint8_t>& pending, std::vector<uint8_t>& replies) {
    while (true) {
        const auto start = std::find(pending.begin(), pending.end(), kStart);
        if (start == pending.end()) {
            pending.clear();
            return false;
        }
        const auto end = std::find(start, pending.end(), kEnd);
        if (end == pending.end()) {
            pending.erase(pending.begin(), start);
            if (pending.size() > 64) pending.clear();  // no command is that long
            return false;
        }
        std::vector<uint8_t> content(start + 1, end);
        pending.erase(pending.begin(), end + 1);
        if (content.size() < 2) continue;
        const uint8_t check = content.back();
        content.pop_back();
        if (Xor(content) != check) continue;  // a damaged frame gets no reply
        {
            std::lock_guard lock(statsMutex_);
            ++stats_.framesReceived;
        }
        bool finished = false;
        const std::vector<uint8_t> frame = HandleCommand(content, finished);
        replies.insert(replies.end(), frame.begin(), frame.end());
        if (finished) return true;
    }
}

// Returns false, meaning no reply at all, for an unknown code, a block request not exactly three
// bytes long, or a block request while either unlock is missing.
bool RecorderEmulator::Answer(const std::vector<uint8_t>& command, Reply& reply) {
    const std::vector<uint8_t> no{'n'};
    const std::string argument(command.begin() + 1, command.end());
    const uint8_t code = command[0];
    if (code == command::kWake.code) {
        reply.payload = {1};
    } else if (code == command::kInfo.code) {
        reply.payload = {config_.infoByte, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
    } else if (code == command::kSerial.code) {
        reply.payload.assign(config_.serial.begin(), config_.serial.end());
        reply.payload.push_back(0);
    } else if (code == command::kUnlockA.code) {
        // Every unlock attempt overwrites its flag, so a wrong code locks the recorder again.
        unlockedA_ = argument == config_.accessCodeA;
        reply.payload = unlockedA_ ? std::vector<uint8_t>{'q'} : no;
    } else if (code == command::kUnlockB.code) {
        unlockedB_ = argument == config_.accessCodeB;
        reply.payload = unlockedB_ ? std::vector<uint8_t>{'q'} : no;
    } else if (code == command::kParameters.code) {
        // Six numbers, each sent as two six-bit bytes, make 12 payload bytes. The value counts are
        // doubled because each value takes two bytes.
        const int values[] = {layout_.totalBlocks,
                              static_cast<int>(config_.recordings.size()),
                              0,
                              2 * layout_.firstValues,
                              2 * layout_.otherValues,
                              layout_.blocksPerRecord};
        for (int v : values) {
            reply.payload.push_back(static_cast<uint8_t>((v >> 6) & 0x3F));
            reply.payload.push_back(static_cast<uint8_t>(v & 0x3F));
        }
    } else if (code == command::kBlock.code) {
        if (command.size() != 3) return false;
        // The block number is two six-bit digits: bytes 1 and 5 give 69.
        reply.block = command[1] * 64 + command[2];
        // A locked recorder does not hand out its data.
        if (!unlockedA_ || !unlockedB_) return false;
        reply.payload = BlockPayload(reply.block);
    } else if (code == command::kFinish.code) {
        reply.payload = {'q'};
        reply.finished = true;
    } else {
        return false;  // not a command of this recorder (the recognition answers)
    }
    // The key is the name of the rule with this code; if several rules share a code, the last one
    // wins.
    for (const CommandRule& rule : command::kAll)
        if (rule.code == code) reply.key = rule.name;
    return true;
}

// A list for "block:N" takes precedence over "block" for that block, even after it is used up.
// With "block:3" set to silent, only the first request for block 3 gets no reply, and the "block"
// list is never consumed for block 3.
ReplyFault RecorderEmulator::FaultFor(const Reply& reply) {
    if (reply.block < 0) return NextFault(reply.key);
    const std::string blockKey = "block:" + std::to_string(reply.block);
    return config_.faults.count(blockKey) ? NextFault(blockKey) : NextFault("block");
}

std::vector<uint8_t> RecorderEmulator::Frame(const std::vector<uint8_t>& payload, bool damaged) {
    std::vector<uint8_t> frame(payload.size() + 3);
    frame.front() = kStart;
    std::copy(payload.begin(), payload.end(), frame.begin() + 1);
    // A damaged frame has the lowest bit of its check flipped, so the host's check fails while the
    // frame keeps its length.
    frame[payload.size() + 1] = static_cast<uint8_t>(Xor(payload) ^ (damaged ? 0x01 : 0x00));
    frame.back() = kEnd;
    return frame;
}

std::vector<uint8_t> RecorderEmulator::HandleCommand(const std::vector<uint8_t>& command, bool& finished) {
    finished = false;
    Reply reply;
    // Counting comes before the silence check, so requests made after stopAfterBlock still appear
    // in the stats.
    if (!Answer(command, reply)) return {};
    Count(reply.key);
    // While silent, no fault is consumed, so fault lists resume where they left off in the next
    // session.
    if (silentFromNow_) return {};
    const ReplyFault fault = FaultFor(reply);
    switch (fault) {
        case ReplyFault::Silent:
            return {};
        case ReplyFault::Reject:
            // Reject answers the wake command with 0 and every other command with 'n', and a
            // rejected finish does not end the session.
            reply.payload =
                reply.key == command::kWake.name ? std::vector<uint8_t>{0} : std::vector<uint8_t>{'n'};
            reply.finished = false;
            break;
        case ReplyFault::Short:
            // Short drops the last two payload bytes, one value's worth, when the payload has at
            // least two.
            if (reply.payload.size() >= 2) reply.payload.resize(reply.payload.size() - 2);
            break;
        default:
            break;
    }
    // Blocks are counted even when rejected, shortened or damaged; only Silent leaves them
    // uncounted.
    if (reply.block >= 0) {
        std::lock_guard lock(statsMutex_);
        ++stats_.blocksServed;
    }
    // After the configured block has been answered, every later command in this session gets no
    // reply.
    if (reply.block >= 0 && reply.block == config_.stopAfterBlock) silentFromNow_ = true;
    // A finish sent with a bad check does not end the session, so the host can send it again.
    finished = reply.finished && fault != ReplyFault::BadCheck;
    return Frame(reply.payload, fault == ReplyFault::BadCheck);
}

}  // namespace vireon::emulator
