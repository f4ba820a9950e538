// The raw record parser over any bytes: a file it accepts holds only whole numbers
// 0..4095 after a calendar date of this century, each copied bit for bit; anything
// else is refused with a reason.
#include <cmath>

#include "fuzz/FuzzSupport.h"
#include "vireon/record/RawRecordFile.h"

using namespace vireon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    RawRecord record;
    record.input = {1.0f, 2.0f};  // stale contents must not survive
    const FileStatus status = ParseRawRecord(input, record);

    if (size < 48) {
        FUZZ_CHECK(status == FileStatus::TooShort);
        return 0;
    }
    if (static_cast<int64_t>(size) > kMaxRawRecordBytes) {
        FUZZ_CHECK(status == FileStatus::TooLong);
        return 0;
    }
    if (status == FileStatus::NotRawRecord) {
        FUZZ_CHECK(!record.problem.empty());
        return 0;
    }
    FUZZ_CHECK(status == FileStatus::Ok);
    const int64_t words = static_cast<int64_t>(size / 4);
    FUZZ_CHECK(record.inputWords == words - 48);
    FUZZ_CHECK(record.input.size() == static_cast<size_t>(record.inputWords > 0 ? record.inputWords : 0));

    const RawRecordHeader& h = record.header;
    FUZZ_CHECK(h.month >= 1 && h.month <= 12);
    FUZZ_CHECK(h.day >= 1 && h.day <= 31);
    FUZZ_CHECK(h.hour >= 0 && h.hour <= 23);
    FUZZ_CHECK(h.minute >= 0 && h.minute <= 59);
    FUZZ_CHECK(h.year >= 0 && h.year <= 99);
    for (size_t i = 0; i < record.input.size(); ++i) {
        const float v = record.input[i];
        FUZZ_CHECK(fuzz::SameBits(v, std::bit_cast<float>(fuzz::WordAt(input, 12 + i))));
        FUZZ_CHECK(v >= 0.0f && v <= 4095.0f && std::trunc(v) == v);
    }
    return 0;
}
