// The feature blob decoder over any bytes: featureD then featureC, each word as
// stored, missing words zero; encoding gives the first 80 bytes back, zero-padded.
#include "fuzz/FuzzSupport.h"
#include "vireon/storage/RecordBlobs.h"

using namespace vireon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    RecordEntry e;
    e.featureC.fill(-1);
    e.featureD.fill(-1);
    blob::DecodeFeature(input, e);
    for (size_t i = 0; i < 10; ++i) {
        FUZZ_CHECK(e.featureD[i] == static_cast<int32_t>(fuzz::SlotOf(input, i)));
        FUZZ_CHECK(e.featureC[i] == static_cast<int32_t>(fuzz::SlotOf(input, 10 + i)));
    }
    const blob::Bytes encoded = blob::EncodeFeature(e);
    FUZZ_CHECK(encoded.size() == blob::kFeatureBytes);
    for (size_t slot = 0; slot < 20; ++slot)
        FUZZ_CHECK(fuzz::SlotOf(encoded, slot) == fuzz::SlotOf(input, slot));
    return 0;
}
