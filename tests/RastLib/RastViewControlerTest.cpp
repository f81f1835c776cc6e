// View controller: fitting, conversions, navigation, view lists and the history file.
#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <locale>
#include <random>
#include <sstream>

#include "FmxApplication.h"
#include "RastViewControler.h"
#include "UtyStringManager.h"

namespace {

// The tests share this one controller and its callbacks, so a callback set in one test stays set
// until it is cleared. The instance must already exist, because the pointer is dereferenced
// unchecked.
TRastViewControler& VC() { return *TRastViewControler::Instance(); }

// Takes the real rectangle first, then the canvas rectangle, with inclusive corners: 0 to 99
// counts as 100 units. The smaller of the two side ratios becomes the scale, so the whole real
// rectangle fits: 100 x 50 on 200 x 200 gives min(2, 4) = 2.
TRastView Fit(int32_t vx0, int32_t vy0, int32_t vx1, int32_t vy1, int32_t cx0, int32_t cy0, int32_t cx1,
              int32_t cy1) {
  TRastView v;
  VC().RefreshView1(v, vx0, vy0, vx1, vy1, cx0, cy0, cx1, cy1);
  return v;
}

std::string TempPath(const std::string& aName) {
  const auto dir = std::filesystem::temp_directory_path() / ("rastview-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return (dir / aName).string();
}

// Binary mode keeps the carriage returns, so the tests can compare the exact line ends.
std::string ReadAll(const std::string& aFn) {
  std::ifstream in(aFn, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const std::string& aFn, const std::string& aText) {
  std::ofstream out(aFn, std::ios::binary | std::ios::trunc);
  out << aText;
}

// Owns a view list for a test.
struct TViewList {
  TList List;
  // The controller frees the records as it clears the list, so a reference taken through
  // operator[] must not be used after its record is removed.
  ~TViewList() { VC().Clear_TRastViewList(&List); }
  const TRastView& operator[](int32_t i) const { return *static_cast<const TRastView*>(List.Get(i)); }
};

}  // namespace

TEST(ViewFitting, InitialViewAndTheWorkedExample) {
  TRastView v;
  VC().InitialView(v);
  EXPECT_FLOAT_EQ(v.ScaleCanvasDivReal, 1);
  EXPECT_EQ(v.ZCXY(), (TPoint{400, 300}));
  EXPECT_EQ(v.ZCnvCXY(), (TPoint{400, 300}));
  EXPECT_EQ(v.ZCnvWH(), (TPoint{801, 601}));
  TPoint p;
  VC().RealToCanvasXY(v, 400, 300, p);
  EXPECT_EQ(p, (TPoint{400, 300}));
  VC().RealToCanvasXY(v, 0, 0, p);
  EXPECT_EQ(p, (TPoint{0, 0}));

  // Real (0,0,99,49) on canvas (0,0,199,199): scale 2, the covered rectangle taller; -25.5
  // rounds to -26 (half to even).
  const TRastView w = Fit(0, 0, 99, 49, 0, 0, 199, 199);
  EXPECT_FLOAT_EQ(w.ScaleCanvasDivReal, 2);
  EXPECT_EQ(w.ZCnvCXY(), (TPoint{99, 99}));
  EXPECT_EQ(w.ZCXY(), (TPoint{49, 24}));
  // X runs from 49 - 49.5 = -0.5, which rounds to 0, to 49 + 50 = 99, and Y from -26 to 24 + 50 =
  // 74. The larger Y stands in the second place of the rectangle. The height follows from the
  // rounded bounds: 74 + 26 + 1 = 101.
  EXPECT_EQ(w.ZMinMax(), (TRect{0, 74, 99, -26}));
  EXPECT_EQ(w.ZWH(), (TPoint{100, 101}));
  // Reversed bounds give the same view.
  EXPECT_EQ(Fit(99, 49, 0, 0, 199, 199, 0, 0), w);
}

TEST(ViewFitting, EveryFormOnLandscapeAndPortrait) {
  struct Case {
    const char* name;
    int32_t vx1, vy1;      // real rectangle (0,0)-(vx1,vy1)
    float scale;           // expected
    TRect zone;            // expected covered rectangle
  };
  // The longer side sets the scale, 200 / 1000 = 0.2. The shorter side then covers more than was
  // asked for: 249 - 99 / 0.2 = -246 up to 249 + 100 / 0.2 = 749.
  const Case kCases[] = {
      // The centres truncate (499, 249) and the canvas centre is 99 of 0..199, so the
      // covered rectangle starts 4 units in: Round(499 - 99 / 0.2) = 4.
      {"landscape", 999, 499, 0.2f, {4, 749, 999, -246}},
      {"portrait", 499, 999, 0.2f, {-246, 999, 749, 4}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const TRastView v = Fit(0, 0, c.vx1, c.vy1, 0, 0, 199, 199);
    EXPECT_FLOAT_EQ(v.ScaleCanvasDivReal, c.scale);
    EXPECT_EQ(v.ZMinMax(), c.zone);

    // Float input: same fit with the real rectangle one unit wider (extent + 1).
    TRastView f;
    VC().RefreshView1_FloatIn(f, 0, 0, c.vx1, c.vy1, 0, 0, 199, 199);
    EXPECT_EQ(f.ZCnvMinMax(), v.ZCnvMinMax());
    EXPECT_NEAR(f.ScaleCanvasDivReal, 200.0 / (std::max(c.vx1, c.vy1) + 1), 1e-6);

    // RefreshView2 keeps the canvas, RefreshView3 keeps the real rectangle.
    TRastView r2 = v;
    VC().RefreshView2(r2, 0, 0, 99, 99);
    EXPECT_EQ(r2.ZCnvMinMax(), v.ZCnvMinMax());
    EXPECT_FLOAT_EQ(r2.ScaleCanvasDivReal, 2);
    TRastView r3 = v;
    VC().RefreshView3(r3, 0, 0, 399, 399);
    EXPECT_EQ(r3.VMinMax(), v.VMinMax());
    EXPECT_FLOAT_EQ(r3.ScaleCanvasDivReal, 2 * c.scale);

    // RefreshView4 fixes the scale about the centre.
    TRastView r4 = v;
    VC().RefreshView4(r4, 0.5);
    EXPECT_FLOAT_EQ(r4.ScaleCanvasDivReal, 0.5f);
    EXPECT_EQ(r4.ZCXY(), v.ZCXY());

    // RefreshView5: a 100 x 50 canvas at scale 2, centred or from the origin.
    TRastView r5 = v;
    const TPoint centre{500, 300};
    VC().RefreshView5(r5, 2, 100, 50, &centre);
    // At scale 2 the canvas covers 50 x 25 real units. Around (500, 300) that is 475 to 525 and
    // 287.5 to 312.5, where both halves round to the even 288 and 312.
    EXPECT_EQ(r5.VMinMax(), (TRect{475, 312, 525, 288}));
    EXPECT_EQ(r5.ZCnvMinMax(), (TRect{0, 49, 99, 0}));
    EXPECT_FLOAT_EQ(r5.ScaleCanvasDivReal, 2);
    VC().RefreshView5(r5, 2, 100, 50, nullptr);
    EXPECT_EQ(r5.VMinMax(), (TRect{0, 25, 50, 0}));
    const TRastView before = r5;
    VC().RefreshView5(r5, 0, 100, 50, nullptr);  // zero scale: nothing
    EXPECT_EQ(r5, before);
  }
}

TEST(ViewFitting, ZeroScaleToRefreshView4CountsAsOne) {
  TRastView v = Fit(0, 0, 99, 99, 0, 0, 99, 99);
  // RefreshView5 ignores a zero scale, but RefreshView4 puts 1 in its place, so later conversions
  // have no zero to divide by. The real and canvas centres are both 49 here, so a point maps to
  // itself.
  VC().RefreshView4(v, 0);
  EXPECT_FLOAT_EQ(v.ScaleCanvasDivReal, 1);
  TPoint p;
  VC().CanvasToRealXY(v, 10, 10, p);
  EXPECT_EQ(p, (TPoint{10, 10}));
}

TEST(ViewConversion, RoundTripsThroughRotationsAndMirror) {
  TImageTransform t;
  VC().SetTransform1(t, 1.5, 1.5, 10, 0, 30, -20, 40, 50);
  struct Case {
    const char* name;
    float degree;
    TBool32 mirror;
    const TImageTransform* transform;
  };
  const Case kCases[] = {{"0", 0, 0, nullptr},   {"90", 90, 0, nullptr},   {"30", 30, 0, nullptr},
                         {"mirror", 0, 1, nullptr}, {"30 mirror", 30, 1, nullptr}, {"30 mirror transform", 30, 1, &t},
                         {"90 transform", 90, 0, &t}};
  std::mt19937 rng(7);
  std::uniform_int_distribution<int32_t> coord(-500, 500);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TRastView v = Fit(-1000, -1000, 1000, 1000, 0, 0, 3999, 3999);  // scale 2: canvas finer than real
    v.ViewDegree = c.degree;
    v.ViewMirrorX = c.mirror;
    for (int i = 0; i < 200; ++i) {
      const int32_t x = coord(rng), y = coord(rng);
      TPoint cnv, back, rl, cnv2;
      VC().RealToCanvasXY(v, x, y, cnv);
      VC().CanvasToRealXY(v, cnv.X, cnv.Y, back);
      // Rounding to a canvas pixel loses up to 0.5, which is about 0.25 real units at scale 2, so
      // the way back lands on the starting point or next to it. At a small scale one pixel would
      // span several real units and this limit would not hold.
      EXPECT_LE(std::abs(back.X - x), 1);
      EXPECT_LE(std::abs(back.Y - y), 1);
      // Image -> real -> canvas equals image -> canvas within the rounding of the middle step.
      VC().ImageToRealXY(c.transform, x, y, rl);
      VC().RealToCanvasXY(v, rl.X, rl.Y, cnv);
      VC().ImageToCanvasXY(v, c.transform, x, y, cnv2);
      // The middle step rounds to a whole real unit, up to 0.5 on each axis. Scale 2 makes that 1
      // pixel, the 30 degree turn mixes both axes into at most about 1.4, and both results round
      // once more, so 3 leaves room.
      EXPECT_LE(std::abs(cnv.X - cnv2.X), 3);
      EXPECT_LE(std::abs(cnv.Y - cnv2.Y), 3);
      VC().CanvasToImageXY(v, c.transform, cnv2.X, cnv2.Y, back);
      EXPECT_LE(std::abs(back.X - x), 1);
      EXPECT_LE(std::abs(back.Y - y), 1);
      // The quick forms give the same results.
      TPoint q;
      // The terms depend on the view and the transform but not on the point, so one set serves
      // many points. They must be worked out again after either changes.
      VC().ImageToCanvasXY_Quick(v, c.transform, VC().QuickTermsImageTo(v, c.transform), x, y, q);
      EXPECT_EQ(q, cnv2);
      TPoint q2, p2;
      VC().CanvasToImageXY_Quick(v, c.transform, VC().QuickTermsCanvasTo(v, c.transform), x, y, q2);
      VC().CanvasToImageXY(v, c.transform, x, y, p2);
      EXPECT_EQ(q2, p2);
    }
  }
  // Mirror only: real ZCX + 10 lands at canvas ZCnvCX - 10 x scale.
  TRastView m = Fit(0, 0, 99, 99, 0, 0, 199, 199);
  m.ViewMirrorX = 1;
  TPoint p;
  VC().RealToCanvasXY(m, m.ZCX + 10, m.ZCY, p);
  EXPECT_EQ(p, (TPoint{m.ZCnvCX - 20, m.ZCnvCY}));
  // 90 degrees turns +x into +y about the canvas centre.
  m.ViewMirrorX = 0;
  m.ViewDegree = 90;
  VC().RealToCanvasXY(m, m.ZCX + 10, m.ZCY, p);
  EXPECT_EQ(p, (TPoint{m.ZCnvCX, m.ZCnvCY + 20}));
}

TEST(ViewConversion, SizesRectanglesAndHugeZoom) {
  TRastView v = Fit(0, 0, 99, 99, 0, 0, 199, 199);
  EXPECT_EQ(VC().RealToCanvasSize(v, 10), 20);
  EXPECT_EQ(VC().CanvasToRealSize(v, 21), 10);  // 10.5 to even
  TPoint d;
  VC().CanvasToRealDXY(v, -21, 7, d);
  EXPECT_EQ(d, (TPoint{-10, 4}));
  // With a transform of scale 2 and mirror the displacement halves and turns.
  TImageTransform t;
  VC().SetTransform1(t, 2, 2, 0, 1, 100, 100, 0, 0);
  VC().CanvasToImageDXY(v, &t, 40, 20, d);
  // A displacement has no origin, so the shift of 100 plays no part: 40 / 2 / 2 = 10 becomes -10
  // by the mirror, and 20 / 2 / 2 = 5.
  EXPECT_EQ(d, (TPoint{-10, 5}));

  int32_t x0, y0, x1, y1;
  VC().RealToCanvasMinMax(v, 0, 0, 99, 99, x0, y0, x1, y1);
  EXPECT_EQ((TRect{x0, y0, x1, y1}), (TRect{1, 1, 199, 199}));  // centres 49 and 99
  // The mirror swaps the ends: x = 10 gives 80 and x = 0 gives 100, so the mapped corners have to
  // be put in order to come back as a minimum and a maximum.
  VC().ImageToRealMinMax(&t, 0, 0, 10, 20, x0, y0, x1, y1);  // scaled 2, mirrored about 0, shifted 100
  EXPECT_EQ((TRect{x0, y0, x1, y1}), (TRect{80, 100, 100, 140}));
  VC().RealToImageMinMax(&t, 80, 100, 100, 140, x0, y0, x1, y1);
  EXPECT_EQ((TRect{x0, y0, x1, y1}), (TRect{0, 0, 10, 20}));

  // Far outside at a huge scale: results saturate instead of overflowing.
  TRastView z = v;
  z.ScaleCanvasDivReal = 1e9f;
  TPoint p;
  VC().RealToCanvasXY(z, 2000000000, -2000000000, p);
  EXPECT_EQ(p, (TPoint{INT32_MAX, INT32_MIN}));
}

TEST(ViewNavigation, PanLimitsAndZoomStops) {
  TRastView v = Fit(0, 0, 99, 99, 0, 0, 99, 99);
  VC().ViewAt(v, {500, 600});
  EXPECT_EQ(v.ZCXY(), (TPoint{500, 600}));
  // Half of the covered extent of 100 lies on each side of the new centre, 500 - 50 to 500 + 50.
  // Panning also moves the real rectangle onto the covered one.
  EXPECT_EQ(v.ZMinMax(), (TRect{450, 650, 550, 550}));
  EXPECT_EQ(v.VMinMax(), v.ZMinMax());
  VC().ViewRight(v, 0.25);
  EXPECT_EQ(v.ZCX, 525);
  VC().ViewUp(v, 0.5);
  // Up lowers the real Y: half of the extent, 50, is taken from 600. ViewLimit then clamps the
  // centre (525, 550) into 0 to 100 on both axes.
  EXPECT_EQ(v.ZCY, 550);
  VC().ViewLimit(v, 100, 100, 0, 0);  // reversed rectangle is ordered
  EXPECT_EQ(v.ZCXY(), (TPoint{100, 100}));

  // A covered width of 4 stops zooming in (and out).
  TRastView in = Fit(0, 0, 3, 3, 0, 0, 99, 99);
  // The fit itself covers 5 units, from -1 to 3, so the width that stops zooming is set by hand.
  in.ZW = 4;
  const TRastView stopped = in;
  VC().ViewZoomIn(in);
  EXPECT_EQ(in, stopped);
  VC().ViewZoomOut(in);
  EXPECT_EQ(in, stopped);
  // Zoom in by one step from scale 1: scale 1.2.
  TRastView one = Fit(0, 0, 800, 600, 0, 0, 800, 600);
  VC().ViewZoomIn(one);
  EXPECT_NEAR(one.ScaleCanvasDivReal, 1.2, 1e-3);
  // A hundred zoom-outs stop before the covered rectangle leaves the int32 range.
  TRastView out = Fit(0, 0, 800, 600, 0, 0, 800, 600);
  for (int i = 0; i < 100; ++i) VC().ViewZoomOut(out);
  // Zooming goes on to more than a billion units and then stops. The last canvas column must still
  // convert to less than INT32_MAX, because a saturated value would mean the covered rectangle had
  // left the range.
  EXPECT_GT(out.ZW, 1000000000);
  EXPECT_GT(out.ScaleCanvasDivReal, 0);
  TPoint p;
  VC().CanvasToRealXY(out, out.ZCnvW - 1, 0, p);
  EXPECT_LT(p.X, INT32_MAX);
}

TEST(ViewLists, AddDeleteClearOwnTheirRecords) {
  TViewList l;
  TRastView v;
  VC().InitialView(v);
  VC().Add_TRastView(nullptr, v);  // nothing
  VC().Add_TRastView(&l.List, v);
  v.ZCX = 7;
  VC().Add_TRastView(&l.List, v);
  ASSERT_EQ(l.List.Count(), 2);
  EXPECT_EQ(l[1].ZCX, 7);
  VC().Del_TRastView(&l.List, 5);  // out of range: nothing
  VC().Del_TRastView(&l.List, 0);
  ASSERT_EQ(l.List.Count(), 1);
  EXPECT_EQ(l[0].ZCX, 7);
  VC().Clear_TRastViewList(&l.List);
  EXPECT_EQ(l.List.Count(), 0);
}

// --- the history file ------------------------------------------------------------------

class ViewHistory : public ::testing::Test {
protected:
  // The hooks and the controller outlive a test, while the lambdas capture locals of the test body
  // by reference. Left in place, they could be called in a later test on variables that no longer
  // exist.
  void TearDown() override {
    SetMessageHook({});
    SetOpenDialogHook({});
    SetSaveDialogHook({});
    VC().OnOutputLogInfo = nullptr;
    VC().OnRunningProgress = nullptr;
  }
  // Scale 200 / 80 = 2.5, exact at five decimals.
  static TRastView KnownView() {
    TRastView v = Fit(0, 0, 79, 39, 0, 0, 199, 99);
    // A quarter is exact in binary, so the view reads back equal field by field, not just nearly.
    v.ViewDegree = 30.25f;
    v.ViewMirrorX = 1;
    return v;
  }
};

TEST_F(ViewHistory, KnownLineAndRoundTrip) {
  const TRastView v = KnownView();
  // Twenty whole numbers come first, then scale and angle with five decimals, then the mirror
  // flag, and each field ends with a comma. The covered rectangle starts at -1 because 39 - 99 /
  // 2.5 = -0.6 rounds there.
  EXPECT_EQ(VC().ViewHistoryLine(v),
            "0,0,79,39,-1,-1,79,39,81,41,39,19,0,0,199,99,200,100,99,49,2.50000,30.25000,1,");
  TViewList list;
  TRastView w = v;
  w.ScaleCanvasDivReal = 0.333333f;
  w.ViewDegree = -12.345678f;
  w.ViewMirrorX = 0;
  VC().Add_TRastView(&list.List, v);
  VC().Add_TRastView(&list.List, w);
  const std::string fn = TempPath("two.vhi");
  std::vector<std::string> log;
  VC().OnOutputLogInfo = [&](const std::string& s) { log.push_back(s); };
  ASSERT_TRUE(VC().SaveViewHistry0(&list.List, fn));
  EXPECT_EQ(Screen().Cursor(), crDefault);
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0], "*** Save [ View Data ] -> " + fn);
  EXPECT_TRUE(log[1].starts_with("    T: 00:00\"")) << log[1];
  EXPECT_EQ(log[1].size(), std::string("    T: 00:00\"000").size());
  EXPECT_EQ(log[2], "*** Save " + fn + " Success");
  EXPECT_EQ(log[3], " ");
  const std::string text = ReadAll(fn);
  EXPECT_EQ(text, VC().ViewHistoryLine(v) + "\r\n" + VC().ViewHistoryLine(w) + "\r\n");

  TViewList loaded;
  VC().Add_TRastView(&loaded.List, v);  // cleared by the load
  int32_t resets = 0;
  VC().OnRunningProgress = [&](const std::string& caption, uint8_t pos, const uint32_t*) {
    // An empty caption at position 0 counts as a reset of the progress display, and one load must
    // send it exactly once.
    if (caption.empty() && pos == 0) ++resets;
  };
  ASSERT_TRUE(VC().LoadViewHistry0(&loaded.List, fn));
  EXPECT_EQ(resets, 1);
  ASSERT_EQ(loaded.List.Count(), 2);
  EXPECT_EQ(loaded[0], v);
  EXPECT_EQ(loaded[1].ZMinMax(), w.ZMinMax());
  EXPECT_NEAR(loaded[1].ScaleCanvasDivReal, 0.33333, 1e-6);
  EXPECT_NEAR(loaded[1].ViewDegree, -12.34568, 1e-5);
  EXPECT_EQ(loaded[1].ViewMirrorX, 0);
}

TEST_F(ViewHistory, DamagedLinesAreShownAndSkipped) {
  const std::string good = VC().ViewHistoryLine(KnownView());
  // 22 fields; a hex field; trailing junk; a tiny scale that saved as 0.
  std::string tiny = good;
  tiny.replace(tiny.find("2.50000"), 7, "0.00000");
  // The first line keeps the comma after the angle and loses the mirror flag, which leaves 22
  // fields. The third turns the flag into 1x, which starts as a number but does not end as one.
  const std::string lines[] = {good.substr(0, good.rfind(',', good.size() - 2) + 1), "0x10" + good.substr(3),
                               good.substr(0, good.size() - 2) + "1x,", tiny, good};
  std::string file;
  for (const std::string& l : lines) file += l + "\r\n";
  const std::string fn = TempPath("damaged.vhi");
  WriteAll(fn, file);
  std::vector<std::string> shown;
  SetMessageHook([&](const std::string& s) { shown.push_back(s); });
  TViewList list;
  ASSERT_TRUE(VC().LoadViewHistry0(&list.List, fn));
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0], lines[0]);
  EXPECT_EQ(shown[1], lines[1]);
  EXPECT_EQ(shown[2], lines[2]);
  ASSERT_EQ(list.List.Count(), 2);
  EXPECT_FLOAT_EQ(list[0].ScaleCanvasDivReal, 1);  // zero scale read as 1
  EXPECT_EQ(list[1], KnownView());
}

TEST_F(ViewHistory, MissingUnreadableAndFailedFiles) {
  TViewList list;
  VC().Add_TRastView(&list.List, KnownView());
  EXPECT_FALSE(VC().LoadViewHistry0(nullptr, "x"));
  EXPECT_FALSE(VC().LoadViewHistry0(&list.List, TempPath("missing.vhi")));
  EXPECT_EQ(list.List.Count(), 0);  // cleared before the existence test
  EXPECT_FALSE(VC().SaveViewHistry0(&list.List, TempPath("empty.vhi")));  // empty list

  VC().Add_TRastView(&list.List, KnownView());
  EXPECT_THROW(VC().SaveViewHistry0(&list.List, TempPath("no-such-dir/x.vhi")), EInOutError);
  EXPECT_EQ(Screen().Cursor(), crDefault);
  // A save that cannot be put in place leaves what was there and no temporary file.
  const std::string dir = TempPath("occupied.vhi");
  // A directory that holds something cannot be replaced by a file, so the save fails when it puts
  // its result in place.
  std::filesystem::create_directories(dir + "/keep");
  EXPECT_THROW(VC().SaveViewHistry0(&list.List, dir), EInOutError);
  EXPECT_TRUE(std::filesystem::exists(dir + "/keep"));
  // Counts names that begin with the target's name and a further dot, which leaves out the
  // directory itself.
  int32_t leftovers = 0;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(dir).parent_path()))
    leftovers += e.path().filename().string().starts_with("occupied.vhi.");
  EXPECT_EQ(leftovers, 0);
  // Overwriting an earlier file replaces it whole.
  const std::string fn = TempPath("over.vhi");
  // The old content is longer than the new, so a tail left behind would show in the comparison.
  WriteAll(fn, std::string(5000, 'x'));
  ASSERT_TRUE(VC().SaveViewHistry0(&list.List, fn));
  EXPECT_EQ(ReadAll(fn), VC().ViewHistoryLine(KnownView()) + "\r\n");
  // A file that exists but cannot be read raises the input/output error.
  EXPECT_THROW(VC().LoadViewHistry0(&list.List, "/proc/self/mem"), EInOutError);
  EXPECT_EQ(Screen().Cursor(), crDefault);
}

namespace {
// A numeric punctuation with a comma as decimal separator.
struct TCommaDecimal : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};
}  // namespace

TEST_F(ViewHistory, CommaDecimalLocaleDoesNotChangeTheFile) {
  TViewList list;
  VC().Add_TRastView(&list.List, KnownView());
  const std::string a = TempPath("c-locale.vhi"), b = TempPath("comma-locale.vhi");
  ASSERT_TRUE(VC().SaveViewHistry0(&list.List, a));
  // The locale object takes over the facet and deletes it. Both the C++ global locale and the C
  // numeric locale are switched, since new streams follow the first and printf-style functions the
  // second.
  const std::locale old = std::locale::global(std::locale(std::locale::classic(), new TCommaDecimal));
  const std::string oldC = std::setlocale(LC_NUMERIC, nullptr);
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // where installed
  const bool saved = VC().SaveViewHistry0(&list.List, b);
  TViewList loaded;
  const bool read = VC().LoadViewHistry0(&loaded.List, b);
  // Both locales go back before the assertions, because ASSERT_TRUE returns at once on failure and
  // would leave later tests with a decimal comma.
  std::setlocale(LC_NUMERIC, oldC.c_str());
  std::locale::global(old);
  ASSERT_TRUE(saved);
  ASSERT_TRUE(read);
  EXPECT_EQ(ReadAll(a), ReadAll(b));
  ASSERT_EQ(loaded.List.Count(), 1);
  EXPECT_EQ(loaded[0], KnownView());
}

TEST_F(ViewHistory, DialogWrappers) {
  TViewList list;
  VC().Add_TRastView(&list.List, KnownView());
  TFileDialogRequest seen;
  const std::string base = TempPath("chosen.txt");
  // The hook keeps the request for the checks below and answers with a .txt name; the saved name
  // must come back with .vhi in its place.
  SetSaveDialogHook([&](TFileDialogRequest& r) {
    seen = r;
    r.FileName = base;
    return true;
  });
  std::string fn = "stale";
  ASSERT_TRUE(VC().SaveViewHistry1(&list.List, fn));
  EXPECT_EQ(seen.Title, "Save View File");
  EXPECT_EQ(seen.Filter, "View File(*.VHI)|*.vhi");
  EXPECT_EQ(seen.FilterIndex, 1);
  EXPECT_EQ(fn, TempPath("chosen.vhi"));
  EXPECT_TRUE(std::filesystem::exists(fn));

  SetOpenDialogHook([&](TFileDialogRequest& r) {
    seen = r;
    r.FileName = TempPath("chosen.vhi");
    return true;
  });
  TViewList loaded;
  std::string opened;
  ASSERT_TRUE(VC().LoadViewHistry1(&loaded.List, opened));
  EXPECT_EQ(seen.Title, "Open View File");
  EXPECT_EQ(opened, TempPath("chosen.vhi"));
  EXPECT_EQ(loaded.List.Count(), 1);

  SetOpenDialogHook([](TFileDialogRequest&) { return false; });
  EXPECT_FALSE(VC().LoadViewHistry1(&loaded.List, opened));
  EXPECT_TRUE(opened.empty());
}

namespace {
// The history line as specified, read with the string manager's GetNextField and
// std::from_chars: the reference the controller's reader must agree with.
bool ReferenceParse(const std::string& aLine, TRastView& v) {
  std::vector<std::string> f;
  int32_t startID = 1;
  std::string field;
  while (f.size() < 50 && TStringManager::Instance()->GetNextField(aLine, ",", true, startID, field))
    f.push_back(field);
  // Fields past the 23rd are ignored, so a longer line is still accepted; collecting stops at 50.
  if (f.size() < 23) return false;
  auto readInt = [](const std::string& s, int32_t& out) {
    // std::from_chars takes no leading plus, so one is skipped by hand. A plus before a minus
    // stays and makes the field fail, otherwise +-5 would read as -5. The pointer test wants the
    // whole field used up, so 1x fails.
    const char* b = s.data() + (s.starts_with('+') && s.size() > 1 && s[1] != '-' ? 1 : 0);
    const auto r = std::from_chars(b, s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
  };
  auto readReal = [](const std::string& s, float& out) {
    const char* b = s.data() + (s.starts_with('+') && s.size() > 1 && s[1] != '-' ? 1 : 0);
    double d;
    // The fixed format stops at an exponent, so 1e5 leaves e5 unread and fails. It still takes inf
    // and nan, which is why the value is tested for being finite, and the bound keeps it within
    // float.
    const auto r = std::from_chars(b, s.data() + s.size(), d, std::chars_format::fixed);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(d) || std::fabs(d) > 3.4e38)
      return false;
    out = float(d);
    return true;
  };
  v = TRastView{};
  // The order must match the order in which ViewHistoryLine writes the fields, because the loop
  // pairs them by position.
  int32_t* ints[20] = {&v.VMinX, &v.VMinY, &v.VMaxX, &v.VMaxY, &v.ZMinX, &v.ZMinY, &v.ZMaxX,
                       &v.ZMaxY, &v.ZW,    &v.ZH,    &v.ZCX,   &v.ZCY,   &v.ZCnvMinX, &v.ZCnvMinY,
                       &v.ZCnvMaxX, &v.ZCnvMaxY, &v.ZCnvW, &v.ZCnvH, &v.ZCnvCX, &v.ZCnvCY};
  for (size_t i = 0; i < 20; ++i)
    if (!readInt(f[i], *ints[i])) return false;
  if (!readReal(f[20], v.ScaleCanvasDivReal) || !readReal(f[21], v.ViewDegree) || !readInt(f[22], v.ViewMirrorX))
    return false;
  if (IsEqual(v.ScaleCanvasDivReal, 0)) v.ScaleCanvasDivReal = 1;
  return true;
}
}  // namespace

// Lines mutated at random (characters dropped, doubled, replaced by separators, signs,
// letters, dots and bytes of every value) are read exactly as the reference reads them,
// and every written view reads back to itself.
TEST(ViewHistoryLines, ReaderAgreesWithTheReferenceOnMutatedLines) {
  std::mt19937 rng(11);
  const std::string alphabet = ",,,,-+.0123456789eExX \t";
  int32_t accepted = 0;
  for (int i = 0; i < 4000; ++i) {
    TRastView v;
    VC().RefreshView1(v, int32_t(rng() % 20001) - 10000, int32_t(rng() % 20001) - 10000, int32_t(rng() % 20001),
                      int32_t(rng() % 20001), 0, 0, int32_t(rng() % 3000), int32_t(rng() % 3000));
    v.ViewDegree = float(int32_t(rng() % 72001) - 36000) / 100.0f;
    v.ViewMirrorX = int32_t(rng() % 3) - 1;
    std::string line = VC().ViewHistoryLine(v);
    TRastView back;
    ASSERT_TRUE(VC().ParseViewHistoryLine(line, back));
    // The texts are compared, not the views, because the scale loses the digits after the fifth
    // decimal when written.
    EXPECT_EQ(VC().ViewHistoryLine(back), line);
    const int mutations = int(rng() % 4);
    for (int k = 0; k < mutations && !line.empty(); ++k) {
      const size_t at = rng() % line.size();
      switch (rng() % 4) {
        case 0: line.erase(at, 1); break;
        case 1: line.insert(at, 1, line[at]); break;
        case 2: line[at] = alphabet[rng() % alphabet.size()]; break;
        default: line[at] = char(rng() % 256);
      }
    }
    TRastView ours, reference;
    const bool a = VC().ParseViewHistoryLine(line, ours), b = ReferenceParse(line, reference);
    ASSERT_EQ(a, b) << line;
    if (a) {
      ++accepted;
      ASSERT_EQ(ours, reference) << line;
    }
  }
  // About a quarter of the 4000 lines get no mutation and must be accepted. Asking for more than
  // 1000 keeps the agreement from resting on lines that both readers merely refuse.
  EXPECT_GT(accepted, 1000);
}
