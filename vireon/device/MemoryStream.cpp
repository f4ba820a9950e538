/*
 * A two-way in-memory pipe made of two queues. Each end reads from one queue and writes to the
 * other, and each queue has its own mutex. Write appends bytes and then wakes any thread waiting
 * in WaitReadable on the opposite end.
 */
#include "vireon/device/MemoryStream.h"

namespace vireon {

class MemoryStreamPair::End final : public ByteStream {
public:
    // The queues belong to the pair, so an end is only valid while its pair exists.
    End(Queue& in, Queue& out) : in_(in), out_(out) {}

    size_t BytesAvailable() override {
        std::lock_guard lock(in_.mutex);
        return in_.bytes.size();
    }

    size_t Read(uint8_t* buffer, size_t max) override {
        std::lock_guard lock(in_.mutex);
        size_t n = 0;
        // Read takes bytes in arrival order until `max` is reached or the queue is empty. It never
        // blocks, so an empty queue returns 0.
        while (n < max && !in_.bytes.empty()) {
            buffer[n++] = in_.bytes.front();
            in_.bytes.pop_front();
        }
        return n;
    }

    size_t Write(const uint8_t* data, size_t count) override {
        {
            std::lock_guard lock(out_.mutex);
            out_.bytes.insert(out_.bytes.end(), data, data + count);
        }
        // Waiters are notified after the lock is released, so a woken reader can take the mutex at
        // once.
        out_.arrived.notify_all();
        return count;
    }

    bool WaitReadable(std::chrono::milliseconds timeout) override {
        std::unique_lock lock(in_.mutex);
        // The predicate guards against spurious wakeups. The call returns false only when the
        // timeout passes with the queue still empty.
        return in_.arrived.wait_for(lock, timeout, [this] { return !in_.bytes.empty(); });
    }

private:
    Queue& in_;
    Queue& out_;
};

// The queues are declared before the ends. They are therefore built before the ends and destroyed
// after them, and A writes into aToB_, which B reads.
MemoryStreamPair::MemoryStreamPair()
    : a_(std::make_unique<End>(bToA_, aToB_)), b_(std::make_unique<End>(aToB_, bToA_)) {}

MemoryStreamPair::~MemoryStreamPair() = default;

ByteStream& MemoryStreamPair::A() { return *a_; }
ByteStream& MemoryStreamPair::B() { return *b_; }

}  // namespace vireon
