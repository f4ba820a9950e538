// The beat blob decoder over any bytes: beatB then beatA, each word as stored,
// missing words zero; encoding gives the first 1600 bytes back, zero-padded.
#include "fuzz/FuzzSupport.h"
#include "vireon/storage/RecordBlobs.h"

using namespace vireon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    RecordEntry e;
    e.beatA.fill(-1);
    e.beatB.fill(-1);
    blob::DecodeBeat(input, e);
    for (size_t i = 0; i < 200; ++i) {
        FUZZ_CHECK(e.beatB[i] == static_cast<int32_t>(fuzz::SlotOf(input, i)));
        FUZZ_CHECK(e.beatA[i] == static_cast<int32_t>(fuzz::SlotOf(input, 200 + i)));
    }
    const blob::Bytes encoded = blob::EncodeBeat(e);
    FUZZ_CHECK(encoded.size() == blob::kBeatBytes);
    for (size_t slot = 0; slot < 400; ++slot)
        FUZZ_CHECK(fuzz::SlotOf(encoded, slot) == fuzz::SlotOf(input, slot));
    return 0;
}
