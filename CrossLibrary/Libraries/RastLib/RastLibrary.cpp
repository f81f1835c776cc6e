/*
 * Start-up and shutdown requests share one counter, so the modules are created on the first start
 * and released when the last matching shutdown arrives.
 */
#include "RastLibrary.h"

#include "RastCanvasPainter.h"
#include "RastFilter.h"
#include "RastManager.h"
#include "RastPainter.h"
#include "RastProcessor.h"
#include "RastQueryer.h"
#include "RastSFXer.h"
#include "RastTransformer.h"
#include "RastViewControler.h"

// Module start-up and shutdown, in order. Add a module's calls here, shutdown in reverse.
namespace {
int gInitCount = 0;
}

void InitializeRastLib() {
  // The count rises even on this early return, so each call needs its own FinalizeRastLib.
  if (gInitCount++ > 0) return;
  TRastQueryer::Create();
  InitializeRastManager();
  TRastViewControler::Create();
  TRastPainter::Create();
  TRastProcessor::Create();
  TRastSFXer::Create();
  TRastFilter::Create();
  TRastTransformer::Create();
  TRastCanvasPainter::Create();
}

void FinalizeRastLib() {
  // Testing zero first stops a surplus call from taking the count to -1, after which a later start
  // would create modules that its own shutdown would not free.
  if (gInitCount == 0 || --gInitCount > 0) return;
  TRastCanvasPainter::Free();
  TRastTransformer::Free();
  TRastFilter::Free();
  TRastSFXer::Free();
  TRastProcessor::Free();
  TRastPainter::Free();
  TRastViewControler::Free();
  FinalizeRastManager();
  TRastQueryer::Free();
}
