#include "vireon/exports/ReportPictureFiles.h"

#include "vireon/exports/ExportNames.h"
#include "vireon/exports/PictureFile.h"

namespace vireon {

std::string PictureBitmapName(int k, PicturePage page, std::string_view recordFileName) {
    return NumberedExportName(k, page == PicturePage::Hrv ? "HRV" : "ECG", recordFileName, ".bmp");
}

std::optional<SavedPicture> SaveBitmap(const std::filesystem::path& bmp, const RgbPixels& pixels,
                                       std::string& error) {
    if (const std::optional<std::string> failed = WriteBmp24File(bmp, pixels)) {
        error = *failed;
        return std::nullopt;
    }
    SavedPicture saved;
    saved.converted = ConvertBitmapToJpeg(bmp, &saved.file);
    if (!saved.converted) saved.file = bmp;
    return saved;
}

}  // namespace vireon
