// The colour picker end to end: the real form's "Color" tab, its wheel and swatch boxes and
// value buttons, sending its three PWM lines to a pseudo-terminal.
#include <QRadioButton>
#include <QTabWidget>
#include <cstdlib>
#include <mutex>

#include "MainFormFixture.h"
#include "RastManager.h"
#include "RenderBoxFmx.h"

namespace {

using TClock = std::chrono::steady_clock;

std::vector<std::string> ColourLines(int aR, int aG, int aB, int aPinR = 3, int aPinG = 5, int aPinB = 6) {
  return {QString::asprintf("D,%d,%d", aPinR, aR).toStdString(), QString::asprintf("D,%d,%d", aPinG, aG).toStdString(),
          QString::asprintf("D,%d,%d", aPinB, aB).toStdString()};
}

class ColorPickerTest : public MainFormTest {
protected:
  // Shows the "Color" tab (boxes on hidden tabs get no size).
  void ShowColorTab() {
    Get<QTabWidget>("TabControl1")->setCurrentIndex(2);
    QTest::qWait(50);
  }
  TRenderBoxFmx* Wheel() { return Get<TRenderBoxFmx>("rbMain"); }
  // Landscape, with the form's height chosen so that the wheel box is aHeight high.
  void SizeWheelBox(int aHeight) {
    FForm->resize(803, 513);
    ShowColorTab();
    FForm->resize(803, 513 + aHeight - Wheel()->height());
    QTest::qWait(50);
    ASSERT_EQ(Wheel()->height(), aHeight);
    ASSERT_GE(Wheel()->width(), aHeight);
  }
  // The quantised colour of a wheel pixel, as the picker sends it.
  std::vector<std::string> WheelPixelLines(int x, int y) {
    TBitmapData data;
    EXPECT_TRUE(Wheel()->RenderCanvas()->Map(TMapAccess::Read, data));
    const TAlphaColor c = data.GetPixel(x, y);
    Wheel()->RenderCanvas()->Unmap(data);
    return ColourLines(AlphaColorR(c) / 25 * 25, AlphaColorG(c) / 25 * 25, AlphaColorB(c) / 25 * 25);
  }
};

TEST_F(ColorPickerTest, ColoursAreQuantisedThresholdedAndSentAsThreeLines) {
  OpenConnected();
  struct Case {
    const char* name;
    const char* redPin;
    TAlphaColor colour;
    std::vector<std::string> lines;
  };
  const Case kCases[] = {
      {"within one step of the start", "D3", TMainForm::MakeColor(30, 40, 10), {}},
      {"a real change", "D3", TMainForm::MakeColor(60, 0, 0), ColourLines(50, 0, 0)},
      {"255 is sent as 250", "D3", TMainForm::MakeColor(255, 0, 0), ColourLines(250, 0, 0)},
      {"one step in every channel", "D3", TMainForm::MakeColor(230, 25, 25), {}},
      {"red on pin 10", "D10", TMainForm::MakeColor(0, 0, 0), ColourLines(0, 0, 0, 10)},
  };
  auto* cbR = Get<QComboBox>("cbR");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    cbR->setCurrentIndex(cbR->findText(c.redPin));
    FForm->SetActColor(c.colour);
    EXPECT_EQ(FForm->ActColor(), c.colour);
    EXPECT_EQ(LinesBeforeSentinel(FPeerB), c.lines);
    FPeerB.ClearReceived();
  }
}

TEST_F(ColorPickerTest, EachColourLineIsFollowedByATwentyMillisecondPause) {
  OpenConnected();
  // The pause hook runs on the writer's thread. It waits until the board has the line just
  // written, notes how many lines it has, then really pauses: the k-th pause must come
  // right after the k-th line. Arrival times at the far end would depend on the scheduler;
  // this order does not.
  std::mutex mutex;
  std::vector<uint32_t> pauses;
  std::vector<size_t> linesAtPause;
  SetSleepHook([&](uint32_t aMs) {
    size_t k;
    {
      std::lock_guard lock(mutex);
      pauses.push_back(aMs);
      k = pauses.size();
    }
    FPeerB.WaitForLines(k, 5s);
    const size_t lines = FPeerB.Lines().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(aMs));
    std::lock_guard lock(mutex);
    linesAtPause.push_back(lines);
  });
  const auto done = [&] {
    std::lock_guard lock(mutex);
    return linesAtPause.size() >= 3;
  };
  FForm->SetActColor(TMainForm::MakeColor(60, 0, 0));
  ASSERT_TRUE(QTest::qWaitFor(done, 5000));
  EXPECT_EQ(FPeerB.Lines(), ColourLines(50, 0, 0));
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(pauses, (std::vector<uint32_t>{20, 20, 20}));
    EXPECT_EQ(linesAtPause, (std::vector<size_t>{1, 2, 3}));
  }
  // The swatch shows the offered colour, the numbers the quantised one.
  TBitmap* swatch = Get<TRenderBoxFmx>("rbActClr")->RenderCanvas();
  TBitmapData data;
  ASSERT_TRUE(swatch->Map(TMapAccess::Read, data));
  EXPECT_EQ(data.GetPixel(swatch->Width() - 1, swatch->Height() - 1), TMainForm::MakeColor(60, 0, 0));
  swatch->Unmap(data);
  EXPECT_EQ(FForm->ActR(), 50);
  FForm.reset();  // the writer is joined before the hook goes
}

TEST_F(ColorPickerTest, WithoutAPortColoursAreStoredButNotSent) {
  OpenForm(std::make_shared<TFixedSerialPortDirectory>());
  FForm->SetActColor(TMainForm::MakeColor(120, 60, 255));
  EXPECT_EQ(std::tuple(FForm->ActR(), FForm->ActG(), FForm->ActB()), std::tuple(100, 50, 250));
  Click("btnRgbTest");  // the sweep needs an open port
  EXPECT_EQ(std::tuple(FForm->ActR(), FForm->ActG(), FForm->ActB()), std::tuple(100, 50, 250));
  QTest::qWait(100);
  EXPECT_EQ(FPeerA.Received() + FPeerB.Received(), "");
}

TEST(ColorPickerGeometry, PointToHueSaturation) {
  struct Case {
    const char* name;
    int x, y;
    uint16_t hue;
    uint8_t sat;
  };
  // A box 182 high: rad 91, centre (91, 91), hue counter-clockwise from the right.
  const Case kCases[] = {
      {"right on the rim", 182, 91, 360, 255}, {"right inside", 181, 91, 360, 252},
      {"centre", 91, 91, 0, 0},                {"up", 91, 0, 90, 255},
      {"left", 0, 91, 180, 255},               {"down", 91, 182, 270, 255},
      {"beyond the rim", 300, 91, 360, 255},   {"half way up-right", 123, 59, 45, 126},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    uint16_t hue = 999;
    uint8_t sat = 99;
    TMainForm::PointToHueSaturation(182, c.x, c.y, hue, sat);
    EXPECT_EQ(hue, c.hue);
    EXPECT_EQ(sat, c.sat);
  }
}

TEST_F(ColorPickerTest, ALongPressPicksByHueAndSaturation) {
  OpenConnected();
  SizeWheelBox(182);
  struct Case {
    const char* name;
    QPoint at;
    std::vector<std::string> lines;
    uint16_t hue;
    uint8_t sat;
  };
  // Right of the centre: hue 360, saturation 252 -> (255, 3, 3), sent as 250, 0, 0. The
  // centre: saturation 0 -> (V, V, V). The release then picks the wheel pixel under the
  // pointer, which is within one step of that colour.
  const Case kCases[] = {
      {"right of the centre", QPoint(181, 91), ColourLines(250, 0, 0), 360, 252},
      {"the centre", QPoint(91, 91), ColourLines(250, 250, 250), 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    QTest::mousePress(Wheel(), Qt::LeftButton, {}, c.at);
    EXPECT_TRUE(FPeerB.WaitForLines(3, 3s, PumpEvents));
    EXPECT_EQ(FPeerB.Lines(), c.lines);
    EXPECT_EQ(FForm->HueLevel(), c.hue);
    EXPECT_EQ(FForm->SaturationLevel(), c.sat);
    QTest::mouseRelease(Wheel(), Qt::LeftButton, {}, c.at);
    EXPECT_EQ(LinesBeforeSentinel(FPeerB), c.lines);
    FPeerB.ClearReceived();
  }
}

TEST_F(ColorPickerTest, TheDarkerLevelReReadsTheLastPickedPosition) {
  OpenConnected();
  ShowColorTab();
  const int rad = std::min(Wheel()->width(), Wheel()->height()) / 2;
  const QPoint pick(rad + rad / 2, rad - rad / 3);
  QTest::mouseClick(Wheel(), Qt::LeftButton, {}, pick);
  const std::vector<std::string> bright = WheelPixelLines(pick.x(), pick.y());
  EXPECT_EQ(LinesBeforeSentinel(FPeerB), bright);
  FPeerB.ClearReceived();

  // Level 64: the old button's change runs first, then this one's. A button without text
  // answers on its indicator only.
  QWidget* dark64 = Get("RadioButton14");
  QTest::mouseClick(dark64, Qt::LeftButton, {}, QPoint(6, dark64->height() / 2));
  EXPECT_TRUE(Get<QRadioButton>("RadioButton14")->isChecked());
  EXPECT_EQ(FForm->ValueLevel(), 64);
  const std::vector<std::string> dark = WheelPixelLines(pick.x(), pick.y());
  EXPECT_NE(dark, bright);
  EXPECT_EQ(LinesBeforeSentinel(FPeerB), dark);
}

TEST_F(ColorPickerTest, ADragThatLeavesTheWheelSendsNothingAndDoesNotCrash) {
  OpenConnected();
  ShowColorTab();
  TRenderBoxFmx* wheel = Wheel();
  const QPointF outside[] = {{-30, 40}, {40, -3}, {wheel->width() + 50.0, 20}, {20, wheel->height() + 0.5}};
  // The drag picks a colour inside; positions outside the bitmap are ignored, so neither
  // the moves nor the release out there send anything (black would be a change).
  const int rad = std::min(wheel->width(), wheel->height()) / 2;
  const QPointF inside(rad * 1.5, rad * 0.7);
  SendMouse(wheel, QEvent::MouseButtonPress, inside, Qt::LeftButton, Qt::LeftButton);
  SendMouse(wheel, QEvent::MouseMove, inside, Qt::NoButton, Qt::LeftButton);
  const std::vector<std::string> picked = WheelPixelLines(Round(inside.x()), Round(inside.y()));
  ASSERT_NE(picked, ColourLines(0, 0, 0));
  for (QPointF p : outside) SendMouse(wheel, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
  SendMouse(wheel, QEvent::MouseButtonRelease, outside[3], Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(LinesBeforeSentinel(FPeerB), picked);
  EXPECT_TRUE(FErrors.empty());
}

TEST_F(ColorPickerTest, TheTestSweepSends499Colours) {
  SetSleepHook([](uint32_t) {});  // the real pauses would take half a minute
  OpenConnected();
  Click("btnRgbTest");
  EXPECT_TRUE(FForm->IsSweepRunning());
  ASSERT_TRUE(QTest::qWaitFor([this] { return !FForm->IsSweepRunning(); }, 60000));
  const std::vector<std::string> lines = LinesBeforeSentinel(FPeerB);
  ASSERT_EQ(lines.size(), 1497u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3), ColourLines(0, 0, 50));
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.begin() + 6), ColourLines(0, 0, 100));
}

}  // namespace
