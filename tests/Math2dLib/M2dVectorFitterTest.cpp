// The vector fitter: the orthogonal line fit (exact, noisy, axis-parallel and near-vertical
// runs), the polyline reductions on a table of runs, the polygon reduction, and the arc fit
// (exact and noisy arcs, full circles, straight and degenerate chains).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "M2dManager.h"
#include "M2dVectorFitter.h"

namespace {

constexpr double kPi = std::numbers::pi;

TM2dVectorFitter& Fitter() { return *TM2dVectorFitter::Instance(); }
TM2dManager& M() { return *TM2dManager::Instance(); }

// A chain of points that frees itself.
struct TChain {
  PVecPoint head = nullptr, tail = nullptr;
  TChain() = default;
  explicit TChain(const std::vector<TFPoint>& aPts) {
    for (const TFPoint& p : aPts) M().Add_VecPointList(head, tail, p.X, p.Y);
  }
  TChain(const TChain&) = delete;
  TChain& operator=(const TChain&) = delete;
  ~TChain() { M().Release_VecPointList(head, tail); }
  std::vector<TFPoint> Points() const {
    std::vector<TFPoint> v;
    for (PVecPoint p = head; p != nullptr; p = p->next) v.push_back(p->XY);
    return v;
  }
};

std::vector<TFPoint> StraightRun(int n, double dx, double dy) {
  std::vector<TFPoint> v;
  for (int i = 0; i < n; ++i) v.push_back({i * dx, i * dy});
  return v;
}

struct TLineFit {
  double A = NAN, B = NAN, C = NAN, err = NAN;
  TFPoint s{NAN, NAN}, e{NAN, NAN};
  int32_t n = -1;
};

TLineFit FitLineOf(const std::vector<TFPoint>& aPts) {
  TChain c(aPts);
  TLineFit f;
  Fitter().FitLine(c.head, c.tail, f.A, f.B, f.C, f.s, f.e, f.n, &f.err);
  return f;
}

TEST(VectorFitterLine, ExactRuns) {
  struct Case {
    const char* name;
    std::vector<TFPoint> pts;
    double A, B, C;
    TFPoint s, e;
  };
  const Case kCases[] = {
      {"horizontal", {{0, 0}, {1, 0}, {2, 0}}, 0, 1, 0, {0, 0}, {2, 0}},
      {"vertical", {{0, 0}, {0, 1}, {0, 2}}, 1, 0, 0, {0, 0}, {0, 2}},
      {"diagonal", {{0, 0}, {1, 1}, {2, 2}}, -1, 1, 0, {0, 0}, {2, 2}},
      {"falling", {{0, 4}, {1, 2}, {2, 0}}, 2, 1, -4, {0, 4}, {2, 0}},
      // A horizontal run of 3 pixels against a vertical one of 3: ties go horizontal.
      {"pixel square", {{0, 0}, {2, 0}, {0, 2}, {2, 2}}, 0, 1, -1, {0, 1}, {2, 1}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const TLineFit f = FitLineOf(c.pts);
    EXPECT_EQ(f.n, int32_t(c.pts.size()));
    EXPECT_NEAR(f.A, c.A, 1e-12);
    EXPECT_NEAR(f.B, c.B, 1e-12);
    EXPECT_NEAR(f.C, c.C, 1e-12);
    EXPECT_NEAR(f.s.X, c.s.X, 1e-12);
    EXPECT_NEAR(f.s.Y, c.s.Y, 1e-12);
    EXPECT_NEAR(f.e.X, c.e.X, 1e-12);
    EXPECT_NEAR(f.e.Y, c.e.Y, 1e-12);
  }
  EXPECT_NEAR(FitLineOf({{0, 0}, {1, 1}, {2, 2}}).err, 0, 1e-15);
}

TEST(VectorFitterLine, NoHeadClearsOnlyCAndCount) {
  double A = 7, B = 8, C = 9;
  TFPoint s{1, 1}, e{2, 2};
  int32_t n = 5;
  Fitter().FitLine(nullptr, nullptr, A, B, C, s, e, n);
  EXPECT_EQ(C, 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(A, 7);
  EXPECT_EQ(s, (TFPoint{1, 1}));
}

// A near-vertical run: the slope's closed form cancels to 0 there, and its reciprocal would
// be infinite. The fit must stay a finite, near-vertical line through x = 0.
TEST(VectorFitterLine, NearVerticalRunStaysFinite) {
  std::vector<TFPoint> pts = StraightRun(3000, 0, 1);
  pts.push_back({-1, 1500});
  const TLineFit f = FitLineOf(pts);
  ASSERT_TRUE(std::isfinite(f.A) && std::isfinite(f.C));
  EXPECT_GT(std::fabs(f.A), 1e8);  // A = -m, the slope is huge
  EXPECT_NEAR(-f.C / f.A, -1.0 / 3001, 1e-6);  // crosses y = 0 near the mean x
  EXPECT_NEAR(std::min(f.s.Y, f.e.Y), 0, 0.5);
  EXPECT_NEAR(std::max(f.s.Y, f.e.Y), 2999, 0.5);
  EXPECT_NEAR(f.s.X, -1.0 / 3001, 1e-3);
}

// Noisy points about known lines: the fit's direction matches the true one and the average
// error (a residual, not divided by the normal's length) is about the noise level.
TEST(VectorFitterLine, NoisyLinesRecoverDirection) {
  std::mt19937 rng(7);
  std::normal_distribution<double> noise(0, 0.01);
  for (double angleDeg : {5.0, 30.0, 60.0, 89.0, 135.0}) {
    SCOPED_TRACE(angleDeg);
    const double a = angleDeg * kPi / 180, ux = std::cos(a), uy = std::sin(a);
    std::vector<TFPoint> pts;
    for (int i = 0; i < 400; ++i) {
      const double t = i * 0.25;
      pts.push_back({3 + t * ux - uy * noise(rng), -2 + t * uy + ux * noise(rng)});
    }
    const TLineFit f = FitLineOf(pts);
    // (B, -A) is along the line; compare with (ux, uy) up to sign.
    const double len = std::hypot(f.A, f.B);
    const double cross = (f.B / len) * uy - (-f.A / len) * ux;
    EXPECT_NEAR(cross, 0, 1e-3);
    EXPECT_NEAR(std::hypot(f.e.X - f.s.X, f.e.Y - f.s.Y), 399 * 0.25, 0.1);
    EXPECT_LT(f.err / len, 0.02);
  }
}

struct TReduced {
  std::vector<TFPoint> pts;
  int32_t pixelNum = -1, pointNum = -1;
};

enum TReduction { rDegree, rIncreaseLength, rLeastSquare };

TReduced Reduce(TReduction aKind, const std::vector<TFPoint>& aPts, double aTol, double aDegTol = 0) {
  TChain in(aPts), out;
  TReduced r;
  switch (aKind) {
    case rDegree:
      Fitter().FitPolyLines_Degree(in.head, in.tail, aTol, aDegTol, out.head, out.tail, r.pixelNum, r.pointNum);
      break;
    case rIncreaseLength:
      Fitter().FitPolyLines_IncreaseLength(in.head, in.tail, aTol, out.head, out.tail, r.pixelNum, r.pointNum);
      break;
    case rLeastSquare:
      Fitter().FitPolyLines_LeastSquare(in.head, in.tail, aTol, out.head, out.tail, r.pixelNum, r.pointNum);
      break;
  }
  r.pts = out.Points();
  return r;
}

// An L: 10 steps right, then 10 up.
std::vector<TFPoint> LRun() {
  std::vector<TFPoint> v = StraightRun(11, 1, 0);
  for (int i = 1; i <= 10; ++i) v.push_back({10, double(i)});
  return v;
}

TEST(VectorFitterReduce, TableOfRuns) {
  struct Case {
    const char* name;
    TReduction kind;
    std::vector<TFPoint> in;
    double tol, degTol;
    std::vector<TFPoint> out;
  };
  const Case kCases[] = {
      // Straight run: the first step's angle always differs from the initial one.
      {"degree straight", rDegree, StraightRun(11, 1, 0), 1, 1, {{0, 0}, {2, 0}, {10, 0}}},
      {"degree L", rDegree, LRun(), 1, 1, {{0, 0}, {2, 0}, {10, 2}, {10, 10}}},
      {"degree single", rDegree, {{4, 4}}, 1, 1, {{4, 4}}},
      {"increase tol 0 copies", rIncreaseLength, LRun(), 0, 0, LRun()},
      {"increase straight", rIncreaseLength, StraightRun(11, 1, 0), 100, 0, {{0, 0}, {10, 0}}},
      // Squared distances 1 + 4 + 9 exceed 3^2 at the third node: its middle node and itself.
      {"increase steps", rIncreaseLength, StraightRun(7, 1, 0), 3, 0, {{0, 0}, {1, 0}, {3, 0}, {4, 0}, {6, 0}}},
      {"increase single", rIncreaseLength, {{4, 4}}, 5, 0, {{4, 4}}},
      // Straight run, huge tolerance: head and tail once each (the extremes coincide).
      {"least straight", rLeastSquare, StraightRun(11, 1, 0), 100, 0, {{0, 0}, {10, 0}}},
      // Too few nodes kept: head and the two extremes, in chain order (here F2 = (-5, 0)
      // comes before F1 = (6, 0)).
      {"least extremes", rLeastSquare, {{0, 0}, {5, 0}, {-5, 0}, {6, 0}}, 100, 0, {{0, 0}, {-5, 0}, {6, 0}}},
      {"least keeps", rLeastSquare, StraightRun(9, 1, 0), 2.5, 0,
       {{0, 0}, {1, 0}, {3, 0}, {4, 0}, {6, 0}, {8, 0}}},
      {"least tol 0 copies", rLeastSquare, LRun(), 0, 0, LRun()},
      {"least two", rLeastSquare, {{0, 0}, {1, 1}}, 5, 0, {{0, 0}, {1, 1}}},
      {"least single", rLeastSquare, {{4, 4}}, 5, 0, {{4, 4}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const TReduced r = Reduce(c.kind, c.in, c.tol, c.degTol);
    EXPECT_EQ(r.pts, c.out);
    EXPECT_EQ(r.pointNum, int32_t(c.out.size()));
    EXPECT_EQ(r.pixelNum, int32_t(c.in.size()));
  }
}

// Random short runs: the extreme-node fallback must never run backwards or repeat a node.
TEST(VectorFitterReduce, LeastSquareOutputIsInChainOrder) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> coord(0, 10);
  for (int trial = 0; trial < 200; ++trial) {
    std::vector<TFPoint> pts;
    const int n = 2 + trial % 7;
    for (int i = 0; i < n; ++i) pts.push_back({coord(rng), coord(rng)});
    const TReduced r = Reduce(rLeastSquare, pts, 3);
    ASSERT_GE(r.pts.size(), 2u);
    size_t at = 0;
    for (const TFPoint& p : r.pts) {  // a subsequence of the input
      while (at < pts.size() && !(pts[at] == p)) ++at;
      ASSERT_LT(at, pts.size()) << "trial " << trial;
      ++at;
    }
    EXPECT_EQ(r.pts.front(), pts.front());
    EXPECT_EQ(r.pts.back(), pts.back());
  }
}

TEST(VectorFitterReduce, EmptyChainResetsOutputs) {
  TChain out;
  int32_t pixelNum = 9, pointNum = 9;
  Fitter().FitPolyLines_LeastSquare(nullptr, nullptr, 1, out.head, out.tail, pixelNum, pointNum);
  EXPECT_EQ(out.head, nullptr);
  EXPECT_EQ(pixelNum, 0);
  EXPECT_EQ(pointNum, 0);
  pixelNum = pointNum = 9;
  Fitter().FitPolyLines_Degree(nullptr, nullptr, 1, 1, out.head, out.tail, pixelNum, pointNum);
  EXPECT_EQ(pixelNum + pointNum, 0);
}

TEST(VectorFitterReduce, PolygonReplacedOnlyWhenShorter) {
  TDynFPoints square = {{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}, {5, 10}, {0, 10}};
  int32_t oldNum = 0, newNum = 0;
  // Nothing is kept within 12 of the head before (10, 10); too few kept, so the head and
  // the two extremes (10, 10) and (0, 10) describe it.
  Fitter().FitPolygon_LeastSquare(square, 12, oldNum, newNum);
  EXPECT_EQ(oldNum, 7);
  EXPECT_EQ(newNum, 3);
  EXPECT_EQ(square, (TDynFPoints{{0, 0}, {10, 10}, {0, 10}}));

  TDynFPoints tri = {{0, 0}, {10, 0}, {0, 10}};
  Fitter().FitPolygon_LeastSquare(tri, 1, oldNum, newNum);
  EXPECT_EQ(oldNum, 3);
  EXPECT_EQ(newNum, 3);
  EXPECT_EQ(tri.size(), 3u);
}

// ----- Bezier fitting -----

struct TBzOut {
  PBzPoint head = nullptr, tail = nullptr;
  TBzOut() = default;
  TBzOut(const TBzOut&) = delete;
  TBzOut& operator=(const TBzOut&) = delete;
  ~TBzOut() { M().Release_TBzPointList(head, tail); }
  std::vector<TBzPoint> Segments() const {
    std::vector<TBzPoint> v;
    for (PBzPoint p = head; p != nullptr; p = p->next) v.push_back(*p);
    return v;
  }
};

TFPoint CubicAt(const TBzPoint& b, double t) {
  const double s = 1 - t;
  const double a0 = s * s * s, a1 = 3 * t * s * s, a2 = 3 * t * t * s, a3 = t * t * t;
  return {a0 * b.XY1.X + a1 * b.CP1.X + a2 * b.CP2.X + a3 * b.XY2.X,
          a0 * b.XY1.Y + a1 * b.CP1.Y + a2 * b.CP2.Y + a3 * b.XY2.Y};
}

// Distance from p to the fitted chain, measured on a fine sampling of every segment.
double DistanceToChain(const std::vector<TBzPoint>& aSegs, const TFPoint& p) {
  double best = INFINITY;
  for (const TBzPoint& b : aSegs)
    for (int k = 0; k <= 400; ++k) {
      const TFPoint q = CubicAt(b, k / 400.0);
      best = std::min(best, std::hypot(q.X - p.X, q.Y - p.Y));
    }
  return best;
}

TEST(VectorFitterBezier, TwoPointsGiveThirdsAlongTheTangents) {
  TChain in(std::vector<TFPoint>{{0, 0}, {3, 0}});
  TBzOut out;
  ASSERT_TRUE(Fitter().FitBezierCurves(in.head, in.tail, 0.5, false, false, out.head, out.tail));
  const std::vector<TBzPoint> segs = out.Segments();
  ASSERT_EQ(segs.size(), 1u);
  EXPECT_EQ(segs[0].XY1, (TFPoint{0, 0}));
  EXPECT_EQ(segs[0].CP1, (TFPoint{1, 0}));
  EXPECT_EQ(segs[0].CP2, (TFPoint{2, 0}));
  EXPECT_EQ(segs[0].XY2, (TFPoint{3, 0}));
}

TEST(VectorFitterBezier, KeepShapeInsertsAnOutwardPoint) {
  // Counter-clockwise triangle walked as an open chain: the inserted points lie to the
  // right of each long edge, outside the triangle.
  TChain in(std::vector<TFPoint>{{0, 0}, {10, 0}, {0, 10}});
  TBzOut out;
  ASSERT_TRUE(Fitter().FitBezierCurves(in.head, in.tail, 0.25, false, true, out.head, out.tail));
  const std::vector<TBzPoint> segs = out.Segments();
  ASSERT_FALSE(segs.empty());
  EXPECT_EQ(segs.front().XY1, (TFPoint{0, 0}));
  EXPECT_EQ(segs.back().XY2, (TFPoint{0, 10}));
  // Each edge's midpoint pushed outwards by min(d/2, 2 * tol) = 0.5 is fitted like any
  // other point (within sqrt(tol) = 0.5); the inward mirror images lie a whole 1.0 away.
  const double h = 0.5 / std::sqrt(2.0);
  EXPECT_LT(DistanceToChain(segs, {5, -0.5}), 0.5 * 1.01);
  EXPECT_LT(DistanceToChain(segs, {5 + h, 5 + h}), 0.5 * 1.01);
  EXPECT_GT(DistanceToChain(segs, {5, 0.5}), 0.49);
}

TEST(VectorFitterBezier, SampledCurvesFitWithinTolerance) {
  struct Case {
    const char* name;
    std::vector<TFPoint> pts;
    bool closed;
    double tol;  // squared distance
  };
  std::vector<TFPoint> arc, wave, circle;
  for (int i = 0; i <= 200; ++i) {
    const double a = i * kPi / 200;  // half circle of radius 50
    arc.push_back({50 * std::cos(a), 50 * std::sin(a)});
    wave.push_back({i * 0.5, 10 * std::sin(i * 0.05)});
  }
  for (int i = 0; i < 360; ++i) circle.push_back({30 * std::cos(i * kPi / 180), 30 * std::sin(i * kPi / 180)});
  const Case kCases[] = {{"half circle", arc, false, 0.04}, {"sine", wave, false, 0.01}, {"circle", circle, true, 0.04}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TChain in(c.pts);
    TBzOut out;
    ASSERT_TRUE(Fitter().FitBezierCurves(in.head, in.tail, c.tol, c.closed, false, out.head, out.tail));
    const std::vector<TBzPoint> segs = out.Segments();
    EXPECT_LT(segs.size(), c.pts.size() / 4);  // a real reduction
    for (size_t i = 1; i < segs.size(); ++i) EXPECT_EQ(segs[i].XY1, segs[i - 1].XY2);
    EXPECT_EQ(segs.front().XY1, c.pts.front());
    EXPECT_EQ(segs.back().XY2, c.closed ? c.pts.front() : c.pts.back());
    double worst = 0;
    for (const TFPoint& p : c.pts) worst = std::max(worst, DistanceToChain(segs, p));
    EXPECT_LT(worst, std::sqrt(c.tol) * 1.01);
  }
}

TEST(VectorFitterBezier, DegenerateInputs) {
  TBzOut out;
  EXPECT_FALSE(Fitter().FitBezierCurves(nullptr, nullptr, 1, false, false, out.head, out.tail));
  TChain one(std::vector<TFPoint>{{1, 1}});
  EXPECT_FALSE(Fitter().FitBezierCurves(one.head, one.tail, 1, false, false, out.head, out.tail));
  EXPECT_EQ(out.head, nullptr);
  TChain line(StraightRun(5, 1, 0));
  EXPECT_FALSE(Fitter().FitBezierCurves(line.head, line.tail, 0, false, false, out.head, out.tail));
  // Coincident points: a finite point-like segment, no NaN.
  TChain same(std::vector<TFPoint>(5, TFPoint{2, 3}));
  ASSERT_TRUE(Fitter().FitBezierCurves(same.head, same.tail, 1, false, false, out.head, out.tail));
  for (const TBzPoint& b : out.Segments())
    for (const TFPoint& p : {b.XY1, b.CP1, b.CP2, b.XY2}) EXPECT_EQ(p, (TFPoint{2, 3}));
}

// A run of coincident points inside a curve must not poison the fit with NaN.
TEST(VectorFitterBezier, CoincidentRunInsideACurve) {
  std::vector<TFPoint> pts;
  for (int i = 0; i <= 20; ++i) pts.push_back({double(i), 0.05 * i * i});
  pts.insert(pts.begin() + 10, 6, pts[10]);
  TChain in(pts);
  TBzOut out;
  ASSERT_TRUE(Fitter().FitBezierCurves(in.head, in.tail, 0.01, false, false, out.head, out.tail));
  for (const TBzPoint& b : out.Segments())
    for (const TFPoint& p : {b.XY1, b.CP1, b.CP2, b.XY2}) EXPECT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y));
}

// ===== Arcs =====

// Points on the circle about c of radius r from a0 to a1 (radians; a1 < a0 runs clockwise),
// each moved radially by Gaussian noise of deviation sigma.
std::vector<TFPoint> ArcPoints(TFPoint c, double r, double a0, double a1, int n, double sigma = 0,
                               uint64_t seed = 1) {
  std::mt19937_64 rng(seed);
  std::normal_distribution<double> noise(0, sigma > 0 ? sigma : 1);
  std::vector<TFPoint> v;
  for (int i = 0; i < n; ++i) {
    const double a = a0 + (a1 - a0) * i / (n - 1), rr = r + (sigma > 0 ? noise(rng) : 0);
    v.push_back({c.X + rr * std::cos(a), c.Y + rr * std::sin(a)});
  }
  return v;
}

struct TArcFit {
  bool ok = false;
  TFPoint s{-7, -7}, e{-7, -7}, c{-7, -7};
  TRotateOrient o = oCW;
  double err = -7;
};

TArcFit FitArcOf(const std::vector<TFPoint>& aPts, double aTol = 0) {
  TChain chain(aPts);
  TArcFit f;
  f.ok = Fitter().FitArc(chain.head, chain.tail, aTol, f.s, f.e, f.c, f.o, &f.err);
  return f;
}

double MeanSqDistance(const std::vector<TFPoint>& aPts, TFPoint c, double r) {
  double sum = 0;
  for (const TFPoint& p : aPts) sum += std::pow(std::hypot(p.X - c.X, p.Y - c.Y) - r, 2);
  return sum / double(aPts.size());
}

TEST(VectorFitterArc, ExactArcsAndFullCircles) {
  struct Case {
    const char* name;
    TFPoint c;
    double r, a0, a1;
    int n;
    TRotateOrient o;
    double centreTol;  // the points' own rounding, magnified by the arc's flatness
  };
  const Case kCases[] = {
      {"counter-clockwise third", {3, -2}, 5, 0, 2 * kPi / 3, 25, oCCW, 1e-12},
      {"clockwise third", {3, -2}, 5, 2 * kPi / 3, 0, 25, oCW, 1e-12},
      {"three points", {0, 0}, 1, kPi / 2, -kPi / 2, 3, oCW, 1e-12},
      // Coordinates rounded to 1e-10 over a 0.1 rad arc.
      {"short arc far from the origin", {1e6, -2e6}, 1, 0.3, 0.4, 10, oCCW, 1e-7},
      // A sagitta of 5e-4 with coordinates rounded to 2e-9: a relative 4e-6.
      {"huge radius", {0, 1e7}, 1e7, -kPi / 2 - 1e-5, -kPi / 2 + 1e-5, 50, oCCW, 1e3},
      {"full circle, counter-clockwise", {1, 1}, 2, 0, 2 * kPi, 73, oCCW, 1e-12},
      {"full circle, clockwise", {1, 1}, 2, kPi, -kPi, 73, oCW, 1e-12},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    const std::vector<TFPoint> pts = ArcPoints(k.c, k.r, k.a0, k.a1, k.n);
    const TArcFit f = FitArcOf(pts, 1e-12);
    ASSERT_TRUE(f.ok);
    EXPECT_NEAR(f.c.X, k.c.X, k.centreTol);
    EXPECT_NEAR(f.c.Y, k.c.Y, k.centreTol);
    EXPECT_NEAR(f.s.X, pts.front().X, 1e-8 * k.r);
    EXPECT_NEAR(f.s.Y, pts.front().Y, 1e-8 * k.r);
    EXPECT_NEAR(f.e.X, pts.back().X, 1e-8 * k.r);
    EXPECT_NEAR(f.e.Y, pts.back().Y, 1e-8 * k.r);
    EXPECT_EQ(f.o, k.o);
    EXPECT_LT(f.err, 1e-18 * std::max(1.0, k.r * k.r));
  }
}

// With noise the result is the geometric least-squares circle: no circle near it (the true
// one included) has smaller squared distances; an algebraic fit alone is biased on short
// arcs and fails this.
TEST(VectorFitterArc, NoisyArcsAreGeometricLeastSquares) {
  struct Case {
    const char* name;
    double a0, a1, sigma;
    TRotateOrient o;
  };
  const Case kCases[] = {
      {"quarter, counter-clockwise", 0, kPi / 2, 0.05, oCCW},
      {"quarter, clockwise", kPi / 2, 0, 0.05, oCW},
      {"short arc, much noise", 1.0, 1.5, 0.2, oCCW},
      {"full circle", 0, 2 * kPi, 0.1, oCCW},
  };
  const TFPoint c{-4, 7};
  const double r = 10;
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    const std::vector<TFPoint> pts = ArcPoints(c, r, k.a0, k.a1, 200, k.sigma, 42);
    const TArcFit f = FitArcOf(pts);
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.o, k.o);
    const double fitR = std::hypot(f.s.X - f.c.X, f.s.Y - f.c.Y);
    EXPECT_NEAR(std::hypot(f.e.X - f.c.X, f.e.Y - f.c.Y), fitR, 1e-9);
    EXPECT_NEAR(f.err, MeanSqDistance(pts, f.c, fitR), 1e-12);
    EXPECT_LE(f.err, MeanSqDistance(pts, c, r));
    EXPECT_NEAR(f.err, k.sigma * k.sigma, 0.3 * k.sigma * k.sigma);
    for (double d : {1e-4, -1e-4}) {
      EXPECT_GT(MeanSqDistance(pts, {f.c.X + d, f.c.Y}, fitR), f.err);
      EXPECT_GT(MeanSqDistance(pts, {f.c.X, f.c.Y + d}, fitR), f.err);
      EXPECT_GT(MeanSqDistance(pts, f.c, fitR + d), f.err);
    }
  }
}

TEST(VectorFitterArc, ToleranceRefusesAPoorFit) {
  const std::vector<TFPoint> pts = ArcPoints({0, 0}, 10, 0, kPi / 2, 100, 0.05, 3);
  const TArcFit loose = FitArcOf(pts, 1.0);
  ASSERT_TRUE(loose.ok);
  const TArcFit tight = FitArcOf(pts, 1e-4);  // some point lies farther than 0.01
  EXPECT_FALSE(tight.ok);
  EXPECT_EQ(tight.c, (TFPoint{-7, -7}));
  EXPECT_EQ(tight.err, -7);
}

// Chains with no circle through them give false and leave every output as it was.
TEST(VectorFitterArc, StraightAndDegenerateChains) {
  struct Case {
    const char* name;
    std::vector<TFPoint> pts;
  };
  const Case kCases[] = {
      {"empty", {}},
      {"one point", {{1, 2}}},
      {"coincident points", std::vector<TFPoint>(6, TFPoint{1, 2})},
      {"two distinct points repeated", {{0, 0}, {1, 1}, {1, 1}, {0, 0}, {1, 1}}},
      {"straight", StraightRun(20, 0.5, 0.25)},
      {"straight and back", {{0, 0}, {3, 3}, {1, 1}, {5, 5}}},
      {"vertical", StraightRun(5, 0, 1)},
      {"straight far away", {{1e9, 1e9}, {1e9 + 1, 1e9 + 2}, {1e9 + 2, 1e9 + 4}}},
      {"a point not finite", {{0, 0}, {1, NAN}, {2, 0}, {1, 1}}},
      {"a point infinite", {{0, 0}, {INFINITY, 1}, {2, 0}, {1, 1}}},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    const TArcFit f = FitArcOf(k.pts);
    EXPECT_FALSE(f.ok);
    EXPECT_EQ(f.s, (TFPoint{-7, -7}));
    EXPECT_EQ(f.e, (TFPoint{-7, -7}));
    EXPECT_EQ(f.c, (TFPoint{-7, -7}));
    EXPECT_EQ(f.o, oCW);
    EXPECT_EQ(f.err, -7);
  }
}

// The fit covers pFr .. pTo only, and no chain, however unlucky, gives a result that is
// not finite.
TEST(VectorFitterArc, SubChainsAndRandomChainsStayFinite) {
  std::vector<TFPoint> pts = ArcPoints({2, 2}, 1, 0, kPi, 9);
  pts.push_back({50, -50});
  pts.push_back({-80, 3});
  TChain chain(pts);
  PVecPoint to = chain.head;
  for (int i = 0; i < 8; ++i) to = to->next;
  TArcFit f;
  ASSERT_TRUE(Fitter().FitArc(chain.head, to, 0, f.s, f.e, f.c, f.o, &f.err));
  EXPECT_NEAR(f.c.X, 2, 1e-9);
  EXPECT_NEAR(f.c.Y, 2, 1e-9);
  EXPECT_NEAR(f.e.X, 1, 1e-9);
  EXPECT_NEAR(f.e.Y, 2, 1e-9);
  ASSERT_TRUE(Fitter().FitArc(chain.head, to, 0, f.s, f.e, f.c, f.o, nullptr));

  // Small integer chains with repeats, near-collinear triples and back-and-forth runs.
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<int> coord(-3, 3), len(3, 7);
  int fitted = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    std::vector<TFPoint> v;
    for (int i = len(rng); i > 0; --i) v.push_back({double(coord(rng)), double(coord(rng))});
    if (trial % 3 == 0) v.back().Y += 1e-9;  // nearly on the line of the others, sometimes
    const TArcFit g = FitArcOf(v);
    if (!g.ok) continue;
    ++fitted;
    for (const TFPoint& p : {g.s, g.e, g.c}) EXPECT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y));
    EXPECT_TRUE(std::isfinite(g.err) && g.err >= 0);
  }
  EXPECT_GT(fitted, 1000);
}

}  // namespace
