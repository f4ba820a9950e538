#pragma once
// HrvWorkbook: the .xlsx workbook of the HRV spreadsheet export, one sheet laid out
// as HrvSheetLayout.h says. Rows 1 and 2 are written when it is made; each record
// row follows; Close writes the file. Every cell is text in "MS Sans Serif" 10.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace vireon {

class HrvWorkbook {
public:
    // The workbook that Close writes to `file`.
    explicit HrvWorkbook(const std::filesystem::path& file);
    ~HrvWorkbook();
    HrvWorkbook(const HrvWorkbook&) = delete;
    HrvWorkbook& operator=(const HrvWorkbook&) = delete;

    // Writes the next record row (row 3 onwards) from the 55 texts of SheetRowTexts.
    void AddRecordRow(const std::vector<std::string>& texts);
    int RecordRows() const { return recordRows_; }

    // Sets the column widths and writes the file; false with `error` set when the
    // workbook could not be made or written.
    bool Close(std::string& error);

private:
    struct Formats {
        lxw_format* header = nullptr;
        lxw_format* text = nullptr;   // record rows, columns A to G: the text number format
        lxw_format* value = nullptr;  // record rows, the other columns
    };
    struct Closer {
        void operator()(lxw_workbook* workbook) const;
    };

    void WriteTitles();
    void WriteHeaders();
    void Write(int row, int column, const std::string& text, lxw_format* format);

    std::unique_ptr<lxw_workbook, Closer> workbook_;
    lxw_worksheet* sheet_ = nullptr;
    Formats formats_;
    int recordRows_ = 0;
    std::string error_;  // the first failure of a write
};

}  // namespace vireon
