#pragma once
// The per-file steps of the processing pipeline, shared by the batch (FileProcess)
// and by `vireon-cli analyze`: signal processing of one raw recording, the kept
// five-minute blocks, the beat selection and intervals, the list texts, and the
// HRV analysis of the intervals.
#include <array>
#include <cstdint>
#include <vector>

#include "vireon/common/Reporter.h"
#include "vireon/hrv/AnalysisConfig.h"
#include "vireon/hrv/HrvResult.h"
#include "vireon/record/PipelineBlocks.h"
#include "vireon/record/PipelineTexts.h"
#include "vireon/record/RawRecordFile.h"
#include "vireon/record/RecordEntry.h"

namespace vireon {

// How the signal-processing step ended.
enum class SignalStatus {
    Ok,
    NoInput,       // no input words, or too many to count: the library was not run
    OutOfMemory,   // the library could not get its work memory: no result at all
    BeatListFull,  // the library's beat list filled up: beats are unclassified
};

// One recording after the per-file steps: what the signal processing kept, the
// intervals and texts, and the HRV results that AnalyseHrv adds.
struct ProcessedRecording {
    SignalStatus signal = SignalStatus::NoInput;
    RawRecordHeader header;
    BlockSelection blocks;
    // The library's whole beat list (kept only when asked for).
    std::vector<int32_t> beatPositions;
    std::vector<int32_t> beatTypes;
    // The library's 2 l output floats before the 0.02 scale (kept only when asked for).
    std::vector<float> libraryOutput;
    std::vector<float> ecg;  // the kept blocks, scaled by 0.02
    IntervalSeries series;
    RecordTexts texts;
    // HRV results; trend and spectra are empty when the analysis has none (N = 0).
    HrvResult hrv = HrvResult::Empty();
    std::vector<int32_t> trend;                 // intervalCount values, ms
    std::array<std::vector<float>, 4> spectra;  // first N/2 of fftRaw, arRaw, fftDetrended, arDetrended
};

// What ProcessSignal keeps beyond a stored record's needs (for `vireon-cli analyze`).
struct ProcessSignalOptions {
    bool keepBeats = false;
    bool keepLibraryOutput = false;
};

// Runs the signal-processing library over the recording and derives the kept
// blocks, beats, intervals and texts. The raw record's buffers are released on the
// way. A recording shorter than one block keeps no samples and no beats; one with
// no input words, or too many to count, is not processed at all. When `signal` is
// not Ok afterwards the result is not a sound record and must not be stored.
void ProcessSignal(RawRecord&& raw, int listIndex, const ProcessSignalOptions& options,
                   ProcessedRecording& out);

// The HRV analysis of the intervals, with a fresh detrending, on the given settings.
// The engine's one message ("Singular matrix") goes to `reporter`.
void AnalyseHrv(const AnalysisConfig& config, ProcessedRecording& analysis, Reporter& reporter);

// A new record's fields from an analysis: texts, length, firstBeat, intervalCount,
// hrv, config, type "No" and gain 1.0. The array references stay empty.
void FillRecordEntry(const ProcessedRecording& analysis, const AnalysisConfig& config, RecordEntry& entry);

}  // namespace vireon
