#pragma once
// How the record list prints and writes the report pages of its marked records.
// The pages are drawn by the analysis views' report printer; the main frame hands
// its outputs to the list (the list itself knows no drawing), and tests do the
// same. The print dialogs are replaceable too, so tests never show real ones.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "vireon/common/Reporter.h"

class QPrinter;
class QWidget;

namespace vireon {

struct ReportOutputs {
    using Progress = std::function<void(int percent)>;
    using Serials = std::vector<int32_t>;

    // Both pages of every record on `printer` (within its page range), in colour or
    // in greys; callable off the UI thread.
    std::function<bool(QPrinter& printer, const std::filesystem::path& database, const Serials& serials,
                       bool colour, Reporter& reporter, const Progress& progress)>
        print;
    // The two pictures of every record into `folder`; `written` receives the files.
    std::function<bool(const std::filesystem::path& database, const Serials& serials,
                       const std::filesystem::path& folder, Reporter& reporter, const Progress& progress,
                       std::vector<std::filesystem::path>* written)>
        writePictures;
    // Both pages of every record into one PDF file.
    std::function<bool(const std::filesystem::path& database, const Serials& serials,
                       const std::filesystem::path& pdf, Reporter& reporter, const Progress& progress)>
        writePdf;
};

struct PrintDialogs {
    // The print dialog for a job of `pages` pages: true when the user chose to
    // print; the printer then holds the choices (device, page range, colour).
    std::function<bool(QWidget* parent, QPrinter& printer, int pages)> print;
    // The print preview of `printer`; it calls `paint` whenever it needs the pages.
    std::function<void(QWidget* parent, QPrinter& printer, const std::function<void(QPrinter&)>& paint)>
        preview;

    // QPrintDialog and QPrintPreviewDialog.
    static PrintDialogs Desktop();
};

}  // namespace vireon
