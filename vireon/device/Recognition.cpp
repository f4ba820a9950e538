#include "vireon/device/Recognition.h"

#include <algorithm>
#include <chrono>
#include <thread>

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

RecorderKind Recognise(std::span<const uint8_t> block, ByteStream& stream) {
    const Recognition r = RecogniseBlock(block);
    if (r.zeros) stream.Write(kOlderAnswer.data(), kOlderAnswer.size());
    if (r.signatureAt >= 0) {
        stream.Write(kNewerAnswer.data(), kNewerAnswer.size());
        while (stream.BytesAvailable() > 0) {
            stream.Flush();
            stream.Write(kNewerAnswer.data(), kNewerAnswer.size());
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    return r.Kind();
}

}  // namespace vireon
