#pragma once
// A pseudo-terminal standing in for the recorder's serial cable: the emulator holds
// the master side, the program under test opens the slave path like a serial device.
#include <atomic>
#include <chrono>
#include <string>

#include "vireon/device/ByteStream.h"

namespace vireon::emulator {

class PseudoTerminal final : public ByteStream {
public:
    PseudoTerminal();
    ~PseudoTerminal() override;
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool Valid() const { return master_ >= 0; }
    // The slave device path ("/dev/pts/N").
    const std::string& SlavePath() const { return slavePath_; }
    // N of "/dev/pts/N", or -1.
    int SlaveNumber() const;

    size_t BytesAvailable() override;
    size_t Read(uint8_t* buffer, size_t max) override;
    // Writes everything, waiting while the line is full, for at most 5 s.
    size_t Write(const uint8_t* data, size_t count) override;
    bool WaitReadable(std::chrono::milliseconds timeout) override;

    // Writes what fits now without waiting (a recorder announcing itself drops
    // bytes nobody reads).
    size_t WriteSome(const uint8_t* data, size_t count);
    // Writes everything, waiting while the line is full, until `stop` is set.
    size_t WriteAll(const uint8_t* data, size_t count, const std::atomic<bool>& stop);

private:
    int master_ = -1;
    int slave_ = -1;  // kept open so the line survives the program closing its side
    std::string slavePath_;
};

}  // namespace vireon::emulator
