#pragma once
// An in-memory byte pipe with two ends: what one end writes the other reads. Both
// ends may be used from different threads.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "vireon/device/ByteStream.h"

namespace vireon {

class MemoryStreamPair {
public:
    MemoryStreamPair();
    ~MemoryStreamPair();
    ByteStream& A();
    ByteStream& B();

private:
    struct Queue {
        std::mutex mutex;
        std::condition_variable arrived;
        std::deque<uint8_t> bytes;
    };
    class End;
    Queue aToB_;
    Queue bToA_;
    std::unique_ptr<End> a_;
    std::unique_ptr<End> b_;
};

}  // namespace vireon
