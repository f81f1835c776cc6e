// The canvas painter on the canvas stand-in: 100,000 PaintScreenMark calls on a 1920 x 1080
// "BGRA" bitmap, each opening and closing its own scene, against one QPainter session that
// draws the same 100,000 ellipses. This measures what a scene costs; both are one thread. The
// same calls inside one outer scene show what nesting saves.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "BenchRatio.h"
#include "CrossLibrary.h"
#include "FmxBitmap.h"
#include "FmxCanvas.h"
#include "RastCanvasPainter.h"

namespace {

constexpr int kW = 1920, kH = 1080, kMarks = 100000;
constexpr TAlphaColor kColor = 0xFFFF8000;

const std::vector<TPoint>& Marks() {
  static std::vector<TPoint> m = [] {
    std::mt19937 rng(6);
    std::vector<TPoint> p(kMarks);
    for (TPoint& q : p) q = {int32_t(rng() % kW), int32_t(rng() % kH)};
    return p;
  }();
  return m;
}

void Ours(TBitmap& bmp) {
  const TRastCanvasPainter& cp = *TRastCanvasPainter::Instance();
  for (const TPoint& p : Marks()) cp.PaintScreenMark(&bmp.Canvas(), p.X, p.Y, kColor, TBrushKind::Solid);
}

void Qt(QImage& img) {
  QPainter painter(&img);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgba(kColor));
  for (const TPoint& p : Marks()) painter.drawEllipse(QRectF(p.X - 3, p.Y - 3, 6, 6));
}

void Compare() {
  TBitmap bmp(kW, kH, TPixelFormat::BGRA);
  bmp.Clear(0xFF000000);
  Ours(bmp);
  QImage img(kW, kH, QImage::Format_ARGB32);
  img.fill(0xFF000000);
  Qt(img);
  int64_t differ = 0, marked = 0;
  for (int y = 0; y < kH; ++y) {
    const uint32_t* a = reinterpret_cast<const uint32_t*>(bmp.Bits() + size_t(y) * bmp.Pitch());
    const uint32_t* b = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
    for (int x = 0; x < kW; ++x) differ += a[x] != b[x], marked += b[x] == kColor;
  }
  std::printf("marks: %lld of %d pixels differ from one QPainter session (%lld marked pixels there)\n",
              (long long)differ, kW * kH, (long long)marked);
}

void BM_PaintScreenMark(benchmark::State& state) {
  TBitmap bmp(kW, kH, TPixelFormat::BGRA);
  for (auto _ : state) {
    Ours(bmp);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kMarks);
}

// The same calls inside one outer scene: each call's own scene then nests and costs little.
void BM_PaintScreenMarkNested(benchmark::State& state) {
  TBitmap bmp(kW, kH, TPixelFormat::BGRA);
  for (auto _ : state) {
    bmp.Canvas().BeginScene();
    Ours(bmp);
    bmp.Canvas().EndScene();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kMarks);
}

void BM_QPainterEllipses(benchmark::State& state) {
  QImage img(kW, kH, QImage::Format_ARGB32);
  for (auto _ : state) {
    Qt(img);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kMarks);
}

BENCHMARK(BM_PaintScreenMark)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PaintScreenMarkNested)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QPainterEllipses)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  TCrossLibraryScope library;
  benchmark::Initialize(&argc, argv);
  Compare();
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios({{"BM_PaintScreenMark/real_time", "BM_QPainterEllipses/real_time"},
                        {"BM_PaintScreenMarkNested/real_time", "BM_QPainterEllipses/real_time"}});
  benchmark::Shutdown();
  return 0;
}
