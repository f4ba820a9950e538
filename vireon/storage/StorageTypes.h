#pragma once
// The in-memory forms of database rows: users, HRV list rows and raw row copies.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "vireon/hrv/HrvResult.h"
#include "vireon/record/RecordEntry.h"

namespace vireon {

// One Patients row.
struct UserRecord {
    int32_t serialno = 0;
    std::string name;  // e-mail address
    std::string id;
    std::string dob;
    std::string sex;  // "Male" or "Female"
    std::string weight;
    std::string height;
    std::string spare;  // always empty; not stored
    std::string note;
    std::string createddate;   // "%.2d/%.2d/%d": day, month, year
    std::string createdtime;   // "%.2d:%.2d:%.2d"
    int32_t flag = 0;          // not stored
    int32_t importMatch = -1;  // import only: serialno of the matching receiving user, or -1
};

// One row of a user's HRV list: values 0..53 of the stored results and the
// summary's filename, date, time, hr, st, sdnn and type.
struct HrvListRow {
    HrvResult hrv;
    RecordSummary summary;
};

// The nine blob columns of one Records row, copied byte for byte.
struct RecordBlobSet {
    enum Column : size_t { Config, Hrv, Graphic, Trend, Setting, Feature, Ecg, Beat, Qrs, ColumnCount };
    static constexpr std::array<const char*, ColumnCount> kColumnNames = {
        "config", "hrv", "graphic", "trend", "setting", "feature", "ecg", "beat", "qrs"};

    std::array<std::vector<unsigned char>, ColumnCount> blobs;
    std::array<bool, ColumnCount> isNull{};  // the column was NULL (kept NULL on copy)

    // A blob's length in 4-byte words.
    size_t Length(size_t column) const { return blobs[column].size() / 4; }
};

// One Records row as stored: the summary columns and the nine blobs.
struct StoredRecordRow {
    RecordSummary summary;
    RecordBlobSet blobs;
};

}  // namespace vireon
