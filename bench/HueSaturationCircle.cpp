// The hue-saturation wheel on a 4096 x 4096 "BGRA" bitmap: Paint_HueSaturationCircle against
// the same picture built with OpenCV (offset grids, cartToPolar, hue and saturation scaled
// into bytes, merge, HSV to BGR, disc mask, masked copy onto the background). Both run on
// the same bitmap size in one process; the pictures are compared before anything is timed,
// and the ratios of the two times, at one thread each and at each side's default threads,
// are printed at the end. Beside them, this machine's memset rate over the same bytes.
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
#include <cstring>
#include <vector>
#include <map>
#include <string>

#include "BenchCommon.h"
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
  std::printf("agreement: max channel difference %d, mean %.3f inside the disc (OpenCV's byte hue); %lld differing "
              "pixels outside\n", maxDiff, meanDiff, static_cast<long long>(outsideBad));
  return maxDiff <= 8 && meanDiff < 2.0 && outsideBad == 0;
}

void BM_Ours(benchmark::State& state) {
  bench::UseThreads(state.range(0));
  TBitmap bmp(kSize, kSize, TPixelFormat::BGRA);
  for (auto _ : state) {
    PaintOurs(bmp);
    benchmark::DoNotOptimize(bmp.Bits());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSize * kSize);
}

void BM_OpenCV(benchmark::State& state) {
  bench::UseThreads(state.range(0));
  TOpenCVWheel wheel;
  for (auto _ : state) {
    benchmark::DoNotOptimize(wheel.Paint().data);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSize * kSize);
}

// The same 64 MB written by memset, the floor of any picture of this size; in row bands at
// the given thread setting like ours.
void BM_Memset(benchmark::State& state) {
  bench::UseThreads(state.range(0));
  TBitmap bmp(kSize, kSize, TPixelFormat::BGRA);
  for (auto _ : state) {
    ForEachRowBand(kSize, bmp.Pitch(), [&](int32_t y0, int32_t y1) {
      std::memset(bmp.Bits() + static_cast<ptrdiff_t>(y0) * bmp.Pitch(), 0x5A, static_cast<size_t>(y1 - y0) * bmp.Pitch());
    });
    benchmark::DoNotOptimize(bmp.Bits());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSize * kSize);
}

// Argument 1: one thread each side; 0: each side's default (ours on every core, OpenCV's pool).
BENCHMARK(BM_Ours)->Name("HueSaturationCircle/Paint_HueSaturationCircle")->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCV)->Name("HueSaturationCircle/OpenCV")->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memset)->Name("HueSaturationCircle/memset")->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  TCrossLibraryScope library;
  bench::PrintHeader("HueSaturationCircle: Paint_HueSaturationCircle against an OpenCV pipeline, 4096 x 4096 BGRA");
  benchmark::Initialize(&argc, argv);
  if (!Comparable()) {
    std::fprintf(stderr, "the two pictures are not comparable; nothing timed\n");
    return 1;
  }
  {
    // Ours at one thread and at every core: the same bytes.
    TBitmap one(kSize, kSize, TPixelFormat::BGRA), all(kSize, kSize, TPixelFormat::BGRA);
    bench::UseThreads(1);
    PaintOurs(one);
    bench::UseThreads(0);
    PaintOurs(all);
    size_t differ = 0;
    for (ptrdiff_t i = 0; i < static_cast<ptrdiff_t>(one.Pitch()) * kSize; ++i) differ += one.Bits()[i] != all.Bits()[i];
    std::printf("agreement: ours at 1 thread and at %d threads differ in %zu bytes\n", RastThreadsInUse(), differ);
  }
  bench::TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* t : {"1", "0"}) {
    const std::string label = std::string(t) == "1" ? "1 thread each" : "default threads";
    const std::string arg = std::string("/threads:") + t;
    reporter.Ratio("HueSaturationCircle/Paint_HueSaturationCircle" + arg, "HueSaturationCircle/OpenCV" + arg,
                   "ours/OpenCV, " + label);
    reporter.Ratio("HueSaturationCircle/Paint_HueSaturationCircle" + arg, "HueSaturationCircle/memset" + arg,
                   "ours/memset, " + label);
  }
  benchmark::Shutdown();
  return 0;
}
