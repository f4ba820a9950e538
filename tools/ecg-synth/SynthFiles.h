#pragma once
// Files of a synthetic recording: the raw record file and the ground-truth beat list.
#include <filesystem>
#include <vector>

#include "tools/ecg-synth/EcgSynth.h"

namespace vireon::synth {

// Writes the raw record file: 12 header words, the samples, `padding` zero words,
// all little-endian float32. False when the file cannot be written.
bool WriteRawFile(const std::filesystem::path& file, const SynthRecording& recording);

// Writes the beat list: a comment line, then one line per beat:
// "<time in seconds> <position at 250/s> <N|V>".
bool WriteBeatFile(const std::filesystem::path& file, const std::vector<SynthBeat>& beats);

// Reads a beat list written by WriteBeatFile. False on a missing file or a bad line.
bool ReadBeatFile(const std::filesystem::path& file, std::vector<SynthBeat>& beats);

}  // namespace vireon::synth
