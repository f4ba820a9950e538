// The .psd reader over any file contents: four spectra of equal length recovered
// from the file length, each value copied bit for bit; bytes past the last whole
// set of four are ignored, and writing the spectra back gives the file without them.
#include <algorithm>

#include "fuzz/FuzzSupport.h"
#include "vireon/record/DerivedFiles.h"

using namespace vireon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    const auto file = fuzz::ScratchFile("record.psd");
    FUZZ_CHECK(WriteWholeFile(file, input) == FileStatus::Ok);

    SpectraArrays spectra;
    for (auto& s : spectra.spectra) s.assign(3, 9.0f);  // stale contents must not survive
    FUZZ_CHECK(ReadPsdFile(file, spectra) == FileStatus::Ok);
    const size_t count = size / 16;
    for (size_t s = 0; s < 4; ++s) {
        FUZZ_CHECK(spectra.spectra[s].size() == count);
        for (size_t i = 0; i < count; ++i)
            FUZZ_CHECK(fuzz::SameBits(spectra.spectra[s][i],
                                      std::bit_cast<float>(fuzz::WordAt(input, s * count + i))));
    }

    std::array<std::span<const float>, 4> views;
    for (size_t s = 0; s < 4; ++s) views[s] = spectra.spectra[s];
    FUZZ_CHECK(WritePsdFile(file, views) == FileStatus::Ok);
    fuzz::Bytes back;
    FUZZ_CHECK(ReadWholeFile(file, back) == FileStatus::Ok);
    FUZZ_CHECK(back.size() == 16 * count);
    FUZZ_CHECK(std::equal(back.begin(), back.end(), input.begin()));
    return 0;
}
