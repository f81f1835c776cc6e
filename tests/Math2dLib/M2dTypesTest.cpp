// Layout and overlays of the geometry records, the kernel comparison, the bounded buffer
// writer, the quick tables with the integer rotation helpers and the shared segment length.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <tuple>

#include "M2dGlobals.h"
#include "M2dShapeDecoder.h"
#include "M2dTypes.h"

// The record is packed: srShiftXY starts at 28, where natural alignment of its doubles would move
// it to 32. Any change of field order or packing shifts the offsets checked here.
TEST(Records, StepRepeatIsPacked64Bytes) {
  EXPECT_EQ(sizeof(TStepRepeat), 64u);
  EXPECT_EQ(offsetof(TStepRepeat, srDatumnXY), 0u);
  EXPECT_EQ(offsetof(TStepRepeat, srCcwRotDeg), 16u);
  EXPECT_EQ(offsetof(TStepRepeat, srMirrorX), 24u);
  EXPECT_EQ(offsetof(TStepRepeat, srShiftXY), 28u);
  EXPECT_EQ(offsetof(TStepRepeat, srNX), 44u);
  EXPECT_EQ(offsetof(TStepRepeat, srNY), 46u);
  EXPECT_EQ(offsetof(TStepRepeat, srDX), 48u);
  EXPECT_EQ(offsetof(TStepRepeat, srDY), 56u);
  TStepRepeat arr[2];
  EXPECT_EQ(reinterpret_cast<char*>(&arr[1]) - reinterpret_cast<char*>(&arr[0]), 64);
}

TEST(Records, OverlaysNameTheSameStorage) {
  TStepRepeat sr;
  sr.srNX = 1;
  sr.srNY = 2;
  // The two 16-bit counts read as one 32-bit number: 1 + 2 * 65536 = 131073.
  EXPECT_EQ(sr.srStpRptDCode(), 131073);  // srNX in the low half
  // All 32 bits are set, and each unsigned half reads back as 65535.
  sr.Set_srStpRptDCode(-1);
  EXPECT_EQ(sr.srNX, 0xFFFF);
  EXPECT_EQ(sr.srNY, 0xFFFF);
  sr.Set_srStpRptDCode(0x00030004);
  EXPECT_EQ(sr.srNX, 4);
  EXPECT_EQ(sr.srNY, 3);

  TFRect r{1, 2, 3, 4};
  EXPECT_EQ(r.LeftTop(), (TFPoint{1, 2}));
  EXPECT_EQ(r.RightBottom(), (TFPoint{3, 4}));
  r.Set_RightBottom({7, 8});
  EXPECT_EQ(r, (TFRect{1, 2, 7, 8}));

  // The width comes first, followed by the start (1, 2) and the end (3, 4).
  TFLine ln{0.5, 1, 2, 3, 4};
  // The accessor returns a reference, so the assignment writes x1 itself.
  ln.sx() = 10;
  ln.ey() = 40;
  EXPECT_EQ(ln.x1, 10);
  EXPECT_EQ(ln.y2, 40);
  EXPECT_EQ(ln.sXY(), (TFPoint{10, 2}));
  ln.Set_eXY({30, 41});
  EXPECT_EQ(std::tuple(ln.ex(), ln.ey()), std::tuple(30.0, 41.0));
  EXPECT_EQ(ln.lnW, 0.5);
}

// Code that walks a chain through BaseObject links relies on these equal offsets, and the payload
// has to start right behind the links.
TEST(Records, ChainNodesStartWithTheLinkPair) {
  EXPECT_EQ(offsetof(TVecPoint, prior), offsetof(BaseObject, prior));
  EXPECT_EQ(offsetof(TVecPoint, next), offsetof(BaseObject, next));
  EXPECT_EQ(offsetof(TBzPoint, XY1), sizeof(BaseObject));
  EXPECT_EQ(offsetof(TNurbControlPoint, nbCtrlXY), sizeof(BaseObject));
}

TEST(Records, SetsAreOneByte) {
  EXPECT_EQ(sizeof(TShapeStates), 1u);
  TShapeStates s{ssSel, ssNewCreated};
  EXPECT_TRUE(s.Contains(ssNewCreated));
  EXPECT_FALSE(s.Contains(ssHide));
  s.Exclude(ssSel);
  // Only ssNewCreated is left, which fixes it as bit 7; moving an enumerator would change the
  // stored byte.
  EXPECT_EQ(s.Bits(), 0x80);
  EXPECT_EQ((TCorners{cnUpperRight} + TCorners{cnLowerRight}).Bits(), 0x09);
}

TEST(Tolerance, IsEqualBoundsAreInclusive) {
  EXPECT_TRUE(IsEqual(0, 1e-10));
  EXPECT_TRUE(IsEqual(1e-10, 0));
  EXPECT_FALSE(IsEqual(0, 2e-10));
  // Both 1 and 1.5 are exact in binary, so the difference is exactly the tolerance and tests the
  // inclusive bound.
  EXPECT_TRUE(IsEqual(1, 1.5, 0.5));
  EXPECT_FALSE(IsEqual(1, 1.6, 0.5));
  // Comparisons with NaN are false, so NaN equals nothing, whatever the tolerance.
  EXPECT_FALSE(IsEqual(0, NAN));
}

TEST(FixedBuffer, BoundedWriterRefusesOutsideTheCapacity) {
  using TSmall = TFixedBuffer<int32_t, 4>;
  TSmall buf{};
  // Starting at index 1 of 4 leaves room for three values, at 1, 2 and 3. Written counts the
  // accepted values and is not an index.
  TBoundedWriter w(buf, 1);
  EXPECT_TRUE(w.Put(10));
  EXPECT_TRUE(w.Put(11));
  EXPECT_TRUE(w.Put(12));
  EXPECT_FALSE(w.Put(13));  // index 4 is past the end
  EXPECT_FALSE(w.Put(14));  // and stays refused
  EXPECT_TRUE(w.Overflowed());
  EXPECT_EQ(w.Written(), 3);
  EXPECT_EQ(buf[3], 12);

  for (int32_t start : {-1, 5}) {
    SCOPED_TRACE(start);
    TBoundedWriter bad(buf, start);
    EXPECT_FALSE(bad.Put(1));
    EXPECT_EQ(bad.Written(), 0);
  }
  // An empty range right at the end is valid, while two items from index 3 would end at 5, past
  // the capacity.
  EXPECT_TRUE(TSmall::ValidRange(4, 0));
  EXPECT_FALSE(TSmall::ValidRange(3, 2));
  EXPECT_FALSE(TConstFPoints::ValidRange(1, INT32_MAX));  // no overflow in the check
  EXPECT_EQ(sizeof(TConstFPoints), 32000000u);
}

TEST(QuickTables, FilledAtStartUp) {
  EXPECT_EQ(gCosTable[0], 1.0);
  EXPECT_EQ(gSinTable[90], 1.0);
  EXPECT_EQ(gCosTable[60], 0.5000000000000001);  // cos of the rounded argument
  EXPECT_TRUE(std::isfinite(gTanTable[90]));
  // The double nearest to 90 degrees in radians lies just below the pole, so the tangent is huge
  // but finite.
  EXPECT_GT(gTanTable[90], 1e16);
  ASSERT_NE(gScratchFPoints, nullptr);
  ASSERT_NE(gScratchPoints, nullptr);
  ASSERT_NE(gScratchFlags, nullptr);
  ASSERT_NE(gScratchInts, nullptr);
}

TEST(QuickTables, RotateTPoint) {
  struct Case { int32_t deg; TPoint out; };
  // (7, 3) about (1, 1): offset (6, 2).
  const Case kCases[] = {{-90, {3, -5}}, {270, {3, -5}}, {450, {-1, 7}},  {90, {-1, 7}},
                         {-360, {7, 3}}, {180, {-5, -1}}, {45, {4, 7}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.deg);
    // Angles wrap to a full turn, so 450 acts as 90: the offset (6, 2) turns into (-2, 6), giving
    // (-1, 7). At 45 degrees (2.83, 5.66) rounds to (3, 6), giving (4, 7).
    EXPECT_EQ(RotateTPoint_DegreeQuick({1, 1}, {7, 3}, c.deg), c.out);
  }
  // Table values, not exact ones: cos 60 = 0.5000000000000001 rounds a unit offset to 1.
  EXPECT_EQ(RotateTPoint_DegreeQuick({0, 0}, {1, 0}, 60), (TPoint{1, 1}));
  // Extreme offsets saturate instead of overflowing.
  EXPECT_EQ(RotateTPoint_DegreeQuick({0, 0}, {INT32_MAX, INT32_MIN}, 180), (TPoint{-INT32_MAX, INT32_MAX}));
}

TEST(QuickTables, RotateTRect) {
  std::array<TPoint, 4> corners;
  TRect bound;
  // Corners keep the order of the input, starting at (0, 0) and going on to (10, 0), and each (x,
  // y) turns into (-y, x). The bound joins X from -5 to 0 with the input's 0 to 10.
  RotateTRect_DegreeQuick({0, 0}, 90, TRect{0, 0, 10, 5}, corners, bound);
  const std::array<TPoint, 4> expected = {TPoint{0, 0}, TPoint{0, 10}, TPoint{-5, 10}, TPoint{-5, 0}};
  EXPECT_EQ(corners, expected);
  EXPECT_EQ(bound, (TRect{-5, 0, 10, 10}));  // covers the input and the rotated rectangle
}

TEST(SharedSegmentLength, ClampedAndSeenByTheShapeDecoder) {
  // The length is global state shared with other tests. Keep to EXPECT until it is restored,
  // because a failing ASSERT would return first.
  const double saved = gMinSegmentMil;
  struct Case { double in, out; };
  // Values are limited to 0.5 to 5, and NaN ends at the lower limit.
  const Case kCases[] = {{0.1, 0.5}, {9, 5.0}, {2.5, 2.5}, {NAN, 0.5}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.in);
    SetMinSegmentMil(c.in);
    EXPECT_EQ(gMinSegmentMil, c.out);
    EXPECT_EQ(TM2dShapeDecoder::Instance()->MinCircleSegmentHeightMil(), c.out);
  }
  // The decoder's setter must reach the same global with the same limits.
  TM2dShapeDecoder::Instance()->SetMinCircleSegmentHeightMil(0.1);
  EXPECT_EQ(gMinSegmentMil, 0.5);
  gMinSegmentMil = saved;
}
