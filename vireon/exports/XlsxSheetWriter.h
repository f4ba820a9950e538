#pragma once
// One sheet of an .xlsx workbook, as the spreadsheet export fills it: merged
// titles, text cells in three styles, column widths. The writer is libxlsxwriter,
// kept in a module of its own ("vireon-xlsx.so") that is loaded on the first
// workbook, so programs that never write one do not load the library and the
// libraries it needs.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace vireon {

class XlsxSheetWriter {
public:
    // Every cell is in "MS Sans Serif" 10, black.
    enum class CellStyle {
        Header,  // as the font alone makes it
        Text,    // left-aligned, the text number format ("@")
        Value,   // left-aligned
    };

    virtual ~XlsxSheetWriter() = default;

    // A bold, centred title over the merged cells of `row` from `firstColumn` to
    // `lastColumn`, on a solid fill of the RGB colour `fill`.
    virtual void MergeTitle(int row, int firstColumn, int lastColumn, const std::string& title,
                            uint32_t fill) = 0;
    // `text` must be valid UTF-8 and at most kXlsxCellTextLimit bytes long.
    virtual void Write(int row, int column, const std::string& text, CellStyle style) = 0;
    virtual void SetColumnWidth(int column, double width) = 0;
    // Writes the file; false with `error` set to the first failure of any call.
    virtual bool Close(std::string& error) = 0;
};

// The longest text a cell holds, in bytes.
inline constexpr size_t kXlsxCellTextLimit = 32767;

// A workbook of one sheet named `sheetName`, with the document title `title`, that
// Close writes to `file`; nullptr with `error` set when the module cannot be
// loaded or the workbook cannot be made.
std::unique_ptr<XlsxSheetWriter> OpenXlsxSheetWriter(const std::filesystem::path& file,
                                                     const std::string& title, const std::string& sheetName,
                                                     std::string& error);

// What the module offers: OpenXlsxSheetWriter's own work.
using OpenXlsxSheetWriterFunction = std::unique_ptr<XlsxSheetWriter> (*)(const std::filesystem::path&,
                                                                         const std::string&,
                                                                         const std::string&, std::string&);
struct XlsxWriterModule {
    // Changes whenever this table or XlsxSheetWriter changes, so that a module of another
    // build is refused rather than called.
    int layout = 0;
    OpenXlsxSheetWriterFunction open = nullptr;
};

inline constexpr int kXlsxWriterModuleLayout = 1;
inline constexpr char kXlsxWriterModuleFile[] = "vireon-xlsx.so";
inline constexpr char kXlsxWriterModuleEntry[] = "VireonXlsxWriter";

}  // namespace vireon
