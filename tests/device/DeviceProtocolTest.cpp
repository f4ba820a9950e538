#include "vireon/device/DeviceProtocol.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include "DeviceTestSupport.h"
#include "vireon/device/LineOpener.h"
#include "vireon/device/MemoryStream.h"
#include "vireon/device/RecorderLink.h"

namespace vireon {
namespace {

using emulator::RecorderGeneration;
using emulator::ReplyFault;
using test::EmulatedRecorder;
using Bytes = std::vector<uint8_t>;

constexpr ReplyFault S = ReplyFault::Silent;
constexpr ReplyFault B = ReplyFault::BadCheck;
constexpr ReplyFault R = ReplyFault::Reject;

// A newer recorder answering commands at once: 2 records of 12 + 9 * 40 values, 10
// blocks per record.
emulator::EmulatorConfig CommandRecorder(std::map<std::string, std::vector<ReplyFault>> faults = {}) {
    auto config = test::RecorderConfig(RecorderGeneration::Command,
                                       {test::MakeRecording(372, 1), test::MakeRecording(372, 2)});
    config.blocksPerRecord = 10;
    config.announce = false;
    config.faults = std::move(faults);
    return config;
}

// A protocol on the line of a recorder in this process, in virtual time, already
// unlocked when `unlock` is set.
struct Session {
    explicit Session(emulator::EmulatorConfig config, bool unlock = true)
        : recorder(std::move(config)), protocol(test::TestDeviceSettings(), recorder.line, recorder.clock) {
        if (unlock) {
            EXPECT_TRUE(protocol.UnlockA());
            EXPECT_TRUE(protocol.UnlockB());
        }
    }
    test::VirtualRecorder recorder;
    CDeviceProtocol protocol;
};

// The same over a pseudo-terminal in real time, opened as a download opens it.
struct PtySession {
    explicit PtySession(emulator::EmulatorConfig config, DeviceSettings settings = test::TestDeviceSettings(),
                        bool unlock = true)
        : recorder(std::move(config)), line(SerialLineOpener().Open(recorder.Path())) {
        EXPECT_TRUE(line != nullptr);
        protocol.emplace(std::move(settings), line ? *line : unopened.A(), SystemClock(), &stop);
        if (unlock) {
            EXPECT_TRUE(protocol->UnlockA());
            EXPECT_TRUE(protocol->UnlockB());
        }
    }
    EmulatedRecorder recorder;
    std::atomic<bool> stop{false};
    std::unique_ptr<ByteStream> line;
    MemoryStreamPair unopened;  // stands in for a line that did not open
    std::optional<CDeviceProtocol> protocol;
};

TEST(DeviceProtocol, CommandsWithTwoSilentAttemptsInARowFail) {
    struct Case {
        const char* command;
        std::function<bool(CDeviceProtocol&)> run;
    };
    const Case cases[] = {
        {"wake", [](CDeviceProtocol& p) { return p.Wake(); }},
        {"info",
         [](CDeviceProtocol& p) {
             std::array<uint8_t, 8> i;
             return p.GetInfo(i);
         }},
        {"serial",
         [](CDeviceProtocol& p) {
             std::string s;
             return p.GetSerial(s);
         }},
        {"unlockA", [](CDeviceProtocol& p) { return p.UnlockA(); }},
        {"params",
         [](CDeviceProtocol& p) {
             std::vector<int> v;
             return p.GetParameters(v);
         }},
        {"finish", [](CDeviceProtocol& p) { return p.Finish(); }},
    };
    for (const Case& c : cases) {
        Session session(CommandRecorder({{c.command, {S, S}}}), false);
        EXPECT_FALSE(c.run(session.protocol)) << c.command;
        EXPECT_EQ(session.recorder.Requests(c.command), 2) << c.command;
    }
}

TEST(DeviceProtocol, AWrongCheckByteResetsTheMissCount) {
    Session session(CommandRecorder({{"wake", {S, B, S}}}), false);
    EXPECT_TRUE(session.protocol.Wake());
    EXPECT_EQ(session.recorder.Requests("wake"), 4);
}

TEST(DeviceProtocol, RefusedRepliesSpendAttemptsUpToTheLimit) {
    // The wake is refused (byte 0) four times and accepted on the fifth and last attempt.
    Session ok(CommandRecorder({{"wake", {R, R, R, R}}}), false);
    EXPECT_TRUE(ok.protocol.Wake());
    EXPECT_EQ(ok.recorder.Requests("wake"), 5);
    Session refused(CommandRecorder({{"wake", {R, R, R, R, R}}}), false);
    EXPECT_FALSE(refused.protocol.Wake());
    EXPECT_EQ(refused.recorder.Requests("wake"), 5);
}

TEST(DeviceProtocol, BlockReadToleratesFourSilentAttemptsAndFailsOnTheFifth) {
    {
        Session session(CommandRecorder({{"block", {S, S, S, S}}}));
        std::vector<uint8_t> payload;
        int length = 0;
        EXPECT_TRUE(session.protocol.ReadBlock(0, payload, length));
        EXPECT_EQ(length, 24);
        EXPECT_EQ(session.recorder.Requests("block"), 5);
    }
    {
        Session session(CommandRecorder({{"block", {S, S, S, S, S}}}));
        std::vector<uint8_t> payload;
        int length = 0;
        EXPECT_FALSE(session.protocol.ReadBlock(0, payload, length));
        EXPECT_EQ(session.recorder.Requests("block"), 5);
    }
    {
        // Four misses, a damaged reply, four more misses: still going, the tenth succeeds.
        Session session(CommandRecorder({{"block", {S, S, S, S, B, S, S, S, S}}}));
        std::vector<uint8_t> payload;
        int length = 0;
        EXPECT_TRUE(session.protocol.ReadBlock(1, payload, length));
        EXPECT_EQ(session.recorder.Requests("block"), 10);
        EXPECT_EQ(length, 80);
    }
}

TEST(DeviceProtocol, BlockReadGivesUpAfterTenDamagedReplies) {
    Session session(CommandRecorder({{"block", std::vector<ReplyFault>(10, B)}}));
    std::vector<uint8_t> payload;
    int length = 0;
    EXPECT_FALSE(session.protocol.ReadBlock(0, payload, length));
    EXPECT_EQ(session.recorder.Requests("block"), 10);
}

TEST(DeviceProtocol, ReplyWithoutEndMarkerOrWithNothingAtAll) {
    MemoryStreamPair line;
    CDeviceProtocol protocol(test::TestDeviceSettings(), line.A());
    EXPECT_EQ(protocol.ReceiveReply(), ReplyStatus::NoResponse);
    const Bytes unfinished{0xFF, 'q', 'q'};
    line.B().Write(unfinished.data(), unfinished.size());
    EXPECT_EQ(protocol.ReceiveReply(), ReplyStatus::DataError);
    const Bytes reply{0xFF, 'q', 'q', 0xFE, 0x99};
    line.B().Write(reply.data(), reply.size());
    EXPECT_EQ(protocol.ReceiveReply(), ReplyStatus::Ok);
    EXPECT_EQ(Bytes(protocol.Payload().begin(), protocol.Payload().end()), Bytes{'q'});
}

TEST(DeviceProtocol, RepliesLongerThanTheBuffersAreCutNotOverrun) {
    MemoryStreamPair line;
    CDeviceProtocol protocol(test::TestDeviceSettings(), line.A());
    // 3000 payload bytes: 2000 are kept, the length says 3000.
    Bytes reply{0xFF};
    Bytes payload(3000, 0x21);
    reply.insert(reply.end(), payload.begin(), payload.end());
    uint8_t check = 0;
    for (uint8_t b : payload) check ^= b;
    reply.push_back(check);
    reply.push_back(0xFE);
    line.B().Write(reply.data(), reply.size());
    ASSERT_EQ(protocol.ReceiveReply(), ReplyStatus::Ok);
    EXPECT_EQ(protocol.PayloadLength(), 3000);
    EXPECT_EQ(protocol.Payload().size(), kPayloadCapacity);

    // 12000 bytes before the end marker: only 10000 are collected, so the check fails.
    Bytes flood{0xFF};
    flood.insert(flood.end(), 12000, 0x21);
    flood.push_back(0xFE);
    line.B().Write(flood.data(), flood.size());
    EXPECT_EQ(protocol.ReceiveReply(), ReplyStatus::DataError);
}

TEST(RecorderLink, ConnectReadsSerialInfoAndParameters) {
    // The production path: serial lines opened by path, the first of which is not there.
    EmulatedRecorder recorder(CommandRecorder());
    SerialLineOpener opener;
    CRecorderLink link(test::TestDeviceSettings(), opener);
    ASSERT_TRUE(link.Connect({"/nonexistent/tty", recorder.Path()}));
    EXPECT_EQ(link.ConnectedPath(), recorder.Path());
    EXPECT_EQ(link.Serial(), "VR300417");
    const RecorderParameters p = link.Parameters();
    EXPECT_EQ(p.totalBlocks, 20);
    EXPECT_EQ(p.recordCount, 2);
    EXPECT_EQ(p.firstBlockLength, 24);
    EXPECT_EQ(p.otherBlockLength, 80);
    EXPECT_EQ(p.blocksPerRecord, 10);

    const auto expected = test::MakeRecording(372, 2);
    std::vector<float> values;
    ASSERT_TRUE(link.ReadBlock(10, values));
    ASSERT_EQ(values.size(), 12u);
    for (size_t i = 0; i < 12; ++i) EXPECT_EQ(values[i], expected[i]);
    ASSERT_TRUE(link.ReadBlock(11, values));
    ASSERT_EQ(values.size(), 40u);
    EXPECT_EQ(values[0], expected[12]);
    EXPECT_TRUE(link.Finish());
    link.Disconnect();
    EXPECT_FALSE(link.Connected());
    EXPECT_FALSE(link.Finish());
}

TEST(RecorderLink, RecordersThatMustBeRefused) {
    struct Case {
        const char* name;
        std::function<void(emulator::EmulatorConfig&)> change;
        int unlockBRequests;
        int infoRequests;
    };
    const Case cases[] = {
        {"info byte 2", [](auto& c) { c.infoByte = 2; }, 1, 1},
        {"wrong code A", [](auto& c) { c.accessCodeA = "OTHERAA"; }, 0, 0},
        {"wrong code B", [](auto& c) { c.accessCodeB = "11111111"; }, 10, 0},
        {"silent wake",
         [](auto& c) {
             c.faults["wake"] = {S, S};
         },
         0, 0},
    };
    for (const Case& c : cases) {
        auto config = CommandRecorder();
        c.change(config);
        test::VirtualRecorder recorder(config);
        CRecorderLink link(test::TestDeviceSettings(), recorder.opener);
        EXPECT_FALSE(link.Connect({test::VirtualRecorder::kVirtualPath})) << c.name;
        EXPECT_FALSE(link.Connected()) << c.name;
        EXPECT_EQ(recorder.Requests("unlockB"), c.unlockBRequests) << c.name;
        EXPECT_EQ(recorder.Requests("info"), c.infoRequests) << c.name;
        EXPECT_EQ(recorder.Requests("params"), 0) << c.name;
    }
}

TEST(RecorderLink, BlockFailuresWakeTheRecorderAndStopAtTheThird) {
    {
        // Block 3 fails once (five misses); a wake, and the next read succeeds.
        test::VirtualRecorder recorder(CommandRecorder({{"block:3", {S, S, S, S, S}}}));
        CRecorderLink link(test::TestDeviceSettings(), recorder.opener);
        ASSERT_TRUE(link.Connect({test::VirtualRecorder::kVirtualPath}));
        std::vector<float> values;
        EXPECT_TRUE(link.ReadBlock(3, values));
        EXPECT_EQ(values.size(), 40u);
        EXPECT_EQ(recorder.Requests("wake"), 2);
    }
    {
        // Replies of the wrong length: two are tolerated, the third ends the read.
        constexpr ReplyFault Sh = ReplyFault::Short;
        test::VirtualRecorder ok(CommandRecorder({{"block:0", {Sh, Sh}}}));
        CRecorderLink link(test::TestDeviceSettings(), ok.opener);
        ASSERT_TRUE(link.Connect({test::VirtualRecorder::kVirtualPath}));
        std::vector<float> values;
        EXPECT_TRUE(link.ReadBlock(0, values));
        EXPECT_EQ(values.size(), 12u);

        test::VirtualRecorder bad(CommandRecorder({{"block:0", {Sh, Sh, Sh}}}));
        CRecorderLink failing(test::TestDeviceSettings(), bad.opener);
        ASSERT_TRUE(failing.Connect({test::VirtualRecorder::kVirtualPath}));
        EXPECT_FALSE(failing.ReadBlock(0, values));
        EXPECT_EQ(bad.Requests("block"), 3);
    }
}

}  // namespace
}  // namespace vireon

namespace vireon {
namespace {

TEST(DeviceProtocol, UnconfiguredAccessCodeIsNeverSent) {
    test::VirtualRecorder recorder(CommandRecorder());
    DeviceSettings settings = test::TestDeviceSettings();
    settings.accessCodeA.clear();
    CDeviceProtocol protocol(settings, recorder.line, recorder.clock);
    EXPECT_FALSE(protocol.UnlockA());
    EXPECT_EQ(recorder.Requests("unlockA"), 0);
    EXPECT_TRUE(protocol.UnlockB());
}

// A reply that keeps coming without its end marker is a data error once its time
// limit passed; a line that never goes quiet cannot hold the protocol.
TEST(DeviceProtocol, ReplyThatNeverEndsIsADataErrorAfterItsTimeLimit) {
    // An older recorder announcing without end: zero bytes at line speed, no end marker.
    auto config = test::RecorderConfig(RecorderGeneration::Streaming, {test::MakeRecording(100, 1)});
    config.endlessAnnounce = true;
    test::VirtualRecorder recorder(config);
    CDeviceProtocol protocol(test::TestDeviceSettings(), recorder.line, recorder.clock);
    const auto start = recorder.clock.Now();
    EXPECT_EQ(protocol.ReceiveReply(), ReplyStatus::DataError);
    const auto took = recorder.clock.Now() - start;
    EXPECT_GE(took, kReplyTimeLimit);
    EXPECT_LT(took, kReplyTimeLimit + std::chrono::milliseconds(500));
}

// A stop request ends a block read that waits for a silent recorder, and no further
// command goes out.
TEST(DeviceProtocol, StopRequestEndsCommandsAtOnce) {
    PtySession session(CommandRecorder({{"block", {S, S, S, S, S}}}));
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        session.stop = true;
    });
    std::vector<uint8_t> payload;
    int length = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(session.protocol->ReadBlock(0, payload, length));
    // Five silent attempts and the pause after them would take 2250 ms.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(700));
    stopper.join();
    EXPECT_FALSE(session.protocol->Wake());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(session.recorder.Requests("wake"), 0);
}

}  // namespace
}  // namespace vireon
