// The framed protocol's codec over any bytes: the reply collector stops at the end
// marker whether the bytes come at once or in pieces, the judged reply follows the
// frame rules, every payload parser stays within its payload, and a command frame
// built from the bytes reads back as a reply with the same payload.
#include <algorithm>

#include "fuzz/FuzzSupport.h"
#include "vireon/device/FrameCodec.h"

using namespace vireon;

namespace {

void CheckPayloadParsers(std::span<const uint8_t> payload) {
    const std::vector<int> values = ParseParameters(payload);
    FUZZ_CHECK(values.size() == std::min(kParameterCount, payload.size() / 2));
    for (size_t i = 0; i < values.size(); ++i)
        FUZZ_CHECK(values[i] == payload[2 * i] * 64 + payload[2 * i + 1]);
    const RecorderParameters named = NameParameters(values);
    const auto at = [&](size_t i) { return i < values.size() ? values[i] : 0; };
    FUZZ_CHECK(named.totalBlocks == at(0) && named.recordCount == at(1) && named.firstBlockLength == at(3) &&
               named.otherBlockLength == at(4) && named.blocksPerRecord == at(5));

    const std::string serial = ParseSerialText(payload);
    FUZZ_CHECK(serial.size() <= kSerialLength && serial.size() <= payload.size());
    FUZZ_CHECK(std::equal(serial.begin(), serial.end(), payload.begin(),
                          [](char c, uint8_t b) { return static_cast<uint8_t>(c) == b; }));
    FUZZ_CHECK(serial.find('\0') == std::string::npos);
    FUZZ_CHECK(serial.size() == kSerialLength || serial.size() == payload.size() ||
               payload[serial.size()] == 0);

    const std::vector<float> block = DecodeBlockValues(payload);
    const size_t dataLength =
        static_cast<size_t>(std::find(payload.begin(), payload.end(), kBlockDataEnd) - payload.begin());
    FUZZ_CHECK(block.size() == dataLength / 2);
    for (size_t i = 0; i < block.size(); ++i)
        FUZZ_CHECK(block[i] == static_cast<float>(payload[2 * i] * 64 + payload[2 * i + 1]));

    if (!payload.empty()) {
        const uint8_t first = payload[0];
        FUZZ_CHECK(IsAcceptedInfoByte(first) == (first == 0x01 || first == 0x03 || first == 0x20 ||
                                                 first == 0x21 || first == 0x32 || first == 0x33));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);

    // The reply collector over the bytes at once.
    ReplyCollector whole;
    const size_t used = whole.Add(input);
    const auto end = std::find(input.begin(), input.end(), kFrameEnd);
    const size_t before = static_cast<size_t>(end - input.begin());
    FUZZ_CHECK(whole.SawEnd() == (end != input.end()));
    FUZZ_CHECK(used == (whole.SawEnd() ? before + 1 : size));
    FUZZ_CHECK(whole.Collected().size() == std::min(before, kCollectCapacity));
    FUZZ_CHECK(std::equal(whole.Collected().begin(), whole.Collected().end(), input.begin()));

    // The same bytes in pieces of 1 to 8 bytes give the same reply.
    ReplyCollector pieces;
    size_t taken = 0;
    for (size_t at = 0, step = 0; at < size && !pieces.SawEnd(); at += 1 + step % 8, ++step)
        taken += pieces.Add(input.subspan(at, std::min(size - at, 1 + step % 8)));
    FUZZ_CHECK(taken == used && pieces.SawEnd() == whole.SawEnd());
    FUZZ_CHECK(std::ranges::equal(pieces.Collected(), whole.Collected()));

    // The judged reply.
    std::vector<uint8_t> payload{1, 2, 3};
    int length = -1;
    const ReplyStatus status = whole.Finish(payload, length);
    std::vector<uint8_t> parsed;
    FUZZ_CHECK(ParseReply(whole.Collected(), whole.SawEnd(), parsed) == status);
    const auto collected = whole.Collected();
    if (collected.empty()) {
        FUZZ_CHECK(status == ReplyStatus::NoResponse);
    } else if (!whole.SawEnd() || collected.front() != kFrameStart || collected.size() < 3 ||
               CheckByte(collected.subspan(1, collected.size() - 2)) != collected.back()) {
        FUZZ_CHECK(status == ReplyStatus::DataError);
    } else {
        FUZZ_CHECK(status == ReplyStatus::Ok);
        FUZZ_CHECK(static_cast<size_t>(length) == collected.size() - 2);
        FUZZ_CHECK(payload.size() == std::min(collected.size() - 2, kPayloadCapacity));
        FUZZ_CHECK(std::equal(payload.begin(), payload.end(), collected.begin() + 1));
        FUZZ_CHECK(parsed.size() == collected.size() - 2);
        CheckPayloadParsers(payload);
    }
    CheckPayloadParsers(input);

    // A command frame of the bytes, and its reading as a reply.
    const std::vector<uint8_t> frame = BuildCommandFrame(input);
    FUZZ_CHECK(frame.size() == size + 6);
    FUZZ_CHECK(frame[0] == kFrameStart && frame[size + 1] == CheckByte(input) &&
               frame[size + 2] == kFrameEnd);
    FUZZ_CHECK(frame[size + 3] == 0 && frame[size + 4] == 0 && frame[size + 5] == 0);
    FUZZ_CHECK(std::equal(input.begin(), input.end(), frame.begin() + 1));
    // Neither the command nor its check byte may hold the end marker: the frame
    // has no escapes, so such a command does not survive the trip. A reply has at
    // least one payload byte.
    if (size > 0 && !whole.SawEnd() && CheckByte(input) != kFrameEnd && size <= kCollectCapacity - 2) {
        ReplyCollector echo;
        FUZZ_CHECK(echo.Add(frame) == size + 3);
        std::vector<uint8_t> echoed;
        int echoedLength = 0;
        FUZZ_CHECK(echo.Finish(echoed, echoedLength) == ReplyStatus::Ok);
        FUZZ_CHECK(static_cast<size_t>(echoedLength) == size);
        FUZZ_CHECK(echoed.size() == std::min(size, kPayloadCapacity));
        FUZZ_CHECK(std::equal(echoed.begin(), echoed.end(), input.begin()));
    }

    // Block commands keep six bits per byte.
    if (size >= 2) {
        const int number = static_cast<int16_t>(input[0] | input[1] << 8);
        const std::vector<uint8_t> command = BlockCommand(number);
        FUZZ_CHECK(command.size() == 3 && command[0] == 's' && command[1] < 64 && command[2] < 64);
        FUZZ_CHECK((command[1] << 6 | command[2]) == (number & 0xFFF));
    }
    return 0;
}
