#pragma once
// HrvWorkbook: the .xlsx workbook of the HRV spreadsheet export, one sheet laid out
// as HrvSheetLayout.h says. Rows 1 and 2 are written when it is made; each record
// row follows; Close writes the file. Every cell is text in "MS Sans Serif" 10.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "vireon/exports/XlsxSheetWriter.h"

namespace vireon {

class HrvWorkbook {
public:
    // The workbook that Close writes to `file`.
    explicit HrvWorkbook(const std::filesystem::path& file);

    // Writes the next record row (row 3 onwards) from the 55 texts of SheetRowTexts.
    void AddRecordRow(const std::vector<std::string>& texts);
    int RecordRows() const { return recordRows_; }

    // Sets the column widths and writes the file; false with `error` set when the
    // workbook could not be made or written.
    bool Close(std::string& error);

private:
    void WriteTitles();
    void WriteHeaders();

    std::unique_ptr<XlsxSheetWriter> sheet_;  // null when the workbook could not be made
    std::string openError_;
    int recordRows_ = 0;
};

}  // namespace vireon
