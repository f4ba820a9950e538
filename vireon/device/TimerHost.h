#pragma once
// Timers of the download control. A window toolkit maps them to its own timers;
// EventLoop serves the command line and the tests. StartTimer and StopTimer may be
// called from any thread; the handler always runs on the loop's (the UI) thread.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>

namespace vireon {

class TimerHost {
public:
    virtual ~TimerHost() = default;
    // Starts (or restarts) a periodic timer; it fires until stopped.
    virtual void StartTimer(int id, std::chrono::milliseconds period) = 0;
    virtual void StopTimer(int id) = 0;
};

class EventLoop final : public TimerHost {
public:
    using Clock = std::chrono::steady_clock;

    void StartTimer(int id, std::chrono::milliseconds period) override;
    void StopTimer(int id) override;
    bool TimerActive(int id) const;

    // Runs due timers through `handler` on the calling thread until Quit() is called
    // or `timeout` passed. Returns true when it ended by Quit().
    bool Run(const std::function<void(int)>& handler, std::chrono::milliseconds timeout);
    // Ends Run; may be called from any thread (also before Run: it then returns at once).
    void Quit();

private:
    struct Timer {
        std::chrono::milliseconds period;
        Clock::time_point due;
    };
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<int, Timer> timers_;
    bool quit_ = false;
};

}  // namespace vireon
