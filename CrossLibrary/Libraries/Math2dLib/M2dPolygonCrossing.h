// Internal to the polygon manager's sources: the first crossing of a closed ring in the scan
// order the self-intersection test and the loop decomposition share (edge i ascending, then
// edge j descending, neighbours and the first/last pair skipped), found through a sweep
// over the edges' boxes instead of every pair.
#pragma once

#include <cstdint>

#include "M2dTypes.h"

namespace M2dPolygonDetail {

// aRing is closed (last point equals first). With aTouchesCount a touch counts as well as a
// proper crossing. True with the two edges and the point, else false.
bool FirstRingCrossing(const TDynFPoints& aRing, bool aTouchesCount, int32_t& i, int32_t& j, TFPoint& x);

}  // namespace M2dPolygonDetail
