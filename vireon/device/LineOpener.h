#pragma once
// The one place where recorder lines are opened. The download run, the probe and
// the command-protocol link ask an opener for a line by device path and hand the
// opened stream to the protocols, which never open anything themselves.
#include <memory>
#include <string>

#include "vireon/device/ByteStream.h"
#include "vireon/device/DeviceClock.h"

namespace vireon {

class LineOpener {
public:
    virtual ~LineOpener() = default;
    // The line at `devicePath`, open for exclusive use; nullptr when it cannot be opened.
    virtual std::unique_ptr<ByteStream> Open(const std::string& devicePath) = 0;
    // The clock that goes with the lines (virtual lines move virtual time).
    virtual DeviceClock& Clock() { return SystemClock(); }
};

// Serial devices (adapters, pseudo-terminals) at the recorders' 115200 baud.
class SerialLineOpener final : public LineOpener {
public:
    std::unique_ptr<ByteStream> Open(const std::string& devicePath) override;
};

// Hands out a stream the caller keeps, by reference (tests and fuzz targets).
class StreamRef final : public ByteStream {
public:
    explicit StreamRef(ByteStream& stream) : stream_(stream) {}
    size_t BytesAvailable() override { return stream_.BytesAvailable(); }
    size_t Read(uint8_t* buffer, size_t max) override { return stream_.Read(buffer, max); }
    size_t Write(const uint8_t* data, size_t count) override { return stream_.Write(data, count); }
    bool WaitReadable(std::chrono::milliseconds timeout) override { return stream_.WaitReadable(timeout); }

private:
    ByteStream& stream_;
};

}  // namespace vireon
