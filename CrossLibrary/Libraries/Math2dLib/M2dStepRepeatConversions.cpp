// Step-and-repeat conversions of the geometry kernel: placements to and from edit pieces, and
// placements grouped into pieces by rotation and mirror.
#include <cstddef>
#include <vector>

#include "M2dManager.h"
#include "UtyDataManager.h"

namespace {
const TUtyDataManager& DataManager() { return *TUtyDataManager::Instance(); }
}  // namespace

// ===== Step-and-repeat conversions =====

void TM2dManager::Convert_TEditStepRepeat_To_TDynStepRepeats(const TEditStepRepeat& aEditStpRpt,
                                                             TDynStepRepeats& aStpRpts) {
  aStpRpts = aEditStpRpt.esStepRepeats;
}

void TM2dManager::Convert_TDynEditStepRepeat_To_TDynStepRepeat(const TDynEditStepRepeats& aEdStpRpts,
                                                               TDynStepRepeats& aStpRpts) {
  TDynStepRepeats all;  // built aside: aStpRpts may be one of the pieces' arrays
  for (const auto& piece : aEdStpRpts) all.insert(all.end(), piece.esStepRepeats.begin(), piece.esStepRepeats.end());
  aStpRpts = std::move(all);
}

void TM2dManager::Convert_TDynStepRepeats_To_TEditStepRepeat(const TDynStepRepeats& aStpRpts,
                                                             const TFRect& aPceMinMax, TEditStepRepeat& aEditStpRpt) {
  TDynStepRepeats placements(aStpRpts);  // the source may be the piece's own esStepRepeats
  Clear_TEditStepRepeat(aEditStpRpt);
  if (placements.empty()) return;
  aEditStpRpt.esStepRepeats = std::move(placements);
  aEditStpRpt.esPieceMinMax = aPceMinMax;
  aEditStpRpt.esPieceDatumn = TFPoint{0, 0};
}

// ===== Grouping placements into pieces =====

namespace {
// Sort keys of one placement; the mirror flag as a truth value (0 or 1).
struct TPlacementKey {
  double rot;
  double y;
  double x;
  int32_t mirror;
  int32_t index;
};

// Calls aSortRun(first, last) on every maximal run of entries of aRefs[aFirst .. aLast] whose
// key equals the run's first key.
template <class TKeyEqual, class TSortRun>
void ForEachRun(const TList& aRefs, int32_t aFirst, int32_t aLast, TKeyEqual aEqual, TSortRun aSortRun) {
  int32_t start = aFirst;
  for (int32_t i = aFirst + 1; i <= aLast + 1; ++i) {
    if (i <= aLast && aEqual(*static_cast<const TPlacementKey*>(aRefs.Get(start)),
                             *static_cast<const TPlacementKey*>(aRefs.Get(i))))
      continue;
    aSortRun(start, i - 1);
    start = i;
  }
}
}  // namespace

void TM2dManager::Convert_TDynStepRepeats_To_TDynEditStepRepeats(const TDynStepRepeats& aStpRpts,
                                                                 const TFRect& aPceMinMax,
                                                                 TDynEditStepRepeats& aEdStpRpts) {
  const TDynStepRepeats placements(aStpRpts);  // the source may live in the target
  Clear_TDynEditStepRepeats(aEdStpRpts);
  if (placements.empty()) return;

  std::vector<TPlacementKey> keys(placements.size());
  TList refs;
  for (size_t i = 0; i < placements.size(); ++i) {
    const TStepRepeat& sr = placements[i];
    keys[i] = {sr.srCcwRotDeg, sr.srShiftXY.Y, sr.srShiftXY.X, sr.srMirrorX != 0 ? 1 : 0, int32_t(i)};
    refs.Add(&keys[i]);
  }

  // Staged passes of the library's quicksort: rotation, then mirror within equal rotation,
  // Y within equal mirror, X within equal Y. Equal Doubles are equal within 1e-10 of the
  // run's first value.
  const TUtyDataManager& dm = DataManager();
  const auto sortRange = [&](int32_t aOffset, bool aFloat, int32_t aFirst, int32_t aLast) {
    if (aLast <= aFirst) return;
    if (aFloat) dm.IncSortDataByFloatMember(&refs, aOffset, &aFirst, &aLast);
    else dm.IncSortDataByIntMember(&refs, aOffset, &aFirst, &aLast);
  };
  const int32_t last = refs.Count() - 1;
  sortRange(int32_t(offsetof(TPlacementKey, rot)), true, 0, last);
  const auto sameRot = [](const TPlacementKey& a, const TPlacementKey& b) { return IsEqual(a.rot, b.rot); };
  const auto sameMirror = [](const TPlacementKey& a, const TPlacementKey& b) { return a.mirror == b.mirror; };
  const auto sameY = [](const TPlacementKey& a, const TPlacementKey& b) { return IsEqual(a.y, b.y); };
  ForEachRun(refs, 0, last, sameRot, [&](int32_t r0, int32_t r1) {
    sortRange(int32_t(offsetof(TPlacementKey, mirror)), false, r0, r1);
    ForEachRun(refs, r0, r1, sameMirror, [&](int32_t m0, int32_t m1) {
      sortRange(int32_t(offsetof(TPlacementKey, y)), true, m0, m1);
      ForEachRun(refs, m0, m1, sameY, [&](int32_t y0, int32_t y1) {
        sortRange(int32_t(offsetof(TPlacementKey, x)), true, y0, y1);
      });
    });
  });

  int32_t piece = -1;
  double pieceRot = 0;
  int32_t pieceMirror = 0;
  for (int32_t i = 0; i <= last; ++i) {
    const auto& key = *static_cast<const TPlacementKey*>(refs.Get(i));
    const TStepRepeat& sr = placements[static_cast<size_t>(key.index)];
    if (piece < 0 || !IsEqual(key.rot, pieceRot) || key.mirror != pieceMirror) {
      AddPiece_TDynEditStepRepeats(aEdStpRpts, piece);
      aEdStpRpts[static_cast<size_t>(piece)].esPieceMinMax = aPceMinMax;
      aEdStpRpts[static_cast<size_t>(piece)].esPieceDatumn = sr.srDatumnXY;
      pieceRot = key.rot;
      pieceMirror = key.mirror;
    }
    aEdStpRpts[static_cast<size_t>(piece)].esStepRepeats.push_back(sr);
  }
}
