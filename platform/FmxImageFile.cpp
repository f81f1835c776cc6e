/*
 * Moves pictures between files and TBitmap using Qt's image readers and writers. Loading converts
 * the decoded picture to 24-bit BGR and copies it into a new bitmap, while saving wraps or
 * converts the bitmap into a QImage first. Both report failure through the return value and an
 * error text.
 */
#include "FmxImageFile.h"

#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QString>
#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

std::string Lower(std::string s) {
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which
  // plain char can hold for non-ASCII bytes.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

bool LoadBitmapFromFile(const std::string& aFileName, TBitmap& aBmp, std::string& aError) {
  QImageReader reader(QString::fromStdString(aFileName));
  // Applies the orientation stored in the file, so a rotated photo loads upright and its width and
  // height may be swapped.
  reader.setAutoTransform(true);
  QImage image;
  if (!reader.read(&image)) {
    aError = reader.errorString().toStdString();
    return false;
  }
  const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
  // The size is checked before the bitmap is constructed; a null image means the conversion itself
  // failed.
  if (bgr.isNull() || BitmapStoreBytes(bgr.width(), bgr.height(), TPixelFormat::BGR) < 0) {
    aError = "picture too large";
    return false;
  }
  TBitmap result(bgr.width(), bgr.height(), TPixelFormat::BGR);
  const size_t rowBytes = static_cast<size_t>(bgr.width()) * 3;
  // Rows are copied one at a time because the two row lengths may differ: 3 pixels take 9 bytes,
  // while QImage pads its own rows to 12.
  for (int32_t y = 0; y < bgr.height(); ++y)
    std::memcpy(result.Bits() + static_cast<ptrdiff_t>(y) * result.Pitch(), bgr.constScanLine(y), rowBytes);
  // Assigned only after everything succeeded, which keeps the caller's bitmap unchanged on
  // failure.
  aBmp = result;
  return true;
}

bool SaveBitmapToFile(const TBitmap& aBmp, const std::string& aFileName, const std::string& aFormat,
                      std::string& aError) {
  if (aBmp.IsEmpty() || aBmp.Bits() == nullptr) {
    aError = "empty picture";
    return false;
  }
  QImage image;
  if (aBmp.PixelFormat() == TPixelFormat::BGR) {
    // No pixels are copied here; the image borrows the bitmap's store, which stays alive through
    // the write below.
    image = QImage(aBmp.Bits(), aBmp.Width(), aBmp.Height(), aBmp.Pitch(), QImage::Format_BGR888);
  } else {
    // Any other stored format goes through its colours.
    TBitmap copy(aBmp);
    TBitmapData d;
    if (!copy.Map(TMapAccess::Read, d)) {
      aError = "picture cannot be read";
      return false;
    }
    image = QImage(aBmp.Width(), aBmp.Height(), QImage::Format_ARGB32);
    for (int32_t y = 0; y < aBmp.Height(); ++y)
      for (int32_t x = 0; x < aBmp.Width(); ++x) image.setPixel(x, y, d.GetPixel(x, y));
    copy.Unmap(d);
  }
  QImageWriter writer(QString::fromStdString(aFileName), QByteArray::fromStdString(Lower(aFormat)));
  if (!writer.write(image)) {
    aError = writer.errorString().toStdString();
    return false;
  }
  return true;
}

bool CanWriteImageFormat(const std::string& aExtension) {
  // Qt lists its formats in lower case, so "PNG" is matched as "png"; an extension with a leading
  // dot is not found.
  const QByteArray ext = QByteArray::fromStdString(Lower(aExtension));
  const QList<QByteArray> formats = QImageWriter::supportedImageFormats();
  return !ext.isEmpty() && formats.contains(ext);
}
