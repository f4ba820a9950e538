/*
 * Turns raw record files, or freshly synthesized recordings, into sequences of 12-bit values for
 * the emulated recorder. LoadRawValues decodes every little-endian float32 word of a file, and
 * ToValue rounds and clamps each word. RecordingsFromFiles repeats the readable files in turn
 * until it has the requested count. SyntheticRecording builds the same word sequence a raw record
 * file would hold: header, samples, then 36 zero padding words.
 */
#include "EmulatorRecordings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "tools/ecg-synth/EcgSynth.h"

namespace vireon::emulator {

namespace {
// NaN and infinity are mapped to 0 before lround, which has no meaningful result for them.
// Otherwise the value is rounded half away from zero and clamped: 2047.5 gives 2048, 5000 gives
// 4095 and -3 gives 0.
uint16_t ToValue(float v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<uint16_t>(std::clamp(std::lround(v), 0L, 4095L));
}
}  // namespace

std::vector<uint16_t> LoadRawValues(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    std::vector<uint16_t> values;
    values.reserve(bytes.size() / 4);
    // Bytes are assembled little-endian explicitly, so decoding does not depend on host byte
    // order. A trailing group of fewer than 4 bytes is ignored.
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        const uint32_t bits = static_cast<uint32_t>(bytes[i]) | static_cast<uint32_t>(bytes[i + 1]) << 8 |
                              static_cast<uint32_t>(bytes[i + 2]) << 16 |
                              static_cast<uint32_t>(bytes[i + 3]) << 24;
        float v;
        std::memcpy(&v, &bits, sizeof v);
        values.push_back(ToValue(v));
    }
    return values;
}

std::vector<std::vector<uint16_t>> RecordingsFromFiles(const std::vector<std::filesystem::path>& files,
                                                       int count) {
    std::vector<std::vector<uint16_t>> loaded;
    for (const auto& f : files) {
        auto values = LoadRawValues(f);
        // Unreadable or empty files are skipped. If none load, the result is empty whatever the
        // count.
        if (!values.empty()) loaded.push_back(std::move(values));
    }
    std::vector<std::vector<uint16_t>> out;
    for (int i = 0; i < count && !loaded.empty(); ++i)
        out.push_back(loaded[static_cast<size_t>(i) % loaded.size()]);
    return out;
}

std::vector<uint16_t> SyntheticRecording(int values, uint64_t seed) {
    synth::SynthOptions options;
    options.seed = seed;
    options.padding = 36;
    // The 12 header words and 36 padding words are subtracted from the total, so 3048 values give
    // 3000 samples. At least one sample is kept, so a total of 10 yields 49 values.
    options.samples = std::max<int64_t>(1, values - 12 - 36);
    // The header minute is taken from the seed, so different seeds also differ in their header.
    options.minute = static_cast<int>(seed % 60);
    const synth::SynthRecording r = synth::Synthesize(options);
    std::vector<uint16_t> out;
    float header[12];
    // The first 12 floats of the header struct are taken as the file's 12 header words.
    std::memcpy(header, static_cast<const void*>(&r.header), sizeof header);
    for (float v : header) out.push_back(ToValue(v));
    for (float v : r.samples) out.push_back(ToValue(v));
    out.insert(out.end(), static_cast<size_t>(r.padding), 0);
    return out;
}

}  // namespace vireon::emulator
