/*
 * Judges the first bytes a recorder sends and answers on the same stream. Ten zero bytes call for
 * the older answer, and the newer signature at offsets 0 to 15 calls for the newer answer. After
 * the newer answer, the line is drained, answering again on each pass, until it is quiet or a
 * limit ends the loop.
 */
#include "vireon/device/Recognition.h"

#include <algorithm>
#include <chrono>

namespace vireon {

Recognition RecogniseBlock(std::span<const uint8_t> block) {
    Recognition r;
    block = block.first(std::min(block.size(), kRecognitionBlock));
    // The count covers the whole truncated block, and the zeros need not be consecutive.
    r.zeros = std::count(block.begin(), block.end(), uint8_t{0}) >= 10;
    // With a 20-byte block and a 4-byte signature, offset 16 would still fit, but the search stops
    // at 15.
    for (size_t at = 0; at + kNewerSignature.size() <= block.size() && at <= 15; ++at) {
        if (std::equal(kNewerSignature.begin(), kNewerSignature.end(), block.begin() + at)) {
            r.signatureAt = static_cast<int>(at);
            break;
        }
    }
    return r;
}

RecorderKind Recognise(std::span<const uint8_t> block, ByteStream& stream, const RecognitionLimits& limits,
                       AnswerDrain* drain) {
    const Recognition r = RecogniseBlock(block);
    AnswerDrain end = AnswerDrain::Quiet;
    // Both answers may be sent: a block with 12 zeros and the signature at 3 gets the older answer
    // and then the newer one, and the result is Newer.
    if (r.zeros) stream.Write(kOlderAnswer.data(), kOlderAnswer.size());
    if (r.signatureAt >= 0) {
        DeviceClock& clock = limits.clock ? *limits.clock : SystemClock();
        const auto deadline = clock.Now() + limits.drainLimit;
        stream.Write(kNewerAnswer.data(), kNewerAnswer.size());
        // The stop and deadline checks come before each repeat. Every pass waits kAnswerRepeatWait
        // before the line is checked again.
        while (stream.BytesAvailable() > 0) {
            if (StopRequested(limits.stop)) {
                end = AnswerDrain::Stopped;
                break;
            }
            if (clock.Now() >= deadline) {
                end = AnswerDrain::TimeLimit;
                break;
            }
            stream.Flush();
            stream.Write(kNewerAnswer.data(), kNewerAnswer.size());
            clock.SleepFor(kAnswerRepeatWait, limits.stop);
        }
    }
    if (drain) *drain = end;
    return r.Kind();
}

}  // namespace vireon
