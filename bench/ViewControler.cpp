// The view controller: 10,000,000 points through ImageToCanvasXY_Quick (an image transform
// and a rotated, mirrored view) against cv::transform with the composed image-to-canvas
// matrix plus rounding to CV_32SC2; and LoadViewHistry0 of a 200,000-line history file
// against a bare std::from_chars parse of the same fields. Results are compared first.
#include <benchmark/benchmark.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-enum-enum-conversion"
#include <opencv2/core.hpp>
#pragma GCC diagnostic pop

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "BenchRatio.h"
#include "CrossLibrary.h"
#include "RastViewControler.h"

namespace {

// Checks and then times two unrelated jobs: mapping image points to the canvas, and reading back a
// file of saved views. Each has its input built once, on first use, by a function-local static
// (Points and HistoryFile). The comparisons in main run first, so that set-up is already done when
// the benchmarks start. Differences are only printed and do not stop the timing. The history file
// is removed after the last benchmark has read it.
constexpr int kPoints = 10000000;
constexpr int kLines = 200000;

TRastViewControler& VC() { return *TRastViewControler::Instance(); }

struct TPointsCase {
  TRastView View;
  TImageTransform Transform;
  std::vector<int32_t> Xs, Ys;
  cv::Mat In;     // CV_64FC2
  cv::Matx23d M;  // image -> canvas
  TPointsCase() {
    VC().RefreshView1(View, 0, 0, 9999, 9999, 0, 0, 1919, 1079);
    // Angle and mirror have to be in View before QuickTermsImageTo is called below, as the terms
    // are taken from the view as it stands then.
    View.ViewDegree = 30;
    View.ViewMirrorX = 1;
    VC().SetTransform1(Transform, 1.5, 1.25, 10, 0, 100, -50, 2000, 3000);
    std::mt19937 rng(4);
    std::uniform_int_distribution<int32_t> c(0, 8000);
    Xs.resize(kPoints), Ys.resize(kPoints);
    In.create(kPoints, 1, CV_64FC2);
    for (int i = 0; i < kPoints; ++i) {
      Xs[size_t(i)] = c(rng), Ys[size_t(i)] = c(rng);
      // Both sides get the same integer coordinates, ours as two int32 arrays and OpenCV's as
      // pairs of doubles.
      In.at<cv::Vec2d>(i) = cv::Vec2d(Xs[size_t(i)], Ys[size_t(i)]);
    }
    // The composed map from three points, unrounded.
    const TViewQuickTerms q = VC().QuickTermsImageTo(View, &Transform);
    // The steps run in a fixed order: image scale, image rotation about its centre, shift, view
    // scale, view rotation, mirror. Rotations and mirror do not commute in general, so the order
    // matters. The mirror in x is applied without a test because ViewMirrorX is 1 above; another
    // setting would need a change here too.
    auto map = [&](double x, double y, double& cx, double& cy) {
      const TImageTransform& t = Transform;
      x *= t.ImgScaleX, y *= t.ImgScaleY;
      // The offsets are saved first because x is overwritten before y is computed from them.
      const double dx = x - t.ImgRotMrCX, dy = y - t.ImgRotMrCY;
      x = t.ImgRotMrCX + (dx * q.ImgCos - dy * q.ImgSin), y = t.ImgRotMrCY + (q.ImgCos * dy + dx * q.ImgSin);
      x += t.ImgShiftX, y += t.ImgShiftY;
      const double s = View.ScaleCanvasDivReal;
      x = View.ZCnvCX + (x - View.ZCX) * s, y = View.ZCnvCY + (y - View.ZCY) * s;
      const double ex = x - View.ZCnvCX, ey = y - View.ZCnvCY;
      x = View.ZCnvCX + (ex * q.ViewCos - ey * q.ViewSin), y = View.ZCnvCY + (q.ViewCos * ey + ex * q.ViewSin);
      x = q._2ViewCX - x;
      cx = x, cy = y;
    };
    double ox, oy, ax, ay, bx, by;
    map(0, 0, ox, oy), map(1, 0, ax, ay), map(0, 1, bx, by);
    // An affine map is fixed by three points. The image of (0,0) is the translation, and the
    // images of (1,0) and (0,1) minus it are the two columns. If (0,0) went to (5,7) and (1,0) to
    // (6,9), the first column would be (1,2).
    M = cv::Matx23d(ax - ox, bx - ox, ox, ay - oy, by - oy, oy);
  }
};

TPointsCase& Points() {
  static TPointsCase c;
  return c;
}

// out must already hold kPoints elements, since results are stored by index.
void RunOurs(std::vector<TPoint>& out) {
  TPointsCase& c = Points();
  // The terms depend only on the view and the transform, so they are computed once and shared by
  // all points.
  const TViewQuickTerms q = VC().QuickTermsImageTo(c.View, &c.Transform);
  for (int i = 0; i < kPoints; ++i)
    VC().ImageToCanvasXY_Quick(c.View, &c.Transform, q, c.Xs[size_t(i)], c.Ys[size_t(i)], out[size_t(i)]);
}

void RunOpenCV(cv::Mat& tmp, cv::Mat& out) {
  cv::transform(Points().In, tmp, cv::Mat(Points().M));
  // Rounding happens only here, after the whole map was applied in double. Reused tmp and out keep
  // their memory when size and type match, so later iterations do not allocate.
  tmp.convertTo(out, CV_32SC2);
}

void BM_ImageToCanvasXY_Quick(benchmark::State& state) {
  std::vector<TPoint> out(kPoints);
  for (auto _ : state) {
    RunOurs(out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_CvTransform(benchmark::State& state) {
  const int saved = cv::getNumThreads();
  // Argument 1 forces a single thread, while 0 leaves OpenCV's current setting. The saved count is
  // restored at the end so that the next case starts from the default.
  if (state.range(0) == 1) cv::setNumThreads(1);
  cv::Mat tmp, out;
  for (auto _ : state) {
    RunOpenCV(tmp, out);
    benchmark::DoNotOptimize(out.data);
  }
  cv::setNumThreads(saved);
  state.SetItemsProcessed(state.iterations() * kPoints);
}

void ComparePoints() {
  std::vector<TPoint> ours(kPoints);
  RunOurs(ours);
  cv::Mat tmp, theirs;
  RunOpenCV(tmp, theirs);
  int64_t differ = 0, maxDiff = 0;
  for (int i = 0; i < kPoints; ++i) {
    const cv::Vec2i p = theirs.at<cv::Vec2i>(i);
    // Widening to 64 bits before subtracting avoids overflow for coordinates far apart. The larger
    // of the x and y differences counts for the point.
    const int64_t d = std::max(std::abs(int64_t{p[0]} - ours[size_t(i)].X), std::abs(int64_t{p[1]} - ours[size_t(i)].Y));
    differ += d != 0;
    maxDiff = std::max(maxDiff, d);
  }
  std::printf("points: %lld of %d differ from cv::transform + rounding, at most by %lld\n",
              (long long)differ, kPoints, (long long)maxDiff);
}

// --- the history file ---

std::string& HistoryFile() {
  // The lambda runs on the first call only; later calls return the stored path without writing the
  // file again.
  static std::string fn = [] {
    const std::string path = (std::filesystem::temp_directory_path() / "bench-views.vhi").string();
    TList list;
    std::mt19937 rng(5);
    TRastView v;
    for (int i = 0; i < kLines; ++i) {
      // The order in which the rng() arguments are evaluated is unspecified, so compilers may
      // produce different views. The comparison is unaffected, as both parsers read the same file.
      VC().RefreshView1(v, int32_t(rng() % 100000), int32_t(rng() % 100000), int32_t(rng() % 100000),
                        int32_t(rng() % 100000), 0, 0, 1919, 1079);
      v.ViewDegree = float(rng() % 36000) / 100.0f;
      VC().Add_TRastView(&list, v);
    }
    VC().SaveViewHistry0(&list, path);
    VC().Clear_TRastViewList(&list);
    return path;
  }();
  return fn;
}

// The same fields with nothing else: split at commas, 20 integers, two reals, one integer.
int64_t BareParse(const std::string& aFn, std::vector<TRastView>& out) {
  out.clear();
  std::ifstream in(aFn, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    const char* p = line.data();
    const char* end = p + line.size();
    // The braces give fields that are not read from the line a defined value, which matters for
    // the later comparison with ==.
    TRastView v{};
    // The pointers stand in the order of the fields in the file, so this list has to follow any
    // change to the saved format.
    int32_t* ints[20] = {&v.VMinX,    &v.VMinY,    &v.VMaxX, &v.VMaxY, &v.ZMinX,   &v.ZMinY,   &v.ZMaxX,
                         &v.ZMaxY,    &v.ZW,       &v.ZH,    &v.ZCX,   &v.ZCY,     &v.ZCnvMinX, &v.ZCnvMinY,
                         &v.ZCnvMaxX, &v.ZCnvMaxY, &v.ZCnvW, &v.ZCnvH, &v.ZCnvCX, &v.ZCnvCY};
    // ptr stops at the comma and + 1 steps over it: in "12,34" the first call ends at the comma
    // and the next starts at the 3. Errors are not tested, so the line must have all its fields.
    for (int32_t* f : ints) p = std::from_chars(p, end, *f).ptr + 1;
    p = std::from_chars(p, end, v.ScaleCanvasDivReal).ptr + 1;
    p = std::from_chars(p, end, v.ViewDegree).ptr + 1;
    std::from_chars(p, end, v.ViewMirrorX);
    out.push_back(v);
  }
  return int64_t(out.size());
}

void BM_LoadViewHistry0(benchmark::State& state) {
  // The path is fetched before the loop so that writing the file can never fall into the measured
  // time.
  const std::string& fn = HistoryFile();
  TList list;
  for (auto _ : state) benchmark::DoNotOptimize(VC().LoadViewHistry0(&list, fn));
  VC().Clear_TRastViewList(&list);
  state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_BareFromChars(benchmark::State& state) {
  const std::string& fn = HistoryFile();
  std::vector<TRastView> out;
  for (auto _ : state) benchmark::DoNotOptimize(BareParse(fn, out));
  state.SetItemsProcessed(state.iterations() * kLines);
}

void CompareHistory() {
  TList list;
  VC().LoadViewHistry0(&list, HistoryFile());
  std::vector<TRastView> bare;
  BareParse(HistoryFile(), bare);
  // A difference in count is marked by -1, which also stops the loop below, so records are
  // compared by index only when both lists have the same length.
  int64_t differ = list.Count() == int32_t(bare.size()) ? 0 : -1;
  for (int32_t i = 0; differ >= 0 && i < list.Count(); ++i)
    differ += !(*static_cast<const TRastView*>(list.Get(i)) == bare[size_t(i)]);
  std::printf("history: %d views loaded, %d parsed bare, %lld records differ\n", list.Count(), int(bare.size()),
              (long long)differ);
  VC().Clear_TRastViewList(&list);
}

// Wall time is used because OpenCV's worker threads would not show in the main thread's CPU time.
// It also adds "/real_time" to the names, which the pairs passed to PrintRatios must spell out.
BENCHMARK(BM_ImageToCanvasXY_Quick)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CvTransform)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadViewHistry0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareFromChars)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  TCrossLibraryScope library;
  benchmark::Initialize(&argc, argv);
  ComparePoints();
  CompareHistory();
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios({{"BM_ImageToCanvasXY_Quick/real_time", "BM_CvTransform/1/real_time"},
                        {"BM_ImageToCanvasXY_Quick/real_time", "BM_CvTransform/0/real_time"},
                        {"BM_LoadViewHistry0/real_time", "BM_BareFromChars/real_time"}});
  std::printf("(the point conversion is one thread by design: callers loop over it; cv::transform at 1 and at "
              "its default threads; the file loads are single-threaded on both sides)\n");
  std::filesystem::remove(HistoryFile());
  benchmark::Shutdown();
  return 0;
}
