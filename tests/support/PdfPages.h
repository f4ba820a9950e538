#pragma once
// PDF files read back with Debian's poppler-utils: the page count pdfinfo gives,
// and the pages pdftoppm renders (which also proves the file can be drawn).
#include <filesystem>
#include <optional>
#include <vector>

namespace vireon::test {

// "Pages:" of pdfinfo; nothing when pdfinfo refuses the file.
std::optional<int> PdfPageCount(const std::filesystem::path& pdf);

// Renders every page at `dpi` into `folder` as PNG files; returns them in page
// order (empty when pdftoppm fails).
std::vector<std::filesystem::path> RenderPdfPages(const std::filesystem::path& pdf,
                                                  const std::filesystem::path& folder, int dpi = 20);

}  // namespace vireon::test
