// The raster manager's module state (the blend table, the grey palette and the scratch
// bitmaps) and its start-up and shutdown. Its concerns are RastColorModels.cpp,
// RastBuffers.cpp, RastRawImages.cpp, RastPalettes.cpp and RastHistogram.cpp.
#include "RastManager.h"

TBlendTable gBlendTable{};
TMaxLogPalette gGrayPalette{};
TBitmap* gScratchBitmap1 = nullptr;
TBitmap* gScratchBitmap2 = nullptr;

// ---------------------------------------------------------------------------------------
// Start-up and shutdown

void InitializeRastManager() {
  TRastManager::Create();
  for (int32_t i = 0; i < 256; ++i)
    for (int32_t j = 0; j < 256; ++j)
      gBlendTable[static_cast<size_t>(i)][static_cast<size_t>(j)] = static_cast<uint8_t>(i * j / 255);
  gGrayPalette.palVersion = 0x300;
  gGrayPalette.palNumEntries = 256;
  for (size_t i = 0; i < 256; ++i) {
    const uint8_t v = static_cast<uint8_t>(i);
    gGrayPalette.palPalEntry[i] = TPaletteEntry{v, v, v, 0};
  }
  if (gScratchBitmap1 == nullptr) gScratchBitmap1 = new TBitmap();
  if (gScratchBitmap2 == nullptr) gScratchBitmap2 = new TBitmap();
}

void FinalizeRastManager() {
  delete gScratchBitmap2;
  gScratchBitmap2 = nullptr;
  delete gScratchBitmap1;
  gScratchBitmap1 = nullptr;
  TRastManager::Free();
}
