#pragma once
// Names of the files an export writes for the k-th of the chosen records, e.g.
// "1-HRV-20240305_0912_01.jpg". The record's file name comes from the database,
// which an imported file can fill with any text, so it is made safe to stand in a
// file name: the result never leaves the folder it is written to.
#include <string>
#include <string_view>

namespace vireon {

// "<k>-<kind>-<safe file name><extension>"; `extension` includes its dot.
std::string NumberedExportName(int k, std::string_view kind, std::string_view recordFileName,
                               std::string_view extension);

}  // namespace vireon
