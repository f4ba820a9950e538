#pragma once
// Waits of the device code that a stop request cuts short: a download that is
// asked to end must not sit out a fixed pause first.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace vireon {

inline bool StopRequested(const std::atomic<bool>* stop) { return stop != nullptr && stop->load(); }

// Sleeps up to `total` in short steps; returns false when `stop` was set first.
inline bool SleepUnlessStopped(const std::atomic<bool>* stop, std::chrono::milliseconds total) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + total;
    while (!StopRequested(stop)) {
        const auto now = Clock::now();
        if (now >= end) return true;
        std::this_thread::sleep_for(std::min<Clock::duration>(end - now, std::chrono::milliseconds(20)));
    }
    return false;
}

}  // namespace vireon
