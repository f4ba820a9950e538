#include "vireon/exports/HrvWorkbook.h"

#include "vireon/common/TextHelpers.h"
#include "vireon/exports/HrvSheetLayout.h"

namespace vireon {

namespace {

constexpr int kLastTextColumn = 6;  // G
constexpr int kHeaderExtraWidth = 1;
constexpr int kRecordExtraWidth = 3;

// Text from the database as a cell takes it: valid UTF-8, cut at a character
// boundary to the longest text a cell holds.
std::string CellText(const std::string& text) {
    std::string valid = ValidUtf8(text);
    if (valid.size() <= kXlsxCellTextLimit) return valid;
    size_t end = kXlsxCellTextLimit;
    while (end > 0 && (static_cast<unsigned char>(valid[end]) & 0xC0) == 0x80) --end;
    valid.resize(end);
    return valid;
}

}  // namespace

HrvWorkbook::HrvWorkbook(const std::filesystem::path& file)
    : sheet_(OpenXlsxSheetWriter(file, "HRV Analysis", std::string(kSheetName), openError_)) {
    if (!sheet_) return;
    WriteTitles();
    WriteHeaders();
}

void HrvWorkbook::WriteTitles() {
    for (const SheetGroup& group : SheetGroups())
        sheet_->MergeTitle(0, group.firstColumn, group.lastColumn, std::string(group.title), group.fill);
}

void HrvWorkbook::WriteHeaders() {
    for (int column = 0; column < kSheetColumnCount; ++column)
        sheet_->Write(1, column, std::string(SheetColumns()[column].header),
                      XlsxSheetWriter::CellStyle::Header);
}

void HrvWorkbook::AddRecordRow(const std::vector<std::string>& texts) {
    if (!sheet_) return;
    const int row = 2 + recordRows_;
    for (int column = 0; column < kSheetColumnCount && column < static_cast<int>(texts.size()); ++column) {
        sheet_->Write(
            row, column, CellText(texts[column]),
            column <= kLastTextColumn ? XlsxSheetWriter::CellStyle::Text : XlsxSheetWriter::CellStyle::Value);
    }
    ++recordRows_;
}

bool HrvWorkbook::Close(std::string& error) {
    if (!sheet_) {
        error = openError_;
        return false;
    }
    // A column is as wide as its width value plus 1 after its header, plus 3 once a
    // record row has been written.
    const int extra = recordRows_ > 0 ? kRecordExtraWidth : kHeaderExtraWidth;
    for (int column = 0; column < kSheetColumnCount; ++column)
        sheet_->SetColumnWidth(column, SheetColumns()[column].width + extra);
    const bool written = sheet_->Close(error);
    sheet_.reset();
    openError_ = "the workbook is already written";
    return written;
}

}  // namespace vireon
