#pragma once
// The picture files of a record's two report pages: each page is drawn into a
// 2100 x 2900 canvas, written as a 24-bit BMP and turned into a 600 x 800 JPEG of
// the same name (ConvertBitmapToJpeg). The HRV page comes first, then the ECG page,
// named "<k>-HRV-<filename>" and "<k>-ECG-<filename>" for the k-th chosen record.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "vireon/common/BmpFile.h"

namespace vireon {

inline constexpr int kPictureCanvasWidth = 2100;
inline constexpr int kPictureCanvasHeight = 2900;

enum class PicturePage { Hrv, Ecg };

// "<k>-HRV-<safe filename>.bmp" or "<k>-ECG-<safe filename>.bmp".
std::string PictureBitmapName(int k, PicturePage page, std::string_view recordFileName);

// What SaveBitmap left in the folder.
struct SavedPicture {
    std::filesystem::path file;  // the JPEG, or the BMP when it could not be converted
    bool converted = false;
};

// Writes `pixels` as the BMP file `bmp` (byte for byte, beside its name and renamed
// when complete), then converts it to the JPEG and removes the BMP. A failed
// conversion keeps the BMP. Nothing when the BMP itself cannot be written; `error`
// then receives the system's reason.
std::optional<SavedPicture> SaveBitmap(const std::filesystem::path& bmp, const RgbPixels& pixels,
                                       std::string& error);

}  // namespace vireon
