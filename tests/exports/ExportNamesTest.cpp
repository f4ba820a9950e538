// Export file names: the number, the kind and the record's file name, which is
// made safe so that a name from an imported database never leaves its folder.
#include <gtest/gtest.h>

#include "vireon/exports/ExportNames.h"

namespace vireon {
namespace {

TEST(ExportNamesTest, NumberKindAndSafeRecordName) {
    const struct {
        int k;
        const char* kind;
        const char* filename;
        const char* extension;
        const char* expected;
    } cases[] = {
        {1, "HRV", "20240305_0912_01", ".jpg", "1-HRV-20240305_0912_01.jpg"},
        {12, "RRI", "20240305_0912_01", ".txt", "12-RRI-20240305_0912_01.txt"},
        {2, "ECG", "../../etc/passwd", ".bmp", "2-ECG-_._.._etc_passwd.bmp"},
        {3, "ECG", "a\\b\nc", ".bmp", "3-ECG-a_b_c.bmp"},
        {4, "HRV", "", ".jpg", "4-HRV-.jpg"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NumberedExportName(c.k, c.kind, c.filename, c.extension), c.expected) << c.filename;
    }
}

}  // namespace
}  // namespace vireon
