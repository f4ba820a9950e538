// The .rri pair-form reader over any file contents: whole (interval, type) pairs
// only, read as stored; the pair-to-signed conversion the database applies follows
// the type rule, and writing the pairs back gives the same file.
#include <algorithm>
#include <climits>

#include "fuzz/FuzzSupport.h"
#include "vireon/common/LittleEndian.h"
#include "vireon/record/DerivedFiles.h"

using namespace vireon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    const auto file = fuzz::ScratchFile("record.rri");
    FUZZ_CHECK(WriteWholeFile(file, input) == FileStatus::Ok);

    std::vector<int32_t> intervals{7}, types{1};
    const FileStatus status = ReadRriPairFile(file, intervals, types);
    if (size % 8 != 0) {
        FUZZ_CHECK(status == FileStatus::ReadError);
        FUZZ_CHECK(intervals.empty() && types.empty());
    } else {
        FUZZ_CHECK(status == FileStatus::Ok);
        FUZZ_CHECK(intervals.size() == size / 8 && types.size() == size / 8);
        for (size_t i = 0; i < intervals.size(); ++i) {
            FUZZ_CHECK(intervals[i] == static_cast<int32_t>(fuzz::WordAt(input, 2 * i)));
            FUZZ_CHECK(types[i] == static_cast<int32_t>(fuzz::WordAt(input, 2 * i + 1)));
        }
        FUZZ_CHECK(WriteRriPairFile(file, intervals, types) == FileStatus::Ok);
        fuzz::Bytes back;
        FUZZ_CHECK(ReadWholeFile(file, back) == FileStatus::Ok);
        FUZZ_CHECK(std::equal(back.begin(), back.end(), input.begin(), input.end()));
    }

    // What the database stores from these bytes (any length: whole pairs are used).
    const std::vector<int32_t> words = le::DecodeInts(input);
    FUZZ_CHECK(words.size() == size / 4);
    const std::vector<int32_t> signedWords = RriPairsToSigned(words);
    FUZZ_CHECK(signedWords.size() == words.size() / 2);
    for (size_t i = 0; i < signedWords.size(); ++i) {
        const int32_t interval = words[2 * i];
        const int32_t type = words[2 * i + 1];
        // The one interval with no opposite, -2^31, stands for the largest one.
        const int32_t magnitude = interval == INT32_MIN ? INT32_MAX : interval;
        const int32_t expected = type != 0 ? magnitude : -magnitude;
        FUZZ_CHECK(signedWords[i] == expected);
    }
    return 0;
}
