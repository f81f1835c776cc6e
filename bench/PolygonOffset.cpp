// Polygon offsetting with round joins: PolyXXXBuffer_TDynFPoints_TDynFPoints (grow and
// shrink, no loop decomposition) against Clipper 1's ClipperOffset (jtRound,
// etClosedPolygon, coordinates scaled by 1e6, arc tolerance 5e-5 scaled alike) and GEOS's
// buffer (round joins, 8 segments per quadrant), on a 10,000-vertex star and a 1,000-vertex
// random star-shaped polygon, each at three distances out and in. Before timing, the areas
// are compared (our flattening and both anchors' differ in chord height, so agreement is
// stated as the largest relative area difference); vertex counts are printed beside.
// All three sides are single-threaded per call.
#include <benchmark/benchmark.h>
#include <geos_c.h>
#include <polyclipping/clipper.hpp>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "BenchCommon.h"
#include "CrossLibrary.h"
#include "M2dPolygonManager.h"

namespace {

struct TInput {
  const char* name;
  TDynFPoints polygon;
};
std::vector<TInput> gInputs;
// Positive distances grow the polygon and negative ones shrink it. The dist argument of the
// benchmarks indexes this table, and Args and the last loop in main both run over exactly 6
// entries, so a change of length has to be carried into both.
const double kDistances[] = {0.05, 0.1, 0.2, -0.05, -0.1, -0.2};
GEOSContextHandle_t gGeos = nullptr;

// Vertices run counterclockwise from angle 0, even k at aOuter and odd k at aInner, and the first
// point is not repeated at the end. An even aVertices keeps the alternation across the closing
// edge, because the last vertex is then an inner one.
TDynFPoints Star(int aVertices, double aOuter, double aInner) {
  TDynFPoints p;
  for (int k = 0; k < aVertices; ++k) {
    const double r = k % 2 ? aInner : aOuter, t = 2 * std::numbers::pi * k / aVertices;
    p.push_back({r * std::cos(t), r * std::sin(t)});
  }
  return p;
}

TDynFPoints RandomStarShaped(int aVertices) {
  // The fixed seed gives the same polygon on each run of a build. Positive radii at steadily
  // rising angles keep the outline from crossing itself.
  std::mt19937_64 rng(99);
  std::uniform_real_distribution<double> radius(90, 100);
  TDynFPoints p;
  for (int k = 0; k < aVertices; ++k) {
    const double r = radius(rng), t = 2 * std::numbers::pi * k / aVertices;
    p.push_back({r * std::cos(t), r * std::sin(t)});
  }
  return p;
}

double Ours(const TDynFPoints& aPolygon, double aDist, size_t& aVertices) {
  TDynFPoints out;
  TM2dPolygonManager& pm = *TM2dPolygonManager::Instance();
  pm.PolyXXXBuffer_TDynFPoints_TDynFPoints(aPolygon, true, aDist, out, false, false, nullptr, nullptr);
  aVertices = out.size();
  return pm.GetPolygonArea_TDynFPoints(out);
}

constexpr double kClipperScale = 1e6;
double Clipper(const TDynFPoints& aPolygon, double aDist, size_t& aVertices) {
  ClipperLib::Path path;
  // Clipper 1 works on integers, so coordinates are scaled and rounded, which moves them by at
  // most 0.5e-6: 900.1234567 becomes 900123457.
  for (const TFPoint& p : aPolygon)
    path.push_back({static_cast<ClipperLib::cInt>(std::llround(p.X * kClipperScale)),
                    static_cast<ClipperLib::cInt>(std::llround(p.Y * kClipperScale))});
  // 2.0 is the miter limit, which round joins do not use. The arc tolerance is in scaled units:
  // 5e-5 * 1e6 = 50.
  ClipperLib::ClipperOffset offset(2.0, 5e-5 * kClipperScale);
  offset.AddPath(path, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
  ClipperLib::Paths out;
  offset.Execute(out, aDist * kClipperScale);
  double area = 0;
  aVertices = 0;
  // The result can be several paths. ClipperLib::Area is signed and holes wind the other way, so
  // adding the areas subtracts the holes.
  for (const ClipperLib::Path& p : out) {
    area += ClipperLib::Area(p);
    aVertices += p.size();
  }
  // Both axes were scaled, so the sum is divided by 1e6 squared.
  return area / (kClipperScale * kClipperScale);
}

// aPolygon must not be empty, because the index is taken modulo its size. GEOS wants a closed
// ring, so there is one more coordinate than vertices and i = size wraps to vertex 0. The ring
// takes over seq and the polygon takes over the ring, which leaves the caller one geometry to
// destroy.
GEOSGeometry* GeosPolygon(const TDynFPoints& aPolygon) {
  GEOSCoordSequence* seq = GEOSCoordSeq_create_r(gGeos, static_cast<unsigned>(aPolygon.size() + 1), 2);
  for (size_t i = 0; i <= aPolygon.size(); ++i) {
    const TFPoint& p = aPolygon[i % aPolygon.size()];
    GEOSCoordSeq_setXY_r(gGeos, seq, static_cast<unsigned>(i), p.X, p.Y);
  }
  return GEOSGeom_createPolygon_r(gGeos, GEOSGeom_createLinearRing_r(gGeos, seq), nullptr, 0);
}

double Geos(const GEOSGeometry* aPolygon, double aDist, size_t& aVertices) {
  // The last argument is the mitre limit, without effect on round joins. Only the result is
  // destroyed below; aPolygon stays with the caller, so BM_Geos can buffer it again in each
  // iteration.
  GEOSGeometry* out = GEOSBufferWithStyle_r(gGeos, aPolygon, aDist, 8, GEOSBUF_CAP_ROUND, GEOSBUF_JOIN_ROUND, 5);
  double area = 0;
  GEOSArea_r(gGeos, out, &area);
  aVertices = static_cast<size_t>(GEOSGetNumCoordinates_r(gGeos, out));
  GEOSGeom_destroy_r(gGeos, out);
  return area;
}

void BM_Ours(benchmark::State& state) {
  const TInput& in = gInputs[static_cast<size_t>(state.range(0))];
  const double d = kDistances[state.range(1)];
  size_t n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(Ours(in.polygon, d, n));
  state.counters["vertices"] = static_cast<double>(n);
}

void BM_Clipper(benchmark::State& state) {
  const TInput& in = gInputs[static_cast<size_t>(state.range(0))];
  const double d = kDistances[state.range(1)];
  size_t n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(Clipper(in.polygon, d, n));
  state.counters["vertices"] = static_cast<double>(n);
}

void BM_Geos(benchmark::State& state) {
  const TInput& in = gInputs[static_cast<size_t>(state.range(0))];
  const double d = kDistances[state.range(1)];
  // Built once before the loop, so the conversion to a GEOS geometry is not in the measured time.
  GEOSGeometry* g = GeosPolygon(in.polygon);
  size_t n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(Geos(g, d, n));
  state.counters["vertices"] = static_cast<double>(n);
  GEOSGeom_destroy_r(gGeos, g);
}

// Registers 2 x 6 = 12 runs per benchmark. The argument names become part of the run name, which
// main has to rebuild exactly to find the times.
void Args(benchmark::internal::Benchmark* b) {
  b->ArgNames({"input", "dist"});
  for (int64_t i = 0; i < 2; ++i)
    for (int64_t d = 0; d < 6; ++d) b->Args({i, d});
  b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_Ours)->Apply(Args);
BENCHMARK(BM_Clipper)->Apply(Args);
BENCHMARK(BM_Geos)->Apply(Args);

}  // namespace

int main(int argc, char** argv) {
  TCrossLibraryScope library;
  gGeos = GEOS_init_r();
  bench::PrintHeader("polygon offsetting against Clipper 1 ClipperOffset and GEOS buffer; one thread each");
  std::printf("Clipper %s, GEOS %s\n", CLIPPER_VERSION, GEOSversion());
  gInputs.push_back({"star 10000", Star(10000, 1000, 900)});
  gInputs.push_back({"random 1000", RandomStarShaped(1000)});

  double worstClipper = 0, worstGeos = 0;
  for (const TInput& in : gInputs)
    for (double d : kDistances) {
      size_t no = 0, nc = 0, ng = 0;
      GEOSGeometry* g = GeosPolygon(in.polygon);
      const double ao = Ours(in.polygon, d, no), ac = Clipper(in.polygon, d, nc), ag = Geos(g, d, ng);
      GEOSGeom_destroy_r(gGeos, g);
      const double rc = std::fabs(ao - ac) / ac, rg = std::fabs(ao - ag) / ag;
      worstClipper = std::max(worstClipper, rc);
      worstGeos = std::max(worstGeos, rg);
      std::printf("%-12s d=%+.2f  area ours %.6f clipper %.6f geos %.6f  (rel. diff %.1e, %.1e)  vertices %zu %zu %zu\n",
                  in.name, d, ao, ac, ag, rc, rg, no, nc, ng);
    }
  std::printf("agreement: largest relative area difference %.1e against Clipper, %.1e against GEOS\n", worstClipper,
              worstGeos);

  benchmark::Initialize(&argc, argv);
  bench::TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (int i = 0; i < 2; ++i)
    for (int d = 0; d < 6; ++d) {
      // For i = 0 and d = 3 the first key becomes BM_Ours/input:0/dist:3, the star shrunk by 0.05.
      const std::string args = "/input:" + std::to_string(i) + "/dist:" + std::to_string(d);
      const std::string label = std::string(gInputs[static_cast<size_t>(i)].name) + " d=" + std::to_string(kDistances[d]);
      reporter.Ratio("BM_Ours" + args, "BM_Clipper" + args, "ours/Clipper, " + label);
      reporter.Ratio("BM_Ours" + args, "BM_Geos" + args, "ours/GEOS, " + label);
    }
  benchmark::Shutdown();
  GEOS_finish_r(gGeos);
  return 0;
}
