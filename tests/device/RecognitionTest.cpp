#include "vireon/device/Recognition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "DeviceTestSupport.h"
#include "vireon/device/MemoryStream.h"

namespace vireon {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes WithSignatureAt(size_t offset) {
    Bytes block(20, 0x55);
    for (size_t i = 0; i < 4 && offset + i < block.size(); ++i) block[offset + i] = kNewerSignature[i];
    return block;
}

Bytes WithZeros(size_t zeros) {
    Bytes block(20, 0x33);
    for (size_t i = 0; i < zeros; ++i) block[i * 2 % 20 + (i >= 10 ? 1 : 0)] = 0;
    return block;
}

TEST(Recognition, BlockCases) {
    struct Case {
        const char* name;
        Bytes block;
        RecorderKind kind;
    };
    const Case cases[] = {
        {"twenty zeros", Bytes(20, 0), RecorderKind::Older},
        {"ten zeros", WithZeros(10), RecorderKind::Older},
        {"nine zeros", WithZeros(9), RecorderKind::None},
        {"signature at 0", WithSignatureAt(0), RecorderKind::Newer},
        {"signature at 15", WithSignatureAt(15), RecorderKind::Newer},
        {"signature at 16", WithSignatureAt(16), RecorderKind::None},
        {"signature cut at the end", WithSignatureAt(18), RecorderKind::None},
        {"noise", Bytes(20, 0xFF), RecorderKind::None},
    };
    for (const Case& c : cases) EXPECT_EQ(RecogniseBlock(c.block).Kind(), c.kind) << c.name;

    // Zeros and a signature together: the newer recorder wins.
    Bytes both(20, 0);
    std::copy(kNewerSignature.begin(), kNewerSignature.end(), both.begin() + 3);
    const Recognition r = RecogniseBlock(both);
    EXPECT_TRUE(r.zeros);
    EXPECT_EQ(r.signatureAt, 3);
    EXPECT_EQ(r.Kind(), RecorderKind::Newer);
}

TEST(Recognition, AnswersGoOutOnTheLine) {
    MemoryStreamPair line;
    EXPECT_EQ(Recognise(Bytes(20, 0), line.A()), RecorderKind::Older);
    Bytes answer(16);
    answer.resize(line.B().Read(answer.data(), answer.size()));
    EXPECT_EQ(answer, Bytes(kOlderAnswer.begin(), kOlderAnswer.end()));

    // A newer recorder is answered, its queued announcements are drained and answered again.
    const Bytes more(8, 0x77);
    line.B().Write(more.data(), more.size());
    EXPECT_EQ(Recognise(WithSignatureAt(4), line.A()), RecorderKind::Newer);
    EXPECT_EQ(line.A().BytesAvailable(), 0u);
    Bytes answers(32);
    answers.resize(line.B().Read(answers.data(), answers.size()));
    Bytes expected;
    for (int twice = 0; twice < 2; ++twice)
        for (uint8_t b : kNewerAnswer) expected.push_back(b);
    EXPECT_EQ(answers, expected);

    EXPECT_EQ(Recognise(Bytes(20, 0x44), line.A()), RecorderKind::None);
    EXPECT_EQ(line.B().BytesAvailable(), 0u);
}

TEST(Recognition, AnsweringALineThatNeverGoesQuietEndsAtTheLimitOrOnAStop) {
    using std::chrono::milliseconds;
    struct Case {
        const char* name;
        milliseconds limit;
        milliseconds stopAfter;  // 0: no stop
        AnswerDrain end;
        milliseconds atLeast;
        milliseconds below;
    };
    const Case cases[] = {
        {"time limit", milliseconds(400), milliseconds(0), AnswerDrain::TimeLimit, milliseconds(400),
         milliseconds(1200)},
        {"stop", milliseconds(60000), milliseconds(300), AnswerDrain::Stopped, milliseconds(300),
         milliseconds(1000)},
    };
    for (const Case& c : cases) {
        MemoryStreamPair line;
        test::EndlessSender sender(line.B(), 0x77);
        while (line.A().BytesAvailable() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::atomic<bool> stop{false};
        std::thread stopper([&] {
            if (c.stopAfter.count() == 0) return;
            std::this_thread::sleep_for(c.stopAfter);
            stop = true;
        });
        AnswerDrain drain = AnswerDrain::Quiet;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Recognise(WithSignatureAt(0), line.A(), RecognitionLimits{&stop, c.limit}, &drain),
                  RecorderKind::Newer)
            << c.name;
        const auto took = std::chrono::steady_clock::now() - start;
        stopper.join();
        EXPECT_EQ(drain, c.end) << c.name;
        EXPECT_GE(took, c.atLeast) << c.name;
        EXPECT_LT(took, c.below) << c.name;
    }
}

// A line on which bytes are always waiting, however many are read.
class NeverQuietLine final : public ByteStream {
public:
    size_t BytesAvailable() override { return 512; }
    size_t Read(uint8_t* buffer, size_t max) override {
        const size_t n = std::min<size_t>(max, 512);
        std::fill(buffer, buffer + n, uint8_t{0x77});
        read += n;
        return n;
    }
    size_t Write(const uint8_t*, size_t count) override { return count; }
    bool WaitReadable(std::chrono::milliseconds) override { return true; }
    size_t read = 0;
};

// Flushing takes what is queued when it is called, not what keeps arriving.
TEST(Recognition, FlushEndsOnALineThatNeverGoesQuiet) {
    NeverQuietLine line;
    line.Flush();
    EXPECT_EQ(line.read, 512u);
}

}  // namespace
}  // namespace vireon
