// Stand-in for the framework's bitmap file loading and saving: picture files in every
// format the platform's image readers and writers know (PNG, JPEG and BMP at least), read
// with Qt's image I/O. No GUI application is needed.
#pragma once

#include <string>

#include "FmxBitmap.h"

// Reads the file into aBmp as a "BGR" picture (transparency is dropped). False, with
// aError saying why and aBmp unchanged, when the file cannot be read or is no picture.
bool LoadBitmapFromFile(const std::string& aFileName, TBitmap& aBmp, std::string& aError);
// Writes the picture in aFormat ("png", "jpg", "bmp", ...; empty: by the file name's
// extension). False, with aError saying why, when the format is unknown or the file cannot
// be written; a half-written file may remain (callers write to a temporary file).
bool SaveBitmapToFile(const TBitmap& aBmp, const std::string& aFileName, const std::string& aFormat,
                      std::string& aError);
// True when the platform can write pictures in the format of this extension (without dot).
bool CanWriteImageFormat(const std::string& aExtension);
