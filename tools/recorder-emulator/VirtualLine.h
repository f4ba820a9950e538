#pragma once
// An emulated recorder in the same process, on a line that lives in virtual time:
// the recorder's replies are ready the moment the host has written its command,
// and every wait of the host (the line's WaitReadable, the clock's sleeps) moves
// the virtual clock instead of passing real time. Silence, retry and miss limits
// therefore take no real time at all. Used from one thread at a time.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RecorderEmulator.h"
#include "vireon/device/DeviceClock.h"
#include "vireon/device/LineOpener.h"

namespace vireon::emulator {

class VirtualLine final : public ByteStream {
public:
    VirtualLine(EmulatorConfig config, VirtualClock& clock);

    size_t BytesAvailable() override;
    size_t Read(uint8_t* buffer, size_t max) override;
    size_t Write(const uint8_t* data, size_t count) override;
    bool WaitReadable(std::chrono::milliseconds timeout) override;

    // Opening the line again drops what was queued, as a serial port does.
    void Reopened();
    EmulatorStats Stats() const { return emulator_.Stats(); }
    int Requests(const std::string& key) const;

private:
    enum class Phase { Announcing, Commands, Silent, Done, Endless };
    // Sends what is due at the clock's time.
    void Advance();
    std::optional<DeviceClock::TimePoint> NextDue() const;
    void HostBytesWhileAnnouncing(const uint8_t* data, size_t count);
    void StartServing();
    void SessionServed();
    void Send(const std::vector<uint8_t>& bytes);

    RecorderEmulator emulator_;
    VirtualClock& clock_;
    Phase phase_;
    std::deque<uint8_t> toHost_;
    std::vector<uint8_t> fromHost_;
    std::deque<uint8_t> answerWindow_;
    int answers_ = 0;
    DeviceClock::TimePoint nextAnnounce_;
    DeviceClock::TimePoint lastAnswer_;
    DeviceClock::TimePoint silentUntil_;
    DeviceClock::TimePoint lastFrame_;
    // A line that never goes quiet sends at line speed from `endlessStart_` on.
    DeviceClock::TimePoint endlessStart_;
    long long endlessSent_ = 0;
};

// Hands out one virtual line for the device path `path` (and nothing for any other
// path); its clock is the line's.
class VirtualLineOpener final : public LineOpener {
public:
    VirtualLineOpener(VirtualLine& line, VirtualClock& clock, std::string path);
    std::unique_ptr<ByteStream> Open(const std::string& devicePath) override;
    DeviceClock& Clock() override { return clock_; }
    int Opens() const { return opens_; }  // any thread

private:
    VirtualLine& line_;
    VirtualClock& clock_;
    std::string path_;
    std::atomic<int> opens_{0};
};

}  // namespace vireon::emulator
