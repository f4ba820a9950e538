#pragma once
// ReportData: what the two printed report pages of one stored record draw, loaded
// from the database in one go. The report's drawing reads only this; it never
// touches the database.
#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "vireon/common/Reporter.h"
#include "vireon/record/RecordEntry.h"
#include "vireon/storage/StorageTypes.h"

namespace vireon {

struct ReportData {
    ReportData() = default;
    // Copying would leave the record's references pointing into the other copy's
    // buffers; moving keeps them valid (a moved vector keeps its buffer).
    ReportData(const ReportData&) = delete;
    ReportData& operator=(const ReportData&) = delete;
    ReportData(ReportData&&) = default;
    ReportData& operator=(ReportData&&) = default;

    // The stored fields; its references point into the buffers below (null when
    // a buffer is empty) and intervalCount/trendCount are their sizes.
    RecordEntry record;
    // The record's owner; empty fields when the user row is gone.
    UserRecord user;
    std::vector<float> samples;      // the kept ECG, 250 per second
    std::vector<int32_t> intervals;  // RR intervals in samples
    std::vector<int32_t> types;      // kBeatNormal / kBeatNonNormal, one per interval
    std::vector<int32_t> trend;      // ms, one per interval; empty without results
    // fftRaw, arRaw, fftDetrended, arDetrended: the first N/2 values of each; empty
    // when the record has no spectra.
    std::array<std::vector<float>, 4> spectra;

    // Points the record's references at the buffers and sets their counts. Call it
    // after changing a buffer.
    void PointIntoBuffers();
};

// Loads record `serialno` with its arrays and its owner, opening the database for
// this one load and closing it: `databaseFile` empty means the default database of
// the data directory; another file must exist already (it is never created).
// False when the database fails (reported by the database layer) or holds no such
// record (reported: "Record N is not in the database FILE"); `data` is then empty.
bool LoadReportData(const std::filesystem::path& databaseFile, int32_t serialno, Reporter& reporter,
                    ReportData& data);

}  // namespace vireon
