#include "vireon/device/Recognition.h"

#include <algorithm>
#include <chrono>

#include "vireon/device/StopFlag.h"

namespace vireon {

Recognition RecogniseBlock(std::span<const uint8_t> block) {
    Recognition r;
    block = block.first(std::min(block.size(), kRecognitionBlock));
    r.zeros = std::count(block.begin(), block.end(), uint8_t{0}) >= 10;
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
    if (r.zeros) stream.Write(kOlderAnswer.data(), kOlderAnswer.size());
    if (r.signatureAt >= 0) {
        const auto deadline = std::chrono::steady_clock::now() + limits.drainLimit;
        stream.Write(kNewerAnswer.data(), kNewerAnswer.size());
        while (stream.BytesAvailable() > 0) {
            if (StopRequested(limits.stop)) {
                end = AnswerDrain::Stopped;
                break;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                end = AnswerDrain::TimeLimit;
                break;
            }
            stream.Flush();
            stream.Write(kNewerAnswer.data(), kNewerAnswer.size());
            SleepUnlessStopped(limits.stop, std::chrono::milliseconds(100));
        }
    }
    if (drain) *drain = end;
    return r.Kind();
}

}  // namespace vireon
