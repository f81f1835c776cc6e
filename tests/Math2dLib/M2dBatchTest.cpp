// The batched arc flattening against the single call, arc by arc, bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <random>
#include <utility>
#include <thread>
#include <vector>

#include "M2dShapeDecoder.h"

TEST(ArcBatch, EachRunIsTheSingleCallsRun) {
  TM2dShapeDecoder& dec = *TM2dShapeDecoder::Instance();
  std::mt19937_64 rng(31);
  std::uniform_real_distribution<double> u(-100, 100), ang(0, 2 * std::numbers::pi), rad(0.01, 20);
  std::vector<TArcSpec> arcs;
  for (int i = 0; i < 400; ++i) {
    const TFPoint c{u(rng), u(rng)};
    const double r = i % 50 == 0 ? 0.0 : rad(rng), a0 = ang(rng), a1 = ang(rng);
    TArcSpec arc{c, {c.X + r * std::cos(a0), c.Y + r * std::sin(a0)}, {c.X + r * std::cos(a1), c.Y + r * std::sin(a1)},
                 i % 2 ? oCW : oCCW};
    if (i % 7 == 0) arc.End = arc.Start;  // a full circle
    arcs.push_back(arc);
  }
  std::vector<TFPoint> points{{-1, -1}};  // runs are appended behind what is there
  std::vector<size_t> ends;
  const int32_t refused = dec.ArcsToPolyLines(arcs, points, ends);
  ASSERT_EQ(ends.size(), arcs.size());

  auto single = std::make_unique<TConstFPoints>();
  int32_t expectRefused = 0;
  size_t at = 1;
  for (size_t i = 0; i < arcs.size(); ++i) {
    SCOPED_TRACE(i);
    const TArcSpec& a = arcs[i];
    int32_t n = 0;
    expectRefused += !dec.ArcToPolyLine01(a.Center, a.Start, a.End, a.Orient, *single, n);
    ASSERT_EQ(ends[i] - at, static_cast<size_t>(n));
    EXPECT_EQ(std::memcmp(points.data() + at, single->Items, sizeof(TFPoint) * static_cast<size_t>(n)), 0);
    at = ends[i];
  }
  EXPECT_EQ(refused, expectRefused);
  EXPECT_GE(refused, 8);  // the radius-0 arcs
  EXPECT_EQ(points[0].X, -1);
}

// The angles kept per step must not change a run: the same arcs flattened on a fresh thread
// (nothing kept), then again in reverse order and interleaved with other radii (kept, and
// slots taken over by other steps), give the same bits.
TEST(ArcBatch, KeptAnglesDoNotChangeARun) {
  TM2dShapeDecoder& dec = *TM2dShapeDecoder::Instance();
  std::mt19937_64 rng(77);
  std::uniform_real_distribution<double> u(-50, 50), ang(0, 2 * std::numbers::pi), rad(0.05, 3);
  std::vector<TArcSpec> arcs;
  for (int i = 0; i < 1500; ++i) {
    const TFPoint c{u(rng), u(rng)};
    const double r = rad(rng), a0 = ang(rng), a1 = ang(rng);
    arcs.push_back({c, {c.X + r * std::cos(a0), c.Y + r * std::sin(a0)}, {c.X + r * std::cos(a1), c.Y + r * std::sin(a1)},
                    i % 3 ? oCCW : oCW});
  }
  const auto flatten = [&](const std::vector<TArcSpec>& aArcs) {
    std::vector<TFPoint> pts;
    std::vector<size_t> ends;
    dec.ArcsToPolyLines(aArcs, pts, ends);
    return std::pair(pts, ends);
  };
  std::pair<std::vector<TFPoint>, std::vector<size_t>> cold;
  std::thread([&] { cold = flatten(arcs); }).join();

  std::vector<TArcSpec> reversed(arcs.rbegin(), arcs.rend());
  flatten(reversed);
  const auto warm = flatten(arcs);
  ASSERT_EQ(warm.second, cold.second);
  ASSERT_EQ(warm.first.size(), cold.first.size());
  EXPECT_EQ(std::memcmp(warm.first.data(), cold.first.data(), sizeof(TFPoint) * warm.first.size()), 0);
}
