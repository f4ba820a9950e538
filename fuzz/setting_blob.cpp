// The setting blob decoder over any bytes: the three reserved words, the interval
// count and the first beat truncated from their floats, the gain copied bit for
// bit, missing slots zero. Encoding gives the blob back (integers as whole floats),
// and decoding that again changes nothing.
#include "fuzz/FuzzSupport.h"
#include "vireon/storage/RecordBlobs.h"

using namespace vireon;

namespace {

RecordEntry Garbage() {
    RecordEntry e;
    e.settingReserved = {-4, -4, -4};
    e.gain = -2.5f;
    e.intervalCount = -4;
    e.firstBeat = -4;
    return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    RecordEntry e = Garbage();
    blob::DecodeSetting(input, e);

    for (size_t i = 0; i < 3; ++i)
        FUZZ_CHECK(fuzz::IsTruncation(fuzz::FloatSlot(input, i), e.settingReserved[i]));
    FUZZ_CHECK(fuzz::SameBits(e.gain, fuzz::FloatSlot(input, 3)));
    FUZZ_CHECK(fuzz::IsTruncation(fuzz::FloatSlot(input, 4), e.intervalCount));
    FUZZ_CHECK(fuzz::IsTruncation(fuzz::FloatSlot(input, 5), e.firstBeat));

    const blob::Bytes encoded = blob::EncodeSetting(e);
    FUZZ_CHECK(encoded.size() == blob::kSettingBytes);
    for (size_t i = 0; i < 3; ++i)
        FUZZ_CHECK(fuzz::FloatSlot(encoded, i) == static_cast<float>(e.settingReserved[i]));
    FUZZ_CHECK(fuzz::SlotOf(encoded, 3) == fuzz::SlotOf(input, 3));
    FUZZ_CHECK(fuzz::FloatSlot(encoded, 4) == static_cast<float>(e.intervalCount));
    FUZZ_CHECK(fuzz::FloatSlot(encoded, 5) == static_cast<float>(e.firstBeat));

    RecordEntry again = Garbage();
    blob::DecodeSetting(encoded, again);
    FUZZ_CHECK(again.settingReserved == e.settingReserved);
    FUZZ_CHECK(fuzz::SameBits(again.gain, e.gain));
    FUZZ_CHECK(again.intervalCount == e.intervalCount && again.firstBeat == e.firstBeat);
    return 0;
}
