#include "FmxCanvas.h"

void TBitmap::TCanvasDeleter::operator()(TCanvas* aCanvas) const { delete aCanvas; }

TCanvas& TBitmap::Canvas() {
  if (!FCanvas) FCanvas.reset(new TCanvas(*this));
  return *FCanvas;
}
