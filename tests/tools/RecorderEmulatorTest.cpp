// The recorder emulator's pacing for demonstrations: a delay before it first
// speaks, and a stream sent at a serial cable's pace, over a real pseudo-terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "EmulatorRecordings.h"
#include "PseudoTerminal.h"
#include "RecorderEmulator.h"
#include "vireon/device/SerialPort.h"

namespace vireon::emulator {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Reads from `line` until the bytes read end with `tail` or `limit` passed.
std::vector<uint8_t> ReadThrough(ByteStream& line, const std::vector<uint8_t>& tail,
                                 std::chrono::milliseconds limit) {
    std::vector<uint8_t> bytes;
    const auto endsWithTail = [&] {
        return bytes.size() >= tail.size() &&
               std::equal(tail.begin(), tail.end(), bytes.end() - static_cast<long>(tail.size()));
    };
    const auto end = Clock::now() + limit;
    uint8_t chunk[4096];
    while (!endsWithTail() && Clock::now() < end) {
        line.WaitReadable(20ms);
        const size_t n = line.Read(chunk, sizeof chunk);
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
}

TEST(RecorderEmulatorTest, SpeaksAfterItsDelayAndStreamsAtTheLinesPace) {
    EmulatorConfig config;
    config.generation = RecorderGeneration::Streaming;
    config.recordings = {SyntheticRecording(10000, 3)};
    config.startDelay = 600ms;
    config.bytesPerSecond = 40000;
    RecorderEmulator emulator(config);
    const std::vector<uint8_t> stream = emulator.StreamBytes();
    const std::vector<uint8_t> announcement = emulator.Announcement();
    const std::vector<uint8_t> answer = emulator.HostAnswer();

    PseudoTerminal pty;
    ASSERT_TRUE(pty.Valid());
    CSerialPort host("/dev/ttyUSB%d");
    ASSERT_TRUE(host.OpenPath(pty.SlavePath(), 115200));
    std::atomic<bool> stop{false};
    const auto start = Clock::now();
    std::thread recorder([&] { emulator.Run(pty, stop); });

    // Quiet for the delay, then the announcement.
    const std::vector<uint8_t> first = ReadThrough(host, announcement, 5s);
    const auto spoke = Clock::now() - start;
    EXPECT_EQ(first, announcement);
    EXPECT_GE(spoke, 600ms);
    EXPECT_LT(spoke, 3s);

    // Answered twice, the older recorder streams everything, no faster than its pace.
    host.Write(answer.data(), answer.size());
    std::this_thread::sleep_for(50ms);
    host.Write(answer.data(), answer.size());
    const auto answered = Clock::now();
    const std::vector<uint8_t> received = ReadThrough(host, stream, 20s);
    const auto took = Clock::now() - answered;
    stop = true;
    recorder.join();

    ASSERT_GE(received.size(), stream.size());
    EXPECT_TRUE(std::equal(stream.begin(), stream.end(), received.end() - static_cast<long>(stream.size())))
        << "the stream arrives whole, after any announcement still on the line";
    const auto pace = std::chrono::milliseconds(stream.size() * 1000 / 40000);
    EXPECT_GE(took, pace * 9 / 10) << stream.size() << " bytes";
}

}  // namespace
}  // namespace vireon::emulator
