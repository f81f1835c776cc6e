// Compiled once per instruction set by Highway's foreach_target; HWY_ONCE holds the
// dispatching entry points. A build without Highway gets the plain loop.
#if !defined(CROSS_HAVE_HWY)
#include <cmath>

#include "M2dSimd.h"

bool M2dArcBlockPoints(double cx, double cy, double dx, double dy, double bc, double bs, const double* offCos,
                       const double* offSin, int32_t n, double prevX, double prevY, TFPoint* aOut) {
  bool repeat = false;
  for (int32_t j = 0; j < n; ++j) {
    const double cosA = bc * offCos[j] - bs * offSin[j], sinA = bs * offCos[j] + bc * offSin[j];
    const double x = cx + (dx * cosA - dy * sinA), y = cy + (cosA * dy + dx * sinA);
    repeat |= std::fabs(x - prevX) <= cFloatEqualEps && std::fabs(y - prevY) <= cFloatEqualEps;
    aOut[j] = {x, y};
    prevX = x, prevY = y;
  }
  return repeat;
}

size_t M2dPointToSegmentsBlock(const TFPoint*, const TFPoint*, const TFPoint*, bool, size_t, TFPoint*, double*) {
  return 0;
}

int64_t M2dSimdTarget() { return 0; }
#else
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "M2dSimd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <cmath>

#include "M2dSimd.h"

HWY_BEFORE_NAMESPACE();
namespace m2d_simd {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Every point is computed in lanes, the last vector padded, and never by scalar code here:
// under the per-target code options the compiler may fuse a scalar multiply and add, and
// the scalar tail would then differ from the vector lanes. Each point's predecessor is
// computed again from the offsets one place earlier (the same bits as that point), rather
// than read back from memory just written, which would stall on store forwarding; the
// first point's predecessor is (prevX, prevY).
bool ArcBlockPoints(double cx, double cy, double dx, double dy, double bc, double bs, const double* offCos,
                    const double* offSin, int32_t n, double prevX, double prevY, TFPoint* aOut) {
  const hn::ScalableTag<double> d;
  using V = hn::Vec<decltype(d)>;
  constexpr int32_t kMax = 16;
  const int32_t lanes = static_cast<int32_t>(hn::Lanes(d));
  n = std::clamp(n, 0, kMax);
  const V CX = hn::Set(d, cx), CY = hn::Set(d, cy), DX = hn::Set(d, dx), DY = hn::Set(d, dy);
  const V BC = hn::Set(d, bc), BS = hn::Set(d, bs), eps = hn::Set(d, cFloatEqualEps);
  // The caller's arrays are padded for vectors of up to cArcKernelPad lanes; wider ones
  // (scalable vectors) work on padded copies.
  constexpr bool kWide = hn::MaxLanes(d) > static_cast<size_t>(cArcKernelPad);
  constexpr size_t kRoom = kWide ? 1 + kMax + hn::MaxLanes(d) : 1;
  double ocCopy[kRoom], osCopy[kRoom];
  TFPoint outCopy[kRoom];
  const double* oc = offCos - 1;
  const double* os = offSin - 1;
  TFPoint* pts = aOut;
  if constexpr (kWide) {
    std::fill(ocCopy, ocCopy + kRoom, 0.0);
    std::fill(osCopy, osCopy + kRoom, 0.0);
    std::copy(offCos, offCos + n, ocCopy + 1);
    std::copy(offSin, offSin + n, osCopy + 1);
    oc = ocCopy, os = osCopy, pts = outCopy;
  }
  const auto point = [&](const double* c, const double* s, V& X, V& Y) {
    const V OC = hn::LoadU(d, c), OS = hn::LoadU(d, s);
    const V cosA = hn::Sub(hn::Mul(BC, OC), hn::Mul(BS, OS));
    const V sinA = hn::Add(hn::Mul(BS, OC), hn::Mul(BC, OS));
    X = hn::Add(CX, hn::Sub(hn::Mul(DX, cosA), hn::Mul(DY, sinA)));
    Y = hn::Add(CY, hn::Add(hn::Mul(cosA, DY), hn::Mul(DX, sinA)));
  };
  const auto firstLane = hn::FirstN(d, 1);
  auto repeat = hn::MaskFromVec(hn::Zero(d));
  for (int32_t j = 0; j < n; j += lanes) {
    V X, Y, PX, PY;
    point(oc + 1 + j, os + 1 + j, X, Y);
    point(oc + j, os + j, PX, PY);
    if (j == 0) PX = hn::IfThenElse(firstLane, hn::Set(d, prevX), PX), PY = hn::IfThenElse(firstLane, hn::Set(d, prevY), PY);
    const auto near = hn::And(hn::Le(hn::Abs(hn::Sub(X, PX)), eps), hn::Le(hn::Abs(hn::Sub(Y, PY)), eps));
    repeat = hn::Or(repeat, hn::And(near, hn::FirstN(d, static_cast<size_t>(n - j))));
    hn::StoreInterleaved2(X, Y, d, &pts[j].X);
  }
  if (pts != aOut) std::copy(pts, pts + n, aOut);
  return !hn::AllFalse(d, repeat);
}

// DistanceL2P in lanes: every case (vertical, horizontal, exactly on the line, slanted) is
// computed and the lane's own case selected, with the comparisons written as the scalar
// form writes them (std::min(a, b) is b < a ? b : a), so each lane has the scalar bits.
// FastHypot's square root serves where the sum of squares lies inside (1e-300, 1e300);
// lanes outside are finished with std::hypot.
size_t PointToSegmentsBlock(const TFPoint* sp, const TFPoint* ep, const TFPoint* pp, bool aOnePoint, size_t n,
                            TFPoint* aClosest, double* aDist) {
  const hn::ScalableTag<double> d;
  using V = hn::Vec<decltype(d)>;
  const size_t lanes = hn::Lanes(d);
  const auto pick = [](auto m, V a, V b) { return hn::IfThenElse(m, a, b); };
  const auto lesser = [&](V a, V b) { return pick(hn::Lt(b, a), b, a); };
  const auto greater = [&](V a, V b) { return pick(hn::Lt(a, b), b, a); };
  V x = hn::Set(d, aOnePoint ? pp[0].X : 0.0), y = hn::Set(d, aOnePoint ? pp[0].Y : 0.0);
  size_t i = 0;
  for (; i + lanes <= n; i += lanes) {
    V xs, ys, xe, ye;
    hn::LoadInterleaved2(d, &sp[i].X, xs, ys);
    hn::LoadInterleaved2(d, &ep[i].X, xe, ye);
    if (!aOnePoint) hn::LoadInterleaved2(d, &pp[i].X, x, y);
    const auto vertical = hn::Eq(xs, xe), horizontal = hn::Eq(ys, ye);
    // Axis-parallel: the point clamped into the segment's range.
    const V loY = lesser(ys, ye), hiY = greater(ys, ye), loX = lesser(xs, xe), hiX = greater(xs, xe);
    const V clampY = pick(hn::Lt(y, loY), loY, pick(hn::Gt(y, hiY), hiY, y));
    const V clampX = pick(hn::Lt(x, loX), loX, pick(hn::Gt(x, hiX), hiX, x));
    // Slanted: the line A*X + B*Y = C.
    const V A = hn::Sub(ye, ys), B = hn::Neg(hn::Sub(xe, xs));
    const V C = hn::Add(hn::Mul(xs, A), hn::Mul(ys, B));
    const auto onLine = hn::Eq(hn::Add(hn::Mul(A, x), hn::Mul(B, y)), C);
    const auto startIsLeft = hn::Lt(xs, xe);
    const V lX = pick(startIsLeft, xs, xe), lY = pick(startIsLeft, ys, ye);
    const V hX = pick(startIsLeft, xe, xs), hY = pick(startIsLeft, ye, ys);
    const V onX = pick(hn::Lt(x, lX), lX, pick(hn::Gt(x, hX), hX, x));
    const V onY = pick(hn::Lt(x, lX), lY, pick(hn::Gt(x, hX), hY, y));
    const V AB = hn::Add(hn::Mul(A, A), hn::Mul(B, B));
    const V px = hn::Div(hn::Add(hn::Mul(B, hn::Sub(hn::Mul(x, B), hn::Mul(y, A))), hn::Mul(A, C)), AB);
    const V pySym = hn::Div(hn::Add(hn::Mul(A, hn::Sub(hn::Mul(A, y), hn::Mul(B, x))), hn::Mul(B, C)), AB);
    const V pyLine = hn::Div(hn::Sub(C, hn::Mul(A, px)), B);
    const V py = pick(hn::Lt(hn::Abs(B), hn::Mul(hn::Set(d, 1e-6), hn::Abs(A))), pySym, pyLine);
    const auto beyondStart = pick(startIsLeft, hn::VecFromMask(d, hn::Lt(px, xs)), hn::VecFromMask(d, hn::Gt(px, xs)));
    const auto beyondEnd = pick(startIsLeft, hn::VecFromMask(d, hn::Ge(px, xe)), hn::VecFromMask(d, hn::Le(px, xe)));
    const auto bs = hn::MaskFromVec(beyondStart), be = hn::MaskFromVec(beyondEnd);
    const V offX = pick(bs, xs, pick(be, xe, px)), offY = pick(bs, ys, pick(be, ye, py));
    const V slantX = pick(onLine, onX, offX), slantY = pick(onLine, onY, offY);
    const V xc = pick(vertical, xs, pick(horizontal, clampX, slantX));
    const V yc = pick(vertical, clampY, pick(horizontal, ys, slantY));

    const V dx = hn::Sub(x, xc), dy = hn::Sub(y, yc);
    const V sum = hn::Add(hn::Mul(dx, dx), hn::Mul(dy, dy));
    const auto inRange = hn::And(hn::Lt(sum, hn::Set(d, 1e300)), hn::Gt(sum, hn::Set(d, 1e-300)));
    hn::StoreInterleaved2(xc, yc, d, &aClosest[i].X);
    hn::StoreU(hn::Sqrt(sum), d, aDist + i);
    if (!hn::AllTrue(d, inRange)) {
      // std::hypot of the lane's own differences, no scalar arithmetic of ours.
      HWY_ALIGN double ddx[hn::MaxLanes(d)], ddy[hn::MaxLanes(d)], ok[hn::MaxLanes(d)];
      hn::Store(dx, d, ddx);
      hn::Store(dy, d, ddy);
      hn::Store(hn::VecFromMask(d, inRange), d, ok);
      for (size_t k = 0; k < lanes; ++k)
        if (ok[k] == 0) aDist[i + k] = std::hypot(ddx[k], ddy[k]);
    }
  }
  return i;
}

int64_t Target() { return HWY_TARGET; }

}  // namespace HWY_NAMESPACE
}  // namespace m2d_simd
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace m2d_simd {
HWY_EXPORT(ArcBlockPoints);
HWY_EXPORT(PointToSegmentsBlock);
HWY_EXPORT(Target);
// HWY_DYNAMIC_DISPATCH names the function unqualified, from inside its namespace.
auto DispatchArcBlockPoints() { return HWY_DYNAMIC_DISPATCH(ArcBlockPoints); }
auto DispatchPointToSegmentsBlock() { return HWY_DYNAMIC_DISPATCH(PointToSegmentsBlock); }
auto DispatchTarget() { return HWY_DYNAMIC_DISPATCH(Target); }
}  // namespace m2d_simd

size_t M2dPointToSegmentsBlock(const TFPoint* s, const TFPoint* e, const TFPoint* p, bool aOnePoint, size_t n,
                               TFPoint* aClosest, double* aDist) {
  return m2d_simd::DispatchPointToSegmentsBlock()(s, e, p, aOnePoint, n, aClosest, aDist);
}

bool M2dArcBlockPoints(double cx, double cy, double dx, double dy, double bc, double bs, const double* offCos,
                       const double* offSin, int32_t n, double prevX, double prevY, TFPoint* aOut) {
  return m2d_simd::DispatchArcBlockPoints()(cx, cy, dx, dy, bc, bs, offCos, offSin, n, prevX, prevY, aOut);
}

int64_t M2dSimdTarget() { return m2d_simd::DispatchTarget()(); }
#endif  // HWY_ONCE
#endif  // CROSS_HAVE_HWY
