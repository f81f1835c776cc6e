// Stand-in for the framework's canvas, drawing with QPainter on the memory of a TBitmap.
#pragma once

#include "FmxBitmap.h"

class TCanvas {
public:
  explicit TCanvas(TBitmap& aBitmap) : FBitmap(aBitmap) {}
  TBitmap& Bitmap() { return FBitmap; }

private:
  TBitmap& FBitmap;
};
