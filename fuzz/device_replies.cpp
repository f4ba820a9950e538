// A newer recorder's replies as the download reads them: the real link connects
// over a scripted recorder whose every reply comes from the input (a length byte,
// then that many reply bytes, then the end marker), unlocks, reads serial, info and
// parameters, reads blocks and finishes. Whatever the replies, the commands stay
// well-framed and in order, and what the link accepts obeys the protocol's rules.
#include <algorithm>
#include <deque>

#include "fuzz/FuzzSupport.h"
#include "vireon/device/LineOpener.h"
#include "vireon/device/RecorderLink.h"

using namespace vireon;

namespace {

// Codes of the right form; the scripted recorder does not check them.
const DeviceSettings& Settings() {
    static const DeviceSettings settings = [] {
        DeviceSettings s = DeviceSettings::Defaults();
        s.accessCodeA = "Fz7Code";
        s.accessCodeB = "20481632";
        return s;
    }();
    return settings;
}

class ScriptedRecorder : public ByteStream {
public:
    explicit ScriptedRecorder(std::span<const uint8_t> script) : script_(script) {}

    size_t BytesAvailable() override { return line_.size(); }
    size_t Read(uint8_t* buffer, size_t max) override {
        const size_t n = std::min(max, line_.size());
        std::copy_n(line_.begin(), n, buffer);
        line_.erase(line_.begin(), line_.begin() + static_cast<std::ptrdiff_t>(n));
        return n;
    }
    // Every reply is queued whole with its end marker, so nothing is ever awaited.
    bool WaitReadable(std::chrono::milliseconds) override { return !line_.empty(); }

    size_t Write(const uint8_t* data, size_t count) override {
        const std::span<const uint8_t> frame(data, count);
        FUZZ_CHECK(count >= 6 && frame[0] == kFrameStart);
        FUZZ_CHECK(frame[count - 4] == kFrameEnd && frame[count - 3] == 0 && frame[count - 2] == 0 &&
                   frame[count - 1] == 0);
        const auto command = frame.subspan(1, count - 6);
        FUZZ_CHECK(CheckByte(command) == frame[count - 5]);
        commands.emplace_back(command.begin(), command.end());
        Reply(command[0] == 's');
        return count;
    }

    std::vector<std::vector<uint8_t>> commands;

private:
    void Reply(bool block) {
        std::vector<uint8_t> reply;
        // After five bad block replies in a row the recorder falls silent, so a
        // block read ends by its no-reply rule rather than its one-second pause.
        if (!(block && badBlockReplies_ >= 5) && at_ < script_.size()) {
            const size_t length = std::min<size_t>(script_[at_], script_.size() - at_ - 1);
            reply.assign(script_.begin() + static_cast<std::ptrdiff_t>(at_ + 1),
                         script_.begin() + static_cast<std::ptrdiff_t>(at_ + 1 + length));
            at_ += 1 + length;
        }
        reply.push_back(kFrameEnd);
        if (block) {
            ReplyCollector judge;
            judge.Add(reply);
            std::vector<uint8_t> payload;
            int length = 0;
            badBlockReplies_ = judge.Finish(payload, length) == ReplyStatus::Ok ? 0 : badBlockReplies_ + 1;
        }
        line_.insert(line_.end(), reply.begin(), reply.end());
    }

    std::span<const uint8_t> script_;
    size_t at_ = 0;
    int badBlockReplies_ = 0;
    std::deque<uint8_t> line_;
};

// Hands the scripted recorder to the link as its one line, in virtual time.
class ScriptOpener final : public LineOpener {
public:
    explicit ScriptOpener(ByteStream& line) : line_(line) {}
    std::unique_ptr<ByteStream> Open(const std::string&) override {
        return std::make_unique<StreamRef>(line_);
    }
    DeviceClock& Clock() override { return clock_; }

private:
    ByteStream& line_;
    VirtualClock clock_;
};

bool IsCommand(const std::vector<uint8_t>& command, uint8_t first) {
    return !command.empty() && command[0] == first;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ScriptedRecorder recorder({data, size});
    ScriptOpener opener(recorder);
    CRecorderLink link(Settings(), opener);
    const bool connected = link.Connect({"scripted"});
    FUZZ_CHECK(connected == link.Connected());

    // The handshake's commands in order: wake, unlock A and B with their codes,
    // serial, info, parameters; each repeated only while it is not answered.
    const std::string codeA = "u" + Settings().accessCodeA;
    const std::string codeB = "v" + Settings().accessCodeB;
    const std::vector<uint8_t> order = {0x60, 'u', 'v', 'e', 'a', 'r'};
    size_t step = 0;
    for (const auto& command : recorder.commands) {
        while (step < order.size() && !IsCommand(command, order[step])) ++step;
        FUZZ_CHECK(step < order.size());
        if (order[step] == 'u')
            FUZZ_CHECK(std::equal(command.begin(), command.end(), codeA.begin(), codeA.end()));
        if (order[step] == 'v')
            FUZZ_CHECK(std::equal(command.begin(), command.end(), codeB.begin(), codeB.end()));
        if (order[step] != 'u' && order[step] != 'v') FUZZ_CHECK(command.size() == 1);
    }
    if (!connected) return 0;
    FUZZ_CHECK(step == order.size() - 1);

    FUZZ_CHECK(link.Serial().size() <= kSerialLength && link.Serial().find('\0') == std::string::npos);
    const std::vector<int>& values = link.ParameterValues();
    FUZZ_CHECK(values.size() <= kParameterCount);
    for (int v : values) FUZZ_CHECK(v >= 0 && v <= 255 * 64 + 255);
    const RecorderParameters p = link.Parameters();
    FUZZ_CHECK(p.totalBlocks <= 0 || p.blocksPerRecord > 0);

    // Blocks: a block is accepted only with the payload length the parameters give.
    for (int block = 0; block < 4; ++block) {
        const size_t before = recorder.commands.size();
        std::vector<float> samples{-1.0f};
        if (!link.ReadBlock(block, samples)) break;
        FUZZ_CHECK(recorder.commands.size() > before);
        const bool first = p.blocksPerRecord > 0 && block % p.blocksPerRecord == 0;
        const int expected = first ? p.firstBlockLength : p.otherBlockLength;
        FUZZ_CHECK(samples.size() <= static_cast<size_t>(expected) / 2);
        for (float v : samples)
            FUZZ_CHECK(v >= 0.0f && v <= 255.0f * 64 + 255.0f && v == static_cast<int>(v));
        FUZZ_CHECK(IsCommand(recorder.commands.back(), 's'));
        FUZZ_CHECK(recorder.commands.back() == BlockCommand(block));
    }
    link.Finish();
    FUZZ_CHECK(IsCommand(recorder.commands.back(), 't') && recorder.commands.back().size() == 1);
    return 0;
}
