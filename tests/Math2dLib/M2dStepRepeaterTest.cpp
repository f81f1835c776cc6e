/*
 * Checks how placements (a turn about a datum, an optional mirror, a shift) move points, outlines
 * and boxes. Placement builds the records, and hand-computed images pin down GetStepRepeatXY1.
 * That method then serves as the reference for most other routes: deriving a placement from three
 * point pairs, composing chains, moving outlines in place, calling through a bound function and
 * breaking turned placements into separate pieces. Reverse transforms are checked by round trip.
 * The tests share the one repeater instance but build their own records, so they do not depend on
 * each other's order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "M2dManager.h"
#include "M2dStepRepeater.h"

namespace {

TM2dStepRepeater& SR() { return *TM2dStepRepeater::Instance(); }

// The resulting record maps p in a set order: turn p - aDatum counterclockwise, negate X if
// mirrored, then add aDatum and aShift.
TStepRepeat Placement(TFPoint aDatum, double aDeg, bool aMirror, TFPoint aShift) {
  return SR().GetStepRepeatInfo2(aDatum, aDeg, aMirror ? 1 : 0, aShift);
}

// A tolerance of 0 demands equal values, which tests below use where a result must be copied or
// computed identically.
void ExpectNear(const TFPoint& a, const TFPoint& b, double aTol = 1e-10) {
  EXPECT_NEAR(a.X, b.X, aTol);
  EXPECT_NEAR(a.Y, b.Y, aTol);
}

// Forward images and their reverse: the cases of a quarter turn about the origin, with and
// without mirror, and a tiny rotation that must not be skipped.
struct ForwardCase {
  const char* name;
  TFPoint datum;
  double deg;
  bool mirror;
  TFPoint shift, in, out;
};
// The mirrored rows settle the order of steps. At 90 degrees (0, 1) turns to (-1, 0), mirrors to
// (1, 0) and shifts to (11, 0); mirroring before the turn would give (9, 0).
const ForwardCase kForward[] = {
    {"90 degrees", {0, 0}, 90, false, {10, 0}, {1, 0}, {10, 1}},
    {"90 degrees mirrored", {0, 0}, 90, true, {10, 0}, {1, 0}, {10, 1}},
    {"90 degrees mirrored, other point", {0, 0}, 90, true, {10, 0}, {0, 1}, {11, 0}},
    {"identity with far datum", {1e6, -1e6}, 0, false, {0, 0}, {3, 4}, {3, 4}},
    {"shift only, mirrored", {2, 0}, 0, true, {1, 1}, {3, 4}, {2, 5}},
    // 0.0005 degrees: cos is 1 within 1e-10, but the point still turns by 8.7e-5 in Y.
    {"tiny rotation", {0, 0}, 0.0005, false, {0, 0}, {10, 0},
     {10 * std::cos(0.0005 * std::numbers::pi / 180), 10 * std::sin(0.0005 * std::numbers::pi / 180)}},
};

TEST(StepRepeater, ForwardAndReverse) {
  for (const ForwardCase& c : kForward) {
    SCOPED_TRACE(c.name);
    const TStepRepeat r = Placement(c.datum, c.deg, c.mirror, c.shift);
    const TFPoint p = SR().GetStepRepeatXY1(c.in, r);
    ExpectNear(p, c.out, 1e-12);
    // The same map from loose parameters instead of a record; both entry points must agree with
    // the table.
    ExpectNear(SR().GetStepRepeatXY0(c.in, c.datum, c.deg, r.srMirrorX, c.shift), c.out, 1e-12);
    ExpectNear(SR().GetReverseStepRepeatXY1(p, r), c.in);
  }
}

TEST(StepRepeater, RandomPlacementsRoundTripAndDeriveFromThreePoints) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> u(-500, 500), ang(0, 360);
  for (int i = 0; i < 500; ++i) {
    const TFPoint datum{u(rng), u(rng)}, shift{u(rng), u(rng)};
    const bool mirror = (i % 2) == 1;
    const TStepRepeat r = Placement(datum, ang(rng), mirror, shift);
    const TFPoint p{u(rng), u(rng)};
    ExpectNear(SR().GetReverseStepRepeatXY1(SR().GetStepRepeatXY1(p, r), r), p, 1e-9);

    const TFPoint o1{0, 0}, o2{1000, 0}, o3{0, 1000};
    // The images of the origin and of one point on each axis determine turn, mirror and shift. The
    // datum has to be supplied, because the same map can be written about any datum with a
    // different shift.
    const TStepRepeat d = SR().GetStepRepeatInfo1(datum, o1, o2, o3, SR().GetStepRepeatXY1(o1, r),
                                                  SR().GetStepRepeatXY1(o2, r), SR().GetStepRepeatXY1(o3, r));
    EXPECT_EQ(d.srMirrorX != 0, mirror);
    EXPECT_EQ(d.srNX, 1);
    EXPECT_EQ(d.srNY, 1);
    // The remainder folds the difference into -180 to 180, so 359.9999999999 against 0 counts as
    // nearly equal and not as a full turn apart.
    const double dAngle = std::remainder(d.srCcwRotDeg - r.srCcwRotDeg, 360.0);
    EXPECT_NEAR(dAngle, 0, 1e-9);
    EXPECT_GE(d.srCcwRotDeg, 0);
    EXPECT_LT(d.srCcwRotDeg, 360);
    ExpectNear(SR().GetStepRepeatXY1(p, d), SR().GetStepRepeatXY1(p, r), 1e-8);
  }
}

TEST(StepRepeater, ChainsComposeToTheStepByStepResult) {
  // Zero-filled, so the entries from index 3 on describe no turn, no mirror and no shift.
  TConstStepRepeats chain{};
  chain[0] = Placement({5, 0}, 30, false, {1, 2});
  chain[1] = Placement({-3, 7}, 145, true, {-4, 0.5});
  chain[2] = Placement({0, 0}, 0, true, {2, 2});
  TStepRepeat one;
  // Applied in index order, these three turn by 30 + 145 = 175 degrees in total, and the two
  // mirrors cancel.
  SR().GetSimpleStepRepeat(chain, 3, one);
  EXPECT_EQ(one.srNX, 0);  // the composed record keeps zero repetition fields
  const TFPoint datum = one.srDatumnXY;
  // The composed record takes over the datum of the first step unchanged; the effect of the other
  // datums has to end up in its shift.
  ExpectNear(datum, TFPoint{5, 0}, 0);
  for (const TFPoint p : {TFPoint{0, 0}, TFPoint{12.5, -3}, TFPoint{-100, 40}}) {
    const TFPoint stepwise = SR().GetStepRepeatXY2(p, chain, 3);
    ExpectNear(SR().GetStepRepeatXY1(p, one), stepwise, 1e-9);
    // Undoing a chain must run from the last step back to the first, since turns, mirrors and
    // shifts do not commute.
    ExpectNear(SR().GetReverseStepRepeatXY2(stepwise, chain, 3), p, 1e-9);
  }
  // A count of 0 or less changes nothing either way; a count beyond the array is clamped.
  ExpectNear(SR().GetStepRepeatXY2({3, 4}, chain, 0), {3, 4}, 0);
  ExpectNear(SR().GetReverseStepRepeatXY2({3, 4}, chain, -1), {3, 4}, 0);
  // The record still holds the three-step result here, so the zeros below show that a count of 0
  // overwrites it with a neutral placement.
  SR().GetSimpleStepRepeat(chain, 0, one);
  EXPECT_EQ(one.srCcwRotDeg, 0);
  EXPECT_EQ(one.srMirrorX, 0);
  ExpectNear(SR().GetStepRepeatXY2({3, 4}, chain, 1000), SR().GetStepRepeatXY2({3, 4}, chain, 50), 0);

  // Without a turn or mirror the datums play no part, so the shifts simply add up to (5, 5).
  // Unlike GetSimpleStepRepeat, the merge sets the repetition count to 1.
  const TStepRepeat m = SR().MergeTwoStepRepeats(Placement({0, 0}, 0, false, {5, 0}), Placement({9, 9}, 0, false, {0, 5}));
  EXPECT_NEAR(std::remainder(m.srCcwRotDeg, 360.0), 0, 1e-10);
  EXPECT_EQ(m.srMirrorX, 0);
  const TFPoint mergedShift = m.srShiftXY;
  ExpectNear(mergedShift, {5, 5});
  EXPECT_EQ(m.srNX, 1);
}

TEST(StepRepeater, BoundingBoxesOfPlacedPieces) {
  // The fields run Left, Top, Right, Bottom, with Top the larger Y.
  const TFRect piece{0, 2, 4, 0};  // 4 x 2
  double c, s;
  // A quarter turn sends (x, y) to (-y, x), so X spans -2 to 0 and Y spans 0 to 4; the shift moves
  // X to 8 to 10. The cosine and sine used come back through c and s.
  TFRect box = SR().GetStepRepeatMinMax(piece, Placement({0, 0}, 90, false, {10, 0}), c, s);
  EXPECT_NEAR(c, 0, 1e-15);
  EXPECT_NEAR(s, 1, 1e-15);
  EXPECT_NEAR(box.Left, 8, 1e-12);
  EXPECT_NEAR(box.Right, 10, 1e-12);
  EXPECT_NEAR(box.Bottom, 0, 1e-12);
  EXPECT_NEAR(box.Top, 4, 1e-12);
  // At 45 degrees different corners set the sides: (0, 2) gives the left, (4, 0) the right, (4, 2)
  // the top and (0, 0) the bottom.
  box = SR().GetStepRepeatMinMax(piece, Placement({0, 0}, 45, false, {0, 0}), c, s);
  EXPECT_NEAR(box.Left, -std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(box.Right, 2 * std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(box.Top, 3 * std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(box.Bottom, 0, 1e-12);
  // Mirroring about x = 1 sends X to 2 - X, so 0 to 4 becomes -2 to 2. Left and Right must be
  // swapped back into order, or the box would come out reversed.
  box = SR().GetStepRepeatMinMax(piece, Placement({1, 0}, 0, true, {0, 1}), c, s);
  EXPECT_EQ(c, 1);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(box, (TFRect{-2, 3, 2, 1}));
}

TEST(StepRepeater, OutlinesFollowThePointTransform) {
  const TStepRepeat r = Placement({3, 4}, 37, true, {10, -2});
  TDynFPoints pts{{0, 0}, {1, 2}, {-5, 7}};
  // The outline calls overwrite their argument, so the source points are kept for the reference.
  const TDynFPoints before = pts;
  TDynDynFPoints polys{pts, pts};
  SR().StepRepeat_TDynFPoints(pts, r);
  SR().StepRepeat_TDynDynFPoints(polys, r);
  for (size_t i = 0; i < before.size(); ++i) {
    const TFPoint want = SR().GetStepRepeatXY1(before[i], r);
    ExpectNear(pts[i], want, 0);
    // Reads the second outline, to show that the nested form does not stop after the first.
    ExpectNear(polys[1][i], want, 0);
  }
  TDynFPoints same = before;
  SR().StepRepeat_TDynFPoints(same, Placement({1e9, 1e9}, 0, false, {0, 0}));
  EXPECT_EQ(same, before);
}

TEST(StepRepeater, BindingPicksTheCheapestMethod) {
  TGetStepRepeatXYFunc f;
  // Marker values: deg still being -1 later proves that a call did not write it.
  double c = 9, s = 9, deg = -1;
  TFPoint d, sh;
  TBool32 m;
  // A null placement is allowed and still binds a callable function, one that returns the point
  // unchanged.
  SR().UpdateStepRepeatValue(nullptr, f, c, s, d, sh, deg, m);
  ExpectNear(f({7, 8}, d, c, s, m, sh), {7, 8}, 0);
  EXPECT_EQ(deg, -1);
  const TStepRepeat shiftOnly = Placement({2, 0}, 0, true, {1, 1});
  SR().UpdateStepRepeatValue(&shiftOnly, f, c, s, d, sh, deg, m);
  EXPECT_EQ(deg, -1);  // written only for a rotating placement
  ExpectNear(f({3, 4}, d, c, s, m, sh), {2, 5}, 0);
  const TStepRepeat turn = Placement({3, 4}, 37, false, {10, -2});
  // Only now is deg written, and the bound function has to use the cosine and sine handed back in
  // c and s.
  SR().UpdateStepRepeatValue(&turn, f, c, s, d, sh, deg, m);
  EXPECT_EQ(deg, 37);
  ExpectNear(f({5, 5}, d, c, s, m, sh), SR().GetStepRepeatXY1({5, 5}, turn), 1e-12);
}

TEST(StepRepeater, BreakingRotatedPlacementsIntoPieces) {
  TEditStepRepeat piece;
  piece.esPieceName = "P";
  piece.esPiecePoints = {{0, 0}, {2, 0}, {2, 1}, {0, 1}};
  piece.esPieceMinMax = {0, 1, 2, 0};
  const TStepRepeat shift = Placement({0, 0}, 0, false, {5, 0});
  const TStepRepeat turnA = Placement({0, 0}, 90, false, {10, 0});
  const TStepRepeat turnB = Placement({1, 1}, 90, false, {0, 20});
  // One plain shift and two turns: the shift stays with the original outline in out[0], and each
  // turn becomes a piece of its own, in source order.
  piece.esStepRepeats = {shift, turnA, turnB};
  const TDynEditStepRepeats in{piece};
  TDynEditStepRepeats out;
  ASSERT_TRUE(SR().Convert_Break_MirrorRotate(in, out));
  ASSERT_EQ(out.size(), 3u);
  ASSERT_EQ(out[0].esStepRepeats.size(), 1u);
  EXPECT_EQ(out[0].esPiecePoints, piece.esPiecePoints);
  for (size_t k = 1; k < 3; ++k) {
    SCOPED_TRACE(k);
    const TStepRepeat& src = k == 1 ? turnA : turnB;
    const TEditStepRepeat& p = out[k];
    EXPECT_EQ(p.esPieceCcwRotDeg, 0);  // the source piece's angle, kept
    ASSERT_EQ(p.esStepRepeats.size(), 1u);
    // The turn now lives in the piece's points, so what remains of the placement must neither
    // rotate nor mirror.
    EXPECT_FALSE(SR().Has_MrX_Rotate_TStepRepeat(p.esStepRepeats[0]));
    // Every copy lands where the rotated placement put it.
    for (size_t i = 0; i < piece.esPiecePoints.size(); ++i)
      ExpectNear(SR().GetStepRepeatXY1(p.esPiecePoints[i], p.esStepRepeats[0]),
                 SR().GetStepRepeatXY1(piece.esPiecePoints[i], src), 1e-12);
    // The original placement is kept beside the new piece, along with the original box.
    const TFPoint oldShift = p.esOldPieceStpRpt.srShiftXY, srcShift = src.srShiftXY;
    ExpectNear(oldShift, srcShift, 0);
    EXPECT_EQ(p.esOldPieceMinMax, piece.esPieceMinMax);
  }
  // The new box already includes the shift: turnA sends (x, y) to (10 - y, x), so the 2 by 1 piece
  // spans X 9 to 10 and Y 0 to 2.
  EXPECT_NEAR(out[1].esPieceMinMax.Left, 9, 1e-12);
  EXPECT_NEAR(out[1].esPieceMinMax.Top, 2, 1e-12);

  // Nothing rotates or mirrors: false, empty output.
  TEditStepRepeat plain = piece;
  plain.esStepRepeats = {shift};
  // The output still holds three pieces from the call above, so the empty check shows that it is
  // cleared on a false return as well.
  EXPECT_FALSE(SR().Convert_Break_MirrorRotate({plain}, out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(SR().Convert_Break_MirrorRotate({}, out));
  // The same array as input and output.
  TDynEditStepRepeats both{piece};
  // With input and output aliased, the source has to be read before the output is replaced, or
  // there would be nothing left to convert.
  EXPECT_TRUE(SR().Convert_Break_MirrorRotate(both, both));
  EXPECT_EQ(both.size(), 3u);
}

}  // namespace
