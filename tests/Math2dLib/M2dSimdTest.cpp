// The geometry kernel's vector kernels on every instruction set this machine runs, the
// scalar fallback included, against the formulas written one point at a time.
#include <gtest/gtest.h>

#if defined(CROSS_HAVE_HWY)  // the geometry kernel was built with Highway
#include <hwy/targets.h>
#endif

#include <cmath>
#include <cstring>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "M2dManager.h"
#include "M2dSimd.h"

namespace {

// Runs aCheck once per instruction set compiled in and supported here (once, plainly, in a
// build without Highway).
template <class F>
void ForEachTarget(F&& aCheck) {
#if defined(CROSS_HAVE_HWY)
  for (const int64_t t : hwy::SupportedAndGeneratedTargets()) {
    // Narrows Highway's dispatch to this one instruction set. The check on M2dSimdTarget() below
    // proves that the kernels really followed; without it the passes could run the same code each
    // time and still succeed.
    hwy::SetSupportedTargetsForTest(t);
    SCOPED_TRACE(std::string("target ") + hwy::TargetName(t));
    EXPECT_EQ(M2dSimdTarget(), t);
    aCheck();
  }
  // Zero lifts the restriction, so tests that run later in this process dispatch normally again.
  hwy::SetSupportedTargetsForTest(0);
#else
  aCheck();
#endif
}

// Compares representations, not values: 0.0 and -0.0 differ here, and a NaN matches a NaN with the
// same bits. The == operator would answer the other way in both cases.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

TEST(M2dSimd, DistanceArrayIsTheSingleCallElementByElement) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> u(-1000, 1000);
  std::uniform_int_distribution<int> k(-3, 3), pick(0, 9);
  std::vector<TFPoint> s, e, p;
  // 20011 is deliberately not a multiple of a vector width: with 2, 4 or 8 doubles per vector, 1,
  // 3 or 3 elements are left over, so the tail of the loop is compared too.
  for (int i = 0; i < 20011; ++i) {
    TFPoint a{u(rng), u(rng)}, b{u(rng), u(rng)}, q{u(rng), u(rng)};
    switch (pick(rng)) {
      case 0: b.X = a.X; break;                                  // vertical
      case 1: b.Y = a.Y; break;                                  // horizontal
      case 2: a = {double(k(rng)), double(k(rng))}, b = {a.X + 2, a.Y + 4}, q = {a.X + k(rng), a.Y + 2 * k(rng)}; break;  // on the line
      case 3: b = a; break;                                      // a point
      // With a.X = 500 the coordinate is 5e162 and its square would be 2.5e325, past the largest
      // double of about 1.8e308, so squaring overflows to infinity.
      case 4: q = {a.X * 1e160, a.Y * 1e160}; break;             // squares beyond 1e300
      case 5: b = {a.X + 1e-200, a.Y + 3e-200}, q = {a.X, a.Y + 1e-160}; break;  // below 1e-300
      // Doubles near 1000 are about 1e-13 apart, so the 1e-9 offset survives the addition and the
      // segment is steep without being exactly vertical.
      case 6: b = {a.X + 1e-9, a.Y + 1}; break;                  // near vertical
      default: break;
    }
    s.push_back(a), e.push_back(b), p.push_back(q);
  }
  TM2dManager& m = *TM2dManager::Instance();
  ForEachTarget([&] {
    for (const bool onePoint : {false, true}) {
      // A span of length one is a mode of its own: that single point is measured against each
      // segment, which is why the reference below reads pts[0] for all i.
      const std::span<const TFPoint> pts = onePoint ? std::span<const TFPoint>(p).first(1) : std::span<const TFPoint>(p);
      std::vector<TFPoint> closest(s.size());
      std::vector<double> dist(s.size());
      // On failure this returns from the lambda only, so ForEachTarget still goes on to lift its
      // restriction.
      ASSERT_TRUE(m.DistanceL2P_Array(s, e, pts, closest, dist));
      // Mismatches are counted and reported once per mode, since an expectation per element could
      // print thousands of lines.
      int bad = 0;
      for (size_t i = 0; i < s.size(); ++i) {
        const TFPoint& q = pts[onePoint ? 0 : i];
        double xc, yc, dd;
        m.DistanceL2P(s[i].X, s[i].Y, e[i].X, e[i].Y, q.X, q.Y, xc, yc, dd);
        bad += !SameBits(xc, closest[i].X) || !SameBits(yc, closest[i].Y) || !SameBits(dd, dist[i]);
      }
      EXPECT_EQ(bad, 0) << (onePoint ? "one point" : "paired");
    }
  });
  std::vector<TFPoint> closest(2);
  std::vector<double> dist(2);
  // Sizes must agree: three segments do not fit two result slots, and below, two starts do not
  // match one end. Both calls are refused, while five empty spans count as success.
  EXPECT_FALSE(m.DistanceL2P_Array(std::span(s).first(3), std::span(e).first(3), std::span(p).first(3), closest, dist));
  EXPECT_FALSE(m.DistanceL2P_Array(std::span(s).first(2), std::span(e).first(1), std::span(p).first(2), closest, dist));
  EXPECT_TRUE(m.DistanceL2P_Array({}, {}, {}, {}, {}));
}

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
    // The offsets shrink from at most 100 to at most 1e-12, far below the 1e-10 repeat tolerance,
    // so neighbouring points coincide.
    if (i % 10 == 0) c.dx *= 1e-14, c.dy *= 1e-14;  // a radius so small that points repeat
    const double step = a(rng) / 50;
    // The offsets from index 1, padded before and after as the kernel reads them.
    c.oc.assign(1 + 16 + cArcKernelPad, 0.0), c.os.assign(1 + 16 + cArcKernelPad, 0.0);
    for (int j = 0; j < 16; ++j) c.oc[1 + j] = std::cos(j * step), c.os[1 + j] = std::sin(j * step);
    cases.push_back(c);
  }
  // Taken before the first restriction, because a restricted dispatch also narrows what Highway
  // reports as supported.
  const std::vector<int64_t> targets = hwy::SupportedAndGeneratedTargets();
  ASSERT_GE(targets.size(), 1u);
  for (const int64_t t : targets) {
    hwy::SetSupportedTargetsForTest(t);
    SCOPED_TRACE(std::string("target ") + hwy::TargetName(t));
    EXPECT_EQ(M2dSimdTarget(), t);
    int bad = 0;
    for (const TCase& c : cases)
      for (const int32_t n : {16, 15, 9, 3, 1}) {
        TFPoint out[16 + cArcKernelPad];
        // The previous point far away, then equal to the first point.
        const double x0 = c.cx + (c.dx * (c.bc * c.oc[1] - c.bs * c.os[1]) - c.dy * (c.bs * c.oc[1] + c.bc * c.os[1]));
        // x0 and y0 use the reference formulas below at j = 0, so as previous point they lie
        // within the repeat tolerance of the first output.
        const double y0 = c.cy + ((c.bc * c.oc[1] - c.bs * c.os[1]) * c.dy + c.dx * (c.bs * c.oc[1] + c.bc * c.os[1]));
        for (const bool repeatFirst : {false, true}) {
          // The tables are passed from index 1, so the kernel's element 0 is angle 0 and the zero
          // before it stays readable as padding. The counts cover a full block of 16 and partial
          // ones down to a single point.
          const bool repeats = M2dArcBlockPoints(c.cx, c.cy, c.dx, c.dy, c.bc, c.bs, c.oc.data() + 1, c.os.data() + 1, n,
                                                 repeatFirst ? x0 : 1e9, repeatFirst ? y0 : 1e9, out);
          bool expectRepeat = repeatFirst;
          // 1e9 cannot count as a repeat, since the centres stay within 1e4 and the radii are
          // small beside that.
          double px = repeatFirst ? x0 : 1e9, py = repeatFirst ? y0 : 1e9;
          for (int32_t j = 0; j < n; ++j) {
            const double cosA = c.bc * c.oc[1 + j] - c.bs * c.os[1 + j], sinA = c.bs * c.oc[1 + j] + c.bc * c.os[1 + j];
            const double x = c.cx + (c.dx * cosA - c.dy * sinA), y = c.cy + (cosA * c.dy + c.dx * sinA);
            bad += std::memcmp(&x, &out[j].X, sizeof x) != 0 || std::memcmp(&y, &out[j].Y, sizeof y) != 0;
            // A repeat needs both axes within 1e-10 of the point just before it. One such pair
            // anywhere among the n points sets the flag for the whole block, and nothing clears it
            // again.
            expectRepeat |= std::fabs(x - px) <= 1e-10 && std::fabs(y - py) <= 1e-10;
            px = x, py = y;
          }
          bad += repeats != expectRepeat;
        }
      }
    EXPECT_EQ(bad, 0);
  }
  hwy::SetSupportedTargetsForTest(0);
}
#endif
