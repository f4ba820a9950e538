/*
 * Builds the fixtures for the device tests. EmulatedRecorder serves a pseudo-terminal from its own
 * thread until Stop or destruction. EndlessSender floods a ByteStream from a thread of its own.
 * RecorderConfig gives the emulator the same access codes as TestDeviceSettings, so both ends of a
 * download agree. MakeRecording, FileBytes and FloatBytes give tests repeatable recordings and the
 * exact bytes to compare files against.
 */
#include "DeviceTestSupport.h"

#include "tests/support/SampleRecordings.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace vireon::test {

namespace fs = std::filesystem;

DeviceSettings TestDeviceSettings() {
    DeviceSettings s = DeviceSettings::Defaults();
    s.accessCodeA = "TSTCDEA";
    s.accessCodeB = "87654321";
    return s;
}

// The thread starts in the constructor body, after every member is built, so Run sees a ready pty_
// and stop_.
EmulatedRecorder::EmulatedRecorder(emulator::EmulatorConfig config) : emulator_(std::move(config)) {
    thread_ = std::thread([this] { emulator_.Run(pty_, stop_); });
}

EmulatedRecorder::~EmulatedRecorder() { Stop(); }

// Stop can be called more than once: after the first join the thread is no longer joinable, so the
// destructor's call does nothing.
void EmulatedRecorder::Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

// Reads a stats snapshot; a key the emulator never received counts as 0.
int EmulatedRecorder::Requests(const std::string& key) const {
    const auto stats = emulator_.Stats();
    const auto it = stats.requests.find(key);
    return it == stats.requests.end() ? 0 : it->second;
}

// `line` is captured by reference and must outlive the sender; the destructor sets stop_ and joins
// before that can matter.
EndlessSender::EndlessSender(ByteStream& line, uint8_t byte) {
    thread_ = std::thread([this, &line, byte] {
        const std::vector<uint8_t> bytes(64, byte);
        while (!stop_) {
            line.Write(bytes.data(), bytes.size());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
}

EndlessSender::~EndlessSender() {
    stop_ = true;
    thread_.join();
}

// Tests that need mismatched codes change the config after this call.
emulator::EmulatorConfig RecorderConfig(emulator::RecorderGeneration generation,
                                        std::vector<std::vector<uint16_t>> recordings) {
    emulator::EmulatorConfig config;
    config.generation = generation;
    config.recordings = std::move(recordings);
    const DeviceSettings s = TestDeviceSettings();
    config.accessCodeA = s.accessCodeA;
    config.accessCodeB = s.accessCodeB;
    config.sessions = 0;
    return config;
}

// The seed is mixed by one multiply-add, then each value takes a 32-bit linear congruential step
// (wrapping mod 2^32), drops the lowest eight bits and keeps the rest mod 4096. The same count and
// seed always give the same values.
std::vector<uint16_t> MakeRecording(size_t count, unsigned seed) {
    std::vector<uint16_t> values(count);
    uint32_t x = seed * 2654435761u + 12345u;
    for (auto& v : values) {
        x = x * 1664525u + 1013904223u;
        v = static_cast<uint16_t>((x >> 8) % 4096);
    }
    return values;
}

std::vector<uint8_t> FileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // An unreadable file gives an empty vector.
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Bytes are taken low first by shifting, so the result is little-endian on any host. For example,
// value 1 becomes 1.0f, bits 0x3F800000, bytes 00 00 80 3F.
std::vector<uint8_t> FloatBytes(const std::vector<uint16_t>& values) {
    std::vector<uint8_t> bytes;
    for (uint16_t v : values) {
        const float f = static_cast<float>(v);
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    }
    return bytes;
}

std::vector<fs::path> SampleFiles() { return SampleRecordings(VIREON_SAMPLES); }

}  // namespace vireon::test
