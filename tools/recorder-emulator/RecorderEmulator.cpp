#include "RecorderEmulator.h"

#include <algorithm>
#include <deque>
#include <thread>

#include "PseudoTerminal.h"

namespace vireon::emulator {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr uint8_t kStart = 0xFF;
constexpr uint8_t kEnd = 0xFE;
constexpr milliseconds kHostGaveUp{3000};
constexpr milliseconds kSecondAnswerWait{2000};
constexpr milliseconds kSilentAfterStop{7000};

uint8_t Xor(const std::vector<uint8_t>& bytes) {
    uint8_t x = 0;
    for (uint8_t b : bytes) x ^= b;
    return x;
}

// Writes without waiting on a pseudo-terminal (announcements nobody reads are
// dropped); other streams take everything.
void WriteAnnouncement(ByteStream& line, const std::vector<uint8_t>& bytes) {
    if (auto* pty = dynamic_cast<PseudoTerminal*>(&line)) pty->WriteSome(bytes.data(), bytes.size());
    else line.Write(bytes.data(), bytes.size());
}

void WriteWhole(ByteStream& line, const uint8_t* data, size_t count, const std::atomic<bool>& stop) {
    if (auto* pty = dynamic_cast<PseudoTerminal*>(&line)) pty->WriteAll(data, count, stop);
    else line.Write(data, count);
}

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

bool ParseFaultList(const std::string& text, std::vector<ReplyFault>& out) {
    out.clear();
    size_t at = 0;
    while (at <= text.size()) {
        const size_t comma = std::min(text.find(',', at), text.size());
        const std::string word = text.substr(at, comma - at);
        if (word == "ok") out.push_back(ReplyFault::Normal);
        else if (word == "silent") out.push_back(ReplyFault::Silent);
        else if (word == "badcheck") out.push_back(ReplyFault::BadCheck);
        else if (word == "reject") out.push_back(ReplyFault::Reject);
        else if (word == "short") out.push_back(ReplyFault::Short);
        else return false;
        at = comma + 1;
    }
    return true;
}

RecorderEmulator::RecorderEmulator(EmulatorConfig config) : config_(std::move(config)) {
    int longest = 0;
    for (const auto& r : config_.recordings) longest = std::max(longest, static_cast<int>(r.size()));
    Layout& l = layout_;
    if (config_.blocksPerRecord > 0) l.blocksPerRecord = config_.blocksPerRecord;
    else l.blocksPerRecord = longest <= 12 ? 1 : 1 + (longest - 12 + 999) / 1000;
    if (l.blocksPerRecord == 1) {
        l.firstValues = l.otherValues = std::max(longest, 1);
    } else {
        l.firstValues = std::min(12, std::max(longest, 1));
        l.otherValues = std::max(1, (longest - l.firstValues + l.blocksPerRecord - 2) / (l.blocksPerRecord - 1));
    }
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

ReplyFault RecorderEmulator::NextFault(const std::string& key) {
    auto it = config_.faults.find(key);
    if (it == config_.faults.end()) return ReplyFault::Normal;
    size_t& cursor = faultCursor_[key];
    return cursor < it->second.size() ? it->second[cursor++] : ReplyFault::Normal;
}

std::vector<uint8_t> RecorderEmulator::BlockPayload(int blockNumber) const {
    const int b = layout_.blocksPerRecord;
    const size_t record = static_cast<size_t>(blockNumber / b);
    const int k = blockNumber % b;
    const int count = k == 0 ? layout_.firstValues : layout_.otherValues;
    const size_t start = k == 0 ? 0 : static_cast<size_t>(layout_.firstValues + (k - 1) * layout_.otherValues);
    std::vector<uint8_t> payload;
    payload.reserve(static_cast<size_t>(2 * count));
    for (int i = 0; i < count; ++i) {
        uint16_t value = 2048;  // blocks after the last whole recording carry a flat line
        if (record < config_.recordings.size()) {
            const auto& values = config_.recordings[record];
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

void RecorderEmulator::Run(ByteStream& line, const std::atomic<bool>& stop) {
    if (config_.endlessAnnounce) {
        AnnounceEndlessly(line, stop);
        return;
    }
    int done = 0;
    while (!stop.load()) {
        if (config_.announce && !Announce(line, stop)) return;
        unlockedA_ = unlockedB_ = silentFromNow_ = false;
        const bool finished = config_.generation == RecorderGeneration::Streaming ? ServeStream(line, stop)
                                                                                   : ServeCommands(line, stop);
        if (!finished) continue;
        {
            std::lock_guard lock(statsMutex_);
            stats_.sessionsDone = ++done;
        }
        if (config_.sessions > 0 && done >= config_.sessions) return;
        SleepUnless(stop, config_.pauseBetweenSessions);
    }
}

std::vector<uint8_t> RecorderEmulator::Announcement() const {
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
        line.Read(sink, sizeof sink);  // the answers are not listened to
        std::this_thread::sleep_for(milliseconds(1));
    }
}

bool RecorderEmulator::Announce(ByteStream& line, const std::atomic<bool>& stop) {
    const bool streaming = config_.generation == RecorderGeneration::Streaming;
    const std::vector<uint8_t> announcement = Announcement();
    const std::vector<uint8_t> answer =
        streaming ? std::vector<uint8_t>{'f', 'f', 0, 0, 0} : std::vector<uint8_t>{0xFF, 'q', 'q', 0xFE};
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
            if (window.size() > 8) window.pop_front();
            if (EndsWith(window, answer)) {
                ++answers;
                lastAnswer = Clock::now();
                window.clear();
            }
        }
        // The newer recorder switches to commands on the first answer; the older one
        // streams after the second (the listener answers again when it starts reading).
        if (answers >= (streaming ? 2 : 1)) return true;
    }
    return false;
}

bool RecorderEmulator::ServeStream(ByteStream& line, const std::atomic<bool>& stop) {
    const std::vector<uint8_t> bytes = StreamBytes();
    size_t limit = bytes.size();
    if (config_.stopAfterStreamBytes >= 0)
        limit = std::min(limit, static_cast<size_t>(config_.stopAfterStreamBytes));
    WriteWhole(line, bytes.data(), limit, stop);
    if (limit == bytes.size()) return true;
    SleepUnless(stop, kSilentAfterStop);
    line.Flush();
    return false;
}

bool RecorderEmulator::ServeCommands(ByteStream& line, const std::atomic<bool>& stop) {
    std::vector<uint8_t> pending;
    auto lastFrame = Clock::now();
    uint8_t chunk[512];
    while (!stop.load()) {
        line.WaitReadable(milliseconds(50));
        const size_t n = line.Read(chunk, sizeof chunk);
        pending.insert(pending.end(), chunk, chunk + n);
        while (true) {
            const auto start = std::find(pending.begin(), pending.end(), kStart);
            if (start == pending.end()) {
                pending.clear();
                break;
            }
            const auto end = std::find(start, pending.end(), kEnd);
            if (end == pending.end()) {
                pending.erase(pending.begin(), start);
                if (pending.size() > 64) pending.clear();  // no command is that long
                break;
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
            lastFrame = Clock::now();
            if (HandleCommand(line, content)) return true;
        }
        if (Clock::now() - lastFrame > kHostGaveUp) return false;
    }
    return false;
}

bool RecorderEmulator::HandleCommand(ByteStream& line, const std::vector<uint8_t>& command) {
    std::string key;
    std::vector<uint8_t> payload;
    const std::vector<uint8_t> no{'n'};
    bool finished = false;
    int block = -1;
    const std::string argument(command.begin() + 1, command.end());
    switch (command[0]) {
        case 0x60:
            key = "wake";
            payload = {1};
            break;
        case 'a':
            key = "info";
            payload = {config_.infoByte, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
            break;
        case 'e':
            key = "serial";
            payload.assign(config_.serial.begin(), config_.serial.end());
            payload.push_back(0);
            break;
        case 'u':
            key = "unlockA";
            unlockedA_ = argument == config_.accessCodeA;
            payload = unlockedA_ ? std::vector<uint8_t>{'q'} : no;
            break;
        case 'v':
            key = "unlockB";
            unlockedB_ = argument == config_.accessCodeB;
            payload = unlockedB_ ? std::vector<uint8_t>{'q'} : no;
            break;
        case 'r': {
            key = "params";
            const int values[] = {layout_.totalBlocks,        static_cast<int>(config_.recordings.size()), 0,
                                  2 * layout_.firstValues,     2 * layout_.otherValues,
                                  layout_.blocksPerRecord};
            for (int v : values) {
                payload.push_back(static_cast<uint8_t>((v >> 6) & 0x3F));
                payload.push_back(static_cast<uint8_t>(v & 0x3F));
            }
            break;
        }
        case 's':
            if (command.size() != 3) return false;
            key = "block";
            block = command[1] * 64 + command[2];
            // A locked recorder does not hand out its data.
            if (!unlockedA_ || !unlockedB_) return false;
            payload = BlockPayload(block);
            break;
        case 't':
            key = "finish";
            payload = {'q'};
            finished = true;
            break;
        default:
            return false;  // not a command of this recorder (the recognition answers)
    }
    Count(key);
    if (silentFromNow_) return false;
    ReplyFault fault = ReplyFault::Normal;
    if (block >= 0) {
        const std::string blockKey = "block:" + std::to_string(block);
        fault = config_.faults.count(blockKey) ? NextFault(blockKey) : NextFault("block");
    } else {
        fault = NextFault(key);
    }
    switch (fault) {
        case ReplyFault::Silent:
            return false;
        case ReplyFault::Reject:
            payload = key == "wake" ? std::vector<uint8_t>{0} : no;
            finished = false;
            break;
        case ReplyFault::Short:
            if (payload.size() >= 2) payload.resize(payload.size() - 2);
            break;
        default:
            break;
    }
    std::vector<uint8_t> frame(payload.size() + 3);
    frame.front() = kStart;
    std::copy(payload.begin(), payload.end(), frame.begin() + 1);
    frame[payload.size() + 1] = static_cast<uint8_t>(Xor(payload) ^ (fault == ReplyFault::BadCheck ? 0x01 : 0x00));
    frame.back() = kEnd;
    line.Write(frame.data(), frame.size());
    if (block >= 0) {
        std::lock_guard lock(statsMutex_);
        ++stats_.blocksServed;
    }
    if (block >= 0 && block == config_.stopAfterBlock) silentFromNow_ = true;
    return finished && fault != ReplyFault::BadCheck;
}

}  // namespace vireon::emulator
