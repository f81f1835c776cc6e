// The raster special-effects manager. For now it carries the setting the scattering
// effect of the processor reads: whether a moved pixel is sampled bilinearly.
#pragma once

#include "UtyBase.h"

class TAbstractRastSFXer : public TAbstractManager {
public:
  using TAbstractManager::TAbstractManager;
};

class TRastSFXer : public TAbstractRastSFXer, public TCountedSingleton<TRastSFXer> {
public:
  TRastSFXer() : TAbstractRastSFXer("TRastSFXer") {}

  // Bilinear (true) or nearest (false, the default) sampling of moved pixels.
  bool UseInterpolation() const { return FUseInterpolation; }
  void SetUseInterpolation(bool aValue) { FUseInterpolation = aValue; }

private:
  bool FUseInterpolation = false;
};
