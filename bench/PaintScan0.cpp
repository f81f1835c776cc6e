// Painting through a view: PaintScan0 of a 6000 x 4000 "BGR" image into a 1920 x 1080 "BGR"
// canvas with a rotated view (scale 0.3, 30 degrees) and with a rotated view plus an image
// transform (scale 1.5, 10 degrees), against cv::warpAffine with nearest neighbour, inverse
// map and transparent border on the composed canvas-to-image matrix; and the constant-alpha
// blend (a = 128) of a 1:1 view against cv::addWeighted. Each side runs at one thread and
// at its default threads; the pictures are compared first and the differences printed.
#include <benchmark/benchmark.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-enum-enum-conversion"
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#pragma GCC diagnostic pop

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "BenchRatio.h"
#include "CrossLibrary.h"
#include "RastPainter.h"
#include "RastRowBand.h"
#include "RastViewControler.h"

namespace {

// The image has 24 million pixels and the canvas 2,073,600, so at scale 0.3 the painter skips most
// image pixels, and the image rows it reads lie far apart.
constexpr int kImgW = 6000, kImgH = 4000, kCnvW = 1920, kCnvH = 1080;

// Owned pixel buffer with three bytes a pixel and rows padded to a multiple of 4 bytes: a width of
// 5 needs 15 bytes and gets (15 + 3) / 4 * 4 = 16. RowBytes must stay declared before Bytes,
// because members initialise in declaration order and the buffer size uses it. Copying a picture
// copies its pixels.
struct TPicture {
  int W, H;
  int RowBytes;
  std::vector<uint8_t> Bytes;
  TPicture(int w, int h) : W(w), H(h), RowBytes((w * 3 + 3) / 4 * 4), Bytes(size_t(RowBytes) * h) {}
  // The returned header points into Bytes without copying, so writes through it change this
  // picture and it must not outlive it.
  cv::Mat Mat() { return cv::Mat(H, W, CV_8UC3, Bytes.data(), size_t(RowBytes)); }
};

// Random noise from a fixed seed, built on first use and shared by both painters. Neighbouring
// pixels almost never match, so sampling even one pixel off shows up as a difference.
TPicture& Image() {
  static TPicture img = [] {
    TPicture p(kImgW, kImgH);
    std::mt19937 rng(1);
    for (auto& b : p.Bytes) b = uint8_t(rng());
    return p;
  }();
  return img;
}

// One view, described twice: View and Transform drive our painter, Matrix drives warpAffine.
// Matrix is computed from the other two, so a change to either needs a new matrix.
struct TScene {
  const char* Name;
  TRastView View;
  TImageTransform Transform;
  bool HasTransform;
  cv::Matx23d Matrix;  // canvas -> image
};

// The canvas -> image map as one affine matrix (no rounding), from three points.
cv::Matx23d CanvasToImageMatrix(const TRastView& v, const TImageTransform* t) {
  const TRastViewControler& vc = *TRastViewControler::Instance();
  const TViewQuickTerms q = vc.QuickTermsCanvasTo(v, t);
  // Maps one canvas point to image coordinates: mirror and rotate about the view's canvas centre,
  // divide by the view scale, then undo the image transform. The order matters, since rotation,
  // mirroring and shifting do not commute.
  auto map = [&](double x, double y, double& ix, double& iy) {
    double X = v.ViewMirrorX ? q._2ViewCX - x : x, Y = y;
    const double dx = X - v.ZCnvCX, dy = Y - v.ZCnvCY;
    // dx and dy are taken beforehand, so overwriting X here does not disturb the expression for Y.
    X = v.ZCnvCX + (dx * q.ViewCos - dy * q.ViewSin), Y = v.ZCnvCY + (q.ViewCos * dy + dx * q.ViewSin);
    X = v.ZCX + (X - v.ZCnvCX) / v.ScaleCanvasDivReal, Y = v.ZCY + (Y - v.ZCnvCY) / v.ScaleCanvasDivReal;
    if (t != nullptr) {
      // The image transform is undone from the outside in: shift, mirror, rotation, and scale
      // last. With scale 1.5, x = 9000 in transformed space comes back to 6000 in the image.
      X -= t->ImgShiftX, Y -= t->ImgShiftY;
      if (t->ImgMirrorX) X = q._2CX - X;
      const double ex = X - t->ImgRotMrCX, ey = Y - t->ImgRotMrCY;
      X = t->ImgRotMrCX + (ex * q.ImgCos - ey * q.ImgSin), Y = t->ImgRotMrCY + (q.ImgCos * ey + ex * q.ImgSin);
      X /= t->ImgScaleX, Y /= t->ImgScaleY;
    }
    ix = X, iy = Y;
  };
  double ox, oy, ax, ay, bx, by;
  map(0, 0, ox, oy), map(1, 0, ax, ay), map(0, 1, bx, by);
  // The image of (0, 0) is the translation, and the steps to (1, 0) and (0, 1) are the two
  // columns. In the rotated scene each column has length 1 / 0.3, about 3.33 image pixels per
  // canvas pixel.
  return cv::Matx23d(ax - ox, bx - ox, ox, ay - oy, by - oy, oy);
}

// The benchmarks pick a scene by position, 0 for rotated and 1 for transform, so the push order
// here must match the registrations.
std::vector<TScene>& Scenes() {
  static std::vector<TScene> scenes = [] {
    const TRastViewControler& vc = *TRastViewControler::Instance();
    std::vector<TScene> s;
    TRastView rotated;
    vc.InitialView(rotated);
    const TPoint centre{kImgW / 2, kImgH / 2};
    vc.RefreshView5(rotated, 0.3, kCnvW, kCnvH, &centre);
    // The angle has to be set before CanvasToImageMatrix reads the view, or the two sides would
    // paint different pictures.
    rotated.ViewDegree = 30;
    TImageTransform none;
    vc.InitialTransform(none);
    s.push_back({"rotated", rotated, none, false, CanvasToImageMatrix(rotated, nullptr)});
    TImageTransform t;
    // The point (4500, 3000) is the middle of the image after scaling by 1.5, that is 9000 / 2 by
    // 6000 / 2; the view is then moved to the same point.
    vc.SetTransform1(t, 1.5, 1.5, 10, 0, 0, 0, kImgW * 3 / 4, kImgH * 3 / 4);
    TRastView tv = rotated;
    vc.ViewAt(tv, {kImgW * 3 / 4, kImgH * 3 / 4});
    s.push_back({"transform", tv, t, true, CanvasToImageMatrix(tv, &t)});
    return s;
  }();
  return scenes;
}

void PaintOurs(const TScene& s, TPicture& cnv) {
  TPicture& img = Image();
  TRastPainter::Instance()->PaintScan0(s.HasTransform ? &s.Transform : nullptr, s.View, cnv.Bytes.data(),
                                       cnv.RowBytes, cnv.W, cnv.H, img.Bytes.data(), img.RowBytes, img.W, img.H, 3,
                                       3, false, false);
}

void PaintOpenCV(const TScene& s, cv::Mat& cnv) {
  // WARP_INVERSE_MAP says the matrix already leads from canvas to image; without it OpenCV would
  // invert it first. BORDER_TRANSPARENT leaves canvas pixels that fall outside the image
  // untouched, which the fill colour check in Compare relies on.
  cv::warpAffine(Image().Mat(), cnv, s.Matrix, cnv.size(), cv::INTER_NEAREST | cv::WARP_INVERSE_MAP,
                 cv::BORDER_TRANSPARENT);
}

void Compare() {
  for (const TScene& s : Scenes()) {
    TPicture ours(kCnvW, kCnvH);
    // Both canvases start with the same fill, so pixels that neither side paints compare equal,
    // while a pixel painted by just one side counts as a difference.
    std::memset(ours.Bytes.data(), 0xEE, ours.Bytes.size());
    PaintOurs(s, ours);
    cv::Mat theirs(kCnvH, kCnvW, CV_8UC3, cv::Scalar(0xEE, 0xEE, 0xEE));
    PaintOpenCV(s, theirs);
    int64_t differ = 0, painted = 0;
    for (int y = 0; y < kCnvH; ++y)
      for (int x = 0; x < kCnvW; ++x) {
        const uint8_t* a = ours.Bytes.data() + size_t(y) * ours.RowBytes + 3 * x;
        const uint8_t* b = theirs.ptr<uint8_t>(y) + 3 * x;
        differ += std::memcmp(a, b, 3) != 0;
        // A pixel counts as painted when OpenCV changed it from the fill; an image pixel of
        // exactly that colour is missed, a chance of about one in 16 million per pixel.
        painted += !(b[0] == 0xEE && b[1] == 0xEE && b[2] == 0xEE);
      }
    std::printf("%s: %lld of %lld painted pixels differ from warpAffine (%.3f%%)\n", s.Name, (long long)differ,
                (long long)painted, 100.0 * double(differ) / double(std::max<int64_t>(painted, 1)));
  }
}

// Threads: 1, or 0 for each side's default.
void SetThreads(int aThreads, int& aSavedOpenCV) {
  aSavedOpenCV = cv::getNumThreads();
  SetRastThreadCount(aThreads);
  if (aThreads == 1) cv::setNumThreads(1);
}

void BM_PaintScan0(benchmark::State& state, int aScene) {
  int saved;
  SetThreads(int(state.range(0)), saved);
  TPicture cnv(kCnvW, kCnvH);
  for (auto _ : state) {
    PaintOurs(Scenes()[size_t(aScene)], cnv);
    benchmark::ClobberMemory();
  }
  SetRastThreadCount(0);
  // Items are canvas pixels, so the reported rate is pixels per second, whatever the image size.
  state.SetItemsProcessed(state.iterations() * kCnvW * kCnvH);
}

void BM_WarpAffine(benchmark::State& state, int aScene) {
  int saved;
  SetThreads(int(state.range(0)), saved);
  cv::Mat cnv(kCnvH, kCnvW, CV_8UC3, cv::Scalar(0));
  for (auto _ : state) {
    PaintOpenCV(Scenes()[size_t(aScene)], cnv);
    benchmark::ClobberMemory();
  }
  cv::setNumThreads(saved);
  SetRastThreadCount(0);
  state.SetItemsProcessed(state.iterations() * kCnvW * kCnvH);
}

// --- constant alpha over a 1:1 view ---

TPicture& BlendImage() {
  static TPicture p = [] {
    TPicture q(kCnvW, kCnvH);
    std::mt19937 rng(2);
    for (auto& b : q.Bytes) b = uint8_t(rng());
    return q;
  }();
  return p;
}
// The seed differs from BlendImage's; two equal pictures would blend to themselves and hide wrong
// weights. Callers blend into a copy, so this one stays the common starting point.
TPicture& BlendCanvas() {
  static TPicture p = [] {
    TPicture q(kCnvW, kCnvH);
    std::mt19937 rng(3);
    for (auto& b : q.Bytes) b = uint8_t(rng());
    return q;
  }();
  return p;
}

void BlendOurs(TPicture& cnv) {
  TRastView v;
  // Corners are inclusive, hence the - 1, and both rectangles are the same, which gives the 1:1
  // view.
  TRastViewControler::Instance()->RefreshView1(v, 0, 0, kCnvW - 1, kCnvH - 1, 0, 0, kCnvW - 1, kCnvH - 1);
  const uint8_t a = 128;
  TPicture& img = BlendImage();
  TRastPainter::Instance()->PaintScan0_AlphaBlend(
      nullptr, v, reinterpret_cast<PBGR24>(cnv.Bytes.data()), cnv.RowBytes, cnv.W, cnv.H,
      reinterpret_cast<const TBGR24*>(img.Bytes.data()), img.RowBytes, img.W, img.H, 3, 3, false, false, nullptr, 0,
      0, 0, 0, &a, nullptr, nullptr);
}

void BlendOpenCV(const cv::Mat& cnvIn, cv::Mat& out) {
  // The weights add up to 1. For an image value of 200 over a canvas value of 100 the sum is
  // 100.39 + 49.80 = 150.20, rounded to 150; truncating each term first gives 100 + 49 = 149.
  cv::addWeighted(BlendImage().Mat(), 128.0 / 255.0, cnvIn, 127.0 / 255.0, 0, out);
}

void CompareBlend() {
  // A copy, because our blend works in place and OpenCV must still read the original canvas below.
  TPicture ours = BlendCanvas();
  BlendOurs(ours);
  cv::Mat theirs;
  BlendOpenCV(BlendCanvas().Mat(), theirs);
  int64_t differ = 0;
  int maxDiff = 0;
  for (int y = 0; y < kCnvH; ++y)
    for (int x = 0; x < 3 * kCnvW; ++x) {
      const int d = std::abs(int(ours.Bytes[size_t(y) * ours.RowBytes + x]) - int(theirs.ptr<uint8_t>(y)[x]));
      differ += d != 0;
      maxDiff = std::max(maxDiff, d);
    }
  std::printf("alpha 128: %lld of %d channel values differ from addWeighted, at most by %d (our table truncates "
              "each term, addWeighted rounds the sum)\n",
              (long long)differ, 3 * kCnvW * kCnvH, maxDiff);
}

void BM_AlphaBlend(benchmark::State& state) {
  int saved;
  SetThreads(int(state.range(0)), saved);
  TPicture cnv = BlendCanvas();
  for (auto _ : state) {
    BlendOurs(cnv);  // blends into the result of the last round: same work each time
    benchmark::ClobberMemory();
  }
  SetRastThreadCount(0);
  state.SetItemsProcessed(state.iterations() * kCnvW * kCnvH);
}

void BM_AddWeighted(benchmark::State& state) {
  int saved;
  SetThreads(int(state.range(0)), saved);
  // The clone is needed because Mat() shares the static picture's pixels, and the loop writes its
  // result back into its input, as BM_AlphaBlend does.
  cv::Mat cnv = BlendCanvas().Mat().clone(), out;
  for (auto _ : state) {
    BlendOpenCV(cnv, cnv);
    benchmark::ClobberMemory();
  }
  cv::setNumThreads(saved);
  state.SetItemsProcessed(state.iterations() * kCnvW * kCnvH);
}

// UseRealTime measures wall time, since the main thread's CPU time would leave out work done on
// other threads. It also appends /real_time to the benchmark name, which main depends on.
BENCHMARK_CAPTURE(BM_PaintScan0, rotated, 0)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_WarpAffine, rotated, 0)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_PaintScan0, transform, 1)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_WarpAffine, transform, 1)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AlphaBlend)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AddWeighted)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  TCrossLibraryScope library;
  benchmark::Initialize(&argc, argv);
  // Comparing first also builds the static pictures and scenes, so their construction stays out of
  // the timings.
  Compare();
  CompareBlend();
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // These strings must equal the registered names exactly, for example
  // BM_PaintScan0/rotated/1/real_time: function, capture name, argument, suffix. Renaming a
  // capture or changing an Arg means changing them here too.
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const char* scene : {"rotated", "transform"})
    for (const char* t : {"1", "0"})
      pairs.push_back({std::string("BM_PaintScan0/") + scene + "/" + t + "/real_time",
                       std::string("BM_WarpAffine/") + scene + "/" + t + "/real_time"});
  for (const char* t : {"1", "0"})
    pairs.push_back({std::string("BM_AlphaBlend/") + t + "/real_time", std::string("BM_AddWeighted/") + t + "/real_time"});
  reporter.PrintRatios(pairs);
  std::printf("(argument 1: one thread each; 0: each side's default threads)\n");
  benchmark::Shutdown();
  return 0;
}
