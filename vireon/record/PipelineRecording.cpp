#include "vireon/record/PipelineRecording.h"

#include <utility>

#include "vexa/VexaI.h"
#include "vireon/common/BeatTypes.h"
#include "vireon/common/Trace.h"

namespace vireon {

// The beat types go from Vexa into the files and the database unchanged.
static_assert(vexa::kBeatNormal == kBeatNormal && vexa::kBeatNonNormal == kBeatNonNormal);

namespace {

// CVexaI with its work-failure flag readable. Only inline code on this side, so
// libvexa exports nothing beyond CVexaI.
class VexaRun final : public CVexaI {
public:
    // True when the last SignalProcess could not get its memory (or the object
    // could not get its beat arrays): the output is then all zeros, not a result.
    bool WorkFailed() const { return m_bWorkFailed || !m_pBeatPos || !m_pBeatType; }
    // True when detection filled the beat list: classification was skipped.
    bool BeatListFull() const { return m_nBeatCount >= m_nCapacity; }
};

}  // namespace

void ProcessSignal(RawRecord&& raw, int listIndex, const ProcessSignalOptions& options,
                   ProcessedRecording& out) {
    out.header = raw.header;
    out.blocks = SelectBlocks(raw.inputWords);
    out.texts = MakeRecordTexts(raw.header, listIndex);
    out.signal = SignalStatus::NoInput;
    if (out.blocks.inputWords <= 0 || !out.blocks.fits()) return;

    std::vector<float> input = std::move(raw.input);
    std::vector<float> output(static_cast<size_t>(out.blocks.total));
    KeptBeats kept;
    {
        Trace("Start DSP");
        VexaRun vexa;
        vexa.SignalProcess(input.data(), output.data(), static_cast<int>(out.blocks.inputWords),
                           kAmplitudeFactor);
        Trace("End DSP");
        std::vector<float>().swap(input);
        if (vexa.WorkFailed()) {
            out.signal = SignalStatus::OutOfMemory;
            return;
        }
        out.signal = vexa.BeatListFull() ? SignalStatus::BeatListFull : SignalStatus::Ok;

        Trace("Start Save");
        // The kept samples, scaled; moved to the front of the library's output when
        // that is not kept, so no fresh memory is touched for them.
        const size_t offset = static_cast<size_t>(out.blocks.offset);
        const size_t length = static_cast<size_t>(out.blocks.length);
        if (options.keepLibraryOutput) {
            out.ecg.assign(output.begin() + out.blocks.offset, output.begin() + out.blocks.offset + length);
            for (float& v : out.ecg) v *= kOutputScale;
        } else {
            for (size_t i = 0; i < length; ++i) output[i] = output[offset + i] * kOutputScale;
            output.resize(length);
            out.ecg = std::move(output);
        }
        Trace("End Save");

        Trace("Start QRS");
        const size_t count = vexa.m_nBeatCount > 0 ? static_cast<size_t>(vexa.m_nBeatCount) : 0;
        const std::span<const int32_t> positions(vexa.m_pBeatPos, vexa.m_pBeatPos ? count : 0);
        const std::span<const int32_t> types(vexa.m_pBeatType, vexa.m_pBeatType ? count : 0);
        kept = SelectBeats(positions, types, out.blocks);
        if (options.keepBeats) {
            out.beatPositions.assign(positions.begin(), positions.end());
            out.beatTypes.assign(types.begin(), types.end());
        }
    }
    out.series = MakeIntervals(kept);
    Trace("End QRS");
    if (options.keepLibraryOutput) out.libraryOutput = std::move(output);
}

void FillRecordEntry(const ProcessedRecording& a, const AnalysisConfig& config, RecordEntry& entry) {
    entry.filename = a.texts.filename;
    entry.date = a.texts.date;
    entry.time = a.texts.time;
    entry.hr = a.texts.hr;
    entry.st = a.texts.st;
    entry.sdnn = a.texts.sdnn;
    entry.type = "No";
    entry.finding.clear();
    entry.marked = 0;
    entry.length = static_cast<int32_t>(a.blocks.length);
    entry.config = config;
    entry.hrv = a.hrv;
    entry.gain = 1.0f;
    entry.intervalCount = static_cast<int32_t>(a.series.intervals.size());
    entry.firstBeat = a.series.firstBeat;
    entry.pIntervals = nullptr;
    entry.pIntervalTypes = nullptr;
}

}  // namespace vireon
