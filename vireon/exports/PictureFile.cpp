#include "vireon/exports/PictureFile.h"

#include <memory>
#include <system_error>

#include <FreeImage.h>

namespace vireon {

namespace {

struct BitmapDeleter {
    void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapDeleter>;

}  // namespace

bool ConvertBitmapToJpeg(const std::filesystem::path& bmp, std::filesystem::path* jpeg) {
    namespace fs = std::filesystem;
    // Only the file's own extension changes; a folder named "...bmp..." keeps its name.
    fs::path target = bmp;
    target.replace_extension(".jpg");
    const Bitmap page(FreeImage_Load(FIF_BMP, bmp.c_str(), BMP_DEFAULT));
    if (!page) return false;
    const Bitmap small(FreeImage_Rescale(page.get(), kPictureWidth, kPictureHeight, FILTER_BILINEAR));
    if (!small) return false;
    fs::path partial = target;
    partial += ".part";
    std::error_code ignored;
    if (!FreeImage_Save(FIF_JPEG, small.get(), partial.c_str(), JPEG_DEFAULT)) {
        fs::remove(partial, ignored);
        return false;
    }
    std::error_code error;
    fs::rename(partial, target, error);
    if (error) {
        fs::remove(partial, ignored);
        return false;
    }
    fs::remove(bmp, ignored);
    if (jpeg != nullptr) *jpeg = target;
    return true;
}

}  // namespace vireon
