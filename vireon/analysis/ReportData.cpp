/*
 * Loads one record's fields, user and decoded blobs into a ReportData, without the beat marks or
 * editing of AnalysisDocument. LoadReportData resets data and reads through a connection that is
 * closed before decoding. It ends with PointIntoBuffers, so the record entry points into data's
 * own vectors, and those vectors must not be reassigned later without calling it again.
 */
#include "vireon/analysis/ReportData.h"

#include <string>
#include <utility>

#include "vireon/common/LittleEndian.h"
#include "vireon/common/MessageCaptions.h"
#include "vireon/record/DerivedFiles.h"
#include "vireon/storage/RecordDatabase.h"

namespace vireon {

namespace {

// The spectrum blob: four arrays of equal length back to back.
void DecodeSpectra(std::span<const unsigned char> bytes, std::array<std::vector<float>, 4>& spectra) {
    // The number of words per array comes from integer division, and array s starts at word
    // s*count.
    const size_t count = bytes.size() / (spectra.size() * le::kWordBytes);
    for (size_t s = 0; s < spectra.size(); ++s) {
        spectra[s].resize(count);
        le::DecodeFloatsInto(bytes.data() + s * count * le::kWordBytes, spectra[s]);
    }
}

}  // namespace

void ReportData::PointIntoBuffers() {
    auto refer = [](auto& buffer) { return buffer.empty() ? nullptr : buffer.data(); };
    record.pSamples = refer(samples);
    record.pIntervals = refer(intervals);
    record.pIntervalTypes = refer(types);
    record.intervalCount = static_cast<int32_t>(intervals.size());
    record.pTrend = refer(trend);
    record.trendCount = static_cast<int32_t>(trend.size());
    for (size_t s = 0; s < spectra.size(); ++s) record.pSpectra[s] = refer(spectra[s]);
}

bool LoadReportData(const std::filesystem::path& databaseFile, int32_t serialno, Reporter& reporter,
                    ReportData& data) {
    // Resetting first leaves data empty on every failure.
    data = ReportData();
    std::optional<RecordEntry> fields;
    std::optional<StoredRecordRow> row;
    std::optional<UserRecord> user;
    {
        CRecordDatabase db(reporter);
        // An empty path opens the default database. A named one goes through OpenExisting rather
        // than the OpenOrCreate that AnalysisDocument uses.
        const bool open = databaseFile.empty() ? db.OpenOrCreateDefault() : db.OpenExisting(databaseFile);
        if (!open) return false;
        if (!db.LoadRecordFields(serialno, fields) || !db.LoadRecordRaw(serialno, row)) return false;
        if (fields && !db.LoadUser(fields->patientno, user)) return false;
    }
    if (!fields || !row) {
        const std::string where =
            databaseFile.empty() ? DefaultDatabasePath().string() : databaseFile.string();
        reporter.Report(kCaptionAttention,
                        "Record " + std::to_string(serialno) + " is not in the database " + where,
                        ReportIcon::Warning);
        return false;
    }
    data.record = std::move(*fields);
    // Without a user row, data.user stays as the reset left it.
    if (user) data.user = std::move(*user);
    const RecordBlobSet& blobs = row->blobs;
    data.samples = le::DecodeFloats(blobs.blobs[RecordBlobSet::Ecg]);
    RriSignedToIntervals(le::DecodeInts(blobs.blobs[RecordBlobSet::Qrs]), data.intervals, data.types);
    data.trend = le::DecodeInts(blobs.blobs[RecordBlobSet::Trend]);
    DecodeSpectra(blobs.blobs[RecordBlobSet::Graphic], data.spectra);
    // This must come last, after every vector holds its final contents.
    data.PointIntoBuffers();
    return true;
}

}  // namespace vireon
