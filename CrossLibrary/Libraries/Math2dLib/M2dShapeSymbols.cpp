// The shape decoder's pad symbols: rectangles, polygons, round shapes, donuts, thick lines
// and arcs, thermals and moire targets, built on the circle and arc flattening.
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "M2dEditor.h"
#include "M2dManager.h"
#include "M2dPolygonManager.h"
#include "M2dQueryer.h"
#include "M2dShapeDecoder.h"
#include "M2dUnitSwitcher.h"

namespace {

constexpr double cTwoPi = 2 * std::numbers::pi;

TM2dManager& M2d() { return *TM2dManager::Instance(); }
TM2dPolygonManager& Plg() { return *TM2dPolygonManager::Instance(); }

// Coordinates are compared one by one with IsEqual, so two points count as the same when X and Y
// each match within its tolerance, not when their distance is small.
inline bool SamePoint(const TFPoint& a, const TFPoint& b) { return IsEqual(a.X, b.X) && IsEqual(a.Y, b.Y); }
// The flattening loops compute k * step, so a step of 0 would never advance them, and NaN or
// infinity would give meaningless step counts. CircleSegmentAngle can return such values, so its
// result goes through this test before any loop uses it.
inline bool UsableStep(double d) { return std::isfinite(d) && d > 0; }

// Writes a shape's points from startID; PutNew skips a point equal to the one written just
// before it. The first refused point marks the shape overflowed.
class TShapeWriter {
public:
  TShapeWriter(TConstFPoints& aBuffer, int32_t startID) : FWriter(aBuffer, startID) {}
  bool Put(const TFPoint& p) {
    if (!FWriter.Put(p)) return false;
    // The last point is remembered after the buffer has accepted it, so a refused point never
    // becomes the reference for PutNew.
    FLast = p, FHasLast = true;
    return true;
  }
  // Before the first accepted point there is nothing to compare with, so whatever lies in the
  // buffer before startID cannot suppress a shape's first point. A skipped repeat returns true and
  // does not count in Written(). The test looks one point back: a last point equal to the first
  // one stays in the run.
  bool PutNew(const TFPoint& p) { return (FHasLast && SamePoint(FLast, p)) || Put(p); }
  int32_t Written() const { return FWriter.Written(); }
  bool Overflowed() const { return FWriter.Overflowed(); }

private:
  TBoundedWriter<TConstFPoints> FWriter;
  TFPoint FLast{};
  bool FHasLast = false;
};

// aPointNum from the writer: 0 after an overflow. True when points were written.
bool Finish(const TShapeWriter& w, int32_t& aPointNum) {
  // After an overflow the shape is dropped through its count: points accepted earlier may still
  // lie in the buffer, so callers must go by aPointNum and not by the buffer's content.
  aPointNum = w.Overflowed() ? 0 : w.Written();
  return aPointNum > 0;
}

// Copies a finished run point by point and keeps repeated points, because it uses Put and not
// PutNew. An empty run ends as 0 points and false.
bool WriteRun(const TDynFPoints& aRun, int32_t startID, TConstFPoints& aPolygon, int32_t& aPointNum) {
  TShapeWriter w(aPolygon, startID);
  for (const TFPoint& p : aRun)
    if (!w.Put(p)) break;
  return Finish(w, aPointNum);
}

// Turns the freshly written points in place. RotatePolygon takes the last index inclusively, so 4
// points from startID 10 are passed as 10 to 13; without the test a count of 0 would pass a last
// index below the first.
void Turn(TConstFPoints& aPolygon, int32_t startID, int32_t aCount, double cx, double cy, double aRotDeg) {
  if (aCount > 0) Plg().RotatePolygon(aPolygon, startID, startID + aCount - 1, cx, cy, aRotDeg);
}

// The symbols' own scratch buffer, for parts that are built before they are placed (holes,
// kept inner arcs): never the caller's buffer, so nothing below or beside startID is touched.
TConstFPoints& Scratch() {
  // One buffer serves all symbols, so its content lasts until the next use. Two shapes must not be
  // built in it at the same time, neither nested nor from two threads.
  static std::unique_ptr<TConstFPoints> buffer(new TConstFPoints);  // left unfilled: written before read
  return *buffer;
}

// Runs aMake(scratch, count) and returns the points it wrote.
template <class TMake>
TDynFPoints Built(TMake aMake) {
  // The result of aMake is not looked at: a refused part shows up as count 0 and becomes an empty
  // vector, which MergeHole then interprets. The points are copied out because the next Built call
  // overwrites the scratch buffer; for the same reason aMake must not call Built itself.
  TConstFPoints& s = Scratch();
  int32_t n = 0;
  aMake(s, n);
  return TDynFPoints(s.Items, s.Items + std::max(n, 0));
}

// The outline with its hole cut in; an empty hole leaves the solid outline, and a hole that
// the outline does not hold gives nothing.
bool MergeHole(TDynFPoints aOuter, TDynFPoints aInner, int32_t startID, TConstFPoints& aPolygon,
               int32_t& aPointNum) {
  // The count is cleared first because the early returns leave it as it is. The caller's buffer is
  // written after the merge has succeeded, so a missing outline or a failed merge leaves aPolygon
  // untouched.
  aPointNum = 0;
  if (aOuter.empty()) return false;
  if (aInner.empty()) return WriteRun(aOuter, startID, aPolygon, aPointNum);
  TDynFPoints merged;
  if (!Plg().MergeOutInnPolygon(aOuter, aInner, merged)) return false;
  return WriteRun(merged, startID, aPolygon, aPointNum);
}

// Turns p about c by an angle in radians, counter-clockwise. Callers often pass the rim point at
// angle 0 to get the rim point at any angle: c (0, 0) and p (2, 0) turned by pi / 2 give (0, 2).
TFPoint Turned(const TFPoint& c, const TFPoint& p, double aRadian) {
  double x, y;
  M2d().RotateXY(c.X, c.Y, p.X, p.Y, std::cos(aRadian), std::sin(aRadian), x, y);
  return {x, y};
}

}  // namespace

// ===== Rectangles and polygons =====

bool TM2dShapeDecoder::SqrRectToPolygon(double aCX, double aCY, double aRadX, double aRadY, double aRotDeg,
                                        int32_t startID, TConstFPoints& aPolygon, int32_t& aPointNum) {
  aPointNum = 0;
  // Written as !(x > 0) instead of x <= 0 so that NaN is refused as well; the other size checks in
  // these symbols use the same form.
  if (!(aRadX > 0) || !(aRadY > 0)) return false;
  TShapeWriter w(aPolygon, startID);
  // The && chain stops at the first refused point, and Finish then turns the overflow into 0
  // points. Turning comes after Finish, so it covers points that were really written.
  w.Put({aCX - aRadX, aCY - aRadY}) && w.Put({aCX + aRadX, aCY - aRadY}) && w.Put({aCX + aRadX, aCY + aRadY}) &&
      w.Put({aCX - aRadX, aCY + aRadY});
  if (!Finish(w, aPointNum)) return false;
  Turn(aPolygon, startID, aPointNum, aCX, aCY, aRotDeg);
  return true;
}

bool TM2dShapeDecoder::RndRectToPolygon(double aCX, double aCY, double aRadX, double aRadY, double aCornerRad,
                                        double aRotDeg, const double* pDTheta, TCorners aCorners, int32_t startID,
                                        TConstFPoints& aPolygon, int32_t& aPointNum) {
  aPointNum = 0;
  // A zero radius would leave nothing to flatten, so the plain rectangle takes over and does its
  // own size checks.
  if (IsEqual(aCornerRad, 0)) return SqrRectToPolygon(aCX, aCY, aRadX, aRadY, aRotDeg, startID, aPolygon, aPointNum);
  if (!(aRadX > 0) || !(aRadY > 0) || !(aCornerRad >= 0)) return false;
  // An oversized radius is cut down, not refused: half sizes 10 x 4 with a corner radius of 6 use
  // r = 4, and the short sides become half circles. RndLineToPolygon relies on such a full-height
  // radius to get its round ends.
  const double r = std::min({aCornerRad, aRadX, aRadY});
  // A given step that is not positive would never advance the corner: the rule's step then.
  double dTheta;
  // A caller's step is capped at one full turn divided by MinCircleSegmentCount, which is 45
  // degrees for the default 8, so a coarse step cannot flatten the corners below that count.
  if (pDTheta != nullptr && *pDTheta > 0)
    dTheta = LimitSegmentAngle(std::min(*pDTheta, cTwoPi / FMinCircleSegmentCount));
  else
    dTheta = CircleSegmentAngle(r);
  if (!UsableStep(dTheta)) return false;

  // The upper-right corner from (cx + rx, ccy) up to the top point (ccx, cy + ry).
  const double ccx = aCX + aRadX - r, ccy = aCY + aRadY - r;
  // Upper bound for the corner loop, with two steps to spare: at 45 degrees it is 2 + 2 = 4. It
  // ends the loop even when the exits inside are not reached, and a corner that could not fit the
  // buffer is refused before anything is built.
  const double maxSteps = (std::numbers::pi / 2) / dTheta + 2;
  if (maxSteps > cConstPointsCapacity) return false;
  TDynFPoints c;
  for (int64_t k = 0; k <= static_cast<int64_t>(maxSteps); ++k) {
    // The angle comes from k * dTheta and not from a running sum, so rounding errors do not pile
    // up along the corner.
    const double a = static_cast<double>(k) * dTheta;
    const TFPoint p{ccx + r * std::cos(a), ccy + r * std::sin(a)};
    // The quarter ends once X no longer lies right of the corner's centre; the exact top point is
    // added after the loop. At 90 degrees the cosine may come out a hair above 0, so a point
    // practically equal to the top can still get in here.
    if (!(p.X > ccx)) break;
    if (!c.empty() && SamePoint(c.back(), p)) continue;
    if (!c.empty() && p.Y < c.back().Y) break;
    c.push_back(p);
  }
  const TFPoint top{ccx, aCY + aRadY};
  // The top is added exactly so that the arc meets the straight edge without a gap, unless the
  // loop already ended on it. At a 45 degree step the run is the points at 0 and 45 degrees plus
  // the top, 3 points.
  if (c.empty() || !SamePoint(c.back(), top)) c.push_back(top);

  const double left = aCX - aRadX, right = aCX + aRadX, bottom = aCY - aRadY, upper = aCY + aRadY;
  TShapeWriter w(aPolygon, startID);
  // The four corners are written counter-clockwise from the upper right, all taken from the same
  // run c. Mirroring in one axis reverses the turning sense, so the upper left and lower right
  // corners read c backwards; mirroring in both axes keeps it, so the lower left reads c forwards.
  // Four rounded corners of 3 points make 12 points.
  if (aCorners.Contains(cnUpperRight))
    for (const TFPoint& p : c) w.Put(p);
  else
    w.Put({right, upper});
  if (aCorners.Contains(cnUpperLeft))
    for (auto it = c.rbegin(); it != c.rend(); ++it) w.Put({2 * aCX - it->X, it->Y});
  else
    w.Put({left, upper});
  if (aCorners.Contains(cnLowerLeft))
    for (const TFPoint& p : c) w.Put({2 * aCX - p.X, 2 * aCY - p.Y});
  else
    w.Put({left, bottom});
  if (aCorners.Contains(cnLowerRight))
    for (auto it = c.rbegin(); it != c.rend(); ++it) w.Put({it->X, 2 * aCY - it->Y});
  else
    w.Put({right, bottom});
  // The results of the Put calls above are not checked one by one; the writer remembers a refusal
  // and Finish reports it here.
  if (!Finish(w, aPointNum)) return false;
  Turn(aPolygon, startID, aPointNum, aCX, aCY, aRotDeg);
  return true;
}

bool TM2dShapeDecoder::ChamfRectToPolygon(double aCX, double aCY, double aRadX, double aRadY, double aCornerRad,
                                          double aRotDeg, const double* pDTheta, TCorners aCorners, int32_t startID,
                                          TConstFPoints& aPolygon, int32_t& aPointNum) {
  (void)pDTheta;
  aPointNum = 0;
  const double c = aCornerRad;
  if (IsEqual(c, 0)) return SqrRectToPolygon(aCX, aCY, aRadX, aRadY, aRotDeg, startID, aPolygon, aPointNum);
  // Unlike the rounded rectangle, a chamfer longer than a half size is refused instead of being
  // cut down. A chamfer equal to a half size is still accepted, and the ends of neighbouring
  // chamfers then meet in a repeated point.
  if (!(aRadX > 0) || !(aRadY > 0) || !(c >= 0) || c > aRadX || c > aRadY) return false;
  const double L = aCX - aRadX, R = aCX + aRadX, B = aCY - aRadY, T = aCY + aRadY;
  TShapeWriter w(aPolygon, startID);
  // A chamfered corner writes two points and a sharp one writes one, in counter-clockwise order,
  // so a fully chamfered rectangle has 8 points. With half sizes 10 x 6 about the origin and a
  // chamfer of 2, the upper right corner is (10, 4) and then (8, 6).
  if (aCorners.Contains(cnUpperRight)) w.Put({R, T - c}), w.Put({R - c, T}); else w.Put({R, T});
  if (aCorners.Contains(cnUpperLeft)) w.Put({L + c, T}), w.Put({L, T - c}); else w.Put({L, T});
  if (aCorners.Contains(cnLowerLeft)) w.Put({L, B + c}), w.Put({L + c, B}); else w.Put({L, B});
  if (aCorners.Contains(cnLowerRight)) w.Put({R - c, B}), w.Put({R, B + c}); else w.Put({R, B});
  if (!Finish(w, aPointNum)) return false;
  Turn(aPolygon, startID, aPointNum, aCX, aCY, aRotDeg);
  return true;
}

// The inset runs along one axis only, so it is bounded by the half size along that axis: a
// long flat hexagon may have an inset larger than its half height.
bool TM2dShapeDecoder::HoriHexagonToPolygon(double aCX, double aCY, double aRadX, double aRadY, double aCornerRadX,
                                            double aRotDeg, const double* pDTheta, TCorners aCorners,
                                            int32_t startID, TConstFPoints& aPolygon, int32_t& aPointNum) {
  (void)pDTheta;
  aPointNum = 0;
  const double c = aCornerRadX;
  if (IsEqual(c, 0)) return SqrRectToPolygon(aCX, aCY, aRadX, aRadY, aRotDeg, startID, aPolygon, aPointNum);
  if (!(aRadX > 0) || !(aRadY > 0) || !(c >= 0) || c > aRadX) return false;
  const double L = aCX - aRadX, R = aCX + aRadX, B = aCY - aRadY, T = aCY + aRadY;
  TShapeWriter w(aPolygon, startID);
  // Both right corners end in the tip (R, cy) and both left corners in (L, cy). PutNew drops the
  // second left tip because the two are neighbours, while the right tip opens and closes the run.
  // Half sizes 10 x 2 with inset 5 give (10, 0), (5, 2), (-5, 2), (-10, 0), (-5, -2), (5, -2),
  // (10, 0).
  if (aCorners.Contains(cnUpperRight)) w.PutNew({R, aCY}), w.PutNew({R - c, T}); else w.PutNew({R, T});
  if (aCorners.Contains(cnUpperLeft)) w.PutNew({L + c, T}), w.PutNew({L, aCY}); else w.PutNew({L, T});
  if (aCorners.Contains(cnLowerLeft)) w.PutNew({L, aCY}), w.PutNew({L + c, B}); else w.PutNew({L, B});
  if (aCorners.Contains(cnLowerRight)) w.PutNew({R - c, B}), w.PutNew({R, aCY}); else w.PutNew({R, B});
  if (!Finish(w, aPointNum)) return false;
  Turn(aPolygon, startID, aPointNum, aCX, aCY, aRotDeg);
  return true;
}

bool TM2dShapeDecoder::VertHexagonToPolygon(double aCX, double aCY, double aRadX, double aRadY, double aCornerRadY,
                                            double aRotDeg, const double* pDTheta, TCorners aCorners,
                                            int32_t startID, TConstFPoints& aPolygon, int32_t& aPointNum) {
  (void)pDTheta;
  aPointNum = 0;
  const double c = aCornerRadY;
  if (IsEqual(c, 0)) return SqrRectToPolygon(aCX, aCY, aRadX, aRadY, aRotDeg, startID, aPolygon, aPointNum);
  // The inset runs along Y here, so it is checked against the half height; it may be larger than
  // the half width.
  if (!(aRadX > 0) || !(aRadY > 0) || !(c >= 0) || c > aRadY) return false;
  const double L = aCX - aRadX, R = aCX + aRadX, B = aCY - aRadY, T = aCY + aRadY;
  TShapeWriter w(aPolygon, startID);
  // The tips at top and bottom are shared by corners written one after the other, so PutNew drops
  // both repeats. Half sizes 4 x 10 with inset 3 give (4, 7), (0, 10), (-4, 7), (-4, -7), (0,
  // -10), (4, -7). The first and last points differ unless the inset equals the half height.
  if (aCorners.Contains(cnUpperRight)) w.PutNew({R, T - c}), w.PutNew({aCX, T}); else w.PutNew({R, T});
  if (aCorners.Contains(cnUpperLeft)) w.PutNew({aCX, T}), w.PutNew({L, T - c}); else w.PutNew({L, T});
  if (aCorners.Contains(cnLowerLeft)) w.PutNew({L, B + c}), w.PutNew({aCX, B}); else w.PutNew({L, B});
  if (aCorners.Contains(cnLowerRight)) w.PutNew({aCX, B}), w.PutNew({R, B + c}); else w.PutNew({R, B});
  if (!Finish(w, aPointNum)) return false;
  Turn(aPolygon, startID, aPointNum, aCX, aCY, aRotDeg);
  return true;
}

bool TM2dShapeDecoder::DiamondToPolygon(double aCX, double aCY, double aRadX, double aRadY, double aRotDeg,
                                        int32_t startID, TConstFPoints& aPolygon, int32_t& aPointNum) {
  aPointNum = 0;
  if (!(aRadX > 0) || !(aRadY > 0)) return false;
  TShapeWriter w(aPolygon, startID);
  // Starts at the bottom tip and goes counter-clockwise, while the hexagons start on the right
  // side.
  w.Put({aCX, aCY - aRadY}) && w.Put({aCX + aRadX, aCY}) && w.Put({aCX, aCY + aRadY}) && w.Put({aCX - aRadX, aCY});
  if (!Finish(w, aPointNum)) return false;
  Turn(aPolygon, startID, aPointNum, aCX, aCY, aRotDeg);
  return true;
}

bool TM2dShapeDecoder::TriangleToPolygon(double aCX, double aCY, double triW, double triH, TConstFPoints& aPolygon,
                                         int32_t& aPointNum) {
  aPointNum = 0;
  if (!(triW > 0) || !(triH > 0)) return false;
  TShapeWriter w(aPolygon, 0);
  // (cx, cy) is the middle of the bounding box and not the centroid: the apex lies triH / 2 above
  // it and the base triH / 2 below.
  w.Put({aCX, aCY + triH / 2}) && w.Put({aCX - triW / 2, aCY - triH / 2}) && w.Put({aCX + triW / 2, aCY - triH / 2});
  return Finish(w, aPointNum);
}

bool TM2dShapeDecoder::NSideShapeToPolygon(double aCX, double aCY, double aRad, int32_t aSideNum, double aRotDeg,
                                           bool aMirrorX, int32_t startID, TConstFPoints& aPolygon,
                                           int32_t& aPointNum) {
  aPointNum = 0;
  // Also keeps the division by aSideNum below away from 0.
  if (aSideNum < 1) return false;
  TShapeWriter w(aPolygon, startID);
  for (int32_t k = 0; k < aSideNum; ++k) {
    // k is multiplied by the double cTwoPi first, so the division is not an integer one: 6 sides
    // give steps of 60 degrees.
    const double a = k * cTwoPi / aSideNum;
    if (!w.Put({aCX + aRad * std::cos(a), aCY + aRad * std::sin(a)})) break;
  }
  if (!Finish(w, aPointNum)) return false;
  // Mirroring must come before turning, since the two do not commute. With a turn of 90 degrees
  // the vertex at (cx + r, cy) goes to the left and then to the bottom; turned first, it would
  // reach the top and stay there under the mirror.
  if (aMirrorX) Plg().MirrorXPolygon(aPolygon, startID, startID + aPointNum - 1, aCX);
  Turn(aPolygon, startID, aPointNum, aCX, aCY, aRotDeg);
  return true;
}

bool TM2dShapeDecoder::NSideStarToPolygon(double aCX, double aCY, double InnRad, double OutRad, int32_t aSideNum,
                                          double aRotDeg, bool aMirrorX, int32_t startID, TConstFPoints& aPolygon,
                                          int32_t& aPointNum) {
  aPointNum = 0;
  if (aSideNum < 1) return false;
  // Counted in 64 bits because twice a large side number would overflow int32_t.
  const int64_t n = 2 * int64_t(aSideNum);
  TShapeWriter w(aPolygon, startID);
  for (int64_t i = 0; i < n; ++i) {
    const double a = static_cast<double>(i) * cTwoPi / static_cast<double>(n);
    // Even indices lie on the outer radius, odd ones halfway between them on the inner. A star
    // with 5 sides has 10 points 36 degrees apart, the outer ones at 0, 72, 144, 216 and 288
    // degrees.
    const double r = i % 2 == 0 ? OutRad : InnRad;
    if (!w.Put({aCX + r * std::cos(a), aCY + r * std::sin(a)})) break;
  }
  if (!Finish(w, aPointNum)) return false;
  if (aMirrorX) Plg().MirrorXPolygon(aPolygon, startID, startID + aPointNum - 1, aCX);
  Turn(aPolygon, startID, aPointNum, aCX, aCY, aRotDeg);
  return true;
}

// ===== Round shapes =====

bool TM2dShapeDecoder::OvalToPolygon(double aCX, double aCY, double aRadX, double aRadY, double aRotDeg,
                                     int32_t startID, TConstFPoints& aPolygon, int32_t& aPointNum) {
  aPointNum = 0;
  if (!(aRadX > 0) || !(aRadY > 0)) return false;
  double rotDeg = aRotDeg;
  // The rest of the method assumes that the caps lie left and right, so a tall oval swaps its half
  // sizes and gets a quarter turn more.
  if (aRadX < aRadY) {  // built lying down, then stood up
    std::swap(aRadX, aRadY);
    rotDeg += 90;
    // Brings the angle back to at most 360: 300 + 90 = 390 becomes 30. Infinity is left out
    // because infinity minus infinity would be NaN.
    if (std::isfinite(rotDeg) && rotDeg > 360) rotDeg -= 360 * std::ceil((rotDeg - 360) / 360);
  }
  const double r = aRadY;
  const double dTheta = CircleSegmentAngle(r);
  if (!UsableStep(dTheta) || (std::numbers::pi / 2) / dTheta > cConstPointsCapacity) return false;
  // Centre of the right cap: half sizes 5 x 2 put it 3 to the right of cx. With equal half sizes
  // it falls on cx and the shape is a circle.
  const double x0 = aCX + (aRadX - r);
  const int64_t room = int64_t(cConstPointsCapacity) - startID;

  // The right cap's upper quarter, up to the first point left of x0. A point left of the
  // centre is not taken: when the straight sides are shorter than a step, its mirror image
  // would cross it and the outline would tie itself in a bow at top and bottom.
  TDynFPoints q;
  for (int64_t k = 0;; ++k) {
    // The test looks at the last point kept, before the next is made, so the first point that
    // passes x0 still belongs to the run and then ends it. The empty test protects back() on the
    // first pass.
    if (!q.empty() && !(q.back().X >= x0 && q.back().Y >= aCY)) break;
    const double a = static_cast<double>(k) * dTheta;
    const TFPoint p{x0 + r * std::cos(a), aCY + r * std::sin(a)};
    if (p.X < aCX) break;
    if (!q.empty() && SamePoint(q.back(), p)) continue;
    // Each point of the quarter appears four times in the outline. With 24 points kept and room
    // for 99, the next would need 4 * 25 = 100, so the shape is refused before anything is
    // written.
    if (4 * (int64_t(q.size()) + 1) > room) return false;  // the outline could not fit
    q.push_back(p);
  }
  TShapeWriter w(aPolygon, startID);
  // Four passes around the outline: the quarter itself, its mirror in X read backwards, the mirror
  // in both axes forwards, and the mirror in Y backwards. Reading the single mirrors backwards
  // keeps the whole run counter-clockwise. The leftmost point comes twice in a row, and the
  // rightmost is both first and last.
  for (const TFPoint& p : q) w.Put(p);
  for (auto it = q.rbegin(); it != q.rend(); ++it) w.Put({2 * aCX - it->X, it->Y});
  for (const TFPoint& p : q) w.Put({2 * aCX - p.X, 2 * aCY - p.Y});
  for (auto it = q.rbegin(); it != q.rend(); ++it) w.Put({it->X, 2 * aCY - it->Y});
  if (!Finish(w, aPointNum)) return false;
  Turn(aPolygon, startID, aPointNum, aCX, aCY, rotDeg);
  return true;
}

bool TM2dShapeDecoder::EllipseToPolygon(double aCX, double aCY, double aRadX, double aRadY, double aRotDeg,
                                        int32_t startID, TConstFPoints& aPolygon, int32_t& aPointNum) {
  aPointNum = 0;
  // Must come before the size check, because a zero aRadY is accepted here as a circle. The
  // rotation is not passed on; the circle starts at its rightmost point whatever aRotDeg is.
  if (IsEqual(aRadX, aRadY) || IsEqual(aRadY, 0))
    return CircleToPolygon(aCX, aCY, aRadX, startID, nullptr, oCCW, aPolygon, aPointNum);
  // aRadX near 0 is refused because it would become the short half size b, which is a divisor
  // below.
  if (IsEqual(aRadX, 0) || !(aRadX > 0) || !(aRadY > 0)) return false;
  const double a = std::max(aRadX, aRadY), b = std::min(aRadX, aRadY);
  // The ellipse is built with its long half size along X. A tall one is stood up at the end by an
  // extra turn of -90 degrees, which moves its starting point to the bottom.
  const double extraDeg = aRadX < aRadY ? -90.0 : 0.0;
  // The first step shrinks as the ellipse gets flatter: an axis ratio of 2 gives a tenth of
  // cShapePointTol, a ratio of 4 a twentieth.
  const double delta = cShapePointTol / ((a / b) * 5);

  // First quadrant in Y steps that grow by delta each point.
  const int64_t room = int64_t(cConstPointsCapacity) - startID;
  TDynFPoints q;
  // The run starts one delta above the centre line, not on it. The mirror images put a point just
  // above and one just below each end of the long axis, so no point is written exactly there and
  // none repeats there.
  double y = aCY + delta;
  for (;;) {
    // X follows from the ellipse equation: v is the height as a fraction of b, and a * sqrt(1 - v
    // * v) is the distance from the axis at that height.
    const double v = (y - aCY) / b;
    // A root of a negative argument (an ellipse thinner than the first step) is the tip.
    const TFPoint p{aCX + a * std::sqrt(std::max(1 - v * v, 0.0)), y};
    if (q.empty() || !SamePoint(q.back(), p)) {
      // The outline holds each quadrant point four times: stop as soon as it cannot fit.
      if (4 * (int64_t(q.size()) + 2) > room) return false;
      q.push_back(p);
    }
    // The step is the number of points so far times delta, so the heights above the centre are 1,
    // 2, 4, 7, 11, ... times delta. A skipped repeat leaves the step as it was, but y still moves
    // on.
    const double next = y + static_cast<double>(q.size()) * delta;
    // Steps too small to move y (far from the origin) would never end the run.
    if (!(next > y) || next - aCY > b || next <= aCY) break;
    y = next;
  }
  q.push_back({aCX, aCY + b});  // the top ends the quadrant (q[n])
  TShapeWriter w(aPolygon, startID);
  // Same mirroring and reading order as in OvalToPolygon. Here the shared points are the top and
  // the bottom, which come twice in a row.
  for (const TFPoint& p : q) w.Put(p);
  for (auto it = q.rbegin(); it != q.rend(); ++it) w.Put({2 * aCX - it->X, it->Y});
  for (const TFPoint& p : q) w.Put({2 * aCX - p.X, 2 * aCY - p.Y});
  for (auto it = q.rbegin(); it != q.rend(); ++it) w.Put({it->X, 2 * aCY - it->Y});
  if (!Finish(w, aPointNum)) return false;
  Turn(aPolygon, startID, aPointNum, aCX, aCY, aRotDeg + extraDeg);
  return true;
}

bool TM2dShapeDecoder::PieToPolygon(double aCX, double aCY, double aRad, double startAngleDeg, double endAngleDeg,
                                    int32_t startID, TConstFPoints& aPolygon, int32_t& aPointNum) {
  aPointNum = 0;
  if (!(aRad > 0) || !std::isfinite(startAngleDeg) || !std::isfinite(endAngleDeg)) return false;
  const double dTheta = CircleSegmentAngle(aRad);
  if (!UsableStep(dTheta)) return false;
  const double a0 = M2d().DegreeToRadian(startAngleDeg);
  double a1 = M2d().DegreeToRadian(endAngleDeg);
  // The rim runs counter-clockwise from the start to the end: an end below the start is
  // reached a whole turn later.
  if (a1 < a0) a1 += cTwoPi * std::ceil((a0 - a1) / cTwoPi);
  // Refuses a sweep with more steps than the buffer holds before the loop starts, since the angles
  // may be any finite numbers.
  if ((a1 - a0) / dTheta > cConstPointsCapacity) return false;
  const TFPoint c{aCX, aCY}, rim{aCX + aRad, aCY};
  TShapeWriter w(aPolygon, startID);
  w.Put(c);
  for (int64_t k = 0;; ++k) {
    const double a = a0 + static_cast<double>(k) * dTheta;
    // Stops below the end angle, and the exact end point follows after the loop. From 0 to 90
    // degrees at a step of 40 the rim points lie at 0, 40, 80 and 90.
    if (!(a < a1)) break;
    if (!w.PutNew(Turned(c, rim, a))) break;
  }
  w.Put(Turned(c, rim, a1));
  return Finish(w, aPointNum);
}

// ===== Donuts =====

bool TM2dShapeDecoder::CircleDonutToPolygon(double aCX, double aCY, double InnR, double OutR, TConstFPoints& aPolygon,
                                            int32_t& aPointNum) {
  aPointNum = 0;
  if (!(InnR > 0) || !(InnR < OutR)) return false;
  // Outline and hole are flattened independently, each at the step for its own radius, so their
  // points do not have to face each other. Both start at angle 0.
  TDynFPoints outer = Built([&](TConstFPoints& s, int32_t& n) { CircleToPolygon(aCX, aCY, OutR, 0, nullptr, oCCW, s, n); });
  TDynFPoints inner = Built([&](TConstFPoints& s, int32_t& n) { CircleToPolygon(aCX, aCY, InnR, 0, nullptr, oCCW, s, n); });
  return MergeHole(std::move(outer), std::move(inner), 0, aPolygon, aPointNum);
}

bool TM2dShapeDecoder::RectDonutToPolygon(double aCX, double aCY, double OutHalfW, double OutHalfH, double aLineW,
                                          double aRotDeg, int32_t startID, TConstFPoints& aPolygon,
                                          int32_t& aPointNum) {
  aPointNum = 0;
  if (!(OutHalfW > 0) || !(OutHalfH > 0) || !(aLineW > 0) || aLineW > std::min(OutHalfW, OutHalfH)) return false;
  TDynFPoints outer = Built([&](TConstFPoints& s, int32_t& n) { SqrRectToPolygon(aCX, aCY, OutHalfW, OutHalfH, 0, 0, s, n); });
  // A line width equal to the smaller half size leaves a hole with a zero half size.
  // SqrRectToPolygon refuses it, the run stays empty and MergeHole writes the solid rectangle:
  // half sizes 10 x 4 with width 4 would leave a hole of 6 x 0.
  TDynFPoints inner = Built([&](TConstFPoints& s, int32_t& n) {
    SqrRectToPolygon(aCX, aCY, OutHalfW - aLineW, OutHalfH - aLineW, 0, 0, s, n);
  });
  if (!MergeHole(std::move(outer), std::move(inner), startID, aPolygon, aPointNum)) return false;
  // Both parts are built unturned and the merged polygon is turned once, so the hole keeps its
  // place in the outline.
  Turn(aPolygon, startID, aPointNum, aCX, aCY, aRotDeg);
  return true;
}

bool TM2dShapeDecoder::SqrDonutToPolygon(double aCX, double aCY, double InnR, double OutR, double aRotDeg,
                                         int32_t startID, TConstFPoints& aPolygon, int32_t& aPointNum) {
  // InnR and OutR are half sides, so the ring width is their difference. The checks of the callee
  // cover the rest: InnR 0 gives the solid square, while a negative InnR or one not below OutR is
  // refused.
  return RectDonutToPolygon(aCX, aCY, OutR, OutR, OutR - InnR, aRotDeg, startID, aPolygon, aPointNum);
}

bool TM2dShapeDecoder::RndRectDonutToPolygon(double aCX, double aCY, double OutHalfW, double OutHalfH,
                                             double CornerRad, double aLineW, double aRotDeg, TCorners aCorners,
                                             int32_t startID, TConstFPoints& aPolygon, int32_t& aPointNum) {
  aPointNum = 0;
  if (!(OutHalfW > 0) || !(OutHalfH > 0) || !(aLineW > 0) || aLineW > std::min(OutHalfW, OutHalfH)) return false;
  if (IsEqual(CornerRad, 0))
    return RectDonutToPolygon(aCX, aCY, OutHalfW, OutHalfH, aLineW, aRotDeg, startID, aPolygon, aPointNum);
  TDynFPoints outer = Built([&](TConstFPoints& s, int32_t& n) {
    RndRectToPolygon(aCX, aCY, OutHalfW, OutHalfH, CornerRad, 0, nullptr, aCorners, 0, s, n);
  });
  // Subtracting the line width from the corner radius keeps the hole's corners concentric with the
  // outer ones: radius 3 and width 1 give a hole radius of 2, while radius 1 and width 2 give -1,
  // a sharp hole.
  const double iw = OutHalfW - aLineW, ih = OutHalfH - aLineW, ir = CornerRad - aLineW;
  TDynFPoints inner = Built([&](TConstFPoints& s, int32_t& n) {
    if (ir <= 0)
      SqrRectToPolygon(aCX, aCY, iw, ih, 0, 0, s, n);
    else
      RndRectToPolygon(aCX, aCY, iw, ih, ir, 0, nullptr, aCorners, 0, s, n);
  });
  if (!MergeHole(std::move(outer), std::move(inner), startID, aPolygon, aPointNum)) return false;
  Turn(aPolygon, startID, aPointNum, aCX, aCY, aRotDeg);
  return true;
}

bool TM2dShapeDecoder::RndSqrDonutToPolygon(double aCX, double aCY, double OutHalfW, double InnHalfW, double CornerRad,
                                            double aRotDeg, TCorners aCorners, TConstFPoints& aPolygon,
                                            int32_t& aPointNum) {
  // Half sides become a ring width as in SqrDonutToPolygon, and the result starts at index 0.
  return RndRectDonutToPolygon(aCX, aCY, OutHalfW, OutHalfW, CornerRad, OutHalfW - InnHalfW, aRotDeg, aCorners, 0,
                               aPolygon, aPointNum);
}

// A round hole as wide as the square or wider would not lie inside it.
bool TM2dShapeDecoder::SqrRndDonutToPolygon(double aCX, double aCY, double OutHalfW, double InnRad, double aRotDeg,
                                            TConstFPoints& aPolygon, int32_t& aPointNum) {
  aPointNum = 0;
  if (!(OutHalfW > 0) || !(InnRad > 0) || !(InnRad < OutHalfW)) return false;
  TDynFPoints outer = Built([&](TConstFPoints& s, int32_t& n) { SqrRectToPolygon(aCX, aCY, OutHalfW, OutHalfW, 0, 0, s, n); });
  TDynFPoints inner = Built([&](TConstFPoints& s, int32_t& n) { CircleToPolygon(aCX, aCY, InnRad, 0, nullptr, oCCW, s, n); });
  if (!MergeHole(std::move(outer), std::move(inner), 0, aPolygon, aPointNum)) return false;
  Turn(aPolygon, 0, aPointNum, aCX, aCY, aRotDeg);
  return true;
}

bool TM2dShapeDecoder::OvalDonutToPolygon(double aCX, double aCY, double aRadX, double aRadY, double aLineW,
                                          TConstFPoints& aPolygon, int32_t& aPointNum) {
  aPointNum = 0;
  if (!(aRadX > 0) || !(aRadY > 0) || !(aLineW <= std::min(aRadX, aRadY))) return false;
  TDynFPoints outer = Built([&](TConstFPoints& s, int32_t& n) { OvalToPolygon(aCX, aCY, aRadX, aRadY, 0, 0, s, n); });
  // At a line width equal to the smaller half size the hole loses its height or width,
  // OvalToPolygon refuses it and the solid oval remains.
  TDynFPoints inner = Built([&](TConstFPoints& s, int32_t& n) {
    OvalToPolygon(aCX, aCY, aRadX - aLineW, aRadY - aLineW, 0, 0, s, n);
  });
  return MergeHole(std::move(outer), std::move(inner), 0, aPolygon, aPointNum);
}

bool TM2dShapeDecoder::EllipseDonutToPolygon(double aCX, double aCY, double aRadX, double aRadY, double aLineW,
                                             TConstFPoints& aPolygon, int32_t& aPointNum) {
  aPointNum = 0;
  if (!(aRadX > 0) || !(aRadY > 0) || !(aLineW <= std::min(aRadX, aRadY))) return false;
  TDynFPoints outer = Built([&](TConstFPoints& s, int32_t& n) { EllipseToPolygon(aCX, aCY, aRadX, aRadY, 0, 0, s, n); });
  // A hole with a zero half size is no hole; as an ellipse it would read as a circle of the
  // other half size, wider than the outline.
  const double ix = aRadX - aLineW, iy = aRadY - aLineW;
  TDynFPoints inner;
  if (!IsEqual(ix, 0) && !IsEqual(iy, 0))
    inner = Built([&](TConstFPoints& s, int32_t& n) { EllipseToPolygon(aCX, aCY, ix, iy, 0, 0, s, n); });
  return MergeHole(std::move(outer), std::move(inner), 0, aPolygon, aPointNum);
}

// ===== Thick lines =====

namespace {

// Boxes are written as (left, bottom), (right, bottom), (right, top), (left, top).
bool WriteBox(double l, double b, double r, double t, int32_t startID, TConstFPoints& aPolygon, int32_t& aPointNum) {
  // Takes the bounds as they come and does not sort them or check for a positive size; SqrLine
  // orders them with min and max.
  TShapeWriter w(aPolygon, startID);
  w.Put({l, b}) && w.Put({r, b}) && w.Put({r, t}) && w.Put({l, t});
  return Finish(w, aPointNum);
}

// The square-ended line; aExtend pushes the ends out by half the width.
bool SqrLine(double sX, double sY, double eX, double eY, double lineW, bool aExtend, int32_t startID,
             TConstFPoints& aPolygon, int32_t& aPointNum) {
  aPointNum = 0;
  const double c = lineW / 2;
  const bool sameX = IsEqual(sX, eX), sameY = IsEqual(sY, eY);
  // A point has no direction, so both variants give a square of side lineW about it, with or
  // without extension.
  if (sameX && sameY) return WriteBox(sX - c, sY - c, sX + c, sY + c, startID, aPolygon, aPointNum);
  const double ext = aExtend ? c : 0;
  // Besides giving an exact box, this branch keeps vertical segments away from the slope below,
  // which divides by eX - sX.
  if (sameX)
    return WriteBox(sX - c, std::min(sY, eY) - ext, sX + c, std::max(sY, eY) + ext, startID, aPolygon, aPointNum);
  if (sameY) {
    if (aExtend) return WriteBox(std::min(sX, eX) - c, sY - c, std::max(sX, eX) + c, eY + c, startID, aPolygon, aPointNum);
    return WriteBox(std::min(sX, eX), sY - c, std::max(sX, eX), eY + c, startID, aPolygon, aPointNum);
  }
  TFPoint s{sX, sY}, e{eX, eY};
  if (aExtend) {
    const double L = std::hypot(eX - sX, eY - sY);
    const double ux = (eX - sX) / L, uy = (eY - sY) / L;
    // (ux, uy) is the unit vector from start to end; each end moves outwards along it by half the
    // width. L cannot be 0 here because coinciding ends have returned above.
    s = {sX - ux * c, sY - uy * c};
    e = {eX + ux * c, eY + uy * c};
  }
  const double phi = std::atan((eY - sY) / (eX - sX));  // within -90 .. 90 degrees whatever the direction
  // (nx, ny) is half the width at right angles to the segment, and it points upwards because the
  // cosine is not negative. From (0, 0) to (3, 4) with width 2 it is (-0.8, 0.6), and without
  // extension the corners are (-0.8, 0.6), (0.8, -0.6), (3.8, 3.4), (2.2, 4.6).
  const double nx = -c * std::sin(phi), ny = c * std::cos(phi);
  TShapeWriter w(aPolygon, startID);
  w.Put({s.X + nx, s.Y + ny}) && w.Put({s.X - nx, s.Y - ny}) && w.Put({e.X - nx, e.Y - ny}) &&
      w.Put({e.X + nx, e.Y + ny});
  return Finish(w, aPointNum);
}

}  // namespace

bool TM2dShapeDecoder::SqrLineToPolygon_Extend(double sX, double sY, double eX, double eY, double lineW,
                                               int32_t startID, TConstFPoints& aPolygon, int32_t& aPointNum) {
  return SqrLine(sX, sY, eX, eY, lineW, true, startID, aPolygon, aPointNum);
}

bool TM2dShapeDecoder::SqrLineToPolygon_NoExtend(double sX, double sY, double eX, double eY, double lineW,
                                                 int32_t startID, TConstFPoints& aPolygon, int32_t& aPointNum) {
  return SqrLine(sX, sY, eX, eY, lineW, false, startID, aPolygon, aPointNum);
}

bool TM2dShapeDecoder::RectLineToPolygon(double sX, double sY, double eX, double eY, double rectW, double rectH,
                                         int32_t startID, TConstFPoints& aPolygon, int32_t& aPointNum) {
  aPointNum = 0;
  if (IsEqual(rectW, 0)) return false;
  if (IsEqual(rectH, 0)) return RndLineToPolygon(sX, sY, eX, eY, rectW, nullptr, startID, aPolygon, aPointNum);
  const double a = rectH / 2, b = rectW / 2;
  // Corners of the brush at the start, and below at the end, counter-clockwise from the lower
  // left. The indices must keep this order, since the hull picks corners by quadrant.
  const TFPoint S[4] = {{sX - b, sY - a}, {sX + b, sY - a}, {sX + b, sY + a}, {sX - b, sY + a}};
  const TFPoint E[4] = {{eX - b, eY - a}, {eX + b, eY - a}, {eX + b, eY + a}, {eX - b, eY + a}};
  double theta = 0;
  M2d().VectorAngle_Degree(eX - sX, eY - sY, theta);
  // The quadrant test below needs an angle within one turn.
  M2d().RegularDegree_Float(theta);
  // The hexagonal hull: from the start corner that leads in the direction's quadrant.
  const int q = theta < 90 ? 0 : theta < 180 ? 1 : theta < 270 ? 2 : 3;
  // i0 is the corner that trails the movement, i2 the one opposite. The hull leaves out the
  // start's i2 and the end's i0, which the sweep covers. From (0, 0) to (10, 5) with a 2 x 2 brush
  // it is (1, -1), (11, 4), (11, 6), (9, 6), (-1, 1), (-1, -1).
  const int i1 = (q + 1) % 4, i2 = (q + 2) % 4, i3 = (q + 3) % 4, i0 = q;
  TShapeWriter w(aPolygon, startID);
  w.Put(S[i1]) && w.Put(E[i1]) && w.Put(E[i2]) && w.Put(E[i3]) && w.Put(S[i3]) && w.Put(S[i0]);
  return Finish(w, aPointNum);
}

bool TM2dShapeDecoder::RndLineToPolygon(double sX, double sY, double eX, double eY, double lineW,
                                        const double* pDTheta, int32_t startID, TConstFPoints& aPolygon,
                                        int32_t& aPointNum) {
  aPointNum = 0;
  // A segment without length has no direction to turn to, so a dot is a circle of the line's
  // width.
  if (IsEqual(sX, eX) && IsEqual(sY, eY))
    return CircleToPolygon(sX, sY, lineW / 2, startID, nullptr, oCCW, aPolygon, aPointNum);
  const double L = std::hypot(eX - sX, eY - sY);
  double deg = 0;
  M2d().VectorAngle_Degree(eX - sX, eY - sY, deg);
  // The line is built lying flat about its midpoint and turned into its direction. From (0, 0) to
  // (6, 8) with width 2 the length is 10, so the half sizes are 6 x 1 about (3, 4). The corner
  // radius equals the half height, which makes the ends half circles; a width of 0 or less fails
  // the size checks there.
  return RndRectToPolygon((sX + eX) / 2, (sY + eY) / 2, (L + lineW) / 2, lineW / 2, lineW / 2, deg, pDTheta,
                          TCorners{cnUpperRight, cnUpperLeft, cnLowerLeft, cnLowerRight}, startID, aPolygon,
                          aPointNum);
}

// ===== Thick arcs =====

namespace {

// The four points where the ends of a thick arc cut its outer and inner side. The outer pair
// bounds the outer arc, the inner pair the inner arc.
struct TArcEnds {
  TFPoint outerS, innerS, outerE, innerE;
};

// Outer and inner points of an end at half width w: along the expand vector when given,
// else along the radius.
void EndPoints(const TFPoint& c, const TFPoint& p, const TFPoint* pExpand, double w, TFPoint& outer, TFPoint& inner) {
  TFPoint v = pExpand != nullptr ? *pExpand : TFPoint{p.X - c.X, p.Y - c.Y};
  const double len = std::hypot(v.X, v.Y);
  // Any length of expand vector will do, but it must have one, and without a vector the end must
  // not lie on the centre. The vector has to point away from the centre, or outer and inner trade
  // places. Centre (0, 0), end (5, 0) and w = 1 give outer (6, 0) and inner (4, 0).
  v = {v.X / len, v.Y / len};
  outer = {p.X + w * v.X, p.Y + w * v.Y};
  inner = {p.X - w * v.X, p.Y - w * v.Y};
}

TArcEnds ArcEnds(const TFPoint& c, const TFPoint& s, const TFPoint& e, double w, const TFPoint* pS,
                 const TFPoint* pE) {
  TArcEnds ends;
  EndPoints(c, s, pS, w, ends.outerS, ends.innerS);
  EndPoints(c, e, pE, w, ends.outerE, ends.innerE);
  return ends;
}

}  // namespace

bool TM2dShapeDecoder::SqrArcToPolygon(const TFPoint& arcCenter, const TFPoint& arcStart, const TFPoint& arcEnd,
                                       TRotateOrient arcOrient, double lineW, int32_t StartID,
                                       const TFPoint* pArcStartExpandVector, const TFPoint* pArcEndExpandVector,
                                       double* pArcSegLength, TConstFPoints& aPolygon, int32_t& aPointNum) {
  aPointNum = 0;
  const double chord = std::hypot(arcEnd.X - arcStart.X, arcEnd.Y - arcStart.Y);
  // The flattening takes ends closer than cShapePointTol for a full circle, so a tiny arc would
  // turn into a ring. It is drawn as a straight piece instead; coinciding ends stay here and do
  // give the ring.
  if (!IsEqual(chord, 0) && chord < cShapePointTol)
    return SqrLineToPolygon_NoExtend(arcStart.X, arcStart.Y, arcEnd.X, arcEnd.Y, lineW, StartID, aPolygon, aPointNum);
  const TArcEnds ends = ArcEnds(arcCenter, arcStart, arcEnd, lineW / 2, pArcStartExpandVector, pArcEndExpandVector);
  // The inner arc is kept aside because it is needed backwards, and its place in aPolygon is known
  // after the outer arc has been written.
  const TDynFPoints inner = Built([&](TConstFPoints& s, int32_t& n) {
    ArcToPolyLine01(arcCenter, ends.innerS, ends.innerE, arcOrient, s, n, pArcSegLength);
  });
  int32_t outerNum = 0;
  // Written straight into the caller's buffer. It also overwrites the segment length left by the
  // inner arc, so pArcSegLength ends with the value for the outer radius.
  if (!ArcToPolyLine02(arcCenter, ends.outerS, ends.outerE, arcOrient, StartID, aPolygon, outerNum, pArcSegLength))
    return false;
  TShapeWriter w(aPolygon, StartID + outerNum);
  // Going back along the inner side closes the loop: outer start, outer end, inner end, inner
  // start. The two jumps between the arcs are the straight cut ends.
  for (auto it = inner.rbegin(); it != inner.rend(); ++it)
    if (!w.Put(*it)) break;
  if (w.Overflowed()) return false;
  aPointNum = outerNum + w.Written();
  return true;
}

bool TM2dShapeDecoder::RndArcToPolygon(const TFPoint& arcCenter, const TFPoint& arcStart, const TFPoint& arcEnd,
                                       TRotateOrient arcOrient, double lineW, int32_t StartID,
                                       const TFPoint* pArcStartExpandVector, const TFPoint* pArcEndExpandVector,
                                       double* pArcSegLength, TConstFPoints& aPolygon, int32_t& aPointNum) {
  aPointNum = 0;
  // A closed arc has no ends to round, so the ring does. This test must come before the next one:
  // coinciding ends also have a distance below the tolerance and would become a dot.
  if (SamePoint(arcStart, arcEnd))
    return SqrArcToPolygon(arcCenter, arcStart, arcEnd, arcOrient, lineW, StartID, pArcStartExpandVector, nullptr,
                           pArcSegLength, aPolygon, aPointNum);
  if (std::hypot(arcEnd.X - arcStart.X, arcEnd.Y - arcStart.Y) < cShapePointTol)
    return RndLineToPolygon(arcStart.X, arcStart.Y, arcEnd.X, arcEnd.Y, lineW, nullptr, StartID, aPolygon, aPointNum);

  const double w = lineW / 2;
  const double R = std::hypot(arcStart.X - arcCenter.X, arcStart.Y - arcCenter.Y);
  TArcEnds ends = ArcEnds(arcCenter, arcStart, arcEnd, w, pArcStartExpandVector, pArcEndExpandVector);
  TDynFPoints inner;
  // Half the width exceeds the arc's radius, so the inner points would fall beyond the centre.
  // With both ends on radius R they are at most 2R apart, which is less than 2w, so the end
  // circles do meet.
  if (w > R) {
    // The inner side shrinks to one point: where the end circles meet, nearer the centre.
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!TM2dQueryer::Instance()->Intersected_Circle01(arcStart.X, arcStart.Y, w, arcEnd.X, arcEnd.Y, w, x1, y1, x2, y2))
      return false;
    const double d1 = std::hypot(x1 - arcCenter.X, y1 - arcCenter.Y), d2 = std::hypot(x2 - arcCenter.X, y2 - arcCenter.Y);
    // Example about the origin with w = 1.5: ends (1, 0) and (0, 1) give circles crossing near
    // (1.44, 1.44) and (-0.44, -0.44), and the second is taken. Both caps then run to this one
    // point.
    const TFPoint x = d1 < d2 ? TFPoint{x1, y1} : TFPoint{x2, y2};
    ends.innerS = ends.innerE = x;
    inner.push_back(x);
  } else {
    inner = Built([&](TConstFPoints& s, int32_t& n) {
      ArcToPolyLine01(arcCenter, ends.innerS, ends.innerE, arcOrient, s, n, pArcSegLength);
    });
  }
  // Outer arc, end cap, inner arc backwards, start cap; each flattening skips a first point
  // equal to the one before it.
  int32_t pos = StartID, n = 0;
  // The pieces must follow each other in this order without gaps, because each flattening compares
  // its first point with the one just before pos.
  if (!ArcToPolyLine02(arcCenter, ends.outerS, ends.outerE, arcOrient, pos, aPolygon, n, pArcSegLength)) return false;
  pos += n;
  // The cap is an arc about the end point itself, from its outer to its inner point in the arc's
  // own turning sense, which leads it around the outside of the end. The start cap does the same
  // from inner to outer.
  if (!ArcToPolyLine02(arcEnd, ends.outerE, ends.innerE, arcOrient, pos, aPolygon, n)) return false;
  pos += n;
  TShapeWriter back(aPolygon, pos);
  for (auto it = inner.rbegin(); it != inner.rend(); ++it)
    if (!back.Put(*it)) break;
  if (back.Overflowed()) return false;
  pos += back.Written();
  if (!ArcToPolyLine02(arcStart, ends.innerS, ends.outerS, arcOrient, pos, aPolygon, n)) return false;
  pos += n;
  // The count is set at the very end, so a refusal in any of the four pieces leaves it at 0.
  aPointNum = pos - StartID;
  return true;
}

// ===== Thermals and moire =====

namespace {

bool ThermalValid(double InnDia, double OutDia, double GapW, int32_t SpokeNum) {
  // An inner diameter of 0 passes, while equal diameters or a gap of 0 do not. NaN fails the >=
  // comparisons.
  return InnDia >= 0 && OutDia >= 0 && GapW >= 0 && !IsEqual(OutDia, InnDia) && !(InnDia > OutDia) &&
         !IsEqual(GapW, 0) && SpokeNum >= 1;
}

}  // namespace

bool TM2dShapeDecoder::CircleThermalRndToPolygon(double aCX, double aCY, double InnDia, double OutDia, double GapW,
                                                 int32_t SpokeNum, double aRotDeg, int32_t startID,
                                                 TDynIntegers& PolygonStartIDs, TConstFPoints& aPolygon,
                                                 int32_t& aPointNum) {
  aPointNum = 0;
  PolygonStartIDs.clear();
  if (!ThermalValid(InnDia, OutDia, GapW, SpokeNum)) return false;
  // Mid radius and width of the ring: diameters 6 and 10 give Rm = 4 and w = 2.
  const double Rm = (InnDia + OutDia) / 4, w = std::fabs(OutDia - InnDia) / 2;
  const double g = std::max(std::min(GapW, Rm - w), 0.0);
  // Angle between the ends of neighbouring centre lines. The round caps reach into the gap, so the
  // caps' share is added to the gap's own angle. With Rm = 4, w = 2 and a gap of 1 it is asin(0.5)
  // + 0.25, about 0.774 radians, and 4 spokes leave beta of about 0.797. The min keeps the arcsine
  // defined when w exceeds Rm, as with an inner diameter of 0.
  double alpha = std::asin(std::min(w / Rm, 1.0)) + g / Rm;
  double beta = (cTwoPi - SpokeNum * alpha) / SpokeNum;
  // When the gaps need more than the full turn, the excess becomes the length of the pieces and
  // the gap is computed anew, so alpha + beta remains one turn divided by SpokeNum and the pieces
  // stay evenly spread.
  if (beta < 0) {
    beta = std::fabs(beta);
    alpha = (cTwoPi - SpokeNum * beta) / SpokeNum;
  }
  const TFPoint c{aCX, aCY}, rim{aCX + Rm, aCY};
  TDynIntegers starts;
  int32_t written = 0;
  // Starting half a gap after 0 centres the first gap on angle 0, before aRotDeg is applied.
  double theta = alpha / 2;
  for (int32_t k = 0; k < SpokeNum; ++k) {
    starts.push_back(written);
    // The pieces of a valid thermal always have an outline; a refused one did not fit.
    int32_t n = 0;
    if (!RndArcToPolygon(c, Turned(c, rim, theta), Turned(c, rim, theta + beta), oCCW, w, startID + written, nullptr,
                         nullptr, nullptr, aPolygon, n))
      return false;
    written += n;
    theta += beta + alpha;
  }
  // All pieces turn together about the common centre once they are written. The start indices are
  // handed over after that, so a refused piece leaves PolygonStartIDs empty.
  Turn(aPolygon, startID, written, aCX, aCY, aRotDeg);
  PolygonStartIDs = std::move(starts);
  aPointNum = written;
  return written > 0;
}

bool TM2dShapeDecoder::CircleThermalSqrToPolygon(double aCX, double aCY, double InnDia, double OutDia, double GapW,
                                                 int32_t SpokeNum, double aRotDeg, int32_t startID,
                                                 TDynIntegers& PolygonStartIDs, TConstFPoints& aPolygon,
                                                 int32_t& aPointNum) {
  aPointNum = 0;
  PolygonStartIDs.clear();
  if (!ThermalValid(InnDia, OutDia, GapW, SpokeNum)) return false;
  const double Rm = (InnDia + OutDia) / 4, w = std::fabs(OutDia - InnDia) / 2;
  // Gaps as wide as the mid diameter, or gaps that leave no room for the pieces, have no
  // outline: the arcsine has no value, or the pieces would overlap as near-full arcs.
  if (!(GapW < 2 * Rm)) return false;
  // Angle whose chord at the mid radius is GapW: with Rm = 4 and a gap of 4 it is 2 * asin(0.5),
  // 60 degrees. Four spokes then leave pieces of 30 degrees, while six leave nothing and are
  // refused below.
  const double alpha = 2 * std::asin((GapW / 2) / Rm);
  const double beta = (cTwoPi - SpokeNum * alpha) / SpokeNum;
  if (!(beta > 0)) return false;
  const TFPoint c{aCX, aCY}, rim{aCX + Rm, aCY};
  TDynIntegers starts;
  int32_t written = 0;
  double theta = alpha / 2;
  for (int32_t k = 0; k < SpokeNum; ++k) {
    starts.push_back(written);
    // The ends are cut along the middle direction of the neighbouring gap, not along their own
    // radius. The end vector of one piece has the same direction as the start vector of the next,
    // which makes the two sides of a gap parallel.
    const TFPoint vS{std::cos(theta - alpha / 2), std::sin(theta - alpha / 2)};
    const TFPoint vE{std::cos(theta + beta + alpha / 2), std::sin(theta + beta + alpha / 2)};
    int32_t n = 0;
    if (!SqrArcToPolygon(c, Turned(c, rim, theta), Turned(c, rim, theta + beta), oCCW, w, startID + written, &vS, &vE,
                         nullptr, aPolygon, n))
      return false;
    written += n;
    theta += beta + alpha;
  }
  Turn(aPolygon, startID, written, aCX, aCY, aRotDeg);
  PolygonStartIDs = std::move(starts);
  aPointNum = written;
  return true;
}

bool TM2dShapeDecoder::MoireToPolygon(const TFPoint& aMorCXY, double aMorOutDiaW, double aMorRingThickness,
                                      double aMorRingGap, uint8_t aMorRingNum, double aMorCrossHairThickness,
                                      double aMorCrossHairLength, TLineEndType aMorCrossHairEndType, double aRotDeg,
                                      TDynIntegers& PolygonStartIDs, TConstFPoints& aPolygon, int32_t& aPointNum) {
  aPointNum = 0;
  PolygonStartIDs.clear();
  const double cx = aMorCXY.X, cy = aMorCXY.Y;
  TDynIntegers starts;
  int32_t written = 0;
  bool overflow = false;
  // Appends one piece built by aMake at the current end of the output. A piece that should
  // have an outline (aHasOutline) and has none did not fit.
  const auto piece = [&](bool aHasOutline, auto aMake) {
    // The start index is recorded even if the piece stays empty, so the number of entries does not
    // depend on the sizes given.
    starts.push_back(written);
    int32_t n = 0;
    aMake(written, n);
    if (n == 0 && aHasOutline) overflow = true;
    written += n;
  };
  double r = aMorOutDiaW / 2;
  for (int i = 0; i < aMorRingNum && !overflow; ++i) {
    const double outR = r, innR = r - aMorRingThickness;
    // With diameter 10, thickness 1 and gap 1 the rings span 5 to 4, 3 to 2 and 1 to 0, the last
    // one a disc. A fourth would have outer radius -1: it is recorded as an empty piece and is not
    // taken for an overflow.
    piece(outR > 0, [&](int32_t at, int32_t& n) {
      TDynFPoints outer = Built([&](TConstFPoints& s, int32_t& k) { CircleToPolygon(cx, cy, outR, 0, nullptr, oCCW, s, k); });
      // The innermost ring may close up: then it is a disc.
      TDynFPoints inner;
      if (innR > 0)
        inner = Built([&](TConstFPoints& s, int32_t& k) { CircleToPolygon(cx, cy, innR, 0, nullptr, oCCW, s, k); });
      MergeHole(std::move(outer), std::move(inner), at, aPolygon, n);
    });
    r -= aMorRingThickness + aMorRingGap;
  }
  const double l = aMorCrossHairLength / 2;
  const double rad = M2d().DegreeToRadian(aRotDeg);
  const auto bar = [&](TFPoint a, TFPoint b) {
    // The thick lines take no rotation, so the end points are turned before the bar is built. The
    // rings need no turn, being round.
    a = Turned(aMorCXY, a, rad), b = Turned(aMorCXY, b, rad);
    // Decides whether an empty result means a full buffer. The square-ended line has no size check
    // and writes four corners for any finite input, while the round one refuses a thickness of 0
    // or less; such a bar is an empty piece. One infinite or NaN term spoils the sum, so a single
    // test covers all the values.
    const bool hasOutline = aMorCrossHairEndType == leSqrExtend || aMorCrossHairEndType == leSqrFlat
                                ? std::isfinite(a.X + a.Y + b.X + b.Y + aMorCrossHairThickness)
                                : aMorCrossHairThickness > 0 && std::isfinite(aMorCrossHairThickness);
    piece(hasOutline, [&](int32_t at, int32_t& n) {
      switch (aMorCrossHairEndType) {
        case leSqrExtend: SqrLineToPolygon_Extend(a.X, a.Y, b.X, b.Y, aMorCrossHairThickness, at, aPolygon, n); break;
        case leSqrFlat: SqrLineToPolygon_NoExtend(a.X, a.Y, b.X, b.Y, aMorCrossHairThickness, at, aPolygon, n); break;
        default: RndLineToPolygon(a.X, a.Y, b.X, b.Y, aMorCrossHairThickness, nullptr, at, aPolygon, n); break;
      }
    });
  };
  if (!overflow) bar({cx - l, cy}, {cx + l, cy});
  if (!overflow) bar({cx, cy - l}, {cx, cy + l});
  if (overflow) return false;
  // Start indices and count are handed over together after the last piece, so an overflow anywhere
  // reports no pieces at all.
  PolygonStartIDs = std::move(starts);
  aPointNum = written;
  return written > 0;
}

// ===== Polylines =====

bool TM2dShapeDecoder::RndPolyLineToPolygon(PVecPoint aPointHead, PVecPoint aPointTail, double lineW, double aRotDeg,
                                            TConstFPoints& aPolygon, int32_t& aPointNum) {
  aPointNum = 0;
  if (aPointHead == nullptr || !(lineW > 0) || !std::isfinite(lineW)) return false;
  // The chain from the head to the tail (or its end), repeated points dropped.
  TDynFPoints line;
  // A null tail, or one that is not in the chain, takes the points up to the end of the list; such
  // a list must therefore end in null. Repeats are dropped between neighbours, so a polyline that
  // returns to its start keeps its last point. One coordinate that is not finite refuses the whole
  // polyline.
  for (PVecPoint p = aPointHead; p != nullptr; p = p->next) {
    if (!std::isfinite(p->XY.X) || !std::isfinite(p->XY.Y)) return false;
    if (line.empty() || !SamePoint(line.back(), p->XY)) line.push_back(p->XY);
    if (p == aPointTail) break;
  }
  // The turning centre is the middle of the polyline's extent, which is also the middle of
  // the outline's: the symbol turns in place.
  const auto [minX, maxX] = std::minmax_element(line.begin(), line.end(), [](auto& a, auto& b) { return a.X < b.X; });
  const auto [minY, maxY] = std::minmax_element(line.begin(), line.end(), [](auto& a, auto& b) { return a.Y < b.Y; });
  const double cx = (minX->X + maxX->X) / 2, cy = (minY->Y + maxY->Y) / 2;

  // A dot and a single segment are the round line itself; longer polylines are the polygon
  // manager's round-joined buffer, written without its closing point.
  const double w = lineW / 2;
  bool ok;
  if (line.size() == 1) {
    ok = CircleToPolygon(line[0].X, line[0].Y, w, 0, nullptr, oCCW, aPolygon, aPointNum);
  } else if (line.size() == 2) {
    ok = RndLineToPolygon(line[0].X, line[0].Y, line[1].X, line[1].Y, lineW, nullptr, 0, aPolygon, aPointNum);
  } else {
    // The outline turns once around, all of it on arcs of radius w, and each arc loses less
    // than one point to rounding: an outline that cannot fit is refused before it is built.
    const double dTheta = CircleSegmentAngle(w);
    if (!UsableStep(dTheta) || cTwoPi / dTheta > cConstPointsCapacity + 2.0 * static_cast<double>(line.size()))
      return false;
    TDynFPoints outline;
    Plg().PolyLineBuffer01(line, w, outline);
    // The closing point goes because the outline is written open like the other symbols. Fewer
    // than 3 points left enclose no area and count as failure.
    if (outline.size() >= 2 && SamePoint(outline.front(), outline.back())) outline.pop_back();
    ok = outline.size() >= 3 && WriteRun(outline, 0, aPolygon, aPointNum);
  }
  if (!ok) {
    aPointNum = 0;
    return false;
  }
  // The centre was measured on the centre line before the outline was built, so dots, single
  // segments and longer chains all turn about the same kind of point.
  Turn(aPolygon, 0, aPointNum, cx, cy, aRotDeg);
  return true;
}

bool TM2dShapeDecoder::BezierPolyLineToPolyLines(PBzPoint aBzPtHead, PBzPoint aBzPtTail, double aRotDeg,
                                                 TConstFPoints& Lines, int32_t& aPointNum) {
  (void)aRotDeg;
  aPointNum = 0;
  if (aBzPtHead == nullptr) return false;
  double minLen = 0.001;
  // The minimum sample distance is fixed at 0.001 inch and has to be given in the unit of the
  // data: for millimetres that is 0.0254. SetDataUnit must therefore match the points before this
  // call.
  TM2dUnitSwitcher::Instance()->UnitSwitchFromA2B(0.001, uInch, FDataUnit, minLen);
  return TM2dEditor::Instance()->Convert_BzCurvesToTConstFPoints(aBzPtHead, aBzPtTail, FDataUnit, 0, false, &minLen,
                                                                 btCubic, Lines, aPointNum);
}

bool TM2dShapeDecoder::BSPlineToPolyLines(PVecPoint aBsPtHead, PVecPoint aBsPtTail, double aRotDeg,
                                          TConstFPoints& Lines, int32_t& aPointNum) {
  (void)aRotDeg;
  aPointNum = 0;
  if (aBsPtHead == nullptr) return false;
  double minLen = 0.001;
  // Same conversion of the minimum distance as for the Bezier chain, so both curve kinds are
  // sampled equally finely in any data unit.
  TM2dUnitSwitcher::Instance()->UnitSwitchFromA2B(0.001, uInch, FDataUnit, minLen);
  return TM2dEditor::Instance()->Convert_BSplinesToTConstFPoints(aBsPtHead, aBsPtTail, FDataUnit, 0, false, &minLen,
                                                                 Lines, aPointNum);
}
