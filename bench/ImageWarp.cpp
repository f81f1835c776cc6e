// Grid warping: ImageWarp01_TBitmap on a 4096 x 4096 "BGR" picture with a random grid of
// 64-pixel cells, against cv::remap with the same map (each pixel's source position mixed
// bilinearly from its cell's four grid points and rounded, nearest fetch, the same
// background colour outside). The answers are compared first (they must be identical);
// then both are timed at one thread each and at each side's default threads. OpenCV's remap
// reads a map made beforehand, while ours computes the positions as it goes, so a row
// "map built + remap" is timed as well, and a bilinear remap for scale (its pixels differ).
#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "BenchCommon.h"
#include "CrossLibrary.h"
#include "RastTransformer.h"

namespace {

constexpr int32_t kSize = 4096, kCell = 64;
constexpr TAlphaColor kBack = 0xFF204060u;
TBitmap gSrc, gDst;
TDynDynPoints gGrid;
cv::Mat gSrcMat, gMapX, gMapY;

void MakeInput() {
  gSrc = TBitmap(kSize, kSize, TPixelFormat::BGR);
  std::mt19937 rng(9);
  for (int32_t y = 0; y < kSize; ++y) {
    uint8_t* row = gSrc.Bits() + int64_t{y} * gSrc.Pitch();
    for (int32_t x = 0; x < 3 * kSize; ++x) row[x] = static_cast<uint8_t>(rng());
  }
  gDst = TBitmap(kSize, kSize, TPixelFormat::BGR);
  TRastTransformer::Instance()->CreateWarpGridTable_Random(gGrid, kSize / kCell + 1, kSize / kCell + 1, kSize, kSize,
                                                           24);
  gSrcMat = cv::Mat(kSize, kSize, CV_8UC3, gSrc.Bits(), static_cast<size_t>(gSrc.Pitch()));
}

// The map ImageWarp01 follows, as cv::remap takes it.
void BuildMap(cv::Mat& aX, cv::Mat& aY) {
  aX.create(kSize, kSize, CV_32FC1);
  aY.create(kSize, kSize, CV_32FC1);
  const int64_t lastRow = static_cast<int64_t>(gGrid.size()) - 2;
  cv::parallel_for_(cv::Range(0, kSize), [&](const cv::Range& r) {
    for (int32_t y = r.start; y < r.end; ++y) {
      float* mx = aX.ptr<float>(y);
      float* my = aY.ptr<float>(y);
      const int64_t gy = std::min<int64_t>(y / kCell, lastRow);
      const TDynPoints& r0 = gGrid[static_cast<size_t>(gy)];
      const TDynPoints& r1 = gGrid[static_cast<size_t>(gy) + 1];
      const int64_t lastCol = static_cast<int64_t>(std::min(r0.size(), r1.size())) - 2;
      const double v = (y - static_cast<double>(gy) * kCell) / kCell;
      for (int32_t x = 0; x < kSize; ++x) {
        const int64_t gx = std::min<int64_t>(x / kCell, lastCol);
        const double u = (x - static_cast<double>(gx) * kCell) / kCell;
        const TPoint &p00 = r0[static_cast<size_t>(gx)], &p10 = r0[static_cast<size_t>(gx) + 1];
        const TPoint &p01 = r1[static_cast<size_t>(gx)], &p11 = r1[static_cast<size_t>(gx) + 1];
        const auto mix = [&](double a, double b, double cc, double d) {
          return (1 - u) * (1 - v) * a + u * (1 - v) * b + (1 - u) * v * cc + u * v * d;
        };
        mx[x] = static_cast<float>(std::nearbyint(mix(p00.X, p10.X, p01.X, p11.X)));
        my[x] = static_cast<float>(std::nearbyint(mix(p00.Y, p10.Y, p01.Y, p11.Y)));
      }
    }
  });
}

const cv::Scalar kBackScalar(0x60, 0x40, 0x20);

void BM_ImageWarp01(benchmark::State& state) {
  bench::UseThreads(state.range(0));
  for (auto _ : state)
    benchmark::DoNotOptimize(TRastTransformer::Instance()->ImageWarp01_TBitmap(&gSrc, &gDst, gGrid, kCell, kCell, &kBack));
}
void BM_Remap(benchmark::State& state) {
  bench::UseThreads(state.range(0));
  cv::Mat out;
  for (auto _ : state) cv::remap(gSrcMat, out, gMapX, gMapY, cv::INTER_NEAREST, cv::BORDER_CONSTANT, kBackScalar);
}
void BM_MapAndRemap(benchmark::State& state) {
  bench::UseThreads(state.range(0));
  cv::Mat out, mx, my;
  for (auto _ : state) {
    BuildMap(mx, my);
    cv::remap(gSrcMat, out, mx, my, cv::INTER_NEAREST, cv::BORDER_CONSTANT, kBackScalar);
  }
}
void BM_RemapBilinear(benchmark::State& state) {
  bench::UseThreads(state.range(0));
  cv::Mat out;
  for (auto _ : state) cv::remap(gSrcMat, out, gMapX, gMapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT, kBackScalar);
}
BENCHMARK(BM_ImageWarp01)->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Remap)->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapAndRemap)->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemapBilinear)->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  TCrossLibraryScope library;
  bench::PrintHeader("ImageWarp01_TBitmap against cv::remap with the same map, 4096 x 4096 BGR");
  MakeInput();
  BuildMap(gMapX, gMapY);
  bench::UseThreads(0);
  TRastTransformer::Instance()->ImageWarp01_TBitmap(&gSrc, &gDst, gGrid, kCell, kCell, &kBack);
  cv::Mat ref;
  cv::remap(gSrcMat, ref, gMapX, gMapY, cv::INTER_NEAREST, cv::BORDER_CONSTANT, kBackScalar);
  size_t differ = 0;
  for (int32_t y = 0; y < kSize; ++y) {
    const uint8_t* a = gDst.Bits() + int64_t{y} * gDst.Pitch();
    const uint8_t* b = ref.ptr<uint8_t>(y);
    for (int32_t x = 0; x < 3 * kSize; ++x) differ += a[x] != b[x];
  }
  std::printf("agreement: %zu of %lld bytes differ from cv::remap (nearest, same map)\n", differ,
              static_cast<long long>(3LL * kSize * kSize));
  benchmark::Initialize(&argc, argv);
  bench::TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* arg : {"/threads:1", "/threads:0"}) {
    const std::string label = std::string(arg) == "/threads:1" ? "1 thread each" : "default threads";
    reporter.Ratio(std::string("BM_ImageWarp01") + arg, std::string("BM_Remap") + arg, "ours/remap (map ready), " + label);
    reporter.Ratio(std::string("BM_ImageWarp01") + arg, std::string("BM_MapAndRemap") + arg,
                   "ours/map built + remap, " + label);
    reporter.Ratio(std::string("BM_ImageWarp01") + arg, std::string("BM_RemapBilinear") + arg,
                   "ours/bilinear remap (timing scale only), " + label);
  }
  benchmark::Shutdown();
  return 0;
}
