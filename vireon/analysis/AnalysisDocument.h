#pragma once
// AnalysisDocument: the record the analysis view shows. It owns the record's
// arrays (samples, intervals and their types, trend, the four spectra), keeps the
// record entry's references pointing into them, edits the beat list, re-runs the
// HRV analysis on the edited beats and writes the record back to the database.
//
// Every database action opens its own connection and closes it. Failures are
// reported through the Reporter given at construction (the database's own
// reports, the engine's "Singular matrix") and returned as false.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vireon/analysis/BeatMarks.h"
#include "vireon/common/Reporter.h"
#include "vireon/hrv/AnalysisConfig.h"
#include "vireon/hrv/SettingsRules.h"
#include "vireon/record/RecordEntry.h"
#include "vireon/storage/StorageTypes.h"

namespace vireon {

class CRecordDatabase;

// Records with more intervals than this have the time-domain, spectrum and report pages.
inline constexpr int32_t kEnoughIntervals = 100;

class AnalysisDocument {
public:
    // `databaseFile` empty: the default database of the data directory.
    explicit AnalysisDocument(Reporter& reporter, std::filesystem::path databaseFile = {});
    AnalysisDocument(const AnalysisDocument&) = delete;
    AnalysisDocument& operator=(const AnalysisDocument&) = delete;

    // Makes the record with this serial number current, discarding the current one
    // unsaved. False (reported) when the database fails or holds no such record;
    // the document then holds no record.
    bool Load(int32_t serialno);
    // The view's rule for a record chosen in the list: the current record's pending
    // edits are saved first (also when the same record is shown again), then the
    // record is loaded; -1 shows no record. When the save fails the current record
    // stays, still modified, and nothing is loaded (false).
    bool Show(int32_t serialno);
    // Writes the pending edits: beat edits are re-analysed with a new trend first;
    // a modified record is written back. False (reported) when the database fails;
    // the document then stays modified and keeps its undo history.
    bool Save();
    // Drops the current record without saving.
    void Clear();

    // Beat edits. Each sets beatsEdited and modified and can be undone; a refused
    // edit (no such mark, a sample outside the recording, a beat already there)
    // changes nothing and returns false.
    // Inverts the normal flag of the interval that ends at mark `index` (>= 1).
    bool ToggleBeat(size_t index);
    // Removes mark `index`; the two intervals beside it become one.
    bool DeleteBeat(size_t index);
    // Adds a normal beat at the highest local peak within 12 samples of `sample`
    // (see PeakNear); refused when a mark is already at that sample.
    bool InsertBeatAt(int32_t sample);
    // Reverts the last beat edit with the analysis results it replaced.
    bool Undo();
    bool CanUndo() const { return !history_.empty(); }

    // The analysis of the beat list: intervals, types and first beat from the
    // marks, then the HRV engine on the record; a new trend when `redetrend`, else
    // the record's trend is kept. Clears beatsEdited. With fewer than 50 intervals
    // the engine fits no trend and no spectra: the time-domain values of the
    // series as recorded are kept, the trend and the spectra are empty.
    void Recalculate(bool redetrend);
    // After a change of bands or AR order: the spectra again, the trend kept.
    void RecalculateSpectra() { Recalculate(false); }

    // Sets the record's own settings (RS is kept) after CheckAnalysisConfig; the
    // failed rule otherwise, and nothing changes. A change sets modified; the
    // caller re-runs the analysis it needs.
    std::optional<SettingProblem> SetConfig(const AnalysisConfig& config);
    // The user's finding text; a change sets modified.
    void SetFinding(const std::string& finding);

    bool HasRecord() const { return record_.serialno != -1; }
    const RecordEntry& Record() const { return record_; }
    // The user the record belongs to, as loaded with it (none when the row is gone).
    const std::optional<UserRecord>& User() const { return user_; }
    std::span<const BeatMark> Beats() const { return marks_; }
    // The record's ECG samples (empty without a record).
    std::span<const float> Samples() const { return samples_; }
    // Where the document's reports go; pages report their own failures there too.
    Reporter& Reports() const { return reporter_; }
    bool HasEnoughIntervals() const { return record_.intervalCount > kEnoughIntervals; }
    bool BeatsEdited() const { return beatsEdited_; }
    bool Modified() const { return record_.modified != 0; }

private:
    // The analysis state a beat edit changes, for undo. The samples never change.
    struct Snapshot {
        std::vector<BeatMark> marks;
        bool beatsEdited = false;
        std::vector<int32_t> intervals, types, trend;
        std::array<std::vector<float>, 4> spectra;
        HrvResult hrv;
        AnalysisConfig config;
        int32_t firstBeat = 0;
    };
    Snapshot Take() const;
    void Restore(Snapshot snapshot);
    void BeginEdit();
    void EndEdit();
    // Points the record's references at the buffers and sets their counts.
    void PointIntoBuffers();
    bool OpenDatabase(CRecordDatabase& db);

    Reporter& reporter_;
    std::filesystem::path databaseFile_;
    RecordEntry record_;
    std::optional<UserRecord> user_;
    std::vector<float> samples_;
    std::vector<int32_t> intervals_, types_, trend_;
    std::array<std::vector<float>, 4> spectra_;
    std::vector<BeatMark> marks_;
    bool beatsEdited_ = false;
    std::vector<Snapshot> history_;
};

}  // namespace vireon
