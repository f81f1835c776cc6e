// Compiled once per instruction set by Highway's foreach_target; HWY_ONCE holds the
// dispatching entry points. A build without Highway gets the plain loop.
#if !defined(CROSS_HAVE_HWY)
#include "M2dSimd.h"

void M2dArcBlockPoints(double cx, double cy, double dx, double dy, double bc, double bs, const double* offCos,
                       const double* offSin, int32_t n, double* xs, double* ys) {
  for (int32_t j = 0; j < n; ++j) {
    const double cosA = bc * offCos[j] - bs * offSin[j], sinA = bs * offCos[j] + bc * offSin[j];
    xs[j] = cx + (dx * cosA - dy * sinA);
    ys[j] = cy + (cosA * dy + dx * sinA);
  }
}

int64_t M2dSimdTarget() { return 0; }
#else
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "M2dSimd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "M2dSimd.h"

HWY_BEFORE_NAMESPACE();
namespace m2d_simd {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Lane by lane the same operations in the same order as the scalar tail, so every point
// has the same bits whichever way it was computed.
void ArcBlockPoints(double cx, double cy, double dx, double dy, double bc, double bs, const double* offCos,
                    const double* offSin, int32_t n, double* xs, double* ys) {
  const hn::ScalableTag<double> d;
  const int32_t lanes = static_cast<int32_t>(hn::Lanes(d));
  const auto CX = hn::Set(d, cx), CY = hn::Set(d, cy), DX = hn::Set(d, dx), DY = hn::Set(d, dy);
  const auto BC = hn::Set(d, bc), BS = hn::Set(d, bs);
  int32_t j = 0;
  for (; j + lanes <= n; j += lanes) {
    const auto OC = hn::LoadU(d, offCos + j), OS = hn::LoadU(d, offSin + j);
    const auto cosA = hn::Sub(hn::Mul(BC, OC), hn::Mul(BS, OS));
    const auto sinA = hn::Add(hn::Mul(BS, OC), hn::Mul(BC, OS));
    hn::StoreU(hn::Add(CX, hn::Sub(hn::Mul(DX, cosA), hn::Mul(DY, sinA))), d, xs + j);
    hn::StoreU(hn::Add(CY, hn::Add(hn::Mul(cosA, DY), hn::Mul(DX, sinA))), d, ys + j);
  }
  for (; j < n; ++j) {
    const double cosA = bc * offCos[j] - bs * offSin[j], sinA = bs * offCos[j] + bc * offSin[j];
    xs[j] = cx + (dx * cosA - dy * sinA);
    ys[j] = cy + (cosA * dy + dx * sinA);
  }
}

int64_t Target() { return HWY_TARGET; }

}  // namespace HWY_NAMESPACE
}  // namespace m2d_simd
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace m2d_simd {
HWY_EXPORT(ArcBlockPoints);
HWY_EXPORT(Target);
}  // namespace m2d_simd

void M2dArcBlockPoints(double cx, double cy, double dx, double dy, double bc, double bs, const double* offCos,
                       const double* offSin, int32_t n, double* xs, double* ys) {
  HWY_DYNAMIC_DISPATCH(m2d_simd::ArcBlockPoints)(cx, cy, dx, dy, bc, bs, offCos, offSin, n, xs, ys);
}

int64_t M2dSimdTarget() { return HWY_DYNAMIC_DISPATCH(m2d_simd::Target)(); }
#endif  // HWY_ONCE
#endif  // CROSS_HAVE_HWY
