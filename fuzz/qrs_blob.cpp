// The qrs blob over any bytes: whole words only; a word's magnitude is the interval
// and its sign the type (a zero is normal). Encoding the intervals and types gives
// the words back, except a word with no opposite, which reads as the largest
// interval of type 0. The plain word and float conversions round-trip too.
#include <climits>

#include "fuzz/FuzzSupport.h"
#include "vireon/common/LittleEndian.h"
#include "vireon/record/DerivedFiles.h"
#include "vireon/storage/RecordBlobs.h"

using namespace vireon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    const std::vector<int32_t> words = le::DecodeInts(input);
    FUZZ_CHECK(words.size() == size / 4);
    for (size_t i = 0; i < words.size(); ++i)
        FUZZ_CHECK(words[i] == static_cast<int32_t>(fuzz::WordAt(input, i)));
    const blob::Bytes whole = le::EncodeInts(words);
    FUZZ_CHECK(whole.size() == 4 * words.size());
    FUZZ_CHECK(std::equal(whole.begin(), whole.end(), input.begin()));

    std::vector<float> floats(words.size());
    for (size_t i = 0; i < words.size(); ++i) floats[i] = std::bit_cast<float>(words[i]);
    FUZZ_CHECK(le::EncodeFloats(floats) == whole);

    std::vector<int32_t> intervals{3}, types{3, 4};
    RriSignedToIntervals(words, intervals, types);
    FUZZ_CHECK(intervals.size() == words.size() && types.size() == words.size());
    std::vector<int32_t> expected = words;
    for (size_t i = 0; i < words.size(); ++i) {
        FUZZ_CHECK(intervals[i] >= 0);
        FUZZ_CHECK(types[i] == (words[i] >= 0 ? 1 : 0));
        if (words[i] == INT32_MIN) expected[i] = -INT32_MAX;
    }
    FUZZ_CHECK(blob::EncodeQrs(intervals, types) == le::EncodeInts(expected));
    return 0;
}
