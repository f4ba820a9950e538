#pragma once
// Reads back an .xlsx workbook for the tests: the files of the zip archive (a small
// reader over zlib), and the first sheet's cells, merged ranges, column widths and
// the styles its cells use.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vireon::test {

// The bytes of one member of a zip archive; nullopt when the archive or the member
// cannot be read.
std::optional<std::string> ReadZipMember(const std::filesystem::path& archive, const std::string& member);

struct XlsxStyle {
    std::string fontName;
    double fontSize = 0;
    bool bold = false;
    std::string fontColor;     // "FF000000"
    std::string fill;          // the solid fill's colour ("FF00FF00"); empty when none
    std::string horizontal;    // "center", "left" or empty
    std::string numberFormat;  // "General", "@" (text), ...
};

struct XlsxCell {
    std::string text;
    bool isText = false;  // written as a string
    int style = 0;
};

struct XlsxSheet {
    std::vector<std::string> sheetNames;
    std::map<std::string, XlsxCell> cells;  // by name, "A1"
    std::vector<std::string> merges;        // "A1:D1"
    std::map<int, double> widths;           // by column, 0 = A
    std::vector<XlsxStyle> styles;          // cell formats by index
    std::string title;                      // the document's title property

    // The highest row number holding a cell; 0 when empty.
    int LastRow() const;
    const XlsxCell* Cell(const std::string& name) const;
    std::string Text(const std::string& name) const;
    const XlsxStyle& StyleOf(const std::string& name) const;
};

// The first sheet of the workbook; nullopt (with `error`) when it cannot be read.
std::optional<XlsxSheet> ReadXlsxSheet(const std::filesystem::path& workbook, std::string& error);

}  // namespace vireon::test
