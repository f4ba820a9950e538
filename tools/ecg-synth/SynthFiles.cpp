// Raw record file and beat list of a synthetic recording.
#include "tools/ecg-synth/SynthFiles.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace vireon::synth {

// The header and the samples are written by copying their in-memory bytes, so the file is
// little-endian float32 only on a little-endian host; this check stops the build anywhere else.
static_assert(std::endian::native == std::endian::little, "raw record files are little-endian float32");

bool WriteRawFile(const std::filesystem::path& file, const SynthRecording& recording) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    // The header goes out as the raw bytes of RawRecordHeader, so the struct's memory layout is
    // the file layout.
    out.write(reinterpret_cast<const char*>(&recording.header), sizeof(RawRecordHeader));
    out.write(reinterpret_cast<const char*>(recording.samples.data()),
              static_cast<std::streamsize>(recording.samples.size() * sizeof(float)));
    // The padding count is in words, written as that many zero floats after the samples.
    const std::vector<float> padding(static_cast<size_t>(recording.padding), 0.0f);
    out.write(reinterpret_cast<const char*>(padding.data()),
              static_cast<std::streamsize>(padding.size() * sizeof(float)));
    // Closing before testing the stream makes a failed final flush count as well as any earlier
    // failed write.
    out.close();
    return static_cast<bool>(out);
}

bool WriteBeatFile(const std::filesystem::path& file, const std::vector<SynthBeat>& beats) {
    std::ofstream out(file, std::ios::trunc);
    if (!out) return false;
    // The leading '#' lets ReadBeatFile skip this line.
    out << "# time_s position_250Hz kind\n";
    char line[64];
    for (const SynthBeat& b : beats) {
        // Time keeps four decimals. Position is widened to match %lld. The kind is written as its
        // character value, which ReadBeatFile casts back to BeatKind.
        std::snprintf(line, sizeof line, "%.4f %lld %c\n", b.timeSeconds, static_cast<long long>(b.position),
                      static_cast<char>(b.kind));
        out << line;
    }
    out.close();
    return static_cast<bool>(out);
}

bool ReadBeatFile(const std::filesystem::path& file, std::vector<SynthBeat>& beats) {
    std::ifstream in(file);
    if (!in) return false;
    // The list is cleared only once the file has opened. A bad line returns false with the beats
    // before it already added.
    beats.clear();
    std::string line;
    while (std::getline(in, line)) {
        // Only empty lines and lines starting with '#' are skipped; a line of spaces fails the
        // parse below.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        SynthBeat b;
        long long position = 0;
        char kind = 0;
        if (!(fields >> b.timeSeconds >> position >> kind)) return false;
        // Only 'N' and 'V' are accepted, the two kinds whose characters are cast to BeatKind.
        if (kind != 'N' && kind != 'V') return false;
        b.position = position;
        b.kind = static_cast<BeatKind>(kind);
        beats.push_back(b);
    }
    return true;
}

}  // namespace vireon::synth
