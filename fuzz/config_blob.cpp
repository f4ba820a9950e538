// The config blob decoder over any bytes: the six band edges and RS copied bit for
// bit, AROrder, Method and Lamda truncated from their floats, missing slots zero.
// Encoding the result gives the blob back (integers as whole floats), and decoding
// that again changes nothing.
#include "fuzz/FuzzSupport.h"
#include "vireon/storage/RecordBlobs.h"

using namespace vireon;

namespace {

AnalysisConfig Garbage() {
    AnalysisConfig c;
    c.VLF1 = c.VLF2 = c.LF1 = c.LF2 = c.HF1 = c.HF2 = c.RS = -7.5f;
    c.Method = c.Lamda = c.AROrder = -99;
    return c;
}

bool SameConfig(const AnalysisConfig& a, const AnalysisConfig& b) {
    return fuzz::SameBits(a.VLF1, b.VLF1) && fuzz::SameBits(a.VLF2, b.VLF2) && fuzz::SameBits(a.LF1, b.LF1) &&
           fuzz::SameBits(a.LF2, b.LF2) && fuzz::SameBits(a.HF1, b.HF1) && fuzz::SameBits(a.HF2, b.HF2) &&
           a.AROrder == b.AROrder && a.Method == b.Method && a.Lamda == b.Lamda && fuzz::SameBits(a.RS, b.RS);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    AnalysisConfig c = Garbage();
    blob::DecodeConfig(input, c);

    const float* bands[6] = {&c.VLF1, &c.VLF2, &c.LF1, &c.LF2, &c.HF1, &c.HF2};
    for (size_t slot = 0; slot < 6; ++slot)
        FUZZ_CHECK(fuzz::SameBits(*bands[slot], fuzz::FloatSlot(input, slot)));
    FUZZ_CHECK(fuzz::IsTruncation(fuzz::FloatSlot(input, 6), c.AROrder));
    FUZZ_CHECK(fuzz::IsTruncation(fuzz::FloatSlot(input, 7), c.Method));
    FUZZ_CHECK(fuzz::IsTruncation(fuzz::FloatSlot(input, 8), c.Lamda));
    FUZZ_CHECK(fuzz::SameBits(c.RS, fuzz::FloatSlot(input, 9)));

    const blob::Bytes encoded = blob::EncodeConfig(c);
    FUZZ_CHECK(encoded.size() == blob::kConfigBytes);
    for (size_t slot : {0u, 1u, 2u, 3u, 4u, 5u, 9u})
        FUZZ_CHECK(fuzz::SlotOf(encoded, slot) == fuzz::SlotOf(input, slot));
    FUZZ_CHECK(fuzz::FloatSlot(encoded, 6) == static_cast<float>(c.AROrder));
    FUZZ_CHECK(fuzz::FloatSlot(encoded, 7) == static_cast<float>(c.Method));
    FUZZ_CHECK(fuzz::FloatSlot(encoded, 8) == static_cast<float>(c.Lamda));

    AnalysisConfig again = Garbage();
    blob::DecodeConfig(encoded, again);
    FUZZ_CHECK(SameConfig(again, c));
    return 0;
}
