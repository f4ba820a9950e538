#pragma once
// CSerialPort: a serial device opened raw (8 data bits, no parity, one stop bit,
// no flow control, no character translation) for exclusive use. Reads return only
// what is already queued; writes give up after 5000 ms. One thread per instance.
#include <string>

#include "vireon/device/ByteStream.h"

namespace vireon {

class CSerialPort final : public ByteStream {
public:
    // `devicePattern` turns a port number into a device path ("/dev/ttyUSB%d").
    explicit CSerialPort(std::string devicePattern);
    ~CSerialPort() override;
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Opens port `portNumber` through the device pattern. On an open instance this
    // returns true at once and keeps the port it has.
    bool Open(int portNumber, int baudRate);
    // Opens a device by path, with the same rules.
    bool OpenPath(const std::string& devicePath, int baudRate);
    // Always true.
    bool Close();
    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }

    size_t BytesAvailable() override;
    size_t Read(uint8_t* buffer, size_t max) override;
    size_t Write(const uint8_t* data, size_t count) override;
    bool WaitReadable(std::chrono::milliseconds timeout) override;

    static constexpr int kWriteTimeoutMs = 5000;

private:
    std::string pattern_;
    std::string path_;
    int fd_ = -1;
};

}  // namespace vireon
