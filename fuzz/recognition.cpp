// Recognition of a recorder that starts to talk, over any first bytes: only the
// first 20 count; ten zero bytes mean an older recorder, the signature FF 'w' 'w' FE
// starting at offset 0..15 a newer one, which wins when both are there.
#include <algorithm>

#include "fuzz/FuzzSupport.h"
#include "vireon/device/Recognition.h"

using namespace vireon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    const Recognition r = RecogniseBlock(input);
    const auto block = input.first(std::min(size, kRecognitionBlock));

    FUZZ_CHECK(r.zeros == (std::count(block.begin(), block.end(), uint8_t{0}) >= 10));
    int expectedAt = -1;
    for (size_t at = 0; at <= 15 && at + 4 <= block.size(); ++at) {
        if (block[at] == 0xFF && block[at + 1] == 'w' && block[at + 2] == 'w' && block[at + 3] == 0xFE) {
            expectedAt = static_cast<int>(at);
            break;
        }
    }
    FUZZ_CHECK(r.signatureAt == expectedAt);
    const RecorderKind kind = r.Kind();
    FUZZ_CHECK(kind == (expectedAt >= 0 ? RecorderKind::Newer
                        : r.zeros       ? RecorderKind::Older
                                        : RecorderKind::None));

    // Bytes after the first 20 change nothing.
    if (size > kRecognitionBlock) {
        const Recognition head = RecogniseBlock(block);
        FUZZ_CHECK(head.zeros == r.zeros && head.signatureAt == r.signatureAt);
    }
    return 0;
}
