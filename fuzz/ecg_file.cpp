// The .ecg reader over any file contents: whole floats only, each copied bit for
// bit, and writing the samples back gives the same file.
#include "fuzz/FuzzSupport.h"
#include "vireon/record/DerivedFiles.h"

using namespace vireon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    const auto file = fuzz::ScratchFile("record.ecg");
    FUZZ_CHECK(WriteWholeFile(file, input) == FileStatus::Ok);

    std::vector<float> samples{1.0f, 2.0f};  // stale contents must not survive
    const FileStatus status = ReadEcgFile(file, samples);
    if (size % 4 != 0) {
        FUZZ_CHECK(status == FileStatus::ReadError);
        FUZZ_CHECK(samples.empty());
        return 0;
    }
    FUZZ_CHECK(status == FileStatus::Ok);
    FUZZ_CHECK(samples.size() == size / 4);
    for (size_t i = 0; i < samples.size(); ++i)
        FUZZ_CHECK(fuzz::SameBits(samples[i], std::bit_cast<float>(fuzz::WordAt(input, i))));

    FUZZ_CHECK(WriteEcgFile(file, samples) == FileStatus::Ok);
    fuzz::Bytes back;
    FUZZ_CHECK(ReadWholeFile(file, back) == FileStatus::Ok);
    FUZZ_CHECK(std::equal(back.begin(), back.end(), input.begin(), input.end()));
    return 0;
}
