// The .rri signed-form reader over any file contents: whole words only; the
// magnitude is the interval and the sign the type; writing the intervals back
// gives the same file, except a word with no opposite, which reads as the largest
// interval of type 0.
#include <algorithm>
#include <climits>

#include "fuzz/FuzzSupport.h"
#include "vireon/record/DerivedFiles.h"

using namespace vireon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    const auto file = fuzz::ScratchFile("working.rri");
    FUZZ_CHECK(WriteWholeFile(file, input) == FileStatus::Ok);

    std::vector<int32_t> intervals{7}, types{1};
    const FileStatus status = ReadRriSignedFile(file, intervals, types);
    if (size % 4 != 0) {
        FUZZ_CHECK(status == FileStatus::ReadError);
        FUZZ_CHECK(intervals.empty() && types.empty());
        return 0;
    }
    FUZZ_CHECK(status == FileStatus::Ok);
    FUZZ_CHECK(intervals.size() == size / 4 && types.size() == size / 4);
    fuzz::Bytes expected(input.begin(), input.end());
    for (size_t i = 0; i < intervals.size(); ++i) {
        const int32_t word = static_cast<int32_t>(fuzz::WordAt(input, i));
        FUZZ_CHECK(intervals[i] >= 0);
        FUZZ_CHECK(types[i] == (word >= 0 ? 1 : 0));
        if (word == INT32_MIN) {
            FUZZ_CHECK(intervals[i] == INT32_MAX);
            expected[4 * i] = 0x01;  // written back as -INT32_MAX
        } else {
            FUZZ_CHECK(intervals[i] == (word >= 0 ? word : -word));
        }
    }
    FUZZ_CHECK(WriteRriSignedFile(file, intervals, types) == FileStatus::Ok);
    fuzz::Bytes back;
    FUZZ_CHECK(ReadWholeFile(file, back) == FileStatus::Ok);
    FUZZ_CHECK(back == expected);
    return 0;
}
