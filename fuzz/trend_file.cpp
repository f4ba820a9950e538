// The .trd reader over any file contents: whole words only, read as stored, and
// writing the trend back gives the same file.
#include <algorithm>

#include "fuzz/FuzzSupport.h"
#include "vireon/record/DerivedFiles.h"

using namespace vireon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    const auto file = fuzz::ScratchFile("record.trd");
    FUZZ_CHECK(WriteWholeFile(file, input) == FileStatus::Ok);

    std::vector<int32_t> trend{5, 6};
    const FileStatus status = ReadTrendFile(file, trend);
    if (size % 4 != 0) {
        FUZZ_CHECK(status == FileStatus::ReadError);
        FUZZ_CHECK(trend.empty());
        return 0;
    }
    FUZZ_CHECK(status == FileStatus::Ok);
    FUZZ_CHECK(trend.size() == size / 4);
    for (size_t i = 0; i < trend.size(); ++i)
        FUZZ_CHECK(trend[i] == static_cast<int32_t>(fuzz::WordAt(input, i)));

    FUZZ_CHECK(WriteTrendFile(file, trend) == FileStatus::Ok);
    fuzz::Bytes back;
    FUZZ_CHECK(ReadWholeFile(file, back) == FileStatus::Ok);
    FUZZ_CHECK(std::equal(back.begin(), back.end(), input.begin(), input.end()));
    return 0;
}
