#include "vireon/device/TimerHost.h"

namespace vireon {

void EventLoop::StartTimer(int id, std::chrono::milliseconds period) {
    {
        std::lock_guard lock(mutex_);
        timers_[id] = Timer{period, Clock::now() + period};
    }
    changed_.notify_all();
}

void EventLoop::StopTimer(int id) {
    {
        std::lock_guard lock(mutex_);
        timers_.erase(id);
    }
    changed_.notify_all();
}

bool EventLoop::TimerActive(int id) const {
    std::lock_guard lock(mutex_);
    return timers_.count(id) > 0;
}

void EventLoop::Quit() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
}

bool EventLoop::Run(const std::function<void(int)>& handler, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    std::unique_lock lock(mutex_);
    while (true) {
        if (quit_) {
            quit_ = false;
            return true;
        }
        const auto now = Clock::now();
        if (now >= end) return false;
        // The earliest due timer.
        int dueId = 0;
        Clock::time_point due = end;
        bool any = false;
        for (const auto& [id, timer] : timers_) {
            if (!any || timer.due < due) {
                dueId = id;
                due = timer.due;
                any = true;
            }
        }
        if (!any || due > now) {
            changed_.wait_until(lock, any && due < end ? due : end);
            continue;
        }
        timers_[dueId].due = now + timers_[dueId].period;
        lock.unlock();
        handler(dueId);
        lock.lock();
    }
}

}  // namespace vireon
