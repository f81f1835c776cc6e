// Stored image-process records run on small pictures: modes, sub-modes and variants of any
// kind and value come from the input. No record crashes or reads out of bounds; only the
// colour segmentation reports true; the picture keeps its size and format; a main mode or
// sub-mode out of range changes nothing; names and counts stay in their ranges.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "FmxBitmap.h"
#include "FuzzSupport.h"
#include "RastImageProcessTypes.h"
#include "RastManager.h"
#include "RastProcessor.h"

namespace {

constexpr TPixelFormat kFormats[4] = {TPixelFormat::BGR, TPixelFormat::A, TPixelFormat::L, TPixelFormat::BGRA};

// Small numbers keep every operation quick (a count or radius of 2^31 is valid but slow).
TImageProcessVariant ReadVariant(TFuzzInput& in) {
  const int8_t small = static_cast<int8_t>(in.Byte());
  switch (in.Byte() % 7) {
    case 0: return std::monostate{};
    case 1: return int32_t{small};
    case 2: return small + in.Byte() / 256.0;
    case 3: return std::numeric_limits<double>::quiet_NaN();
    case 4: return (small & 1) != 0;
    case 5: return in.Text(in.Byte() % 8);
    default: {
      const int rows = in.Byte() % 6, cols = in.Byte() % 6;
      TRasFilterBox box(static_cast<size_t>(rows), std::vector<int16_t>(static_cast<size_t>(cols)));
      for (auto& row : box)
        for (int16_t& w : row) w = static_cast<int16_t>(static_cast<int8_t>(in.Byte()));
      // Now and then a ragged row.
      if (rows > 1 && (small & 2) != 0) box.back().push_back(1);
      return box;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  StartLibraryOnce();
  TFuzzInput in(aData, aSize);
  TImageProcess p;
  p.igMainMode = static_cast<TImageProcessMode>(in.Byte() % (cImageProcessModeCount + 2));
  p.igSubMode = in.Byte();
  if ((p.igSubMode & 0x80) == 0) p.igSubMode %= 8;  // mostly in range
  p.igRGBChannels = in.Byte();
  p.igName = in.Text(in.Byte() % 6);
  for (TImageProcessVariant& v : p.igVars) v = ReadVariant(in);
  const TPixelFormat fmt = kFormats[in.Byte() % 4];
  const int32_t w = 1 + in.Byte() % 20, h = 1 + in.Byte() % 20;
  TBitmap bmp(w, h, fmt);
  if (bmp.Bits() != nullptr) {
    const size_t bytes = static_cast<size_t>(bmp.Pitch()) * h;
    for (size_t i = 0; i < bytes; ++i) bmp.Bits()[i] = in.Byte();
  }
  TBitmap second(bmp);
  const TBitmap before(bmp);

  const TRastProcessor& rp = *TRastProcessor::Instance();
  const bool result = rp.ImageProcess0(&bmp, p, (in.Byte() & 1) != 0 ? &second : nullptr);
  FUZZ_CHECK(!result || p.igMainMode == ipRgbSegment);
  FUZZ_CHECK(bmp.Width() == w && bmp.Height() == h && bmp.PixelFormat() == fmt);

  std::string subName, name;
  TRastManager::Instance()->Get_TImageProcess_SubModeName(p.igMainMode, p.igSubMode, subName);
  rp.GetImageEffectName(p, name);
  const int32_t count = rp.VariableCount_TIImageProcess(p);
  FUZZ_CHECK(count >= 0 && count <= 6);
  const bool modeOutOfRange = static_cast<int32_t>(p.igMainMode) >= cImageProcessModeCount;
  FUZZ_CHECK(!modeOutOfRange || subName.empty());
  // A mode that selects by its sub-mode and names none runs nothing.
  const bool selectsBySub = p.igMainMode == ipGray || p.igMainMode == ipSetRGB || p.igMainMode == ipBriCtrSat ||
                            p.igMainMode == ipReduceColor || p.igMainMode == ipMeanMedian || p.igMainMode == ipPixel ||
                            p.igMainMode == ipEroDilation || p.igMainMode == ipBlur || p.igMainMode == ipSFX ||
                            p.igMainMode == ipRgbSegment;
  if (modeOutOfRange || (selectsBySub && subName.empty()))
    FUZZ_CHECK(std::memcmp(bmp.Bits(), before.Bits(), static_cast<size_t>(bmp.Pitch()) * h) == 0);
  return 0;
}
