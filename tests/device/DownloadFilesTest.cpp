/*
 * Checks the download file helpers. DownloadFilePath names a record's file, and WriteDownloadFile
 * stores floats as raw bytes, replacing any earlier file and failing when the folder is missing.
 * DownloadList keeps each path once and deletes its files.
 */
#include "vireon/device/DownloadFiles.h"

#include <gtest/gtest.h>

#include "DeviceTestSupport.h"

namespace vireon {
namespace {

namespace fs = std::filesystem;

TEST(DownloadFiles, RecordingsAreWrittenAsTheirValues) {
    test::TempFolder dir;
    EXPECT_EQ(DownloadFilePath(dir.Path(), 19), dir.Path() / "ECG File 19");
    // Counts run from 0, an empty file, up to 500 values.
    for (size_t count : {0u, 1u, 11u, 12u, 13u, 500u}) {
        const auto values = test::MakeRecording(count, static_cast<unsigned>(count));
        // Every value below 4096 is exact as a float, so the bytes must match FloatBytes.
        const std::vector<float> floats(values.begin(), values.end());
        const fs::path file = DownloadFilePath(dir.Path(), static_cast<int>(count));
        ASSERT_TRUE(WriteDownloadFile(file, floats)) << count;
        EXPECT_EQ(test::FileBytes(file), test::FloatBytes(values)) << count;
    }
    // A longer delivery of the same record replaces the file.
    const fs::path file = DownloadFilePath(dir.Path(), 1);
    ASSERT_TRUE(WriteDownloadFile(file, std::vector<float>(20, 7.0f)));
    ASSERT_TRUE(WriteDownloadFile(file, std::vector<float>(5, 1.0f)));
    // 20 bytes is the second write of 5 floats at 4 bytes each: the file was replaced, rather than
    // kept at 80 bytes or appended to 100.
    EXPECT_EQ(fs::file_size(file), 20u);
    // Missing folders are not created, so the write fails.
    EXPECT_FALSE(WriteDownloadFile(dir.Path() / "missing" / "ECG File 1", std::vector<float>(20, 1.0f)));
}

TEST(DownloadFiles, ListKeepsEachFileOnceAndDeletesThem) {
    test::TempFolder dir;
    DownloadList list;
    const fs::path a = DownloadFilePath(dir.Path(), 1);
    const fs::path b = DownloadFilePath(dir.Path(), 2);
    ASSERT_TRUE(WriteDownloadFile(a, std::vector<float>(12, 1.0f)));
    ASSERT_TRUE(WriteDownloadFile(b, std::vector<float>(12, 2.0f)));
    list.Add(a);
    list.Add(b);
    list.Add(a);  // the same record delivered again, longer
    // A repeated Add keeps a single entry, in the order of first addition.
    EXPECT_EQ(list.Files(), (std::vector<fs::path>{a, b}));
    list.DeleteFiles();
    EXPECT_TRUE(list.Files().empty());
    // DeleteFiles removes the files from disk as well as emptying the list.
    EXPECT_FALSE(fs::exists(a));
    EXPECT_FALSE(fs::exists(b));
}

}  // namespace
}  // namespace vireon
