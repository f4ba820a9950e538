#include "vireon/exports/HrvWorkbook.h"

#include <xlsxwriter.h>

#include "vireon/common/TextHelpers.h"
#include "vireon/exports/HrvSheetLayout.h"

namespace vireon {

namespace {

constexpr const char* kFontName = "MS Sans Serif";
constexpr double kFontSize = 10;
constexpr lxw_color_t kFontBlack = LXW_COLOR_BLACK;  // 0 would mean "not set"
constexpr int kLastTextColumn = 6;                   // G
constexpr int kHeaderExtraWidth = 1;
constexpr int kRecordExtraWidth = 3;
// The longest text a cell holds, in bytes (longer ones are refused).
constexpr size_t kCellTextLimit = 32767;

lxw_format* NewFormat(lxw_workbook* workbook) {
    lxw_format* format = workbook_add_format(workbook);
    format_set_font_name(format, kFontName);
    format_set_font_size(format, kFontSize);
    format_set_font_color(format, kFontBlack);
    return format;
}

// Text from the database as a cell takes it: valid UTF-8, cut at a character
// boundary to the longest text a cell holds.
std::string CellText(const std::string& text) {
    std::string valid = ValidUtf8(text);
    if (valid.size() <= kCellTextLimit) return valid;
    size_t end = kCellTextLimit;
    while (end > 0 && (static_cast<unsigned char>(valid[end]) & 0xC0) == 0x80) --end;
    valid.resize(end);
    return valid;
}

}  // namespace

void HrvWorkbook::Closer::operator()(lxw_workbook* workbook) const { lxw_workbook_free(workbook); }

HrvWorkbook::HrvWorkbook(const std::filesystem::path& file) {
    workbook_.reset(workbook_new(file.c_str()));
    if (!workbook_) {
        error_ = "the workbook could not be made";
        return;
    }
    lxw_doc_properties properties = {};
    properties.title = const_cast<char*>("HRV Analysis");
    workbook_set_properties(workbook_.get(), &properties);
    sheet_ = workbook_add_worksheet(workbook_.get(), std::string(kSheetName).c_str());
    if (sheet_ == nullptr) {
        error_ = "the sheet could not be added";
        return;
    }
    formats_.header = NewFormat(workbook_.get());
    formats_.value = NewFormat(workbook_.get());
    format_set_align(formats_.value, LXW_ALIGN_LEFT);
    formats_.text = NewFormat(workbook_.get());
    format_set_align(formats_.text, LXW_ALIGN_LEFT);
    format_set_num_format(formats_.text, "@");
    WriteTitles();
    WriteHeaders();
}

HrvWorkbook::~HrvWorkbook() = default;

void HrvWorkbook::WriteTitles() {
    for (const SheetGroup& group : SheetGroups()) {
        lxw_format* format = NewFormat(workbook_.get());
        format_set_bold(format);
        format_set_align(format, LXW_ALIGN_CENTER);
        format_set_pattern(format, LXW_PATTERN_SOLID);
        format_set_bg_color(format, group.fill);
        const lxw_error result = worksheet_merge_range(sheet_, 0, static_cast<lxw_col_t>(group.firstColumn),
                                                       0, static_cast<lxw_col_t>(group.lastColumn),
                                                       std::string(group.title).c_str(), format);
        if (result != LXW_NO_ERROR && error_.empty()) error_ = lxw_strerror(result);
    }
}

void HrvWorkbook::WriteHeaders() {
    for (int column = 0; column < kSheetColumnCount; ++column) {
        Write(1, column, std::string(SheetColumns()[column].header), formats_.header);
    }
}

void HrvWorkbook::AddRecordRow(const std::vector<std::string>& texts) {
    if (!sheet_) return;
    const int row = 2 + recordRows_;
    for (int column = 0; column < kSheetColumnCount && column < static_cast<int>(texts.size()); ++column) {
        Write(row, column, CellText(texts[column]),
              column <= kLastTextColumn ? formats_.text : formats_.value);
    }
    ++recordRows_;
}

void HrvWorkbook::Write(int row, int column, const std::string& text, lxw_format* format) {
    const lxw_error result = worksheet_write_string(sheet_, static_cast<lxw_row_t>(row),
                                                    static_cast<lxw_col_t>(column), text.c_str(), format);
    if (result != LXW_NO_ERROR && error_.empty()) error_ = lxw_strerror(result);
}

bool HrvWorkbook::Close(std::string& error) {
    if (!workbook_) {
        error = error_;
        return false;
    }
    if (sheet_) {
        // A column is as wide as its width value plus 1 after its header, plus 3
        // once a record row has been written.
        const int extra = recordRows_ > 0 ? kRecordExtraWidth : kHeaderExtraWidth;
        for (int column = 0; column < kSheetColumnCount; ++column) {
            const auto col = static_cast<lxw_col_t>(column);
            worksheet_set_column(sheet_, col, col, SheetColumns()[column].width + extra, nullptr);
        }
    }
    // workbook_close frees the workbook whatever it returns.
    const lxw_error result = workbook_close(workbook_.release());
    if (!error_.empty()) {
        error = error_;
        return false;
    }
    if (result != LXW_NO_ERROR) {
        error = lxw_strerror(result);
        return false;
    }
    return true;
}

}  // namespace vireon
