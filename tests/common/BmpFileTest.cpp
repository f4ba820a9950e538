// The 24-bit bitmap writer: the headers, the bottom-up rows with their padding,
// and a file that appears whole or not at all.
#include "vireon/common/BmpFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/support/TempFolder.h"

namespace vireon {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

uint32_t U32(const Bytes& b, size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}
uint16_t U16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

Bytes ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A picture whose every pixel differs: red = 10 * x + 1, green = 10 * y + 2, blue = 200.
Bytes Gradient(int32_t width, int32_t height) {
    Bytes rgb;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            rgb.push_back(static_cast<uint8_t>(10 * x + 1));
            rgb.push_back(static_cast<uint8_t>(10 * y + 2));
            rgb.push_back(200);
        }
    }
    return rgb;
}

TEST(BmpFile, RowsArePaddedToWholeWords) {
    struct Case {
        int32_t width;
        int64_t rowBytes;
    };
    const Case cases[] = {{1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}, {799, 2400}, {809, 2428}};
    for (const Case& c : cases) EXPECT_EQ(BmpRowBytes(c.width), c.rowBytes) << c.width;
}

TEST(BmpFile, ASmallPictureIsWrittenByteForByte) {
    // Three pixels wide: nine bytes of pixels and three of padding per row.
    const Bytes rgb = Gradient(3, 2);
    const Bytes file = EncodeBmp24({3, 2, rgb});
    const Bytes expected = {// File header: "BM", 14 + 40 + 24 bytes, reserved, pixels at 54.
                            'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,
                            // Information header.
                            40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 24, 0, 0, 0,  //
                            0x10, 0x27, 0, 0, 0x10, 0x27, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                            // The bottom row (y = 1) first, blue-green-red, then the top row.
                            200, 12, 1, 200, 12, 11, 200, 12, 21, 0, 0, 0,  //
                            200, 2, 1, 200, 2, 11, 200, 2, 21, 0, 0, 0};
    EXPECT_EQ(file, expected);
}

TEST(BmpFile, HeaderFieldsFollowTheSize) {
    struct Case {
        int32_t width, height;
    };
    for (const Case c : {Case{4, 1}, Case{5, 3}, Case{809, 640}}) {
        const Bytes file = EncodeBmp24({c.width, c.height, Gradient(c.width, c.height)});
        const uint32_t imageBytes = static_cast<uint32_t>(BmpRowBytes(c.width) * c.height);
        ASSERT_EQ(file.size(), 54 + imageBytes) << c.width;
        EXPECT_EQ(U16(file, 0), 0x4D42);
        EXPECT_EQ(U32(file, 2), 54 + imageBytes);
        EXPECT_EQ(U32(file, 6), 0u);
        EXPECT_EQ(U32(file, 10), 54u);
        EXPECT_EQ(U32(file, 14), 40u);
        EXPECT_EQ(U32(file, 18), static_cast<uint32_t>(c.width));
        EXPECT_EQ(U32(file, 22), static_cast<uint32_t>(c.height));
        EXPECT_EQ(U16(file, 26), 1);
        EXPECT_EQ(U16(file, 28), 24);
        EXPECT_EQ(U32(file, 30), 0u);
        EXPECT_EQ(U32(file, 34), imageBytes);
        EXPECT_EQ(U32(file, 38), 10000u);
        EXPECT_EQ(U32(file, 42), 10000u);
        EXPECT_EQ(U32(file, 46), 0u);
        EXPECT_EQ(U32(file, 50), 0u);
        // The first stored pixel is the bottom-left one.
        EXPECT_EQ(file[54], 200);
        EXPECT_EQ(file[55], static_cast<uint8_t>(10 * (c.height - 1) + 2));
        EXPECT_EQ(file[56], 1);
    }
}

TEST(BmpFile, PixelsThatDoNotMatchTheSizeGiveNoFile) {
    const Bytes rgb = Gradient(3, 2);
    EXPECT_TRUE(EncodeBmp24({3, 3, rgb}).empty());
    EXPECT_TRUE(EncodeBmp24({0, 2, {}}).empty());
    EXPECT_TRUE(EncodeBmp24({-3, -2, rgb}).empty());
}

TEST(BmpFile, TheFileIsWrittenWholeAndReplacesAnOldOne) {
    test::TempFolder folder("vireon-bmp");
    const fs::path file = folder / "screen.bmp";
    {
        std::ofstream old(file);
        old << "an older picture";
    }
    const Bytes rgb = Gradient(5, 3);
    EXPECT_EQ(WriteBmp24File(file, {5, 3, rgb}), std::nullopt);
    EXPECT_EQ(ReadFile(file), EncodeBmp24({5, 3, rgb}));
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Nothing else is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);
}

TEST(BmpFile, AFileThatCannotBeMadeIsNamedAndNothingIsLeft) {
    test::TempFolder folder("vireon-bmp");
    const Bytes rgb = Gradient(2, 2);
    // A missing folder, and a name that is a folder already.
    const auto missing = WriteBmp24File(folder / "gone" / "screen.bmp", {2, 2, rgb});
    ASSERT_TRUE(missing.has_value());
    EXPECT_FALSE(missing->empty());
    fs::create_directory(folder / "taken.bmp");
    const auto taken = WriteBmp24File(folder / "taken.bmp", {2, 2, rgb});
    ASSERT_TRUE(taken.has_value());
    EXPECT_TRUE(fs::is_directory(folder / "taken.bmp"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace vireon
