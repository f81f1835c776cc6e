// The raster kernel's vector kernels on every instruction set this machine runs, the
// portable emulated one included, against the plain per-pixel formulas.
#include <gtest/gtest.h>

#include <hwy/targets.h>

#include <algorithm>
#include <string>
#include <vector>

#include "RastManager.h"
#include "RastSimd.h"

namespace {

// Runs aCheck once per instruction set compiled in and supported here, dispatching to it.
template <class F>
void ForEachTarget(F&& aCheck) {
  const std::vector<int64_t> targets = hwy::SupportedAndGeneratedTargets();
  ASSERT_FALSE(targets.empty());
  for (const int64_t t : targets) {
    hwy::SetSupportedTargetsForTest(t);
    SCOPED_TRACE(std::string("target ") + hwy::TargetName(t));
    EXPECT_EQ(RastSimdTarget(), t);
    aCheck();
  }
  hwy::SetSupportedTargetsForTest(0);
}

}  // namespace

TEST(RastSimd, TheEmulatedFallbackIsAmongTheTestedTargets) {
  bool fallback = false;
  for (const int64_t t : hwy::SupportedAndGeneratedTargets()) fallback |= t == HWY_EMU128 || t == HWY_SCALAR;
  EXPECT_TRUE(fallback);
}

TEST(RastSimd, HsvToBgrMatchesThePerPixelConversionOnEveryTarget) {
  // Every hue 0..400 and a few far beyond, against a spread of saturations and values.
  std::vector<THSVColor> in;
  for (uint32_t h = 0; h <= 400; ++h)
    for (uint32_t s = 0; s < 256; s += 13)
      for (uint32_t v = 0; v < 256; v += 17) in.push_back({static_cast<uint16_t>(h), static_cast<uint8_t>(s), static_cast<uint8_t>(v)});
  for (const uint16_t h : {1000, 32767, 32768, 65535})
    for (uint32_t s = 0; s < 256; s += 51) in.push_back({h, static_cast<uint8_t>(s), 200});
  const TRastManager& rm = *TRastManager::Instance();
  std::vector<TBGR24> expected(in.size());
  for (size_t i = 0; i < in.size(); ++i) rm.ColorHSV2RGB(in[i].H, in[i].S, in[i].V, expected[i].R, expected[i].G, expected[i].B);

  ForEachTarget([&] {
    // Odd lengths: the kernel must stop short of the end and write nothing beyond it.
    for (const size_t n : {in.size(), size_t{0}, size_t{1}, size_t{31}, size_t{67}}) {
      std::vector<TBGR24> out(n + 1, TBGR24{7, 7, 7});
      const size_t done = RastHsvToBgrBlock(in.data(), out.data(), n);
      ASSERT_LE(done, n);
      int bad = 0;
      for (size_t i = 0; i < done; ++i)
        bad += out[i].B != expected[i].B || out[i].G != expected[i].G || out[i].R != expected[i].R;
      EXPECT_EQ(bad, 0) << "of " << done;
      for (size_t i = done; i <= n; ++i) EXPECT_TRUE(out[i].B == 7 && out[i].G == 7 && out[i].R == 7) << i;
    }
  });
}

TEST(RastSimd, WheelIndicesMatchTheExactFormulasOnEveryTarget) {
  ForEachTarget([] {
    for (const int32_t rad : {1, 2, 7, 60, 150}) {
      int bad = 0;
      std::vector<uint32_t> idx(static_cast<size_t>(2 * rad + 1));
      for (int32_t dy = -rad; dy <= rad; ++dy) {
        // The disc's pixels of the row, whole and in odd pieces.
        int32_t half = 0;
        while ((half + 1) * (half + 1) + dy * dy <= rad * rad) ++half;
        for (const int32_t n : {2 * half + 1, half + 1, std::min(3, 2 * half + 1)}) {
          RastWheelRowIndices(-half, n, dy, rad, idx.data());
          for (int32_t i = 0; i < n; ++i) bad += idx[static_cast<size_t>(i)] != RastExactWheelIndex(i - half, dy, rad);
        }
      }
      EXPECT_EQ(bad, 0) << "radius " << rad;
    }
  });
}
