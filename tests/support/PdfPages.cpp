#include "tests/support/PdfPages.h"

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>

#include "tests/support/ChildProcess.h"

namespace vireon::test {

namespace fs = std::filesystem;

std::optional<int> PdfPageCount(const fs::path& pdf) {
    const ProcessResult run = RunProgram({"pdfinfo", pdf.string()}, {}, std::chrono::seconds(30));
    if (run.exitCode != 0) return std::nullopt;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Pages:", 0) == 0) return std::stoi(line.substr(6));
    }
    return std::nullopt;
}

std::vector<fs::path> RenderPdfPages(const fs::path& pdf, const fs::path& folder, int dpi) {
    const ProcessResult run =
        RunProgram({"pdftoppm", "-r", std::to_string(dpi), "-png", pdf.string(), (folder / "page").string()},
                   {}, std::chrono::seconds(120));
    std::vector<fs::path> pages;
    if (run.exitCode != 0) return pages;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("page-") && entry.path().extension() == ".png") pages.push_back(entry.path());
    }
    // pdftoppm numbers the pages with leading zeros of one width: names sort in page order.
    std::sort(pages.begin(), pages.end());
    return pages;
}

}  // namespace vireon::test
