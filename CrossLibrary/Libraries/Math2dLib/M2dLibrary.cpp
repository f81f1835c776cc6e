#include "M2dLibrary.h"

#include "M2dEditor.h"
#include "M2dGlobals.h"
#include "M2dManager.h"
#include "M2dPolygonManager.h"
#include "M2dQueryer.h"
#include "M2dShapeDecoder.h"
#include "M2dUnitSwitcher.h"
#include "M2dVectorFitter.h"

// Module start-up and shutdown, in order. Add a module's calls here, shutdown in reverse.
namespace {
int gInitCount = 0;
}

void InitializeMath2dLib() {
  if (gInitCount++ > 0) return;
  InitializeM2dGlobals();  // tables and scratch buffers before any manager
  TM2dManager::Create();
  TM2dShapeDecoder::Create();
  TM2dQueryer::Create();
  TM2dUnitSwitcher::Create();
  TM2dPolygonManager::Create();
  TM2dVectorFitter::Create();
  TM2dEditor::Create();  // sets the shared minimum segment length to 1 mil
}

void FinalizeMath2dLib() {
  if (gInitCount == 0 || --gInitCount > 0) return;
  TM2dEditor::Free();
  TM2dVectorFitter::Free();
  TM2dPolygonManager::Free();
  TM2dUnitSwitcher::Free();
  TM2dQueryer::Free();
  TM2dShapeDecoder::Free();
  TM2dManager::Free();
  FinalizeM2dGlobals();
}
