// Polyline buffers and polygon spacing:
// - PolyLineBuffer01 of 1,000 random 100-vertex polylines against Clipper 1's open-path
//   offset (jtRound, etOpenRound, coordinates scaled by 1e6, the same arc tolerance) and
//   GEOS's buffer of the line string (round joins and caps, 8 segments per quadrant):
//   time, area agreement and vertex counts;
// - Space_PolygonToPolygon of two 10,000-vertex polygons against boost::geometry::distance
//   of their rings taken as line strings (the distance between the outlines).
// Every side runs on one thread (none has a pool for these calls).
#include <benchmark/benchmark.h>
#include <geos_c.h>
#include <polyclipping/clipper.hpp>

#include <boost/geometry.hpp>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "BenchCommon.h"
#include "CrossLibrary.h"
#include "M2dPolygonManager.h"
#include "M2dQueryer.h"

namespace {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BLine = bg::model::linestring<BPoint>;

constexpr double kDist = 0.2;
std::vector<TDynFPoints> gLines;
GEOSContextHandle_t gGeos = nullptr;
TDynFPoints gPolyA, gPolyB;
BLine gRingA, gRingB;

// A random walk of 100 steps of length 1 to 3, turning by up to 20 degrees a step: traces
// that wind but rarely come back within twice the distance of themselves.
void MakeLines() {
  std::mt19937_64 rng(31);
  std::uniform_real_distribution<double> step(1, 3), turn(-std::numbers::pi / 9, std::numbers::pi / 9);
  for (int i = 0; i < 1000; ++i) {
    TDynFPoints line{{0, 0}};
    double heading = 0;
    for (int k = 1; k < 100; ++k) {
      heading += turn(rng);
      const double len = step(rng);
      line.push_back({line.back().X + len * std::cos(heading), line.back().Y + len * std::sin(heading)});
    }
    gLines.push_back(std::move(line));
  }
}

TDynFPoints StarPolygon(std::mt19937_64& rng, double cx, double cy) {
  std::uniform_real_distribution<double> radius(900, 1000);
  TDynFPoints p;
  for (int k = 0; k < 10000; ++k) {
    const double r = radius(rng), t = 2 * std::numbers::pi * k / 10000;
    p.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
  }
  return p;
}

BLine Ring(const TDynFPoints& p) {
  BLine l;
  for (const TFPoint& q : p) l.push_back({q.X, q.Y});
  l.push_back(l.front());
  return l;
}

double Ours(const TDynFPoints& aLine, size_t& aVertices) {
  TDynFPoints out;
  TM2dPolygonManager& pm = *TM2dPolygonManager::Instance();
  pm.PolyLineBuffer01(aLine, kDist, out);
  aVertices = out.size();
  return pm.GetPolygonArea_TDynFPoints(out);
}

constexpr double kScale = 1e6;
// Clipper's open-round offset of the polyline, coordinates scaled to integers.
ClipperLib::Paths ClipperPaths(const TDynFPoints& aLine) {
  ClipperLib::Path path;
  for (const TFPoint& p : aLine)
    path.push_back({static_cast<ClipperLib::cInt>(std::llround(p.X * kScale)),
                    static_cast<ClipperLib::cInt>(std::llround(p.Y * kScale))});
  ClipperLib::ClipperOffset offset(2.0, 5e-5 * kScale);
  offset.AddPath(path, ClipperLib::jtRound, ClipperLib::etOpenRound);
  ClipperLib::Paths out;
  offset.Execute(out, kDist * kScale);
  return out;
}

double Clipper(const TDynFPoints& aLine, size_t& aVertices) {
  double area = 0;
  aVertices = 0;
  for (const ClipperLib::Path& p : ClipperPaths(aLine)) area += ClipperLib::Area(p), aVertices += p.size();
  return area / (kScale * kScale);
}

// The area inside the outer outlines only (holes filled), as PolyLineBuffer01 returns it.
double ClipperOuter(const TDynFPoints& aLine) {
  double area = 0;
  for (const ClipperLib::Path& p : ClipperPaths(aLine)) area += std::max(0.0, ClipperLib::Area(p));
  return area / (kScale * kScale);
}

double Geos(const TDynFPoints& aLine, size_t& aVertices) {
  GEOSCoordSequence* seq = GEOSCoordSeq_create_r(gGeos, static_cast<unsigned>(aLine.size()), 2);
  for (size_t i = 0; i < aLine.size(); ++i) GEOSCoordSeq_setXY_r(gGeos, seq, static_cast<unsigned>(i), aLine[i].X, aLine[i].Y);
  GEOSGeometry* ls = GEOSGeom_createLineString_r(gGeos, seq);
  GEOSGeometry* out = GEOSBufferWithStyle_r(gGeos, ls, kDist, 8, GEOSBUF_CAP_ROUND, GEOSBUF_JOIN_ROUND, 5);
  double area = 0;
  GEOSArea_r(gGeos, out, &area);
  aVertices = static_cast<size_t>(GEOSGetNumCoordinates_r(gGeos, out));
  GEOSGeom_destroy_r(gGeos, out);
  GEOSGeom_destroy_r(gGeos, ls);
  return area;
}

template <double (*F)(const TDynFPoints&, size_t&)>
void BM_Buffer(benchmark::State& state) {
  size_t total = 0;
  for (auto _ : state) {
    total = 0;
    for (const TDynFPoints& l : gLines) {
      size_t n = 0;
      benchmark::DoNotOptimize(F(l, n));
      total += n;
    }
  }
  state.counters["vertices"] = static_cast<double>(total);
}
void BM_PolyLineBuffer01(benchmark::State& s) { BM_Buffer<Ours>(s); }
void BM_ClipperOpenRound(benchmark::State& s) { BM_Buffer<Clipper>(s); }
void BM_GeosBuffer(benchmark::State& s) { BM_Buffer<Geos>(s); }
BENCHMARK(BM_PolyLineBuffer01)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClipperOpenRound)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosBuffer)->Unit(benchmark::kMillisecond);

void BM_Space_PolygonToPolygon(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(TM2dQueryer::Instance()->Space_PolygonToPolygon(gPolyA, nullptr, gPolyB, nullptr));
}
void BM_BoostRingDistance(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(bg::distance(gRingA, gRingB));
}
BENCHMARK(BM_Space_PolygonToPolygon)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoostRingDistance)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  TCrossLibraryScope library;
  gGeos = GEOS_init_r();
  bench::PrintHeader("polyline buffers against Clipper 1 and GEOS, polygon spacing against Boost; one thread each");
  std::printf("Clipper %s, GEOS %s\n", CLIPPER_VERSION, GEOSversion());
  MakeLines();
  // Ours returns the outer outline; Clipper and GEOS also return the holes of a polyline
  // that closes around an area. Agreement is taken against Clipper's outer outlines, and the
  // number of results with holes is stated.
  int offOuter = 0, withHoles = 0, offGeos = 0;
  double worst = 0;
  size_t vo = 0, vc = 0, vg = 0;
  for (const TDynFPoints& l : gLines) {
    size_t no = 0, nc = 0, ng = 0;
    const double ao = Ours(l, no), ac = Clipper(l, nc), ag = Geos(l, ng), outer = ClipperOuter(l);
    vo += no, vc += nc, vg += ng;
    const double r = std::fabs(ao - outer) / outer;
    worst = std::max(worst, r);
    if (r > 1e-3 && std::getenv("SHOW_OFF") != nullptr)
      std::printf("polyline %zu: area ours %.6g, Clipper outer %.6g\n", static_cast<size_t>(&l - gLines.data()), ao, outer);
    offOuter += r > 1e-3;
    withHoles += outer - ac > 1e-9 * outer;
    offGeos += !(outer - ac > 1e-9 * outer) && std::fabs(ao - ag) / ag > 2e-3;
  }
  std::printf("agreement: of %zu polylines (%d of them enclose holes), %d outer areas differ from Clipper's by more "
              "than 0.1 %% (largest %.2g); without holes, %d differ from GEOS's by more than 0.2 %%; vertices ours %zu, "
              "Clipper %zu, GEOS %zu\n",
              gLines.size(), withHoles, offOuter, worst, offGeos, vo, vc, vg);
  std::mt19937_64 rng(41);
  gPolyA = StarPolygon(rng, 0, 0);
  gPolyB = StarPolygon(rng, 2100, 300);
  gRingA = Ring(gPolyA);
  gRingB = Ring(gPolyB);
  const double ours = TM2dQueryer::Instance()->Space_PolygonToPolygon(gPolyA, nullptr, gPolyB, nullptr);
  const double boost = bg::distance(gRingA, gRingB);
  std::printf("agreement: polygon spacing ours %.15g, Boost %.15g (difference %.3g)\n", ours, boost, std::fabs(ours - boost));

  benchmark::Initialize(&argc, argv);
  bench::TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.Ratio("BM_PolyLineBuffer01", "BM_ClipperOpenRound", "ours/Clipper, 1,000 polylines, 1 thread each");
  reporter.Ratio("BM_PolyLineBuffer01", "BM_GeosBuffer", "ours/GEOS, 1,000 polylines, 1 thread each");
  reporter.Ratio("BM_Space_PolygonToPolygon", "BM_BoostRingDistance", "ours/Boost, two 10,000-vertex polygons, 1 thread each");
  benchmark::Shutdown();
  GEOS_finish_r(gGeos);
  return 0;
}
