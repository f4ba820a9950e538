#pragma once
// A byte stream to a recorder: the serial port, a pseudo-terminal or an in-memory
// pipe. The recorder protocols talk to this interface only.
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace vireon {

class ByteStream {
public:
    virtual ~ByteStream() = default;
    // Received bytes waiting to be read.
    virtual size_t BytesAvailable() = 0;
    // Reads at most `max` of the waiting bytes; never blocks. Returns the count read.
    virtual size_t Read(uint8_t* buffer, size_t max) = 0;
    // Writes the bytes; returns how many were accepted.
    virtual size_t Write(const uint8_t* data, size_t count) = 0;
    // Waits until at least one byte is waiting or the timeout passed, without spinning.
    // Returns true when bytes are waiting.
    virtual bool WaitReadable(std::chrono::milliseconds timeout) = 0;

    // Reads and discards the bytes waiting when it is called (not those that arrive
    // meanwhile, so it ends on a line that never goes quiet).
    void Flush();
    size_t WriteByte(uint8_t byte) { return Write(&byte, 1); }
};

}  // namespace vireon
