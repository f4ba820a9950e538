#include "vireon/device/SerialPort.h"

#include <numeric>
#include <thread>

#include <gtest/gtest.h>

#include "PseudoTerminal.h"

namespace vireon {
namespace {

using Bytes = std::vector<uint8_t>;
using emulator::PseudoTerminal;
using std::chrono::milliseconds;

Bytes ReadFor(ByteStream& stream, size_t want) {
    Bytes got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (got.size() < want && std::chrono::steady_clock::now() < end) {
        stream.WaitReadable(milliseconds(50));
        uint8_t chunk[512];
        const size_t n = stream.Read(chunk, sizeof chunk);
        got.insert(got.end(), chunk, chunk + n);
    }
    return got;
}

TEST(SerialPort, EveryByteValuePassesUnchangedBothWays) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Valid());
    CSerialPort port("/dev/null%d");
    ASSERT_TRUE(port.OpenPath(pty.SlavePath(), 115200));
    Bytes all(256);
    std::iota(all.begin(), all.end(), 0);
    // Line ends, XON/XOFF and zero bytes are data to the recorders.
    const Bytes critical{0x00, 0x0A, 0x0D, 0x11, 0x13, 0x0D, 0x0A, 0x03, 0x1A, 0x7F};
    Bytes sent = all;
    sent.insert(sent.end(), critical.begin(), critical.end());

    ASSERT_EQ(pty.Write(sent.data(), sent.size()), sent.size());
    EXPECT_EQ(ReadFor(port, sent.size()), sent);
    ASSERT_EQ(port.Write(sent.data(), sent.size()), sent.size());
    EXPECT_EQ(ReadFor(pty, sent.size()), sent);
}

TEST(SerialPort, OpenByNumberReopenAndNoSharing) {
    PseudoTerminal a;
    PseudoTerminal b;
    ASSERT_TRUE(a.Valid() && b.Valid());
    CSerialPort port("/dev/pts/%d");
    ASSERT_TRUE(port.Open(a.SlaveNumber(), 115200));
    EXPECT_EQ(port.Path(), a.SlavePath());
    // Open on an open instance changes nothing, whatever it is asked for.
    EXPECT_TRUE(port.Open(b.SlaveNumber(), 115200));
    EXPECT_EQ(port.Path(), a.SlavePath());

    // While it is held, a second port object cannot have it.
    CSerialPort other("/dev/pts/%d");
    EXPECT_FALSE(other.Open(a.SlaveNumber(), 115200));
    EXPECT_TRUE(port.Close());
    EXPECT_FALSE(port.IsOpen());
    EXPECT_TRUE(port.Close());  // closing twice is harmless

    // Closing clears the exclusive mode, so the device opens again, many times.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(other.Open(a.SlaveNumber(), 115200)) << i;
        other.Close();
    }
    EXPECT_FALSE(port.OpenPath("/nonexistent/tty", 115200));
    EXPECT_FALSE(port.OpenPath("/dev/null", 115200));   // not a terminal
    EXPECT_FALSE(port.OpenPath(a.SlavePath(), 12345));  // not a supported rate
}

TEST(SerialPort, ReadsNeverWaitAndAClosedPortDoesNothing) {
    PseudoTerminal pty;
    CSerialPort port("/dev/pts/%d");
    uint8_t buffer[8];
    const Bytes some{1, 2, 3};
    EXPECT_EQ(port.Write(some.data(), some.size()), 0u);
    EXPECT_EQ(port.Read(buffer, sizeof buffer), 0u);
    EXPECT_EQ(port.BytesAvailable(), 0u);

    ASSERT_TRUE(port.OpenPath(pty.SlavePath(), 115200));
    EXPECT_EQ(port.Read(buffer, sizeof buffer), 0u);
    EXPECT_FALSE(port.WaitReadable(milliseconds(30)));

    const Bytes twelve(12, 0x5A);
    pty.Write(twelve.data(), twelve.size());
    ASSERT_TRUE(port.WaitReadable(milliseconds(1000)));
    while (port.BytesAvailable() < twelve.size()) std::this_thread::sleep_for(milliseconds(1));
    EXPECT_EQ(port.BytesAvailable(), 12u);
    // A read takes at most what is asked for and leaves the rest queued.
    EXPECT_EQ(port.Read(buffer, sizeof buffer), 8u);
    EXPECT_EQ(port.BytesAvailable(), 4u);
    port.Flush();
    EXPECT_EQ(port.BytesAvailable(), 0u);
}

TEST(SerialPort, OpeningDiscardsWhatWasQueuedBefore) {
    PseudoTerminal pty;
    const Bytes stale(40, 0x00);
    pty.Write(stale.data(), stale.size());
    CSerialPort port("/dev/pts/%d");
    ASSERT_TRUE(port.OpenPath(pty.SlavePath(), 115200));
    EXPECT_EQ(port.BytesAvailable(), 0u);
}

}  // namespace
}  // namespace vireon
