#pragma once
// The one clock of the device code. Every wait of the protocols, the recognition,
// the streaming transfer and the download run goes through a clock or through the
// byte stream, so that tests can run the long waits (5 s of silence, retry and
// miss limits) in virtual time.
#include <atomic>
#include <chrono>
#include <mutex>

namespace vireon {

class DeviceClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    virtual ~DeviceClock() = default;
    virtual TimePoint Now() = 0;
    // Waits `total`, ending early when `stop` (optional) is set. Returns false when
    // it ended because of `stop`.
    virtual bool SleepFor(std::chrono::milliseconds total, const std::atomic<bool>* stop = nullptr) = 0;
};

inline bool StopRequested(const std::atomic<bool>* stop) { return stop != nullptr && stop->load(); }

// Real time: std::chrono::steady_clock and short sleeps that watch the stop flag.
DeviceClock& SystemClock();

// Time that moves only when a wait asks it to: a sleep returns at once, the clock
// having moved on by the time slept. Safe to read from any thread.
class VirtualClock final : public DeviceClock {
public:
    TimePoint Now() override;
    bool SleepFor(std::chrono::milliseconds total, const std::atomic<bool>* stop = nullptr) override;
    // Moves the clock on to `when` (never back).
    void AdvanceTo(TimePoint when);
    // Time passed since the clock was made.
    std::chrono::milliseconds Elapsed();

private:
    std::mutex mutex_;
    TimePoint now_{};
};

}  // namespace vireon
