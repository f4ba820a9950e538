#pragma once
// The picture files of the report pages. A page is drawn into a large bitmap and
// written as BMP; users get it as a 600 x 800 JPEG, rescaled with the bilinear
// filter, under the same name with ".jpg" in place of ".bmp", and the BMP is removed.
#include <filesystem>

namespace vireon {

inline constexpr int kPictureWidth = 600;
inline constexpr int kPictureHeight = 800;

// Converts `bmp` as above; `jpeg` receives the new file's path. The JPEG is written
// beside its name and renamed when complete. False when the BMP cannot be read or
// the JPEG cannot be written: the BMP then stays where it is, and no JPEG is left.
bool ConvertBitmapToJpeg(const std::filesystem::path& bmp, std::filesystem::path* jpeg = nullptr);

}  // namespace vireon
