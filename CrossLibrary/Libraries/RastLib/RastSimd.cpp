// Compiled once per instruction set by Highway's foreach_target; HWY_ONCE holds the
// dispatching entry points.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "RastSimd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "RastSimd.h"

HWY_BEFORE_NAMESPACE();
namespace rast_simd {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// ---------------------------------------------------------------------------------------
// HSV to BGR in 16-bit lanes.
//
// Every channel of the conversion is V - floor(VS*k / 15300) for an amount k in 0..60:
// k = 0 gives V, k = 60 gives p (VS*60/15300 = VS/255 exactly), k = f gives q and
// k = 60 - f gives t. The amounts follow the hue piecewise linearly (red 0 on 0..60,
// rising to 60 at 120, falling from 240 to 0 at 300; green and blue likewise, turned by
// 120 and 240 degrees), which reproduces the six sectors with no table and no branch.
// Hue 360 gets the amounts of hue 0. Hues of 361 and more are black unless S = 0: V is
// zeroed for them, so every channel comes out 0 whatever its amount.
//
// floor(VS*k / 15300) = floor(floor(VS*k / 255) / 60), all in 16 bits: with VS = 255A + B,
// floor(VS*k / 255) = A*k + floor(B*k / 255) <= 15300, and floor(B*k / 255) is the high
// half of k * (257B + 1): 257B + 1 exceeds B * 65536/255 by at most 1, and k <= 60 keeps
// k times that excess, over 65536, below the smallest gap (1/255) between B*k/255 and the
// next integer. floor(y/60) and floor(y/255) are multiply-high and shift, exact for every
// 16-bit y.

template <class D, class V>
HWY_INLINE V HsvChannel(D d, V v, V a, V b257, V k) {
  const V y = hn::Add(hn::Mul(a, k), hn::MulHigh(b257, k));
  return hn::Sub(v, hn::ShiftRight<5>(hn::MulHigh(y, hn::Set(d, 0x8889))));
}

size_t HsvToBgrBlock(const THSVColor* in, TBGR24* out, size_t n) {
  const hn::ScalableTag<uint16_t> d;
  const hn::Rebind<uint8_t, decltype(d)> d8;
  const hn::RebindToSigned<decltype(d)> di;
  using V = hn::Vec<decltype(d)>;
  const size_t lanes = hn::Lanes(d);
  // A THSVColor is the 16-bit pair H, S | V << 8.
  const uint16_t* src = reinterpret_cast<const uint16_t*>(in);
  uint8_t* dst = reinterpret_cast<uint8_t*>(out);
  const V c60 = hn::Set(d, 60), c180 = hn::Set(d, 180), c300 = hn::Set(d, 300), c360 = hn::Set(d, 360);
  size_t i = 0;
  for (; i + lanes <= n; i += lanes) {
    V h, sv;
    hn::LoadInterleaved2(d, src + 2 * i, h, sv);
    const V s = hn::And(sv, hn::Set(d, 0xFF));
    const auto keep = hn::Eq(hn::Min(hn::SaturatedSub(h, c360), s), hn::Zero(d));
    const V v = hn::IfThenElseZero(keep, hn::ShiftRight<8>(sv));

    const V vs = hn::Mul(s, v);
    const V a = hn::ShiftRight<7>(hn::MulHigh(vs, hn::Set(d, 0x8081)));
    const V b = hn::Sub(vs, hn::Mul(a, hn::Set(d, 255)));
    const V b257 = hn::Add(hn::Mul(b, hn::Set(d, 257)), hn::Set(d, 1));

    const V kR = hn::Min(hn::Min(hn::SaturatedSub(h, c60), hn::SaturatedSub(c300, h)), c60);
    const V kG = hn::Add(hn::SaturatedSub(c60, h), hn::Min(hn::SaturatedSub(h, c180), c60));
    const V kB = hn::Add(hn::Min(hn::SaturatedSub(c180, h), c60), hn::SaturatedSub(h, c300));
    const auto r = hn::DemoteTo(d8, hn::BitCast(di, HsvChannel(d, v, a, b257, kR)));
    const auto g = hn::DemoteTo(d8, hn::BitCast(di, HsvChannel(d, v, a, b257, kG)));
    const auto bl = hn::DemoteTo(d8, hn::BitCast(di, HsvChannel(d, v, a, b257, kB)));
    hn::StoreInterleaved3(bl, g, r, d8, dst + 3 * i);
  }
  return i;
}

// ---------------------------------------------------------------------------------------
// The wheel in single precision. Hue and saturation come out of a rounding, so the fast
// values are exact whenever they lie farther than kRoundMargin from a rounding boundary:
// their error is below 1e-4 (degrees, saturation steps), ten times less than the margin.
// Lanes inside the margin are recomputed in double precision.
constexpr float kRoundMargin = 1.0f / 1024.0f;

// Distance of v (>= 0) from the nearest x.5 is below the margin.
template <class D, class V>
HWY_INLINE auto NearHalf(D d, V v) {
  const hn::RebindToSigned<D> di;
  const V frac = hn::Sub(v, hn::ConvertTo(d, hn::ConvertTo(di, v)));
  return hn::Lt(hn::Abs(hn::Sub(frac, hn::Set(d, 0.5f))), hn::Set(d, kRoundMargin));
}

void WheelRowIndices(int32_t dx0, int32_t n, int32_t dy, int32_t rad, uint32_t* aIdx) {
  const hn::ScalableTag<float> d;
  const hn::RebindToSigned<decltype(d)> di;
  const hn::RebindToUnsigned<decltype(d)> du;
  using V = hn::Vec<decltype(d)>;
  const int32_t lanes = static_cast<int32_t>(hn::Lanes(d));
  const V dyv = hn::Set(d, static_cast<float>(dy));
  const V ax = hn::Abs(dyv);  // |dy|: the arc tangent's x
  const V dy2 = hn::Mul(dyv, dyv);
  const auto dyNeg = hn::Lt(dyv, hn::Zero(d));
  const V satScale = hn::Set(d, 255.0f / static_cast<float>(rad));
  const V degPerRad = hn::Set(d, static_cast<float>(180.0 / std::numbers::pi));
  const V pi = hn::Set(d, static_cast<float>(std::numbers::pi));
  const V halfPi = hn::Set(d, static_cast<float>(std::numbers::pi / 2));
  const V quarterPi = hn::Set(d, static_cast<float>(std::numbers::pi / 4));
  const V tanEighthPi = hn::Set(d, 0.414213562373095f);
  const auto hue90 = hn::Set(di, 90), hue360 = hn::Set(di, 360);
  HWY_ALIGN uint32_t idxLanes[hn::MaxLanes(du)];
  HWY_ALIGN int32_t nearLanes[hn::MaxLanes(di)];

  auto dxi = hn::Add(hn::Set(di, dx0), hn::Iota(di, 0));
  for (int32_t i = 0; i < n; i += lanes) {
    const V dx = hn::ConvertTo(d, dxi);

    // Saturation: Round(sqrt(d2) * 255 / rad).
    const V sat = hn::Mul(hn::Sqrt(hn::Add(hn::Mul(dx, dx), dy2)), satScale);

    // Hue angle atan2(dx, dy): octant reduction, then a minimax arc tangent on
    // |t| <= tan(pi / 8).
    const V ay = hn::Abs(dx);
    const V mn = hn::Min(ax, ay), mx = hn::Max(ax, ay);
    const auto big = hn::Gt(mn, hn::Mul(tanEighthPi, mx));
    const V num = hn::IfThenElse(big, hn::Sub(mn, mx), mn);
    const V den = hn::Max(hn::IfThenElse(big, hn::Add(mn, mx), mx), hn::Set(d, 1.0f));
    const V t = hn::Div(num, den);
    const V z = hn::Mul(t, t);
    V p = hn::Set(d, 8.05374449538e-2f);
    p = hn::Sub(hn::Mul(p, z), hn::Set(d, 1.38776856032e-1f));
    p = hn::Add(hn::Mul(p, z), hn::Set(d, 1.99777106478e-1f));
    p = hn::Sub(hn::Mul(p, z), hn::Set(d, 3.33329491539e-1f));
    p = hn::Add(hn::Mul(hn::Mul(p, z), t), t);
    V r = hn::Add(p, hn::IfThenElseZero(big, quarterPi));
    r = hn::IfThenElse(hn::Gt(ay, ax), hn::Sub(halfPi, r), r);
    r = hn::IfThenElse(dyNeg, hn::Sub(pi, r), r);
    r = hn::CopySignToAbs(r, dx);  // dx < 0 mirrors; r >= 0 here and dx is never -0
    const V hueDeg = hn::Add(hn::Mul(r, degPerRad), hn::Set(d, 180.0f));

    auto h = hn::Add(hn::NearestInt(hueDeg), hue90);
    h = hn::Sub(h, hn::IfThenElseZero(hn::Gt(h, hue360), hue360));
    const auto idx = hn::BitCast(du, hn::Or(hn::ShiftLeft<8>(h), hn::NearestInt(sat)));
    const auto near = hn::Or(NearHalf(d, sat), NearHalf(d, hueDeg));
    const int32_t count = std::min(lanes, n - i);
    if (count == lanes && hn::AllFalse(d, near)) {
      hn::StoreU(idx, du, aIdx + i);
    } else {
      hn::Store(idx, du, idxLanes);
      hn::Store(hn::VecFromMask(di, hn::RebindMask(di, near)), di, nearLanes);
      for (int32_t k = 0; k < count; ++k)
        aIdx[i + k] = nearLanes[k] != 0 ? RastExactWheelIndex(dx0 + i + k, dy, rad) : idxLanes[k];
    }
    dxi = hn::Add(dxi, hn::Set(di, lanes));
  }
}

// ---------------------------------------------------------------------------------------
// Byte kernels: whole vectors of bytes, the tail left to the caller.

size_t AddToBytes(uint8_t* p, size_t n, int32_t v) {
  const hn::ScalableTag<uint8_t> d;
  const size_t lanes = hn::Lanes(d);
  const auto k = hn::Set(d, static_cast<uint8_t>(v < 0 ? -v : v));
  size_t i = 0;
  if (v >= 0) {
    for (; i + lanes <= n; i += lanes) hn::StoreU(hn::SaturatedAdd(hn::LoadU(d, p + i), k), d, p + i);
  } else {
    for (; i + lanes <= n; i += lanes) hn::StoreU(hn::SaturatedSub(hn::LoadU(d, p + i), k), d, p + i);
  }
  return i;
}

size_t InvertBytes(uint8_t* p, size_t n) {
  const hn::ScalableTag<uint8_t> d;
  const size_t lanes = hn::Lanes(d);
  size_t i = 0;
  for (; i + lanes <= n; i += lanes) hn::StoreU(hn::Not(hn::LoadU(d, p + i)), d, p + i);
  return i;
}

// The operation as a template parameter: the loop never tests it.
template <TLogicMode kMode>
size_t LogicBytesOf(const uint8_t* s, uint8_t* dst, size_t n) {
  const hn::ScalableTag<uint8_t> d;
  const size_t lanes = hn::Lanes(d);
  size_t i = 0;
  for (; i + lanes <= n; i += lanes) {
    const auto a = hn::LoadU(d, s + i), b = hn::LoadU(d, dst + i);
    hn::Vec<decltype(d)> r;
    if constexpr (kMode == lmOr)
      r = hn::Or(a, b);
    else if constexpr (kMode == lmAnd)
      r = hn::And(a, b);
    else if constexpr (kMode == lmXor)
      r = hn::Xor(a, b);
    else
      r = hn::AndNot(b, a);  // s and not d
    hn::StoreU(r, d, dst + i);
  }
  return i;
}

size_t LogicBytes(const uint8_t* s, uint8_t* d, size_t n, TLogicMode aMethod) {
  switch (aMethod) {
    case lmOr: return LogicBytesOf<lmOr>(s, d, n);
    case lmAnd: return LogicBytesOf<lmAnd>(s, d, n);
    case lmXor: return LogicBytesOf<lmXor>(s, d, n);
    default: return LogicBytesOf<lmNot>(s, d, n);
  }
}

size_t Combine3Bytes(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* out, size_t n, bool aOr) {
  const hn::ScalableTag<uint8_t> d;
  const size_t lanes = hn::Lanes(d);
  size_t j = 0;
  if (aOr) {
    for (; j + lanes <= n; j += lanes)
      hn::StoreU(hn::Or(hn::Or(hn::LoadU(d, a + j), hn::LoadU(d, b + j)), hn::LoadU(d, c + j)), d, out + j);
  } else {
    for (; j + lanes <= n; j += lanes)
      hn::StoreU(hn::And(hn::And(hn::LoadU(d, a + j), hn::LoadU(d, b + j)), hn::LoadU(d, c + j)), d, out + j);
  }
  return j;
}

// ---------------------------------------------------------------------------------------
// Pixel kernels on BGR rows, the channels split into three vectors.

// All ones where |a - b| <= t.
template <class D, class V>
HWY_INLINE V Within(D d, V a, V b, V t) {
  const V diff = hn::Or(hn::SaturatedSub(a, b), hn::SaturatedSub(b, a));
  return hn::VecFromMask(d, hn::Eq(hn::SaturatedSub(diff, t), hn::Zero(d)));
}

size_t DifferencePixels(const uint8_t* s, uint8_t* dst, size_t n, const uint8_t (&aTol)[3], bool aPaint,
                        const TBGR24& aMark) {
  const hn::ScalableTag<uint8_t> d;
  using V = hn::Vec<decltype(d)>;
  const size_t lanes = hn::Lanes(d);
  const V tb = hn::Set(d, aTol[0]), tg = hn::Set(d, aTol[1]), tr = hn::Set(d, aTol[2]);
  const V mb = hn::Set(d, aMark.B), mg = hn::Set(d, aMark.G), mr = hn::Set(d, aMark.R);
  size_t x = 0;
  for (; x + lanes <= n; x += lanes) {
    V sb, sg, sr, db, dg, dr;
    hn::LoadInterleaved3(d, s + 3 * x, sb, sg, sr);
    hn::LoadInterleaved3(d, dst + 3 * x, db, dg, dr);
    const V same = hn::And(hn::And(Within(d, sb, db, tb), Within(d, sg, dg, tg)), Within(d, sr, dr, tr));
    if (aPaint) {
      db = mb, dg = mg, dr = mr;
    }
    hn::StoreInterleaved3(hn::AndNot(same, db), hn::AndNot(same, dg), hn::AndNot(same, dr), d, dst + 3 * x);
  }
  return x;
}

// (B + G + R) div 3 < v exactly when B + G + R < 3v; the sums (at most 765) in 16-bit lanes.
size_t DichotomyPixels(uint8_t* p, size_t n, int32_t aValue) {
  const hn::ScalableTag<int16_t> d;
  const hn::Rebind<uint8_t, decltype(d)> d8;
  const size_t lanes = hn::Lanes(d);
  const auto limit = hn::Set(d, static_cast<int16_t>(3 * aValue));
  const auto white = hn::Set(d, 255);
  size_t x = 0;
  for (; x + lanes <= n; x += lanes) {
    hn::Vec<decltype(d8)> b, g, r;
    hn::LoadInterleaved3(d8, p + 3 * x, b, g, r);
    const auto sum = hn::Add(hn::Add(hn::PromoteTo(d, b), hn::PromoteTo(d, g)), hn::PromoteTo(d, r));
    const auto v = hn::DemoteTo(d8, hn::IfThenZeroElse(hn::Lt(sum, limit), white));
    hn::StoreInterleaved3(v, v, v, d8, p + 3 * x);
  }
  return x;
}

// ---------------------------------------------------------------------------------------
// The painter's positions through a rotated view: separate operations in the plain loop's
// order (no fused multiply-add), rounding by adding and taking away 1.5 x 2^52.

template <bool kImgRotated>
size_t ViewPositionsOf(const TRastViewStep& a, int32_t aX, size_t n, int32_t* ixs, int32_t* iys) {
  const hn::ScalableTag<double> d;
  const hn::Rebind<int32_t, decltype(d)> di;
  using V = hn::Vec<decltype(d)>;
  const size_t lanes = hn::Lanes(d);
  const V mirrorBase = hn::Set(d, a.MirrorBase), mirrorSign = hn::Set(d, a.MirrorSign);
  const V cx = hn::Set(d, a.CX), cy = hn::Set(d, a.CY), vCos = hn::Set(d, a.VCos), vSin = hn::Set(d, a.VSin);
  const V rowX = hn::Set(d, a.RowX), rowY = hn::Set(d, a.RowY), scale = hn::Set(d, a.Scale);
  const V imgBase = hn::Set(d, a.ImgBase), imgSign = hn::Set(d, a.ImgSign);
  const V zcx = hn::Set(d, a.ZCX), zcy = hn::Set(d, a.ZCY), shiftX = hn::Set(d, a.ShiftX), shiftY = hn::Set(d, a.ShiftY);
  const V rcx = hn::Set(d, a.RotCX), rcy = hn::Set(d, a.RotCY), iCos = hn::Set(d, a.ICos), iSin = hn::Set(d, a.ISin);
  const V sx = hn::Set(d, a.ScaleX), sy = hn::Set(d, a.ScaleY);
  const V lo = hn::Set(d, -2147483648.0), hi = hn::Set(d, 2147483647.0), magic = hn::Set(d, 6755399441055744.0);
  const auto round = [&](V v) {
    v = hn::IfThenElse(hn::Lt(v, lo), lo, v);
    v = hn::IfThenElse(hn::Gt(v, hi), hi, v);
    return hn::DemoteTo(di, hn::Sub(hn::Add(v, magic), magic));
  };
  size_t k = 0;
  for (; k + lanes <= n; k += lanes) {
    const V x = hn::Iota(d, static_cast<double>(aX + static_cast<int32_t>(k)));
    const V dx = hn::Sub(hn::Add(mirrorBase, hn::Mul(mirrorSign, x)), cx);
    const V nx = hn::Add(cx, hn::Sub(hn::Mul(dx, vCos), rowX));
    const V ny = hn::Add(cy, hn::Add(rowY, hn::Mul(dx, vSin)));
    V ux = hn::Add(imgBase, hn::Mul(imgSign, hn::Sub(hn::Add(zcx, hn::Div(hn::Sub(nx, cx), scale)), shiftX)));
    V uy = hn::Sub(hn::Add(zcy, hn::Div(hn::Sub(ny, cy), scale)), shiftY);
    if constexpr (kImgRotated) {
      const V ex = hn::Sub(ux, rcx), ey = hn::Sub(uy, rcy);
      ux = hn::Add(rcx, hn::Sub(hn::Mul(ex, iCos), hn::Mul(ey, iSin)));
      uy = hn::Add(rcy, hn::Add(hn::Mul(iCos, ey), hn::Mul(ex, iSin)));
    }
    hn::StoreU(round(hn::Div(ux, sx)), di, ixs + k);
    hn::StoreU(round(hn::Div(uy, sy)), di, iys + k);
  }
  return k;
}

size_t ViewPositions(const TRastViewStep& aStep, int32_t aX, size_t n, int32_t* ixs, int32_t* iys) {
  return aStep.ImgRotated ? ViewPositionsOf<true>(aStep, aX, n, ixs, iys)
                          : ViewPositionsOf<false>(aStep, aX, n, ixs, iys);
}

int64_t Target() { return HWY_TARGET; }

}  // namespace HWY_NAMESPACE
}  // namespace rast_simd
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace rast_simd {
HWY_EXPORT(HsvToBgrBlock);
HWY_EXPORT(WheelRowIndices);
HWY_EXPORT(Target);
HWY_EXPORT(AddToBytes);
HWY_EXPORT(InvertBytes);
HWY_EXPORT(LogicBytes);
HWY_EXPORT(Combine3Bytes);
HWY_EXPORT(DifferencePixels);
HWY_EXPORT(DichotomyPixels);
HWY_EXPORT(ViewPositions);
// HWY_DYNAMIC_DISPATCH names the function unqualified, from inside its namespace.
auto DispatchHsvToBgrBlock() { return HWY_DYNAMIC_DISPATCH(HsvToBgrBlock); }
auto DispatchTarget() { return HWY_DYNAMIC_DISPATCH(Target); }
auto DispatchWheelRowIndices() { return HWY_DYNAMIC_DISPATCH(WheelRowIndices); }
auto DispatchAddToBytes() { return HWY_DYNAMIC_DISPATCH(AddToBytes); }
auto DispatchInvertBytes() { return HWY_DYNAMIC_DISPATCH(InvertBytes); }
auto DispatchLogicBytes() { return HWY_DYNAMIC_DISPATCH(LogicBytes); }
auto DispatchCombine3Bytes() { return HWY_DYNAMIC_DISPATCH(Combine3Bytes); }
auto DispatchDifferencePixels() { return HWY_DYNAMIC_DISPATCH(DifferencePixels); }
auto DispatchDichotomyPixels() { return HWY_DYNAMIC_DISPATCH(DichotomyPixels); }
auto DispatchViewPositions() { return HWY_DYNAMIC_DISPATCH(ViewPositions); }
}  // namespace rast_simd

size_t RastHsvToBgrBlock(const THSVColor* in, TBGR24* out, size_t n) {
  return rast_simd::DispatchHsvToBgrBlock()(in, out, n);
}

void RastWheelRowIndices(int32_t dx0, int32_t n, int32_t dy, int32_t rad, uint32_t* aIdx) {
  rast_simd::DispatchWheelRowIndices()(dx0, n, dy, rad, aIdx);
}

uint32_t RastExactWheelIndex(int32_t dx, int32_t dy, int32_t rad) {
  const double d2 = static_cast<double>(dx) * dx + static_cast<double>(dy) * dy;
  const int32_t s = Round(std::sqrt(d2) * 255 / rad);
  const double theta = std::atan2(static_cast<double>(dx), static_cast<double>(dy));
  int32_t h = Round((theta / std::numbers::pi + 1) * 180) + 90;
  if (h > 360) h -= 360;
  return static_cast<uint32_t>(h) * 256u + static_cast<uint32_t>(s);
}

size_t RastAddToBytes(uint8_t* p, size_t n, int32_t v) { return rast_simd::DispatchAddToBytes()(p, n, v); }

size_t RastInvertBytes(uint8_t* p, size_t n) { return rast_simd::DispatchInvertBytes()(p, n); }

size_t RastLogicBytes(const uint8_t* s, uint8_t* d, size_t n, TLogicMode aMethod) {
  return rast_simd::DispatchLogicBytes()(s, d, n, aMethod);
}

size_t RastCombine3Bytes(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* out, size_t n, bool aOr) {
  return rast_simd::DispatchCombine3Bytes()(a, b, c, out, n, aOr);
}

size_t RastDifferencePixels(const uint8_t* s, uint8_t* d, size_t n, const uint8_t (&aTol)[3], bool aPaint,
                            const TBGR24& aMark) {
  return rast_simd::DispatchDifferencePixels()(s, d, n, aTol, aPaint, aMark);
}

size_t RastDichotomyPixels(uint8_t* p, size_t n, int32_t aValue) {
  return rast_simd::DispatchDichotomyPixels()(p, n, aValue);
}

size_t RastViewPositions(const TRastViewStep& aStep, int32_t aX, size_t n, int32_t* ixs, int32_t* iys) {
  return rast_simd::DispatchViewPositions()(aStep, aX, n, ixs, iys);
}

int64_t RastSimdTarget() { return rast_simd::DispatchTarget()(); }
#endif  // HWY_ONCE
