#include "M2dLibrary.h"

#include "M2dEditor.h"
#include "M2dGlobals.h"
#include "M2dManager.h"
#include "M2dPolygonManager.h"
#include "M2dQuadTreeManager.h"
#include "M2dQueryer.h"
#include "M2dShapeDecoder.h"
#include "M2dStepRepeater.h"
#include "M2dUnitSwitcher.h"
#include "M2dVectorFitter.h"
#include "UtyDataManager.h"

// Module start-up and shutdown, in order. Add a module's calls here, shutdown in reverse.
namespace {
int gInitCount = 0;

// The data manager's path ordering sits below the kernel and borrows its segment test and
// its quadtree (see TXYPathGeometry).
void LendPathOrderingGeometry() {
  TUtyDataManager* data = TUtyDataManager::Instance();
  if (data == nullptr) return;
  data->XYPathGeometry.SegmentsShareAPoint = [](double x1, double y1, double x2, double y2, double x3, double y3,
                                                double x4, double y4) {
    double xc, yc;
    return TM2dQueryer::Instance()->Intersected_Line(x1, y1, x2, y2, x3, y3, x4, y4, xc, yc);
  };
  data->XYPathGeometry.QuadTreeLeaves = [](const TList& xyList, int32_t offX, int32_t offY, const TFRect& aMinMax,
                                           std::vector<TXYPathLeaf>& aLeaves) {
    TM2dQuadTreeManager::Instance()->GetXYPathLeaves(xyList, offX, offY, aMinMax, aLeaves);
  };
}

void TakeBackPathOrderingGeometry() {
  if (TUtyDataManager* data = TUtyDataManager::Instance()) data->XYPathGeometry = TXYPathGeometry{};
}
}  // namespace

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
  TM2dStepRepeater::Create();
  TM2dQuadTreeManager::Create();
  LendPathOrderingGeometry();
}

void FinalizeMath2dLib() {
  if (gInitCount == 0 || --gInitCount > 0) return;
  TakeBackPathOrderingGeometry();
  TM2dQuadTreeManager::Free();
  TM2dStepRepeater::Free();
  TM2dEditor::Free();
  TM2dVectorFitter::Free();
  TM2dPolygonManager::Free();
  TM2dUnitSwitcher::Free();
  TM2dQueryer::Free();
  TM2dShapeDecoder::Free();
  TM2dManager::Free();
  FinalizeM2dGlobals();
}
