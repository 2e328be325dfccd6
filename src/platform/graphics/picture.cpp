/*
 * Picks a TGraphic subclass by file extension from a process-wide table of factories. TPicture
 * uses it to load into, save from or replace the one graphic it holds.
 */
#include "platform/graphics/picture.h"

#include <map>

#include "platform/classes/format.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/icon.h"
#include "platform/graphics/jpeg_image.h"
#include "platform/graphics/metafile.h"
#include "platform/graphics/png_image.h"
#include "platform/system/ascii_text.h"
#include "platform/system/path_separators.h"

namespace {

template <class T> std::unique_ptr<TGraphic> Make() {
    return std::make_unique<T>();
}

std::map<std::string, TPicture::TGraphicFactory>& Formats() {
    // The table is created on first use. Its keys are lower-case and include the dot.
    static std::map<std::string, TPicture::TGraphicFactory> formats = {
        {".bmp", Make<TBitmap>},     {".dib", Make<TBitmap>},    {".jpg", Make<TJPEGImage>},
        {".jpeg", Make<TJPEGImage>}, {".jpe", Make<TJPEGImage>}, {".jfif", Make<TJPEGImage>},
        {".ico", Make<TIcon>},       {".png", Make<TPNGImage>},  {".wmf", Make<TMetafile>},
        {".emf", Make<TMetafile>}};
    return formats;
}

} // namespace

std::string ExtractFileExt(const std::string& FileName) {
    const size_t slash = LastPathSeparator(FileName);
    const size_t dot = FileName.find_last_of('.');
    // A dot before the last path separator belongs to a directory, so there is no extension. The
    // result keeps the dot: "a/b.PNG" gives ".PNG".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return FileName.substr(dot);
}

TBitmap& TPicture::Bitmap() {
    // Any other kind of graphic is replaced by a new empty bitmap.
    if (auto* bitmap = dynamic_cast<TBitmap*>(graphic_.get())) return *bitmap;
    auto bitmap = std::make_unique<TBitmap>();
    TBitmap& result = *bitmap;
    graphic_ = std::move(bitmap);
    return result;
}

void TPicture::LoadFromFile(const std::string& FileName) {
    // The extension is lower-cased, so ".PNG" finds ".png".
    const std::string extension = LowerCaseAscii(ExtractFileExt(FileName));
    std::unique_ptr<TGraphic> graphic = CreateGraphicFor(extension);
    if (!graphic)
        throw EInvalidGraphic(Format("Unknown picture file extension (%s)", extension.c_str()));
    // The new graphic replaces the old only after it has loaded.
    graphic->LoadFromFile(FileName);
    graphic_ = std::move(graphic);
}

void TPicture::SaveToFile(const std::string& FileName) {
    if (!graphic_) throw EInvalidGraphic("There is no picture to save");
    graphic_->SaveToFile(FileName);
}

void TPicture::RegisterFileFormat(const std::string& Extension, TGraphicFactory Factory) {
    // A registration replaces any factory already under that extension.
    Formats()[LowerCaseAscii(Extension)] = std::move(Factory);
}

std::unique_ptr<TGraphic> TPicture::CreateGraphicFor(const std::string& Extension) {
    const auto found = Formats().find(Extension);
    // The lookup does not lower-case by itself. An unknown extension gives null.
    return found == Formats().end() ? nullptr : found->second();
}
