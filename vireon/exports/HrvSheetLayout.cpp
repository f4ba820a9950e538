#include "vireon/exports/HrvSheetLayout.h"

#include "vireon/hrv/HrvValueTable.h"

namespace vireon {

namespace {

using S = SheetSource;

// The seven spectrum columns of one block: VLF, LF, HF, total, LF nu, HF nu, LF/HF
// of the block that starts at `first` (total, VLF, LF, HF, LF nu, HF nu, LF/HF).
constexpr std::array<SheetColumn, 7> SpectrumColumns(int first) {
    return {{
        {"VLF (ms2)", 6, S::HrvValue, first + hrv_index::BandVLF},
        {"LF (ms2)", 6, S::HrvValue, first + hrv_index::BandLF},
        {"HF (ms2)", 6, S::HrvValue, first + hrv_index::BandHF},
        {"Total (ms2)", 6, S::HrvValue, first + hrv_index::BandTotal},
        {"LF norm (nu)", 6, S::HrvValue, first + hrv_index::BandLFnu},
        {"HF norm (nu)", 6, S::HrvValue, first + hrv_index::BandHFnu},
        {"LF/HF", 6, S::HrvValue, first + hrv_index::BandLFHF},
    }};
}

constexpr std::array<SheetColumn, kSheetColumnCount> kColumns = [] {
    std::array<SheetColumn, kSheetColumnCount> c{};
    int i = 0;
    for (const SheetColumn& column : std::array<SheetColumn, 11>{{
             {"User ID", 8, S::UserId},
             {"User name", 8, S::UserName},
             {"Sex", 8, S::UserSex},
             {"DOB", 8, S::UserDob},
             {"Filename", 15, S::Filename},
             {"Measure Date", 12, S::Date},
             {"Measure Time", 12, S::Time},
             {"HR(BPM)", 10, S::Hr},
             {"ST(mm)", 10, S::St},
             {"SDNN(ms)", 10, S::Sdnn},
             {"IHB", 10, S::Type},
         }})
        c[i++] = column;
    constexpr std::array<std::string_view, 8> kTimeHeaders = {
        "Mean (ms)", "SDNN (ms)", "RMSSD (ms)", "NN50", "pNN50 (%)", "SD1 (ms)", "SD2 (ms)", "SD1/SD2"};
    for (int k = 0; k < 8; ++k) c[i++] = {kTimeHeaders[k], 6, S::HrvValue, hrv_index::Mean + k};
    for (const SheetColumn& column : SpectrumColumns(hrv_index::FftRaw)) c[i++] = column;
    for (const SheetColumn& column : SpectrumColumns(hrv_index::ArRaw)) c[i++] = column;
    // The detrended series has no mean of its own.
    c[i++] = {kTimeHeaders[0], 6, S::Dashes};
    for (int k = 1; k < 8; ++k) c[i++] = {kTimeHeaders[k], 6, S::HrvValue, hrv_index::SDNNDetrend + k - 1};
    for (const SheetColumn& column : SpectrumColumns(hrv_index::FftDetrended)) c[i++] = column;
    for (const SheetColumn& column : SpectrumColumns(hrv_index::ArDetrended)) c[i++] = column;
    return c;
}();

constexpr std::array<SheetGroup, 8> kGroups = {{
    {"User Information", 0, 3, kFillBrightGreen},
    {"File Information", 4, 10, kFillBlue},
    {"Time Domain (non-detrend)", 11, 18, kFillYellow},
    {"Frequency Domain : FFT (non-detrend)", 19, 25, kFillMagenta},
    {"Frequency Domain : AR (non-detrend)", 26, 32, kFillCyan},
    {"Time Domain (detrend)", 33, 40, kFillYellow},
    {"Frequency Domain : FFT (detrend)", 41, 47, kFillMagenta},
    {"Frequency Domain : AR (detrend)", 48, 54, kFillCyan},
}};

static_assert(kGroups.back().lastColumn == kSheetColumnCount - 1, "the groups cover every column");
static_assert(kColumns[33].source == S::Dashes, "column AH holds the dashes");
static_assert(kColumns[54].hrvIndex == hrv_index::ArDetrended + int{hrv_index::BandLFHF},
              "BC is the last value");

}  // namespace

const std::array<SheetGroup, 8>& SheetGroups() { return kGroups; }

const std::array<SheetColumn, kSheetColumnCount>& SheetColumns() { return kColumns; }

std::string SheetColumnName(int column) {
    if (column <= 25) return std::string(1, static_cast<char>('A' + column));
    return {static_cast<char>('A' + column / 26 - 1), static_cast<char>('A' + column % 26)};
}

std::string SheetCellName(int column, int row) { return SheetColumnName(column) + std::to_string(row); }

std::vector<std::string> SheetRowTexts(const UserRecord& user, const HrvListRow& record) {
    std::vector<std::string> texts;
    texts.reserve(kSheetColumnCount);
    const RecordSummary& s = record.summary;
    for (const SheetColumn& column : kColumns) {
        switch (column.source) {
            case S::UserId:
                texts.push_back(user.id);
                break;
            case S::UserName:
                texts.push_back(user.name);
                break;
            case S::UserSex:
                texts.push_back(user.sex);
                break;
            case S::UserDob:
                texts.push_back(user.dob);
                break;
            case S::Filename:
                texts.push_back(s.filename);
                break;
            case S::Date:
                texts.push_back(s.date);
                break;
            case S::Time:
                texts.push_back(s.time);
                break;
            case S::Hr:
                texts.push_back(s.hr);
                break;
            case S::St:
                texts.push_back(s.st);
                break;
            case S::Sdnn:
                texts.push_back(s.sdnn);
                break;
            case S::Type:
                texts.push_back(s.type);
                break;
            case S::HrvValue:
                texts.push_back(HrvValueText(record.hrv, column.hrvIndex));
                break;
            case S::Dashes:
                texts.push_back("---");
                break;
        }
    }
    return texts;
}

}  // namespace vireon
