/*
 * Opens a pseudo-terminal pair and serves its master side as a ByteStream, while the slave path is
 * left for another program to open. The constructor either completes every step or leaves master_
 * at -1, and then each I/O method returns 0 or false. The master is non-blocking, so Read and
 * WriteSome return at once. Write and WriteAll go through WriteWaiting, which polls for room.
 * WaitReadable polls for input and then decides by the queued byte count.
 */
#include "PseudoTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace vireon::emulator {

PseudoTerminal::PseudoTerminal() {
    // O_NOCTTY keeps the emulator from acquiring a controlling terminal, and O_CLOEXEC keeps the
    // descriptor out of child processes.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) return;
    char name[128] = {};
    // grantpt and unlockpt must succeed before the slave can be opened, and ptsname_r supplies its
    // path. Any failure closes the master and leaves the object invalid.
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0) {
        ::close(master);
        return;
    }
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        ::close(master);
        return;
    }
    // Raw from the start, so nothing is echoed back before the program configures it.
    termios tio{};
    ::tcgetattr(slave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slave, TCSANOW, &tio);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    // The members are set only after every step has succeeded, so Valid() being true means both
    // descriptors are open.
    master_ = master;
    slave_ = slave;
    slavePath_ = name;
}

PseudoTerminal::~PseudoTerminal() {
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
}

// "/dev/pts/7" gives 7. Text after the slash that does not start with a number makes stoi throw,
// which yields -1.
int PseudoTerminal::SlaveNumber() const {
    const auto slash = slavePath_.rfind('/');
    if (slash == std::string::npos) return -1;
    try {
        return std::stoi(slavePath_.substr(slash + 1));
    } catch (...) {
        return -1;
    }
}

size_t PseudoTerminal::BytesAvailable() {
    int queued = 0;
    // FIONREAD on the master counts the bytes the program has written on the slave side and not
    // yet read here.
    if (master_ < 0 || ::ioctl(master_, FIONREAD, &queued) != 0 || queued < 0) return 0;
    return static_cast<size_t>(queued);
}

size_t PseudoTerminal::Read(uint8_t* buffer, size_t max) {
    if (master_ < 0 || max == 0) return 0;
    const ssize_t n = ::read(master_, buffer, max);
    // Errors, including EAGAIN when nothing is queued, are reported as 0, the same as no data.
    return n > 0 ? static_cast<size_t>(n) : 0;
}

size_t PseudoTerminal::WriteSome(const uint8_t* data, size_t count) {
    if (master_ < 0) return 0;
    const ssize_t n = ::write(master_, data, count);
    return n > 0 ? static_cast<size_t>(n) : 0;
}

namespace {
// Writes to a non-blocking descriptor, waiting while it is full, until done, an
// error, `stop` set or `deadline` passed.
size_t WriteWaiting(int fd, const uint8_t* data, size_t count, const std::atomic<bool>& stop,
                    std::chrono::steady_clock::time_point deadline) {
    size_t written = 0;
    // Returns how much was written when the data is done, stop is set, the deadline passes or an
    // error occurs.
    while (written < count && fd >= 0 && !stop.load() && std::chrono::steady_clock::now() < deadline) {
        const ssize_t n = ::write(fd, data + written, count - written);
        if (n > 0) {
            written += static_cast<size_t>(n);
            continue;
        }
        // EAGAIN, EWOULDBLOCK and EINTR mean "try again"; any other error ends the write early.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) break;
        // The 50 ms poll limit means stop and the deadline are rechecked at least that often while
        // the line stays full.
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, 50);
    }
    return written;
}
}  // namespace

size_t PseudoTerminal::WriteAll(const uint8_t* data, size_t count, const std::atomic<bool>& stop) {
    // With the largest possible deadline, only stop, an error or completion ends the write.
    return WriteWaiting(master_, data, count, stop, std::chrono::steady_clock::time_point::max());
}

size_t PseudoTerminal::Write(const uint8_t* data, size_t count) {
    // A local flag that is never set leaves the 5 s deadline as the only limit.
    const std::atomic<bool> never{false};
    return WriteWaiting(master_, data, count, never,
                        std::chrono::steady_clock::now() + std::chrono::seconds(5));
}

bool PseudoTerminal::WaitReadable(std::chrono::milliseconds timeout) {
    if (master_ < 0) return false;
    // Checking first returns at once when data is already queued. After the poll, the queued count
    // decides, so a wake-up with no bytes counts as not readable.
    if (BytesAvailable() > 0) return true;
    pollfd p{master_, POLLIN, 0};
    ::poll(&p, 1, static_cast<int>(timeout.count()));
    return BytesAvailable() > 0;
}

}  // namespace vireon::emulator
