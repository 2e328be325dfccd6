#pragma once

#include <string>

class IMAGE_TO_VIDEO_CLASS;
class TImage;

// The reading half of LoadImage: recognises the picture's kind by its first bytes or its
// extension and leaves the picture in Holder, as LoadImage describes. Reports nothing;
// raises the platform's exception (or std::bad_alloc) when the file cannot be read.
// Returns what the decoder said of damaged data it read past, empty for a sound file.
std::string ReadPictureFile(TImage& Holder, const char* FileName);

// Whether the file starts with the whole header of a picture kind this tool reads (JPEG,
// PNG, GIF, BMP, icon or cursor, WMF, EMF); false when it cannot be opened or read.
bool HoldsAPicture(const char* FileName);

// The counted warning for a picture that is used although its data is damaged.
void WarnOfDamagedPicture(IMAGE_TO_VIDEO_CLASS& Job, const char* FileName,
                          const std::string& Damage);
