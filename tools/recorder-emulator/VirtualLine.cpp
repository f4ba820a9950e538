/*
 * Runs the RecorderEmulator's logic over an in-memory line whose time comes from a VirtualClock.
 * Each ByteStream call first runs Advance, which moves a phase machine (Announcing, Commands,
 * Silent, Done, Endless) up to the clock's time and queues in toHost_ what the recorder would have
 * sent by then. Host writes are counted as answers while announcing, or are handed to ServeFrames
 * while serving commands. WaitReadable jumps the clock to the timeout or to the next due event,
 * whichever comes first.
 */
#include "VirtualLine.h"

#include <algorithm>

namespace vireon::emulator {

namespace {
using std::chrono::milliseconds;
// What a pseudo-terminal holds before further announcements are dropped.
constexpr size_t kLineBuffer = 4096;
// The recorder's own patience, as the emulator program has it.
constexpr milliseconds kSecondAnswerWait{2000};
// With no whole command frame for this long, the command phase falls back to announcing;
// kSilentAfterStop is how long a stream that was cut short stays quiet.
constexpr milliseconds kHostGaveUp{3000};
constexpr milliseconds kSilentAfterStop{7000};
// 115200 baud, ten bits a byte.
constexpr long long kBytesPerSecond = 11520;

// Whole bytes due since start, rounded down: 500 ms gives 500,000,000 × 11520 / 10⁹ = 5760.
long long BytesSentBy(DeviceClock::TimePoint start, DeviceClock::TimePoint now) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now - start).count();
    return ns * kBytesPerSecond / 1'000'000'000;
}
}  // namespace

VirtualLine::VirtualLine(EmulatorConfig config, VirtualClock& clock)
    : emulator_(std::move(config)), clock_(clock) {
    const EmulatorConfig& c = emulator_.Config();
    nextAnnounce_ = clock_.Now();
    endlessStart_ = clock_.Now();
    if (c.endlessAnnounce)
        phase_ = Phase::Endless;
    else if (c.announce)
        phase_ = Phase::Announcing;
    else
        StartServing();
}

int VirtualLine::Requests(const std::string& key) const {
    const EmulatorStats stats = emulator_.Stats();
    const auto it = stats.requests.find(key);
    return it == stats.requests.end() ? 0 : it->second;
}

void VirtualLine::Send(const std::vector<uint8_t>& bytes) {
    toHost_.insert(toHost_.end(), bytes.begin(), bytes.end());
}

void VirtualLine::Advance() {
    const auto now = clock_.Now();
    switch (phase_) {
        case Phase::Endless: {
            // Never quiet: announcements at line speed, what the line cannot hold dropped.
            const std::vector<uint8_t> announcement = emulator_.Announcement();
            // endlessSent_ counts every byte that was due, dropped ones too, so the position in
            // the repeating announcement follows time and not the buffer's fill.
            for (const long long due = BytesSentBy(endlessStart_, now); endlessSent_ < due; ++endlessSent_)
                if (toHost_.size() < kLineBuffer)
                    toHost_.push_back(announcement[endlessSent_ % announcement.size()]);
            break;
        }
        // Once the pause ends, control falls into Announcing with the answer count reset, so the
        // first announcement goes out at once.
        case Phase::Silent:
            if (now < silentUntil_) break;
            phase_ = Phase::Announcing;
            nextAnnounce_ = now;
            answers_ = 0;
            [[fallthrough]];
        case Phase::Announcing:
            // The older recorder needs a second answer within kSecondAnswerWait; otherwise a lone
            // answer is forgotten and announcing resumes.
            if (answers_ == 1 && now - lastAnswer_ > kSecondAnswerWait) answers_ = 0;
            // Catches up after a clock jump: with a 100 ms interval and a 350 ms jump, four
            // announcements are due (at 0, 100, 200 and 300 ms); when the buffer is full they are
            // skipped but still scheduled.
            while (answers_ == 0 && nextAnnounce_ <= now) {
                if (toHost_.size() < kLineBuffer) Send(emulator_.Announcement());
                nextAnnounce_ += emulator_.Config().announceInterval;
            }
            break;
        case Phase::Commands:
            // Going back to announcing does not end the emulator's session; the next StartServing
            // calls BeginSession, which locks it again.
            if (now - lastFrame_ > kHostGaveUp) {
                phase_ = Phase::Announcing;
                nextAnnounce_ = now;
                answers_ = 0;
            }
            break;
        case Phase::Done:
            break;
    }
}

std::optional<DeviceClock::TimePoint> VirtualLine::NextDue() const {
    switch (phase_) {
        case Phase::Announcing:
            if (answers_ == 0) return nextAnnounce_;
            return std::nullopt;
        case Phase::Silent:
            return silentUntil_;
        case Phase::Endless:
            return endlessStart_ +
                   std::chrono::nanoseconds((endlessSent_ + 1) * 1'000'000'000 / kBytesPerSecond + 1);
        // Commands and Done have nothing scheduled: replies are queued by Write itself.
        default:
            return std::nullopt;
    }
}

void VirtualLine::StartServing() {
    emulator_.BeginSession();
    lastFrame_ = clock_.Now();
    if (emulator_.Config().generation == RecorderGeneration::Command) {
        phase_ = Phase::Commands;
        return;
    }
    const std::vector<uint8_t> bytes = emulator_.StreamBytes();
    const long cut = emulator_.Config().stopAfterStreamBytes;
    // A cut of 0 queues nothing, and a cut at least the stream's length sends it whole; a cut
    // stream goes silent without SessionServed, so it is not counted as served.
    if (cut >= 0 && static_cast<size_t>(cut) < bytes.size()) {
        toHost_.insert(toHost_.end(), bytes.begin(), bytes.begin() + cut);
        phase_ = Phase::Silent;
        silentUntil_ = clock_.Now() + kSilentAfterStop;
        return;
    }
    Send(bytes);
    SessionServed();
}

void VirtualLine::SessionServed() {
    if (emulator_.EndSession()) {
        phase_ = Phase::Done;
        return;
    }
    phase_ = Phase::Silent;
    silentUntil_ = clock_.Now() + emulator_.Config().pauseBetweenSessions;
}

void VirtualLine::HostBytesWhileAnnouncing(const uint8_t* data, size_t count) {
    const std::vector<uint8_t> answer = emulator_.HostAnswer();
    for (size_t i = 0; i < count; ++i) {
        // The window keeps the last 8 host bytes, so an answer split across several writes still
        // matches; it is cleared after a match so the same bytes never count twice.
        answerWindow_.push_back(data[i]);
        if (answerWindow_.size() > 8) answerWindow_.pop_front();
        if (answerWindow_.size() >= answer.size() &&
            std::equal(answer.begin(), answer.end(),
                       answerWindow_.end() - static_cast<long>(answer.size()))) {
            ++answers_;
            lastAnswer_ = clock_.Now();
            answerWindow_.clear();
        }
    }
    // Checked after the whole write, so answers from one write all count before serving starts.
    if (answers_ >= emulator_.AnswersNeeded()) {
        answers_ = 0;
        StartServing();
    }
}

size_t VirtualLine::BytesAvailable() {
    Advance();
    return toHost_.size();
}

size_t VirtualLine::Read(uint8_t* buffer, size_t max) {
    Advance();
    const size_t n = std::min(max, toHost_.size());
    std::copy_n(toHost_.begin(), n, buffer);
    // Takes from the front of the queue and never waits: 0 when nothing is queued.
    toHost_.erase(toHost_.begin(), toHost_.begin() + static_cast<long>(n));
    return n;
}

size_t VirtualLine::Write(const uint8_t* data, size_t count) {
    Advance();
    // Bytes written while Silent, Done or Endless are dropped, yet reported as written.
    if (phase_ == Phase::Announcing) {
        HostBytesWhileAnnouncing(data, count);
    } else if (phase_ == Phase::Commands) {
        fromHost_.insert(fromHost_.end(), data, data + count);
        // Only a whole frame taken by ServeFrames refreshes lastFrame_; a partial frame does not
        // hold off kHostGaveUp.
        const int framesBefore = emulator_.Stats().framesReceived;
        std::vector<uint8_t> replies;
        const bool finished = emulator_.ServeFrames(fromHost_, replies);
        Send(replies);
        if (emulator_.Stats().framesReceived != framesBefore) lastFrame_ = clock_.Now();
        if (finished) SessionServed();
    }
    return count;
}

bool VirtualLine::WaitReadable(std::chrono::milliseconds timeout) {
    Advance();
    if (!toHost_.empty()) return true;
    // Timeout 1000 ms with an announcement due in 100 ms: the clock moves 100 ms and true comes
    // back; in Commands with nothing due it moves the full timeout.
    auto until = clock_.Now() + timeout;
    if (const auto due = NextDue(); due && *due < until) until = *due;
    clock_.AdvanceTo(until);
    Advance();
    return !toHost_.empty();
}

void VirtualLine::Reopened() {
    Advance();
    // Advance runs before the clear, so bytes already due are dropped too instead of arriving
    // after the reopen.
    toHost_.clear();
}

VirtualLineOpener::VirtualLineOpener(VirtualLine& line, VirtualClock& clock, std::string path)
    : line_(line), clock_(clock), path_(std::move(path)) {}

std::unique_ptr<ByteStream> VirtualLineOpener::Open(const std::string& devicePath) {
    // Any other path gets nullptr and leaves opens_ unchanged; each match builds a new StreamRef
    // on the one shared line, so every opened stream drives the same recorder.
    if (devicePath != path_) return nullptr;
    ++opens_;
    line_.Reopened();
    return std::make_unique<StreamRef>(line_);
}

}  // namespace vireon::emulator
