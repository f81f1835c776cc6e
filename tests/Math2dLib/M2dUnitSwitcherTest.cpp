#include <gtest/gtest.h>

#include <cmath>

#include "M2dUnitSwitcher.h"

namespace {

TM2dUnitSwitcher& Units() { return *TM2dUnitSwitcher::Instance(); }

// Relative comparison: the formula chains may differ from a direct division in the last bit.
void ExpectRelNear(double actual, double expected) {
  EXPECT_NEAR(actual, expected, 1e-12 * std::fabs(expected)) << "expected " << expected;
}

TEST(UnitSwitcher, ExactExamples) {
  // The quirky factor: 1 inch is 25.3998 mm, so these must be bit-exact.
  EXPECT_EQ(Units().MilToUM(1), 25.3998);
  EXPECT_EQ(Units().InchToMM(1), 25.3998);
  EXPECT_EQ(Units().DPIToMilPerPxl(1000), 1.0);
  EXPECT_EQ(Units().MilPerPxlToDPI(1), 1000);
  EXPECT_EQ(Units().UMPerPxlToDPI(25.3998), 1000);
  double v = -1;
  Units().UnitSwitchFromA2B(2.54, uCM, uInch, v);
  EXPECT_EQ(v, 1.0000078740777487);
  Units().UnitSwitchFromA2B(1000, uUM, uMM, v);
  EXPECT_EQ(v, 1.0);
}

TEST(UnitSwitcher, DpiRoundsHalfToEvenAndRefusesNonFinite) {
  struct Case { const char* name; double pitch; int32_t dpi; };
  const Case kCases[] = {
      {"2.5 goes to 2", 400, 2},
      {"12.5 goes to 12", 80, 12},
      {"0.5 goes to 0", 2000, 0},
      {"62.5 goes to 62", 16, 62},
      {"-2.5 goes to -2", -400, -2},
      {"plain", 2, 500},
      {"pitch 0 is infinite", 0, 0},
      {"negative zero", -0.0, 0},
      {"beyond int32", 1e-7, 0},
      {"NaN", std::nan(""), 0},
      {"negative pitch", -4, -250},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Units().MilPerPxlToDPI(c.pitch), c.dpi);
  }
  EXPECT_EQ(Units().UMPerPxlToDPI(0), 0);
  // The Double-valued forms keep the IEEE result of the division.
  EXPECT_TRUE(std::isinf(Units().DPIToMilPerPxl(0)));
  EXPECT_TRUE(std::isinf(Units().DPIToUMPerPxl(0)));
}

TEST(UnitSwitcher, SingleConversions) {
  ExpectRelNear(Units().UmToMil(25.3998), 1);
  ExpectRelNear(Units().MilToMM(1000), 25.3998);
  ExpectRelNear(Units().InchToUM(1), 25399.8);
  ExpectRelNear(Units().InchToCM(1), 2.53998);
  ExpectRelNear(Units().UmToInch(25399.8), 1);
  ExpectRelNear(Units().MMToMil(25.3998), 1000);
  ExpectRelNear(Units().MMtoInch(25.3998), 1);
  ExpectRelNear(Units().CMToMil(2.53998), 1000);
  ExpectRelNear(Units().CMToInch(2.53998), 1);
  ExpectRelNear(Units().DPIToUMPerPxl(1000), 25.3998);
  ExpectRelNear(Units().UmPerPxlToMilPerPxl(50.7996), 2);
  ExpectRelNear(Units().MilPerPxlToUmPerPxl(2), 50.7996);
  // Round trips are not exact; mm -> inch -> mm of 1 lands one ulp below.
  ExpectRelNear(Units().InchToMM(Units().MMtoInch(1)), 1);
}

TEST(UnitSwitcher, AllPairsAtOne) {
  const double k = 25.3998;  // um per mil
  const TValueUnit kUnits[] = {uInch, uMil, uCM, uMM, uUM};
  const char* kNames[] = {"inch", "mil", "cm", "mm", "um"};
  // expected[from][to] for v = 1, written from the factor, independently of the formula chains.
  const double expected[5][5] = {
      {1, 1000, k / 10, k, k * 1000},
      {1e-3, 1, k / 1e4, k / 1e3, k},
      {10 / k, 1e4 / k, 1, 10, 1e4},
      {1 / k, 1e3 / k, 0.1, 1, 1e3},
      {1e-3 / k, 1 / k, 1e-4, 1e-3, 1},
  };
  for (int f = 0; f < 5; ++f) {
    for (int t = 0; t < 5; ++t) {
      SCOPED_TRACE(std::string(kNames[f]) + " -> " + kNames[t]);
      double v = -1;
      Units().UnitSwitchFromA2B(1, kUnits[f], kUnits[t], v);
      ExpectRelNear(v, expected[f][t]);
    }
  }
}

TEST(UnitSwitcher, InvalidUnitLeavesTargetUnchanged) {
  const auto bad = static_cast<TValueUnit>(7);
  double v = 42;
  Units().UnitSwitchFromA2B(1, bad, uMM, v);
  EXPECT_EQ(v, 42);
  Units().UnitSwitchFromA2B(1, uMM, bad, v);
  EXPECT_EQ(v, 42);
}

}  // namespace
