#include "RastLibrary.h"

#include "RastFilter.h"
#include "RastManager.h"
#include "RastPainter.h"
#include "RastProcessor.h"
#include "RastQueryer.h"
#include "RastSFXer.h"
#include "RastTransformer.h"

// Module start-up and shutdown, in order. Add a module's calls here, shutdown in reverse.
namespace {
int gInitCount = 0;
}

void InitializeRastLib() {
  if (gInitCount++ > 0) return;
  TRastQueryer::Create();
  InitializeRastManager();
  TRastPainter::Create();
  TRastProcessor::Create();
  TRastSFXer::Create();
  TRastFilter::Create();
  TRastTransformer::Create();
}

void FinalizeRastLib() {
  if (gInitCount == 0 || --gInitCount > 0) return;
  TRastTransformer::Free();
  TRastFilter::Free();
  TRastSFXer::Free();
  TRastProcessor::Free();
  TRastPainter::Free();
  FinalizeRastManager();
  TRastQueryer::Free();
}
