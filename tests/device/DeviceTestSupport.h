#pragma once
// Small fixtures of the device tests: an emulated recorder on a pseudo-terminal
// running on its own thread, recordings and file contents. Temporary folders come
// from the test support library.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "PseudoTerminal.h"
#include "RecorderEmulator.h"
#include "VirtualLine.h"
#include "tests/support/TempFolder.h"
#include "vireon/device/ByteStream.h"
#include "vireon/device/DeviceClock.h"
#include "vireon/device/DeviceSettings.h"

namespace vireon::test {

// The settings the tests use: access codes other than the built-in defaults, so a
// passing download shows they came from the settings.
DeviceSettings TestDeviceSettings();

// An emulated recorder on a pseudo-terminal, served on a thread until destroyed.
class EmulatedRecorder {
public:
    explicit EmulatedRecorder(emulator::EmulatorConfig config);
    ~EmulatedRecorder();
    const std::string& Path() const { return pty_.SlavePath(); }
    int PtyNumber() const { return pty_.SlaveNumber(); }
    emulator::EmulatorStats Stats() const { return emulator_.Stats(); }
    int Requests(const std::string& key) const;
    void Stop();

private:
    emulator::PseudoTerminal pty_;
    emulator::RecorderEmulator emulator_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// An emulated recorder in this process on a line in virtual time, with the opener
// that hands it out under `kVirtualPath`.
struct VirtualRecorder {
    static constexpr const char* kVirtualPath = "/dev/virtual-recorder";
    explicit VirtualRecorder(emulator::EmulatorConfig config) : line(std::move(config), clock) {}
    int Requests(const std::string& key) const { return line.Requests(key); }
    VirtualClock clock;
    emulator::VirtualLine line;
    emulator::VirtualLineOpener opener{line, clock, kVirtualPath};
};

// Writes `byte` on `line` without a pause until destroyed: a line that never goes quiet.
class EndlessSender {
public:
    EndlessSender(ByteStream& line, uint8_t byte);
    ~EndlessSender();
    EndlessSender(const EndlessSender&) = delete;
    EndlessSender& operator=(const EndlessSender&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A config for the given generation holding `recordings`, with the test codes.
emulator::EmulatorConfig RecorderConfig(emulator::RecorderGeneration generation,
                                        std::vector<std::vector<uint16_t>> recordings);

// A recording of `count` values 0..4095 that differ from record to record.
std::vector<uint16_t> MakeRecording(size_t count, unsigned seed);

std::vector<uint8_t> FileBytes(const std::filesystem::path& file);
// The bytes of the values as little-endian float32, as a raw record file holds them.
std::vector<uint8_t> FloatBytes(const std::vector<uint16_t>& values);

// The sample recordings committed with the project.
std::vector<std::filesystem::path> SampleFiles();

}  // namespace vireon::test
