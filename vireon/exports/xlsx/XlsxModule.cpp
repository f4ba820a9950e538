// The module of the spreadsheet writer: XlsxSheetWriter over libxlsxwriter.
#include <xlsxwriter.h>

#include "vireon/exports/XlsxSheetWriter.h"

namespace vireon {

namespace {

constexpr const char* kFontName = "MS Sans Serif";
constexpr double kFontSize = 10;
constexpr lxw_color_t kFontBlack = LXW_COLOR_BLACK;  // 0 would mean "not set"

struct WorkbookFree {
    void operator()(lxw_workbook* workbook) const { lxw_workbook_free(workbook); }
};

class LxwSheet final : public XlsxSheetWriter {
public:
    explicit LxwSheet(lxw_workbook* workbook) : workbook_(workbook) {}

    bool Start(const std::string& title, const std::string& sheetName, std::string& error) {
        lxw_doc_properties properties = {};
        std::string documentTitle = title;
        properties.title = documentTitle.data();
        workbook_set_properties(workbook_.get(), &properties);
        sheet_ = workbook_add_worksheet(workbook_.get(), sheetName.c_str());
        if (sheet_ == nullptr) {
            error = "the sheet could not be added";
            return false;
        }
        header_ = NewFormat();
        value_ = NewFormat();
        format_set_align(value_, LXW_ALIGN_LEFT);
        text_ = NewFormat();
        format_set_align(text_, LXW_ALIGN_LEFT);
        format_set_num_format(text_, "@");
        return true;
    }

    void MergeTitle(int row, int firstColumn, int lastColumn, const std::string& title,
                    uint32_t fill) override {
        lxw_format* format = NewFormat();
        format_set_bold(format);
        format_set_align(format, LXW_ALIGN_CENTER);
        format_set_pattern(format, LXW_PATTERN_SOLID);
        format_set_bg_color(format, fill);
        Check(worksheet_merge_range(sheet_, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(firstColumn),
                                    static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(lastColumn),
                                    title.c_str(), format));
    }

    void Write(int row, int column, const std::string& text, CellStyle style) override {
        lxw_format* format = style == CellStyle::Header ? header_ : style == CellStyle::Text ? text_ : value_;
        Check(worksheet_write_string(sheet_, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column),
                                     text.c_str(), format));
    }

    void SetColumnWidth(int column, double width) override {
        const auto col = static_cast<lxw_col_t>(column);
        Check(worksheet_set_column(sheet_, col, col, width, nullptr));
    }

    bool Close(std::string& error) override {
        if (!workbook_) {
            error = "the workbook is already closed";
            return false;
        }
        // workbook_close frees the workbook whatever it returns.
        const lxw_error result = workbook_close(workbook_.release());
        if (error_.empty() && result != LXW_NO_ERROR) error_ = lxw_strerror(result);
        error = error_;
        return error_.empty();
    }

private:
    lxw_format* NewFormat() {
        lxw_format* format = workbook_add_format(workbook_.get());
        format_set_font_name(format, kFontName);
        format_set_font_size(format, kFontSize);
        format_set_font_color(format, kFontBlack);
        return format;
    }

    void Check(lxw_error result) {
        if (result != LXW_NO_ERROR && error_.empty()) error_ = lxw_strerror(result);
    }

    std::unique_ptr<lxw_workbook, WorkbookFree> workbook_;
    lxw_worksheet* sheet_ = nullptr;
    lxw_format* header_ = nullptr;
    lxw_format* text_ = nullptr;
    lxw_format* value_ = nullptr;
    std::string error_;  // the first failure of a write
};

std::unique_ptr<XlsxSheetWriter> OpenLxwSheet(const std::filesystem::path& file, const std::string& title,
                                              const std::string& sheetName, std::string& error) {
    lxw_workbook* workbook = workbook_new(file.c_str());
    if (workbook == nullptr) {
        error = "the workbook could not be made";
        return nullptr;
    }
    auto sheet = std::make_unique<LxwSheet>(workbook);
    if (!sheet->Start(title, sheetName, error)) return nullptr;
    return sheet;
}

}  // namespace

}  // namespace vireon

extern "C" __attribute__((visibility("default"))) const vireon::XlsxWriterModule* VireonXlsxWriter() {
    static const vireon::XlsxWriterModule module{vireon::kXlsxWriterModuleLayout, vireon::OpenLxwSheet};
    return &module;
}
