#include "vireon/device/DeviceClock.h"

#include <algorithm>
#include <thread>

namespace vireon {

namespace {

class SteadyClock final : public DeviceClock {
public:
    TimePoint Now() override { return std::chrono::steady_clock::now(); }
    bool SleepFor(std::chrono::milliseconds total, const std::atomic<bool>* stop) override {
        // Short steps, so that a stop request ends the wait within one of them.
        constexpr std::chrono::milliseconds kStep{20};
        const TimePoint end = Now() + total;
        while (!StopRequested(stop)) {
            const TimePoint now = Now();
            if (now >= end) return true;
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(end - now, kStep));
        }
        return false;
    }
};

}  // namespace

DeviceClock& SystemClock() {
    static SteadyClock clock;
    return clock;
}

DeviceClock::TimePoint VirtualClock::Now() {
    std::lock_guard lock(mutex_);
    return now_;
}

bool VirtualClock::SleepFor(std::chrono::milliseconds total, const std::atomic<bool>* stop) {
    if (StopRequested(stop)) return false;
    std::lock_guard lock(mutex_);
    now_ += total;
    return true;
}

void VirtualClock::AdvanceTo(TimePoint when) {
    std::lock_guard lock(mutex_);
    now_ = std::max(now_, when);
}

std::chrono::milliseconds VirtualClock::Elapsed() {
    std::lock_guard lock(mutex_);
    return std::chrono::duration_cast<std::chrono::milliseconds>(now_ - TimePoint{});
}

}  // namespace vireon
