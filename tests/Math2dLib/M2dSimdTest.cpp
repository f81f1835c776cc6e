// The geometry kernel's vector kernels on every instruction set this machine runs, the
// scalar fallback included, against the formulas written one point at a time.
#include <gtest/gtest.h>

#if defined(CROSS_HAVE_HWY)  // the geometry kernel was built with Highway
#include <hwy/targets.h>
#endif

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "M2dSimd.h"

#if defined(CROSS_HAVE_HWY)
TEST(M2dSimd, ArcBlockPointsAreTheSameBitsOnEveryTarget) {
  std::mt19937_64 rng(99);
  std::uniform_real_distribution<double> u(-1e4, 1e4), a(-7, 7);
  struct TCase {
    double cx, cy, dx, dy, bc, bs;
    std::vector<double> oc, os;
  };
  std::vector<TCase> cases;
  for (int i = 0; i < 300; ++i) {
    TCase c{u(rng), u(rng), u(rng) / 100, u(rng) / 100, std::cos(a(rng)), std::sin(a(rng)), {}, {}};
    const double step = a(rng) / 50;
    for (int j = 0; j < 16; ++j) c.oc.push_back(std::cos(j * step)), c.os.push_back(std::sin(j * step));
    cases.push_back(c);
  }
  const std::vector<int64_t> targets = hwy::SupportedAndGeneratedTargets();
  ASSERT_GE(targets.size(), 1u);
  for (const int64_t t : targets) {
    hwy::SetSupportedTargetsForTest(t);
    SCOPED_TRACE(std::string("target ") + hwy::TargetName(t));
    EXPECT_EQ(M2dSimdTarget(), t);
    int bad = 0;
    for (const TCase& c : cases)
      for (const int32_t n : {16, 15, 9, 3, 1}) {
        double xs[17], ys[17];
        xs[n] = ys[n] = 42;  // nothing is written beyond n
        M2dArcBlockPoints(c.cx, c.cy, c.dx, c.dy, c.bc, c.bs, c.oc.data(), c.os.data(), n, xs, ys);
        for (int32_t j = 0; j < n; ++j) {
          const double cosA = c.bc * c.oc[j] - c.bs * c.os[j], sinA = c.bs * c.oc[j] + c.bc * c.os[j];
          const double x = c.cx + (c.dx * cosA - c.dy * sinA), y = c.cy + (cosA * c.dy + c.dx * sinA);
          bad += std::memcmp(&x, &xs[j], sizeof x) != 0 || std::memcmp(&y, &ys[j], sizeof y) != 0;
        }
        bad += xs[n] != 42 || ys[n] != 42;
      }
    EXPECT_EQ(bad, 0);
  }
  hwy::SetSupportedTargetsForTest(0);
}
#endif
