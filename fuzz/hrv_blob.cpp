// The hrv blob decoder over any bytes: 54 values from their slots in the stored
// order, the four spectrum references zero, N truncated from slot 54, the spectrum
// maximum from slot 55, missing slots zero. Encoding gives the blob back (N as a
// whole float), and decoding that again changes nothing.
#include "fuzz/FuzzSupport.h"
#include "vireon/storage/RecordBlobs.h"

using namespace vireon;

namespace {

// The value each of the first 54 slots holds: values 0..45 in order, then the
// heart-rate and extreme-interval values.
constexpr int kSlotValue[54] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17,
    18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35,
    36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 51, 50, 52, 53, 47, 46, 48, 49,
};

HrvResult Garbage() {
    HrvResult r;
    for (float& v : r.value) v = -3.25f;
    r.N = -5;
    return r;
}

bool SameHrv(const HrvResult& a, const HrvResult& b) {
    for (size_t j = 0; j < 59; ++j)
        if (!fuzz::SameBits(a.value[j], b.value[j])) return false;
    return a.N == b.N;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    HrvResult hrv = Garbage();
    blob::DecodeHrv(input, hrv);

    for (size_t slot = 0; slot < 54; ++slot)
        FUZZ_CHECK(fuzz::SameBits(hrv.value[kSlotValue[slot]], fuzz::FloatSlot(input, slot)));
    for (int j = hrv_index::SpectrumRef0; j < hrv_index::SpectrumRef0 + 4; ++j)
        FUZZ_CHECK(fuzz::SameBits(hrv.value[j], 0.0f));
    FUZZ_CHECK(fuzz::IsTruncation(fuzz::FloatSlot(input, 54), hrv.N));
    FUZZ_CHECK(fuzz::SameBits(hrv.value[hrv_index::SpectrumMaximum], fuzz::FloatSlot(input, 55)));

    const blob::Bytes encoded = blob::EncodeHrv(hrv);
    FUZZ_CHECK(encoded.size() == blob::kHrvBytes);
    for (size_t slot = 0; slot < 56; ++slot)
        if (slot != 54) FUZZ_CHECK(fuzz::SlotOf(encoded, slot) == fuzz::SlotOf(input, slot));
    FUZZ_CHECK(fuzz::FloatSlot(encoded, 54) == static_cast<float>(hrv.N));

    HrvResult again = Garbage();
    blob::DecodeHrv(encoded, again);
    FUZZ_CHECK(SameHrv(again, hrv));
    return 0;
}
