// The raster kernel's vector kernels on every instruction set this machine runs, the
// portable emulated one included, against the plain per-pixel formulas.
#include <gtest/gtest.h>

#include <hwy/targets.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "RastManager.h"
#include "RastProcessor.h"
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

// Lengths around every vector size, and one long odd one.
const std::vector<size_t> kLengths = {0, 1, 2, 7, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 129, 1003};

// Random bytes with runs of 0 and 255, the edges of every saturating step.
std::vector<uint8_t> RandomBytes(size_t n, uint32_t aSeed) {
  std::mt19937 rng(aSeed);
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) {
    const uint32_t r = rng() % 8;
    v[i] = r == 0 ? 0 : r == 1 ? 255 : static_cast<uint8_t>(rng());
  }
  return v;
}

constexpr uint8_t kSentinel = 0xA5;

// Runs aKernel(buffer, n) on a copy of aIn[0, n) followed by a sentinel, and checks it
// against aPlain over the elements it says it did and that it left the rest untouched.
// aElem is the size of one element in bytes.
template <class K, class P>
void CheckInPlace(const std::vector<uint8_t>& aIn, size_t aElem, K&& aKernel, P&& aPlain) {
  for (const size_t n : kLengths) {
    std::vector<uint8_t> buf(aIn.begin(), aIn.begin() + static_cast<std::ptrdiff_t>(n * aElem));
    buf.push_back(kSentinel);
    const size_t done = aKernel(buf.data(), n);
    ASSERT_LE(done, n);
    int bad = 0;
    for (size_t i = 0; i < done * aElem; ++i) bad += buf[i] != aPlain(i);
    for (size_t i = done * aElem; i < n * aElem; ++i) bad += buf[i] != aIn[i];
    EXPECT_EQ(bad, 0) << "length " << n << ", done " << done;
    EXPECT_EQ(buf[n * aElem], kSentinel) << "length " << n;
  }
}

// The painter's plain rounding of an image coordinate.
int32_t PlainRound(double v) {
  v = v < -2147483648.0 ? -2147483648.0 : v;
  v = v > 2147483647.0 ? 2147483647.0 : v;
  return static_cast<int32_t>((v + 6755399441055744.0) - 6755399441055744.0);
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

TEST(RastSimd, ByteKernelsMatchThePlainFormulasOnEveryTarget) {
  const size_t maxLen = kLengths.back();
  const std::vector<uint8_t> a = RandomBytes(maxLen, 1), b = RandomBytes(maxLen, 2), c = RandomBytes(maxLen, 3);
  ForEachTarget([&] {
    for (const int32_t v : {-255, -200, -1, 0, 1, 37, 255}) {
      SCOPED_TRACE("add " + std::to_string(v));
      CheckInPlace(
          a, 1, [&](uint8_t* p, size_t n) { return RastAddToBytes(p, n, v); },
          [&](size_t i) { return static_cast<uint8_t>(std::clamp(a[i] + v, 0, 255)); });
    }
    CheckInPlace(
        a, 1, [](uint8_t* p, size_t n) { return RastInvertBytes(p, n); },
        [&](size_t i) { return static_cast<uint8_t>(~a[i]); });
    for (const TLogicMode mode : {lmOr, lmAnd, lmXor, lmNot}) {
      SCOPED_TRACE("logic " + std::to_string(mode));
      CheckInPlace(
          b, 1, [&](uint8_t* p, size_t n) { return RastLogicBytes(a.data(), p, n, mode); },
          [&](size_t i) {
            switch (mode) {
              case lmOr: return static_cast<uint8_t>(a[i] | b[i]);
              case lmAnd: return static_cast<uint8_t>(a[i] & b[i]);
              case lmXor: return static_cast<uint8_t>(a[i] ^ b[i]);
              default: return static_cast<uint8_t>(a[i] & ~b[i]);
            }
          });
    }
    for (const bool isOr : {true, false}) {
      SCOPED_TRACE(isOr ? "or of three" : "and of three");
      // The output starts as a copy of c's bytes beyond, so that "left untouched" is checked.
      CheckInPlace(
          c, 1, [&](uint8_t* p, size_t n) { return RastCombine3Bytes(a.data(), b.data(), c.data(), p, n, isOr); },
          [&](size_t i) {
            return isOr ? static_cast<uint8_t>(a[i] | b[i] | c[i]) : static_cast<uint8_t>(a[i] & b[i] & c[i]);
          });
    }
  });
}

TEST(RastSimd, PixelKernelsMatchThePlainFormulasOnEveryTarget) {
  const size_t maxLen = kLengths.back();
  const std::vector<uint8_t> s = RandomBytes(3 * maxLen, 4);
  // d: every other pixel s plus a small difference per channel, so both outcomes occur.
  std::vector<uint8_t> d = RandomBytes(3 * maxLen, 5);
  std::mt19937 rng(6);
  for (size_t x = 0; x < maxLen; x += 2)
    for (size_t k = 0; k < 3; ++k)
      d[3 * x + k] = static_cast<uint8_t>(std::clamp(s[3 * x + k] + static_cast<int32_t>(rng() % 13) - 6, 0, 255));
  const TBGR24 mark{10, 200, 77};
  ForEachTarget([&] {
    const uint8_t tols[][3] = {{0, 0, 0}, {1, 2, 3}, {6, 0, 6}, {5, 10, 255}, {255, 255, 255}};
    for (const auto& tol : tols)
      for (const bool paint : {false, true}) {
        SCOPED_TRACE("tolerance " + std::to_string(tol[0]) + " " + std::to_string(tol[1]) + " " +
                     std::to_string(tol[2]) + (paint ? ", painted" : ""));
        CheckInPlace(
            d, 3, [&](uint8_t* p, size_t n) { return RastDifferencePixels(s.data(), p, n, tol, paint, mark); },
            [&](size_t i) {
              const size_t x = i / 3;
              bool same = true;
              for (size_t k = 0; k < 3; ++k) same &= std::abs(s[3 * x + k] - d[3 * x + k]) <= tol[k];
              const uint8_t keep = paint ? (i % 3 == 0 ? mark.B : i % 3 == 1 ? mark.G : mark.R) : d[i];
              return same ? uint8_t{0} : keep;
            });
      }
    for (const int32_t v : {0, 1, 85, 128, 254, 255}) {
      SCOPED_TRACE("dichotomy " + std::to_string(v));
      CheckInPlace(
          s, 3, [&](uint8_t* p, size_t n) { return RastDichotomyPixels(p, n, v); },
          [&](size_t i) {
            const size_t x = i / 3;
            return (s[3 * x] + s[3 * x + 1] + s[3 * x + 2]) / 3 < v ? uint8_t{0} : uint8_t{255};
          });
    }
  });
}

TEST(RastSimd, ViewPositionsMatchThePlainLoopOnEveryTarget) {
  // A turned, zoomed, shifted view; mirrored or not, the image turned or not, and scales so
  // small that the coordinates leave the int32 range.
  const auto plain = [](const TRastViewStep& a, int32_t x, int32_t& ix, int32_t& iy) {
    const double dx = (a.MirrorBase + a.MirrorSign * double(x)) - a.CX;
    const double nx = a.CX + (dx * a.VCos - a.RowX), ny = a.CY + (a.RowY + dx * a.VSin);
    double ux = a.ImgBase + a.ImgSign * (a.ZCX + (nx - a.CX) / a.Scale - a.ShiftX);
    double uy = a.ZCY + (ny - a.CY) / a.Scale - a.ShiftY;
    if (a.ImgRotated) {
      const double ex = ux - a.RotCX, ey = uy - a.RotCY;
      ux = a.RotCX + (ex * a.ICos - ey * a.ISin);
      uy = a.RotCY + (a.ICos * ey + ex * a.ISin);
    }
    ix = PlainRound(ux / a.ScaleX);
    iy = PlainRound(uy / a.ScaleY);
  };
  std::vector<TRastViewStep> steps;
  for (const bool mirror : {false, true})
    for (const bool imgRotated : {false, true})
      for (const double scaleX : {1.0, 0.37, 1e-12}) {
        const double vAngle = 0.3, iAngle = -1.1, cx = 211.5, cy = 97.25, dy = 33.0 - cy;
        steps.push_back({.MirrorBase = mirror ? 2.0 * cx : 0.0, .MirrorSign = mirror ? -1.0 : 1.0, .CX = cx, .CY = cy,
                         .VCos = std::cos(vAngle), .VSin = std::sin(vAngle), .RowX = dy * std::sin(vAngle),
                         .RowY = std::cos(vAngle) * dy, .Scale = 1.7, .ImgBase = mirror ? 2.0 * 50.5 : 0.0,
                         .ImgSign = mirror ? -1.0 : 1.0, .ZCX = 40.1, .ZCY = -3.3, .ShiftX = 0.7, .ShiftY = 12.9,
                         .RotCX = 50.5, .RotCY = 60.25, .ICos = std::cos(iAngle), .ISin = std::sin(iAngle),
                         .ScaleX = scaleX, .ScaleY = 0.9, .ImgRotated = imgRotated});
      }
  ForEachTarget([&] {
    for (const TRastViewStep& step : steps)
      for (const int32_t x0 : {-300, 0, 17}) {
        for (const size_t n : kLengths) {
          std::vector<int32_t> ixs(n + 1, -7), iys(n + 1, -7);
          const size_t done = RastViewPositions(step, x0, n, ixs.data(), iys.data());
          ASSERT_LE(done, n);
          int bad = 0;
          for (size_t k = 0; k < done; ++k) {
            int32_t ix = 0, iy = 0;
            plain(step, x0 + static_cast<int32_t>(k), ix, iy);
            bad += ixs[k] != ix || iys[k] != iy;
          }
          for (size_t k = done; k <= n; ++k) bad += ixs[k] != -7 || iys[k] != -7;
          EXPECT_EQ(bad, 0) << "x0 " << x0 << ", length " << n << ", scale " << step.ScaleX
                            << (step.ImgRotated ? ", image turned" : "");
        }
      }
  });
}
