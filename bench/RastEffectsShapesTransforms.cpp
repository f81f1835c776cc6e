// Special effects, shape painting and geometric transforms of the raster kernel against
// OpenCV on the same inputs: distortions against cv::remap with maps built by the same
// formulas, skeleton against ximgproc::thinning (when OpenCV's contrib modules are there),
// lines and polygon fills against cv::line and cv::fillPoly (timing only: the
// rasterisation rules differ), resize, rotation and flip against cv::resize, cv::warpAffine
// and cv::flip. Before timing, each job's answers are compared and the differing bytes
// printed.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#if __has_include(<opencv2/ximgproc.hpp>)
#include <opencv2/ximgproc.hpp>
// Set only when the contrib header exists. AddEffectJobs tests it and otherwise gives the skeleton
// job no OpenCV side.
#define CROSS_HAVE_XIMGPROC 1
#endif

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "BenchJobs.h"
#include "CrossLibrary.h"
#include "FmxBitmap.h"
#include "M2dTypes.h"
#include "RastSFXer.h"
#include "RastShapePainter.h"
#include "RastTransformer.h"

namespace {

using bench::CountDiff;
using bench::Jobs;
using bench::TJob;

TRastSFXer& Sfx() { return *TRastSFXer::Instance(); }

// Lines holds pointers into Mat's own memory, one per row. Anything that makes Mat reallocate must
// be followed by Bind(), or the pointers dangle. Copying the struct does not copy pixels, since
// cv::Mat copies share their data.
struct TPicture {
  cv::Mat Mat;
  TPConstBGR24sArray Lines;
  explicit TPicture(cv::Mat m) : Mat(std::move(m)) { Bind(); }
  void Bind() {
    Lines.resize(static_cast<size_t>(Mat.rows));
    for (int y = 0; y < Mat.rows; ++y) Lines[static_cast<size_t>(y)] = Mat.ptr<TBGR24>(y);
  }
};

// A fixed seed gives the same picture on every run. The upper bound of the uniform fill is
// exclusive, so bytes cover 0 to 255.
cv::Mat Noise(int w, int h, uint32_t seed) {
  cv::Mat m(h, w, CV_8UC3);
  cv::RNG(seed).fill(m, cv::RNG::UNIFORM, 0, 256);
  return m;
}

// The same single-precision formulas the effects use, as remap maps (clamped whole pixels).
float Theta(float dy, float dx) {
  // A near-zero dx would make the division below blow up, so the angle is set to a quarter turn
  // directly. The centre itself (0, 0) gets -pi/2, which is harmless because the fish-eye and
  // ripple formulas both turn radius 0 into 0.
  if (std::fabs(dx) <= 1e-10f) return dy <= 0 ? -1.5707964f : 1.5707964f;
  float t = std::atan(dy / dx);
  // atan only covers the right half-plane, so the left half needs pi added. For dy = 1, dx = -1,
  // atan gives -pi/4 and the result is 3pi/4.
  if (dx < 0) t += 3.1415927f;
  return t;
}
// For each target pixel, finds the source pixel with the same angle about the centre and the
// radius rFor(r). The maps therefore run from target to source, as cv::remap expects. rFor is
// called from several threads at once and must not change shared state.
template <class FRadius>
void PolarMaps(int W, int H, FRadius rFor, cv::Mat& mx, cv::Mat& my) {
  mx.create(H, W, CV_32F), my.create(H, W, CV_32F);
  const float cx = W / 2.0f, cy = H / 2.0f;
  cv::parallel_for_(cv::Range(0, H), [&](const cv::Range& r) {
    for (int y = r.start; y < r.end; ++y)
      for (int x = 0; x < W; ++x) {
        // dy is taken upwards, against the row order. The minus sign in sy turns it back, so both
        // must change together.
        const float dx = x - cx, dy = cy - y, rr = rFor(std::sqrt(dx * dx + dy * dy)), t = Theta(dy, dx);
        // Rounds to whole pixels, with halves going to the even neighbour in the default rounding
        // mode (2.5 becomes 2). The maps then carry no fraction for remap to interpolate.
        const double sx = std::nearbyint(static_cast<double>(cx + rr * std::cos(t)));
        const double sy = std::nearbyint(static_cast<double>(cy - rr * std::sin(t)));
        // Positions outside the picture stick to the nearest edge pixel, so remap's border mode
        // never comes into play.
        mx.at<float>(y, x) = static_cast<float>(std::clamp(sx, 0.0, W - 1.0));
        my.at<float>(y, x) = static_cast<float>(std::clamp(sy, 0.0, H - 1.0));
      }
  });
}
// Keeps each pixel's radius but turns its angle by an amount that grows with the radius. With a =
// 100, turn is 156, so a pixel 156 away from the centre is turned by one radian more than the
// centre. a = 256 would divide by zero.
void TwistMaps(int W, int H, int a, cv::Mat& mx, cv::Mat& my) {
  mx.create(H, W, CV_32F), my.create(H, W, CV_32F);
  const float cx = (W - 1) / 2.0f, cy = (H - 1) / 2.0f, turn = 256.0f - a;
  // Brings positions outside the picture back into 0..n-1 from the other side, where PolarMaps
  // clamps. With n = 4096, 4100 becomes 4.
  const auto wrap = [](int v, int n) { return v < 0 ? n - (-v) % n - 1 : v > n - 1 ? v % n : v; };
  cv::parallel_for_(cv::Range(0, H), [&](const cv::Range& r) {
    for (int y = r.start; y < r.end; ++y)
      for (int x = 0; x < W; ++x) {
        const float dx = x - cx, dy = y - cy, rr = std::sqrt(dx * dx + dy * dy);
        float v = 0, h = 0;
        // Only a picture with odd width and height has a pixel exactly at the centre. It keeps v =
        // h = 0 and so maps to itself.
        if (rr != 0) {
          const float phi = Theta(dy, dx) - rr / turn + 1.5707964f;
          v = rr * std::sin(phi), h = rr * std::cos(phi);
        }
        // The cast cuts towards zero instead of rounding as PolarMaps does, so 10.9 becomes 10 and
        // -0.5 becomes 0 before wrapping.
        mx.at<float>(y, x) = static_cast<float>(wrap(static_cast<int>(cx + h), W));
        my.at<float>(y, x) = static_cast<float>(wrap(static_cast<int>(cy + v), H));
      }
  });
}

void AddEffectJobs() {
  constexpr int S = 4096;
  const int64_t N = int64_t{S} * S;
  // The pictures are static because the jobs registered here run later from main, after this
  // function has returned.
  static TPicture src(Noise(S, S, 1)), dst(cv::Mat(S, S, CV_8UC3));
  static cv::Mat out(S, S, CV_8UC3);
  struct TEffect {
    const char* name;
    std::function<void()> ours;
    std::function<void(cv::Mat&, cv::Mat&)> maps;
  };
  // k is ln(2049), so at r = cx the exponential term is 2049 - 1 = 2048 and the fish-eye leaves
  // that radius unchanged. s, about 0.784, is the weight of the exponential curve against the
  // identity.
  const float k = std::log(S / 2.0f + 1), s = 200 / 255.0f, cx = S / 2.0f;
  // omega * r reaches 2pi at r = cx, so the ripple completes one full sine period between the
  // centre and the middle of an edge.
  const float omega = (3.1415927f / 2) / cx * 4;
  // Static as well, because the bilinear jobs hold a reference to their element. The vector must
  // not grow after they are registered.
  static std::vector<TEffect> effects = {
      {"FishEye 200", [] { Sfx().FishEye_Scanline24(src.Lines, dst.Lines, S, S, 200); },
       [=](cv::Mat& mx, cv::Mat& my) {
         PolarMaps(S, S, [=](float r) { return (1 - s) * r + s * (std::exp(k * r / cx) - 1); }, mx, my);
       }},
      {"Ripple 4,20", [] { Sfx().Ripple_Scanline24(src.Lines, dst.Lines, S, S, 4, 20); },
       [=](cv::Mat& mx, cv::Mat& my) { PolarMaps(S, S, [=](float r) { return r + 20 * std::sin(omega * r); }, mx, my); }},
      {"Twist 100", [] { Sfx().Twist_Scanline24(src.Lines, dst.Lines, S, S, 100); },
       [](cv::Mat& mx, cv::Mat& my) { TwistMaps(S, S, 100, mx, my); }},
  };
  for (TEffect& e : effects) {
    // The jobs capture mx and my by reference. Holding each map through a pointer keeps its
    // address fixed while this vector grows with later effects.
    static std::vector<std::unique_ptr<cv::Mat>> keep;
    keep.push_back(std::make_unique<cv::Mat>());
    keep.push_back(std::make_unique<cv::Mat>());
    cv::Mat& mx = *keep[keep.size() - 2];
    cv::Mat& my = *keep.back();
    // The maps are built once, before timing, so the remap jobs measure only the fetch.
    e.maps(mx, my);
    e.ours();
    cv::remap(src.Mat, out, mx, my, cv::INTER_NEAREST);
    std::printf("%s vs cv::remap(nearest, same maps): %lld differing bytes\n", e.name,
                static_cast<long long>(CountDiff(dst.Mat, out)));
    Jobs().push_back({std::string(e.name) + " nearest", N, e.ours, [&] { cv::remap(src.Mat, out, mx, my, cv::INTER_NEAREST); },
                      nullptr, 2});
    // At the effects' whole-pixel positions the bilinear fetch gives the same pixels.
    Jobs().push_back({std::string(e.name) + " bilinear", N,
                      [&e] {
                        // The flag belongs to the shared instance, so it is cleared after each
                        // run. Left on, it would carry over into the nearest jobs.
                        Sfx().SetUseInterpolation(true);
                        e.ours();
                        Sfx().SetUseInterpolation(false);
                      },
                      [&] { cv::remap(src.Mat, out, mx, my, cv::INTER_LINEAR); }, nullptr, 2});
  }
  // The ripple's map built per run as well, to tell the mapping arithmetic from the fetch.
  Jobs().push_back({"Ripple 4,20 map+remap", N, [] { Sfx().Ripple_Scanline24(src.Lines, dst.Lines, S, S, 4, 20); },
                    [=] {
                      // Local maps make each timed run pay for allocating and computing them as
                      // well as for the fetch.
                      cv::Mat mx, my;
                      PolarMaps(S, S, [=](float r) { return r + 20 * std::sin(omega * r); }, mx, my);
                      cv::remap(src.Mat, out, mx, my, cv::INTER_NEAREST);
                    },
                    nullptr, 2});

  // Skeleton of 15-pixel strokes on a 2048^2 binary picture.
  constexpr int B = 2048;
  static cv::Mat strokes(B, B, CV_8UC1, cv::Scalar(0));
  std::mt19937 rng(4);
  for (int i = 0; i < 300; ++i)
    cv::line(strokes, cv::Point(rng() % B, rng() % B), cv::Point(rng() % B, rng() % B), cv::Scalar(255), 15);
  static TBitmap skel(B, B, TPixelFormat::A);
  static cv::Mat thin;
  // The skeleton call takes a single bitmap and overwrites it, so the strokes are put back from
  // the untouched matrix. Copying goes row by row because the bitmap's pitch may be wider than B.
  const auto resetSkel = [] {
    for (int y = 0; y < B; ++y) std::memcpy(skel.Bits() + y * skel.Pitch(), strokes.ptr(y), B);
  };
  Jobs().push_back({"Skeleton 2048 strokes 15", int64_t{B} * B,
                    [] {
                      const TAlphaColor black = 0xFF000000;
                      Sfx().Skeleton_TBitmap8(&skel, &black);
                    },
#ifdef CROSS_HAVE_XIMGPROC
                    [] { cv::ximgproc::thinning(strokes, thin, cv::ximgproc::THINNING_ZHANGSUEN); },
#else
                    nullptr,
#endif
                    resetSkel, 1});
}

void AddShapeJobs() {
  constexpr int S = 4096;
  const int64_t N = int64_t{S} * S;
  static cv::Mat canvas(S, S, CV_8UC3, cv::Scalar::all(0)), cvCanvas(S, S, CV_8UC3, cv::Scalar::all(0));
  // Describes canvas's memory without owning it, so canvas must keep its allocation for as long as
  // the line and polygon jobs run.
  static TRastCanvasBuffer buf{canvas.data, static_cast<int32_t>(canvas.step), S, S, 3, false};
  struct TLine {
    int sx, sy, ex, ey;
  };
  static std::vector<TLine> lines;
  std::mt19937 rng(7);
  // End points reach 200 pixels beyond each side, so many lines need clipping.
  std::uniform_int_distribution<int> coord(-200, S + 200);
  for (int i = 0; i < 100000; ++i) lines.push_back({coord(rng), coord(rng), coord(rng), coord(rng)});
  const auto ourLines = [](int width) {
    for (const TLine& l : lines)
      TRastShapePainter::Instance()->Line(buf, l.sx, l.sy, l.ex, l.ey, width, 0x00FFFFFF, leRound);
  };
  const auto cvLines = [](int width) {
    for (const TLine& l : lines)
      cv::line(cvCanvas, cv::Point(l.sx, l.sy), cv::Point(l.ex, l.ey), cv::Scalar::all(255), width, cv::LINE_8);
  };
  // Both canvases start black and receive the same lines, so the count below compares like with
  // like. They are not cleared afterwards, and timed runs draw over what is there.
  ourLines(1);
  cvLines(1);
  std::printf("100,000 thin lines vs cv::line(LINE_8): %lld of %lld bytes differ (tie rules differ)\n",
              static_cast<long long>(CountDiff(canvas, cvCanvas)), static_cast<long long>(N) * 3);
  // The work count here is lines, not pixels, so the result reads as time per line.
  Jobs().push_back({"Lines 100k thin", 100000, [=] { ourLines(1); }, [=] { cvLines(1); }, nullptr, 2});
  Jobs().push_back({"Lines 100k width 3", 100000, [=] { ourLines(3); }, [=] { cvLines(3); }, nullptr, 1});

  static std::vector<std::vector<TPoint>> polys;
  static std::vector<std::vector<cv::Point>> cvPolys;
  static auto pts = std::make_unique<TConstPoints>();
  std::uniform_int_distribution<int> pc(0, S - 1), off(-150, 150);
  for (int i = 0; i < 10000; ++i) {
    const int cx = pc(rng), cy = pc(rng);
    std::vector<TPoint> p;
    std::vector<cv::Point> q;
    for (int k = 0; k < 20; ++k) {
      // The braces fix the order of the two random draws. The OpenCV point is then copied from
      // this one instead of drawn again, so both sides fill identical polygons, often
      // self-crossing and partly off the canvas.
      p.push_back({cx + off(rng), cy + off(rng)});
      q.push_back({p.back().X, p.back().Y});
    }
    polys.push_back(p), cvPolys.push_back(q);
  }
  Jobs().push_back({"Fill 10k 20-gons", 10000,
                    [] {
                      for (const auto& p : polys) {
                        // Copying the vertices into the shared point array is part of our timed
                        // work, just as building the one-polygon vector is part of OpenCV's.
                        for (size_t k = 0; k < p.size(); ++k) (*pts)[static_cast<int32_t>(k)] = p[k];
                        TRastShapePainter::Instance()->Polygon(buf, *pts, 0, 20, 0, 0, 0x00808080, true);
                      }
                    },
                    [] {
                      // One call per polygon, because fillPoly treats contours passed together as
                      // one shape and would leave holes where they overlap.
                      for (const auto& q : cvPolys) cv::fillPoly(cvCanvas, std::vector<std::vector<cv::Point>>{q}, cv::Scalar::all(128));
                    },
                    nullptr, 1});
}

// A "BGR" bitmap and a cv::Mat header over the same memory.
struct TBmpMat {
  TBitmap Bmp;
  // The header is built anew on each call, since a resize or rotation may give Bmp other memory or
  // another size. It owns nothing and is valid only until that happens.
  cv::Mat Mat() { return cv::Mat(Bmp.Height(), Bmp.Width(), CV_8UC3, Bmp.Bits(), static_cast<size_t>(Bmp.Pitch())); }
};

void AddTransformJobs() {
  TRastTransformer& tr = *TRastTransformer::Instance();
  static TBmpMat src{TBitmap(4000, 3000, TPixelFormat::BGR)};
  // copyTo writes into the bitmap only because size and type already match. Otherwise it would
  // allocate new memory for the temporary header and leave the bitmap unfilled.
  Noise(4000, 3000, 11).copyTo(src.Mat());
  static TBmpMat down{TBitmap()}, up{TBitmap()};
  static cv::Mat cvDown, cvUp;
  tr.BmpResize(&src.Bmp, &down.Bmp, 1000, 750);
  tr.BmpResize(&src.Bmp, &up.Bmp, 8000, 6000);
  cv::resize(src.Mat(), cvDown, cv::Size(1000, 750), 0, 0, cv::INTER_NEAREST);
  cv::resize(src.Mat(), cvUp, cv::Size(8000, 6000), 0, 0, cv::INTER_NEAREST);
  // The clone has tightly packed rows, whatever the bitmap's pitch.
  std::printf("BmpResize 4000x3000 -> 1000x750 vs cv::resize(nearest): %lld differing bytes\n",
              static_cast<long long>(CountDiff(down.Mat().clone(), cvDown)));
  std::printf("BmpResize 4000x3000 -> 8000x6000 vs cv::resize(nearest): %lld differing bytes\n",
              static_cast<long long>(CountDiff(up.Mat().clone(), cvUp)));
  // The count is of target pixels, 750,000 here, so both resize jobs report time per pixel
  // written.
  Jobs().push_back({"Resize to 1000x750", 1000 * 750, [&tr] { tr.BmpResize(&src.Bmp, &down.Bmp, 1000, 750); },
                    [] { cv::resize(src.Mat(), cvDown, cv::Size(1000, 750), 0, 0, cv::INTER_NEAREST); }, nullptr, 5});
  Jobs().push_back({"Resize to 8000x6000", int64_t{8000} * 6000, [&tr] { tr.BmpResize(&src.Bmp, &up.Bmp, 8000, 6000); },
                    [] { cv::resize(src.Mat(), cvUp, cv::Size(8000, 6000), 0, 0, cv::INTER_NEAREST); }, nullptr, 2});

  constexpr int S = 4096;
  static TBmpMat sq{TBitmap(S, S, TPixelFormat::BGR)}, turned{TBitmap()};
  Noise(S, S, 12).copyTo(sq.Mat());
  static cv::Mat cvTurned;
  // Both take target (x, y) from source c + R(30 degrees) (x - c, y - c), c = (W div 2, H div 2):
  // OpenCV inverts its source-to-target matrix, whose inverse is that rotation.
  static const cv::Mat rot = cv::getRotationMatrix2D(cv::Point2f(S / 2, S / 2), 30, 1.0);
  tr.BmpRotate(&sq.Bmp, &turned.Bmp, 30, false);
  // Target pixels whose source lies outside the square, such as the corners, become black.
  cv::warpAffine(sq.Mat(), cvTurned, rot, cv::Size(S, S), cv::INTER_NEAREST, cv::BORDER_CONSTANT);
  std::printf("BmpRotate 30 vs cv::warpAffine(nearest): %lld of %lld bytes differ (rounding of positions differs)\n",
              static_cast<long long>(CountDiff(turned.Mat().clone(), cvTurned)), static_cast<long long>(S) * S * 3);
  Jobs().push_back({"Rotate 30 4096", int64_t{S} * S, [&tr] { tr.BmpRotate(&sq.Bmp, &turned.Bmp, 30, false); },
                    [] { cv::warpAffine(sq.Mat(), cvTurned, rot, cv::Size(S, S), cv::INTER_NEAREST, cv::BORDER_CONSTANT); },
                    nullptr, 2});
  static cv::Mat cvFlipped;
  {
    TBitmap f(sq.Bmp);
    tr.BmpFlip(&f, {flpX, flpY});
    // Code -1 flips about both axes, so target (x, y) takes source (S-1-x, S-1-y), matching flpX
    // with flpY.
    cv::flip(sq.Mat(), cvFlipped, -1);
    TBmpMat fm{f};
    std::printf("BmpFlip(x, y) vs cv::flip(-1): %lld differing bytes\n",
                static_cast<long long>(CountDiff(fm.Mat().clone(), cvFlipped)));
  }
  // No reset is given, so each run turns sq over again and its orientation depends on the number
  // of runs. The comparisons above are printed before that starts.
  Jobs().push_back({"Flip both 4096", int64_t{S} * S, [&tr] { tr.BmpFlip(&sq.Bmp, {flpX, flpY}); },
                    [] { cv::flip(sq.Mat(), cvFlipped, -1); }, nullptr, 5});
}

}  // namespace

int main(int argc, char** argv) {
  // Declared first so that it outlives all library use, including the timed runs inside the return
  // statement.
  TCrossLibraryScope library;
  // Each of these calls prints its comparisons at once and only registers its jobs, so all three
  // must come before RunJobs.
  AddEffectJobs();
  AddShapeJobs();
  AddTransformJobs();
  return bench::RunJobs(argc, argv, "effects, shapes and transforms", 10);
}
