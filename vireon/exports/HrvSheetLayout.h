#pragma once
// The layout of the "HRV Information" sheet: the eight group titles of row 1 over
// their merged ranges, the 55 columns (header, width, where each record row takes
// its value from) and the texts of one record row.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vireon/storage/StorageTypes.h"

namespace vireon {

inline constexpr int kSheetColumnCount = 55;
inline constexpr std::string_view kSheetName = "HRV Information";

// Where a column's value comes from.
enum class SheetSource {
    UserId,
    UserName,
    UserSex,
    UserDob,
    Filename,
    Date,
    Time,
    Hr,
    St,
    Sdnn,
    Type,
    HrvValue,  // value `hrvIndex` of the record's results, in its text format
    Dashes,    // the text "---"
};

struct SheetColumn {
    std::string_view header;
    int width;  // in characters; the header adds 1, a data row 3
    SheetSource source;
    int hrvIndex = -1;  // for SheetSource::HrvValue
};

struct SheetGroup {
    std::string_view title;
    int firstColumn;  // 0 = A
    int lastColumn;
    uint32_t fill;  // RGB
};

// Fills of the classic 56-colour palette used by the group titles.
inline constexpr uint32_t kFillBrightGreen = 0x00FF00;  // index 4
inline constexpr uint32_t kFillBlue = 0x0000FF;         // index 5
inline constexpr uint32_t kFillYellow = 0xFFFF00;       // index 6
inline constexpr uint32_t kFillMagenta = 0xFF00FF;      // index 7
inline constexpr uint32_t kFillCyan = 0x00FFFF;         // index 8

const std::array<SheetGroup, 8>& SheetGroups();
const std::array<SheetColumn, kSheetColumnCount>& SheetColumns();

// The column's letters: A..Z for 0..25, then two letters (26 = AA, 53 = BB, 54 = BC).
std::string SheetColumnName(int column);
// The cell's name, e.g. "AH3" for column 33 of row 3 (rows count from 1).
std::string SheetCellName(int column, int row);

// The 55 texts of a record's row.
std::vector<std::string> SheetRowTexts(const UserRecord& user, const HrvListRow& record);

}  // namespace vireon
