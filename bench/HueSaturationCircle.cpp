// The hue-saturation wheel on a 4096 x 4096 "BGRA" bitmap: Paint_HueSaturationCircle against
// the same picture built with OpenCV (offset grids, cartToPolar, hue and saturation scaled
// into bytes, merge, HSV to BGR, disc mask, masked copy onto the background). Both run on
// the same bitmap size in one process; the pictures are compared before anything is timed,
// and the ratio of the two times is printed at the end.
#include <benchmark/benchmark.h>

// OpenCV's headers use enum arithmetic that C++20 deprecates.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-enum-enum-conversion"
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#pragma GCC diagnostic pop

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "CrossLibrary.h"
#include "FmxBitmap.h"
#include "RastPainter.h"

namespace {

constexpr int kSize = 4096;
constexpr int kValue = 255;
constexpr TAlphaColor kBackground = 0xFF203040;

void PaintOurs(TBitmap& aBmp) { TRastPainter::Instance()->Paint_HueSaturationCircle(&aBmp, kValue, kBackground); }

// The wheel through OpenCV into a 4-channel BGRA picture: hue counter-clockwise from the
// right with the screen's up positive, saturation growing to 255 at the rim. The buffers
// live across calls (as our bitmap does), so repeated calls time the work, not page faults;
// every step, grid creation included, runs on every call.
struct TOpenCVWheel {
  cv::Mat xs, ys, dx, dy, mag, ang, h, s, v, hsv, bgr, bgra, mask, out;
  std::vector<cv::Mat> planes;

  const cv::Mat& Paint() {
    const int rad = kSize / 2;
    xs.create(1, kSize, CV_32F);
    ys.create(kSize, 1, CV_32F);
    for (int i = 0; i < kSize; ++i) {
      xs.at<float>(0, i) = static_cast<float>(i - rad);
      ys.at<float>(i, 0) = static_cast<float>(rad - i);  // up is positive
    }
    cv::repeat(xs, kSize, 1, dx);
    cv::repeat(ys, 1, kSize, dy);
    cv::cartToPolar(dx, dy, mag, ang, true);
    ang.convertTo(h, CV_8U, 255.0 / 360.0);  // the _FULL conversion reads 0..255 as 0..360 degrees
    mag.convertTo(s, CV_8U, 255.0 / rad);
    v.create(kSize, kSize, CV_8U);
    v.setTo(cv::Scalar(kValue));
    planes = {h, s, v};
    cv::merge(planes, hsv);
    cv::cvtColor(hsv, bgr, cv::COLOR_HSV2BGR_FULL);
    cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA);
    mask.create(kSize, kSize, CV_8U);
    mask.setTo(cv::Scalar(0));
    cv::circle(mask, cv::Point(rad, rad), rad, cv::Scalar(255), cv::FILLED);
    out.create(kSize, kSize, CV_8UC4);
    out.setTo(cv::Scalar(0x40, 0x30, 0x20, 0xFF));
    bgra.copyTo(out, mask);
    return out;
  }
};

// Both pictures must agree: inside the disc (away from the rim, where the two disc tests
// may differ by a pixel) the channels may differ only by the quantisation of OpenCV's byte
// hue (1.4 degrees, up to about 6 levels at full saturation) plus rounding; outside both
// show the background.
bool Comparable() {
  TBitmap ours(kSize, kSize, TPixelFormat::BGRA);
  PaintOurs(ours);
  TOpenCVWheel wheel;
  const cv::Mat& theirs = wheel.Paint();
  const int rad = kSize / 2;
  int maxDiff = 0;
  double sumDiff = 0;
  int64_t counted = 0, outsideBad = 0;
  for (int y = 0; y < kSize; ++y) {
    const uint8_t* a = ours.Bits() + static_cast<ptrdiff_t>(y) * ours.Pitch();
    const uint8_t* b = theirs.ptr<uint8_t>(y);
    for (int x = 0; x < kSize; ++x, a += 4, b += 4) {
      const double d = std::hypot(x - rad, y - rad);
      if (d < rad - 2) {
        for (int k = 0; k < 4; ++k) {
          const int diff = std::abs(a[k] - b[k]);
          maxDiff = std::max(maxDiff, diff);
          sumDiff += diff;
        }
        counted += 4;
      } else if (d > rad + 2) {
        outsideBad += (a[0] != b[0] || a[1] != b[1] || a[2] != b[2] || a[3] != b[3]);
      }
    }
  }
  const double meanDiff = sumDiff / static_cast<double>(counted);
  std::printf("comparison: max channel difference %d, mean %.3f inside the disc; %lld differing pixels outside\n",
              maxDiff, meanDiff, static_cast<long long>(outsideBad));
  return maxDiff <= 8 && meanDiff < 2.0 && outsideBad == 0;
}

void BM_Ours(benchmark::State& state) {
  TBitmap bmp(kSize, kSize, TPixelFormat::BGRA);
  for (auto _ : state) {
    PaintOurs(bmp);
    benchmark::DoNotOptimize(bmp.Bits());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSize * kSize);
}

void BM_OpenCV(benchmark::State& state) {
  TOpenCVWheel wheel;
  for (auto _ : state) {
    benchmark::DoNotOptimize(wheel.Paint().data);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSize * kSize);
}

BENCHMARK(BM_Ours)->Name("HueSaturationCircle/Paint_HueSaturationCircle")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCV)->Name("HueSaturationCircle/OpenCV")->Unit(benchmark::kMillisecond);

// Keeps each benchmark's real time per iteration for the ratio.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& aRuns) override {
    for (const Run& r : aRuns)
      if (!r.error_occurred && r.run_type == Run::RT_Iteration) Times[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(aRuns);
  }
  std::map<std::string, double> Times;
};

}  // namespace

int main(int argc, char** argv) {
  TCrossLibraryScope library;
  benchmark::Initialize(&argc, argv);
  if (!Comparable()) {
    std::fprintf(stderr, "the two pictures are not comparable; nothing timed\n");
    return 1;
  }
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ours = reporter.Times.find("HueSaturationCircle/Paint_HueSaturationCircle");
  const auto theirs = reporter.Times.find("HueSaturationCircle/OpenCV");
  if (ours != reporter.Times.end() && theirs != reporter.Times.end() && theirs->second > 0)
    std::printf("ratio ours/OpenCV = %.2f (below 1: ours is faster)\n", ours->second / theirs->second);
  benchmark::Shutdown();
  return 0;
}
