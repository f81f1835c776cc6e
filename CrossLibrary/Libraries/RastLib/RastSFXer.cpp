#include "RastSFXer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "RastManager.h"
#include "RastPictureRows.h"
#include "RastRandom.h"
#include "RastRowBand.h"

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;

const TRastManager& Manager() { return *TRastManager::Instance(); }

// The polar angle of (dx, dy) in single precision: +-pi/2 on the vertical axis, else the
// arctangent, turned by pi on the left half.
float Theta(float dy, float dx) {
  if (std::fabs(dx) <= static_cast<float>(cFloatEqualEps)) return dy <= 0 ? -kHalfPi : kHalfPi;
  float t = std::atan(dy / dx);
  if (dx < 0) t += kPi;
  return t;
}

// Round of a single-precision position; infinite and huge positions saturate and are then
// clamped by the fetch, so no conversion is undefined.
int32_t RoundF(float v) { return Round(static_cast<double>(v)); }

// The common frame of the radial effects: centre (W / 2, H / 2), y upwards.
struct TPolarFrame {
  float cx, cy;
  TPolarFrame(int32_t W, int32_t H) : cx(static_cast<float>(W) / 2), cy(static_cast<float>(H) / 2) {}
  // Source of target (x, y) at the radius rFor(r), same angle.
  template <class FRadius>
  void Source(int32_t x, int32_t y, FRadius&& rFor, int32_t& sx, int32_t& sy) const {
    const float dx = static_cast<float>(x) - cx, dy = cy - static_cast<float>(y);
    const float r = std::sqrt(dx * dx + dy * dy);
    const float t = Theta(dy, dx);
    const float rr = rFor(r);
    sx = RoundF(cx + rr * std::cos(t));
    sy = RoundF(cy - rr * std::sin(t));
  }
};

template <class TRow>
bool UsablePair(const std::vector<TRow*>& o, const std::vector<TRow*>& n, int32_t W, int32_t H) {
  return rast_rows::Usable(o, W, H) && rast_rows::Usable(n, W, H) && W > 0 && H > 0;
}

// Clamped fetch of one source pixel.
inline TBGR24 Fetch(const TPConstBGR24sArray& src, int32_t W, int32_t H, int32_t x, int32_t y, bool bilinear) {
  if (bilinear) return Manager().GetRGB_Interpolation(src, W, H, x, y);
  return src[static_cast<size_t>(std::clamp(y, 0, H - 1))][std::clamp(x, 0, W - 1)];
}
inline uint8_t Fetch(const TPConstRGB8sArray& src, int32_t W, int32_t H, int32_t x, int32_t y, bool) {
  return src[static_cast<size_t>(std::clamp(y, 0, H - 1))][std::clamp(x, 0, W - 1)];
}

// Every target pixel from the source position aMap(x, y, sx, sy) gives it, in row bands.
template <class TRow, class FMap>
void MapRows(const std::vector<TRow*>& src, const std::vector<TRow*>& dst, int32_t W, int32_t H, bool bilinear,
             FMap&& aMap) {
  ForEachRowBand(H, int64_t{W} * 64, [&](int32_t y0, int32_t y1) {
    for (int32_t y = y0; y < y1; ++y) {
      TRow* out = dst[static_cast<size_t>(y)];
      for (int32_t x = 0; x < W; ++x) {
        int32_t sx, sy;
        aMap(x, y, sx, sy);
        out[x] = Fetch(src, W, H, sx, sy, bilinear);
      }
    }
  });
}

// The bitmap form of an effect: the bitmap's copy is the source, the bitmap the target.
template <class F>
bool OnCopy24(TBitmap* aBmp, F&& aRun) {
  if (!rast_rows::IsBitmapOf(aBmp, TPixelFormat::BGR)) return false;
  TBitmap copy(*aBmp);
  return rast_rows::OnBGR24Rows(&copy, false, [&](const TPConstBGR24sArray& src, int32_t, int32_t) {
    return rast_rows::OnBGR24Rows(aBmp, true, [&](const TPConstBGR24sArray& dst, int32_t w, int32_t h) {
      return aRun(src, dst, w, h);
    });
  });
}
template <class F>
bool OnCopy8(TBitmap* aBmp, F&& aRun) {
  if (!rast_rows::IsBitmapOf(aBmp, TPixelFormat::A)) return false;
  TBitmap copy(*aBmp);
  return rast_rows::OnRGB8Rows(&copy, false, [&](const TPConstRGB8sArray& src, int32_t, int32_t) {
    return rast_rows::OnRGB8Rows(aBmp, true, [&](const TPConstRGB8sArray& dst, int32_t w, int32_t h) {
      return aRun(src, dst, w, h);
    });
  });
}

// --- the distortions, one template per effect for both pixel kinds ---

template <class TRow>
bool FishEyeRows(const std::vector<TRow*>& o, const std::vector<TRow*>& n, int32_t W, int32_t H, uint8_t a,
                 bool bilinear) {
  if (!UsablePair(o, n, W, H) || a == 0) return false;
  const TPolarFrame f(W, H);
  const float k = std::log(f.cx + 1), s = static_cast<float>(a) / 255;
  MapRows(o, n, W, H, bilinear, [&](int32_t x, int32_t y, int32_t& sx, int32_t& sy) {
    f.Source(x, y, [&](float r) { return (1 - s) * r + s * (std::exp(k * r / f.cx) - 1); }, sx, sy);
  });
  return true;
}

template <class TRow>
bool RippleRows(const std::vector<TRow*>& o, const std::vector<TRow*>& n, int32_t W, int32_t H, uint8_t frequency,
                uint8_t amplitude, bool bilinear) {
  if (!UsablePair(o, n, W, H)) return false;
  const TPolarFrame f(W, H);
  const float omega = (kPi / 2) / f.cx * static_cast<float>(frequency), amp = amplitude;
  MapRows(o, n, W, H, bilinear, [&](int32_t x, int32_t y, int32_t& sx, int32_t& sy) {
    f.Source(x, y, [&](float r) { return r + amp * std::sin(omega * r); }, sx, sy);
  });
  return true;
}

// Column offsets of the random melt: a random walk whose direction changes per run.
std::vector<int32_t> RandomMeltOffsets(int32_t W, uint8_t amplitude) {
  std::vector<int32_t> offset(static_cast<size_t>(W) + 1);
  offset[0] = Random(10);
  int32_t run = 0, direction = 1;
  for (int32_t i = 0; i < W; ++i) {
    if (run > 0) {
      --run;
    } else {
      const int32_t c = Random(10);
      // Amplitude 0 would divide by zero: the run is then empty and every step 0.
      const int32_t draw = Random(10);
      run = amplitude == 0 ? 0 : RoundF(static_cast<float>(W) / amplitude * static_cast<float>(draw) / 10);
      direction = c < 5 ? -1 : 1;
    }
    offset[static_cast<size_t>(i) + 1] = offset[static_cast<size_t>(i)] + direction * Random(amplitude);
  }
  return offset;
}

template <class TRow>
bool MeltRows(const std::vector<TRow*>& o, const std::vector<TRow*>& n, int32_t W, int32_t H, uint8_t frequency,
              uint8_t amplitude, TMeltMode method, bool bilinear) {
  if (!UsablePair(o, n, W, H)) return false;
  if (method == mmRandom) {
    const std::vector<int32_t> offset = RandomMeltOffsets(W, amplitude);
    MapRows(o, n, W, H, bilinear, [&](int32_t x, int32_t y, int32_t& sx, int32_t& sy) {
      sx = x, sy = static_cast<int32_t>(std::clamp<int64_t>(int64_t{y} + offset[static_cast<size_t>(x)], INT32_MIN, INT32_MAX));
    });
    return true;
  }
  const float omega = kPi / static_cast<float>(W) * static_cast<float>(frequency), amp = amplitude;
  // The shift depends on the column only.
  std::vector<float> shift(static_cast<size_t>(W));
  for (int32_t x = 0; x < W; ++x) shift[static_cast<size_t>(x)] = amp * std::sin(omega * static_cast<float>(x));
  MapRows(o, n, W, H, bilinear, [&](int32_t x, int32_t y, int32_t& sx, int32_t& sy) {
    sx = x, sy = RoundF(static_cast<float>(y) + shift[static_cast<size_t>(x)]);
  });
  return true;
}

template <class TRow>
bool ShearRows(const std::vector<TRow*>& o, const std::vector<TRow*>& n, int32_t W, int32_t H, uint8_t strengthH,
               uint8_t strengthV, TShearSet shears, bool bilinear) {
  if (!UsablePair(o, n, W, H)) return false;
  const TPolarFrame f(W, H);
  const float kh = (static_cast<float>(strengthH) - 127) / 127, kv = (static_cast<float>(strengthV) - 127) / 127;
  const bool horizontal = shears.Contains(stHorizontal), vertical = shears.Contains(stVertical);
  MapRows(o, n, W, H, bilinear, [&](int32_t x, int32_t y, int32_t& sx, int32_t& sy) {
    const float dx = static_cast<float>(x) - f.cx, dy = f.cy - static_cast<float>(y);
    const float dx2 = horizontal ? dx + kh * dy : dx, dy2 = vertical ? dy + kv * dx : dy;
    sx = RoundF(f.cx + dx2);
    sy = RoundF(f.cy - dy2);
  });
  return true;
}

// The wrap of the twist: -1 reads size - 2, size reads 0.
int32_t Wrap(int32_t v, int32_t size) {
  if (v < 0) return size - static_cast<int32_t>((-int64_t{v}) % size) - 1;
  if (v > size - 1) return v % size;
  return v;
}

template <class TRow>
bool TwistRows(const std::vector<TRow*>& o, const std::vector<TRow*>& n, int32_t W, int32_t H, uint8_t a) {
  if (!UsablePair(o, n, W, H) || a == 0) return false;
  const float cx = static_cast<float>(W - 1) / 2, cy = static_cast<float>(H - 1) / 2;
  const float turn = 256 - static_cast<float>(a);
  MapRows(o, n, W, H, false, [&](int32_t x, int32_t y, int32_t& sx, int32_t& sy) {
    const float dx = static_cast<float>(x) - cx, dy = static_cast<float>(y) - cy;
    const float r = std::sqrt(dx * dx + dy * dy);
    float v = 0, h = 0;
    if (r != 0) {
      const float phi = Theta(dy, dx) - r / turn + kHalfPi;
      v = r * std::sin(phi), h = r * std::cos(phi);
    }
    sy = Wrap(Trunc(static_cast<double>(cy + v)), H);
    sx = Wrap(Trunc(static_cast<double>(cx + h)), W);
  });
  return true;
}

// --- skeleton ---

// Thinning of a 0 (foreground) / 1 (background) grid. Removals found in a pass take effect
// after it, so the result does not depend on the order of the points.
class TThinning {
public:
  TThinning(std::vector<uint8_t>& aGrid, int32_t W, int32_t H) : FV(aGrid), FW(W), FH(H) {}

  uint8_t At(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= FW || y >= FH) return 1;
    return FV[static_cast<size_t>(y) * FW + x];
  }
  // P2 ... P9 clockwise from north.
  void Neighbours(int32_t x, int32_t y, uint8_t p[8]) const {
    static constexpr int8_t kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1}, kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    for (int i = 0; i < 8; ++i) p[i] = At(x + kDx[i], y + kDy[i]);
  }
  // Foreground-to-background steps round the cycle P2 ... P9, P2.
  int32_t A(int32_t x, int32_t y) const {
    uint8_t p[8];
    Neighbours(x, y, p);
    int32_t a = 0;
    for (int i = 0; i < 8; ++i) a += p[i] == 0 && p[(i + 1) % 8] == 1;
    return a;
  }
  bool Removable(int32_t x, int32_t y) const {
    uint8_t p[8];
    Neighbours(x, y, p);
    int32_t b = 0;
    for (uint8_t v : p) b += v == 0;
    if (b < 2 || b > 6 || A(x, y) != 1) return false;
    const uint8_t P2 = p[0], P4 = p[2], P6 = p[4], P8 = p[6];
    if (!(P4 * P6 * P8 == 0 || A(x, y + 1) != 1)) return false;
    return P2 * P4 * P6 == 0 || A(x + 1, y) != 1;
  }

private:
  std::vector<uint8_t>& FV;
  int32_t FW, FH;
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Fish-eye

bool TRastSFXer::FishEye_Scanline24(const TPConstBGR24sArray& oScanLines, const TPConstBGR24sArray& nScanLines,
                                    int32_t ImageWidth, int32_t ImageHeight, uint8_t aMount) const {
  return FishEyeRows(oScanLines, nScanLines, ImageWidth, ImageHeight, aMount, FUseInterpolation);
}
bool TRastSFXer::FishEye_Scanline8(const TPConstRGB8sArray& oScanLines, const TPConstRGB8sArray& nScanLines,
                                   int32_t ImageWidth, int32_t ImageHeight, uint8_t aMount) const {
  return FishEyeRows(oScanLines, nScanLines, ImageWidth, ImageHeight, aMount, false);
}
bool TRastSFXer::FishEye_TBitmap24(TBitmap*, uint8_t) const { return false; }
bool TRastSFXer::FishEye_TBitmap8(TBitmap* aBmp, uint8_t aMount) const {
  return OnCopy8(aBmp, [&](auto& o, auto& n, int32_t w, int32_t h) { return FishEye_Scanline8(o, n, w, h, aMount); });
}
bool TRastSFXer::FishEye_TBitmap(TBitmap*, uint8_t) const { return false; }

// ---------------------------------------------------------------------------------------
// Ripple

bool TRastSFXer::Ripple_Scanline24(const TPConstBGR24sArray& oScanLines, const TPConstBGR24sArray& nScanLines,
                                   int32_t ImageWidth, int32_t ImageHeight, uint8_t frequency,
                                   uint8_t amplitude) const {
  return RippleRows(oScanLines, nScanLines, ImageWidth, ImageHeight, frequency, amplitude, FUseInterpolation);
}
bool TRastSFXer::Ripple_Scanline8(const TPConstRGB8sArray& oScanLines, const TPConstRGB8sArray& nScanLines,
                                  int32_t ImageWidth, int32_t ImageHeight, uint8_t frequency, uint8_t amplitude) const {
  return RippleRows(oScanLines, nScanLines, ImageWidth, ImageHeight, frequency, amplitude, false);
}
bool TRastSFXer::Ripple_TBitmap24(TBitmap* aBmp, uint8_t frequency, uint8_t amplitude) const {
  return OnCopy24(aBmp, [&](auto& o, auto& n, int32_t w, int32_t h) {
    return Ripple_Scanline24(o, n, w, h, frequency, amplitude);
  });
}
bool TRastSFXer::Ripple_TBitmap8(TBitmap* aBmp, uint8_t frequency, uint8_t amplitude) const {
  return OnCopy8(aBmp, [&](auto& o, auto& n, int32_t w, int32_t h) {
    return Ripple_Scanline8(o, n, w, h, frequency, amplitude);
  });
}
bool TRastSFXer::Ripple_TBitmap(TBitmap* aBmp, uint8_t frequency, uint8_t amplitude) const {
  return rast_rows::Dispatch(
      aBmp, [&] { return Ripple_TBitmap24(aBmp, frequency, amplitude); },
      [&] { return Ripple_TBitmap8(aBmp, frequency, amplitude); });
}

// ---------------------------------------------------------------------------------------
// Melt

bool TRastSFXer::Melt_Scanline24(const TPConstBGR24sArray& oScanLines, const TPConstBGR24sArray& nScanLines,
                                 int32_t ImageWidth, int32_t ImageHeight, uint8_t frequency, uint8_t amplitude,
                                 TMeltMode method) const {
  return MeltRows(oScanLines, nScanLines, ImageWidth, ImageHeight, frequency, amplitude, method, FUseInterpolation);
}
bool TRastSFXer::Melt_Scanline8(const TPConstRGB8sArray& oScanLines, const TPConstRGB8sArray& nScanLines,
                                int32_t ImageWidth, int32_t ImageHeight, uint8_t frequency, uint8_t amplitude,
                                TMeltMode method) const {
  return MeltRows(oScanLines, nScanLines, ImageWidth, ImageHeight, frequency, amplitude, method, false);
}
bool TRastSFXer::Melt_TBitmap24(TBitmap* aBmp, uint8_t frequency, uint8_t amplitude, TMeltMode method) const {
  return OnCopy24(aBmp, [&](auto& o, auto& n, int32_t w, int32_t h) {
    return Melt_Scanline24(o, n, w, h, frequency, amplitude, method);
  });
}
bool TRastSFXer::Melt_TBitmap8(TBitmap* aBmp, uint8_t frequency, uint8_t amplitude, TMeltMode method) const {
  return OnCopy8(aBmp, [&](auto& o, auto& n, int32_t w, int32_t h) {
    return Melt_Scanline8(o, n, w, h, frequency, amplitude, method);
  });
}
bool TRastSFXer::Melt_TBitmap(TBitmap* aBmp, uint8_t frequency, uint8_t amplitude, TMeltMode method) const {
  return rast_rows::Dispatch(
      aBmp, [&] { return Melt_TBitmap24(aBmp, frequency, amplitude, method); },
      [&] { return Melt_TBitmap8(aBmp, frequency, amplitude, method); });
}

// ---------------------------------------------------------------------------------------
// Shear

bool TRastSFXer::Shear_Scanline24(const TPConstBGR24sArray& oScanLines, const TPConstBGR24sArray& nScanLines,
                                  int32_t ImageWidth, int32_t ImageHeight, uint8_t strengthH, uint8_t strengthV,
                                  TShearSet shears) const {
  return ShearRows(oScanLines, nScanLines, ImageWidth, ImageHeight, strengthH, strengthV, shears, FUseInterpolation);
}
bool TRastSFXer::Shear_Scanline8(const TPConstRGB8sArray& oScanLines, const TPConstRGB8sArray& nScanLines,
                                 int32_t ImageWidth, int32_t ImageHeight, uint8_t strengthH, uint8_t strengthV,
                                 TShearSet shears) const {
  return ShearRows(oScanLines, nScanLines, ImageWidth, ImageHeight, strengthH, strengthV, shears, false);
}
bool TRastSFXer::Shear_TBitmap24(TBitmap* aBmp, uint8_t strengthH, uint8_t strengthV, TShearSet shears) const {
  return OnCopy24(aBmp, [&](auto& o, auto& n, int32_t w, int32_t h) {
    return Shear_Scanline24(o, n, w, h, strengthH, strengthV, shears);
  });
}
bool TRastSFXer::Shear_TBitmap8(TBitmap* aBmp, uint8_t strengthH, uint8_t strengthV, TShearSet shears) const {
  return OnCopy8(aBmp, [&](auto& o, auto& n, int32_t w, int32_t h) {
    return Shear_Scanline8(o, n, w, h, strengthH, strengthV, shears);
  });
}
bool TRastSFXer::Shear_TBitmap(TBitmap* aBmp, uint8_t strengthH, uint8_t strengthV, TShearSet shears) const {
  return rast_rows::Dispatch(
      aBmp, [&] { return Shear_TBitmap24(aBmp, strengthH, strengthV, shears); },
      [&] { return Shear_TBitmap8(aBmp, strengthH, strengthV, shears); });
}

// ---------------------------------------------------------------------------------------
// Twist

bool TRastSFXer::Twist_Scanline24(const TPConstBGR24sArray& oScanLines, const TPConstBGR24sArray& nScanLines,
                                  int32_t ImageWidth, int32_t ImageHeight, uint8_t aMount) const {
  return TwistRows(oScanLines, nScanLines, ImageWidth, ImageHeight, aMount);
}
bool TRastSFXer::Twist_Scanline8(const TPConstRGB8sArray& oScanLines, const TPConstRGB8sArray& nScanLines,
                                 int32_t ImageWidth, int32_t ImageHeight, uint8_t aMount) const {
  return TwistRows(oScanLines, nScanLines, ImageWidth, ImageHeight, aMount);
}
bool TRastSFXer::Twist_TBitmap24(TBitmap* aBmp, uint8_t aMount) const {
  return OnCopy24(aBmp, [&](auto& o, auto& n, int32_t w, int32_t h) { return Twist_Scanline24(o, n, w, h, aMount); });
}
bool TRastSFXer::Twist_TBitmap8(TBitmap* aBmp, uint8_t aMount) const {
  return OnCopy8(aBmp, [&](auto& o, auto& n, int32_t w, int32_t h) { return Twist_Scanline8(o, n, w, h, aMount); });
}
bool TRastSFXer::Twist_TBitmap(TBitmap* aBmp, uint8_t aMount) const {
  return rast_rows::Dispatch(
      aBmp, [&] { return Twist_TBitmap24(aBmp, aMount); }, [&] { return Twist_TBitmap8(aBmp, aMount); });
}

// ---------------------------------------------------------------------------------------
// Skeleton

bool TRastSFXer::Skeleton_TBitmap24(TBitmap*, const TAlphaColor*) const { return false; }

bool TRastSFXer::Skeleton_TBitmap8(TBitmap* aBmp, const TAlphaColor* pCanvasColor) const {
  return rast_rows::OnRGB8Rows(aBmp, true, [&](const TPConstRGB8sArray& lines, int32_t W, int32_t H) {
    uint8_t canvas = lines[0][0];
    if (pCanvasColor != nullptr) {
      const TBitmapColorTable& table = aBmp->ColorTable();
      canvas = 0;
      for (int32_t i = 0; i < 256; ++i)
        if ((table[static_cast<size_t>(i)] & 0xFFFFFFu) == (*pCanvasColor & 0xFFFFFFu)) {
          canvas = static_cast<uint8_t>(i);
          break;
        }
    }
    std::vector<uint8_t> grid(static_cast<size_t>(W) * static_cast<size_t>(H));
    std::vector<int32_t> points;
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) {
        const uint8_t v = lines[static_cast<size_t>(y)][x] == canvas ? 1 : 0;
        grid[static_cast<size_t>(y) * W + x] = v;
        if (v == 0) points.push_back(y * W + x);
      }
    const TThinning thin(grid, W, H);
    const size_t initial = points.size();
    uint64_t examined = 0;
    std::vector<int32_t> removed;
    for (;;) {
      removed.clear();
      for (int32_t p : points) {
        if (thin.Removable(p % W, p / W)) removed.push_back(p);
        if (++examined % 100000 == 0 && OnRunningProgress) {
          const size_t gone = initial - points.size();
          OnRunningProgress("Skeleton", static_cast<uint8_t>(initial == 0 ? 0 : gone * 100 / initial), nullptr);
        }
      }
      if (removed.empty()) break;
      for (int32_t p : removed) grid[static_cast<size_t>(p)] = 1;
      std::erase_if(points, [&](int32_t p) { return grid[static_cast<size_t>(p)] == 1; });
    }
    if (OnRunningProgress) OnRunningProgress("", 0, nullptr);
    for (int32_t y = 0; y < H; ++y)
      std::copy_n(grid.data() + static_cast<size_t>(y) * W, W, lines[static_cast<size_t>(y)]);
    return true;
  });
}

bool TRastSFXer::Skeleton_TBitmap(TBitmap* aBmp, const TAlphaColor* pCanvasColor) const {
  return rast_rows::Dispatch(
      aBmp, [&] { return Skeleton_TBitmap24(aBmp, pCanvasColor); },
      [&] { return Skeleton_TBitmap8(aBmp, pCanvasColor); });
}

// ---------------------------------------------------------------------------------------
// Outline

bool TRastSFXer::Outline_TBitmap24(TBitmap*) const { return false; }

bool TRastSFXer::Outline_TBitmap8(TBitmap* aBmp) const {
  return rast_rows::OnRGB8Rows(aBmp, true, [&](const TPConstRGB8sArray& lines, int32_t W, int32_t H) {
    if (W < 3 || H < 3) return true;
    const uint8_t replacement = lines[1][1];
    // In place, row after row: the row above may already hold the replacement index.
    for (int32_t y = 1; y <= H - 2; ++y) {
      const uint8_t* up = lines[static_cast<size_t>(y) - 1];
      uint8_t* row = lines[static_cast<size_t>(y)];
      const uint8_t* down = lines[static_cast<size_t>(y) + 1];
      int32_t a = 0;
      while (a <= W - 2) {
        const uint8_t idx = row[a];
        int32_t b = a;
        while (b + 1 <= W - 2 && row[b + 1] == idx) ++b;
        for (int32_t x = a + 1; x < b; ++x)
          if ((up[x] == idx || up[x] == replacement) && down[x] == idx) row[x] = replacement;
        a = b + 1;
      }
    }
    return true;
  });
}

bool TRastSFXer::Outline_TBitmap(TBitmap* aBmp) const {
  return rast_rows::Dispatch(
      aBmp, [&] { return Outline_TBitmap24(aBmp); }, [&] { return Outline_TBitmap8(aBmp); });
}
