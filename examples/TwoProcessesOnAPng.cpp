// Running two picture processes of the default list on a PNG file: a small test card is
// drawn and saved as PNG (so the example needs no input file), read back, brightened by the
// default "bcsBrightness" entry after its amount is changed to +40, then given the default
// "srSmooth" smoothing, and written as a second PNG. The processes are looked up by name in
// the list the raster manager fills, the way an editor of process chains would.
//
//   example_TwoProcessesOnAPng [IN.png] [OUT.png]    (defaults card.png, card-processed.png)
#include <cstdio>
#include <string>

#include "CrossLibrary.h"
#include "FmxImageFile.h"
#include "RastManager.h"
#include "RastProcessor.h"

namespace {

// A 64 x 48 card: a horizontal grey ramp with a dark square in the middle.
TBitmap TestCard() {
  TBitmap card(64, 48, TPixelFormat::BGR);
  TBitmapData data;
  card.Map(TMapAccess::Write, data);
  for (int32_t y = 0; y < 48; ++y) {
    auto* row = static_cast<uint8_t*>(data.GetScanline(y));
    for (int32_t x = 0; x < 64; ++x) {
      const bool square = x >= 24 && x < 40 && y >= 16 && y < 32;
      const auto v = static_cast<uint8_t>(square ? 20 : x * 4);
      row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = v;
    }
  }
  card.Unmap(data);
  return card;
}

const TImageProcess* Find(const TDynImageProcesses& aList, const std::string& aName) {
  for (const TImageProcess& p : aList)
    if (p.igName == aName) return &p;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string in = argc > 1 ? argv[1] : "card.png";
  const std::string out = argc > 2 ? argv[2] : "card-processed.png";
  TCrossLibraryScope library;
  std::string error;
  if (!SaveBitmapToFile(TestCard(), in, "png", error)) {
    std::fprintf(stderr, "cannot write %s: %s\n", in.c_str(), error.c_str());
    return 1;
  }

  TBitmap picture;
  if (!LoadBitmapFromFile(in, picture, error)) {
    std::fprintf(stderr, "cannot read %s: %s\n", in.c_str(), error.c_str());
    return 1;
  }
  TDynImageProcesses defaults;
  TRastManager::Instance()->Assign_TDynImageProcess_Default(defaults);
  const TImageProcess* brightness = Find(defaults, "bcsBrightness");
  const TImageProcess* smooth = Find(defaults, "srSmooth");
  if (brightness == nullptr || smooth == nullptr) {
    std::fprintf(stderr, "the default list lacks a process\n");
    return 1;
  }
  TImageProcess brighter = *brightness;
  brighter.igVars[0] = int32_t{40};  // the amount; the default list darkens by 80

  const TRastProcessor& processor = *TRastProcessor::Instance();
  processor.ImageProcess0(&picture, brighter, nullptr);
  processor.ImageProcess0(&picture, *smooth, nullptr);

  if (!SaveBitmapToFile(picture, out, "png", error)) {
    std::fprintf(stderr, "cannot write %s: %s\n", out.c_str(), error.c_str());
    return 1;
  }
  // The dark square, brightened by 40, then smoothed where it meets the ramp.
  TBitmapData data;
  picture.Map(TMapAccess::Read, data);
  const auto* centre = static_cast<const uint8_t*>(data.GetScanline(24)) + 3 * 32;
  std::printf("%s -> %s: the square's centre went from 20 to %d\n", in.c_str(), out.c_str(), centre[0]);
  picture.Unmap(data);
  return 0;
}
