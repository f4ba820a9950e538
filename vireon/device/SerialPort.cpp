#include "vireon/device/SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "vireon/device/DeviceSettings.h"

namespace vireon {

namespace {

speed_t SpeedOf(int baudRate) {
    switch (baudRate) {
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        case 230400:
            return B230400;
        default:
            return B0;
    }
}

// Raw 8N1 without flow control: the recorders send 0x00, 0x0A, 0x0D, 0x11 and 0x13
// as data, so no byte may be translated, echoed or taken as a control character.
bool ConfigureRaw(int fd, speed_t speed) {
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) return false;
    ::cfmakeraw(&tio);
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | ISTRIP);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0) return false;
    return ::tcsetattr(fd, TCSANOW, &tio) == 0;
}

}  // namespace

CSerialPort::CSerialPort(std::string devicePattern) : pattern_(std::move(devicePattern)) {}

CSerialPort::~CSerialPort() { Close(); }

bool CSerialPort::Open(int portNumber, int baudRate) {
    if (IsOpen()) return true;
    DeviceSettings mapping;
    mapping.devicePattern = pattern_;
    return OpenPath(mapping.DevicePath(portNumber), baudRate);
}

bool CSerialPort::OpenPath(const std::string& devicePath, int baudRate) {
    if (IsOpen()) return true;
    const speed_t speed = SpeedOf(baudRate);
    if (speed == B0) return false;
    const int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    // No sharing: another of our own port objects holds the lock, another program
    // is kept out by the terminal's exclusive mode.
    bool ok = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    bool exclusive = false;
    if (ok) {
        exclusive = ::ioctl(fd, TIOCEXCL) == 0;
        ok = exclusive && ConfigureRaw(fd, speed);
    }
    if (!ok) {
        if (exclusive) ::ioctl(fd, TIOCNXCL);
        ::close(fd);
        return false;
    }
    ::tcflush(fd, TCIOFLUSH);
    fd_ = fd;
    path_ = devicePath;
    return true;
}

bool CSerialPort::Close() {
    if (fd_ >= 0) {
        // The exclusive flag belongs to the terminal, not to this descriptor: on a
        // pseudo-terminal it would outlive the close and keep us from reopening.
        ::ioctl(fd_, TIOCNXCL);
        ::close(fd_);
        fd_ = -1;
        path_.clear();
    }
    return true;
}

size_t CSerialPort::BytesAvailable() {
    if (fd_ < 0) return 0;
    int queued = 0;
    if (::ioctl(fd_, FIONREAD, &queued) != 0 || queued < 0) return 0;
    return static_cast<size_t>(queued);
}

size_t CSerialPort::Read(uint8_t* buffer, size_t max) {
    if (fd_ < 0 || max == 0) return 0;
    const size_t queued = BytesAvailable();
    if (queued == 0) return 0;
    const ssize_t n = ::read(fd_, buffer, queued < max ? queued : max);
    return n > 0 ? static_cast<size_t>(n) : 0;
}

size_t CSerialPort::Write(const uint8_t* data, size_t count) {
    if (fd_ < 0) return 0;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kWriteTimeoutMs);
    size_t written = 0;
    while (written < count) {
        const ssize_t n = ::write(fd_, data + written, count - written);
        if (n > 0) {
            written += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) break;
    }
    return written;
}

bool CSerialPort::WaitReadable(std::chrono::milliseconds timeout) {
    if (fd_ < 0) {
        std::this_thread::sleep_for(timeout);
        return false;
    }
    if (BytesAvailable() > 0) return true;
    pollfd p{fd_, POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(timeout.count()));
    if (BytesAvailable() > 0) return true;
    if (r > 0) {
        // Hang-up or error with nothing to read: poll would return at once again,
        // so sit out the timeout instead of spinning.
        std::this_thread::sleep_for(timeout);
    }
    return BytesAvailable() > 0;
}

}  // namespace vireon
