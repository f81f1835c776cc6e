// The render box as a real widget under the offscreen platform: long press timing, bitmap
// sizing, click marks, polygon capture and the position reset of a paint.
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "RenderBoxFmx.h"

namespace {

void SendMouse(QWidget* aWidget, QEvent::Type aType, QPointF aPos, Qt::MouseButton aButton,
               Qt::MouseButtons aButtons, Qt::KeyboardModifiers aMods = {}) {
  QMouseEvent e(aType, aPos, aWidget->mapToGlobal(aPos), aButton, aButtons, aMods);
  QCoreApplication::sendEvent(aWidget, &e);
}
void Press(QWidget* w, QPointF p, Qt::MouseButton b = Qt::LeftButton) {
  SendMouse(w, QEvent::MouseButtonPress, p, b, b);
}
void Move(QWidget* w, QPointF p, Qt::MouseButtons held = Qt::LeftButton) {
  SendMouse(w, QEvent::MouseMove, p, Qt::NoButton, held);
}
void Release(QWidget* w, QPointF p, Qt::MouseButton b = Qt::LeftButton) {
  SendMouse(w, QEvent::MouseButtonRelease, p, b, Qt::NoButton);
}

class RenderBoxTest : public ::testing::Test {
protected:
  void SetUp() override {
    FParent = std::make_unique<QWidget>();
    FParent->resize(240, 180);
    FBox = new TRenderBoxFmx(FParent.get());
    FBox->setGeometry(10, 10, 200, 150);
    FBox->Loaded();
    FParent->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FParent.get()));
  }
  std::unique_ptr<QWidget> FParent;
  TRenderBoxFmx* FBox = nullptr;
};

struct LongPress {
  int Count = 0;
  float X = 0, Y = 0;
  qint64 At = -1;  // ms since the clock started
};

TEST_F(RenderBoxTest, LongPressFiresOnceAtThePressPosition) {
  LongPress got;
  QElapsedTimer clock;
  FBox->SetOnLongTimeDown([&](QObject* sender, float x, float y) {
    EXPECT_EQ(sender, FBox);
    ++got.Count;
    got.X = x;
    got.Y = y;
    got.At = clock.elapsed();
  });
  clock.start();
  Press(FBox, QPointF(30.5, 40.25));
  QTest::qWait(1500);
  EXPECT_EQ(got.Count, 1);
  EXPECT_FLOAT_EQ(got.X, 30.5f);
  EXPECT_FLOAT_EQ(got.Y, 40.25f);
  // Eight ticks of a precise 100 ms timer.
  EXPECT_GE(got.At, 790);
  EXPECT_LT(got.At, 1600);
  Release(FBox, QPointF(30.5, 40.25));
}

TEST_F(RenderBoxTest, LongPressIsReArmedByAMoveAndCancelledByARelease) {
  LongPress got;
  QElapsedTimer clock;
  FBox->SetOnLongTimeDown([&](QObject*, float x, float y) {
    ++got.Count;
    got.X = x;
    got.Y = y;
    got.At = clock.elapsed();
  });
  clock.start();
  Press(FBox, QPointF(30, 40));
  QTest::qWait(420);
  const qint64 movedAt = clock.elapsed();
  Move(FBox, QPointF(50, 61));
  QTest::qWait(1500);
  EXPECT_EQ(got.Count, 1);
  EXPECT_FLOAT_EQ(got.X, 50);
  EXPECT_FLOAT_EQ(got.Y, 61);
  // The count restarts at the move; the ticks keep their phase, so 700..800 ms remain.
  EXPECT_GE(got.At - movedAt, 650);
  Release(FBox, QPointF(50, 61));

  got = {};
  Press(FBox, QPointF(30, 40));
  QTest::qWait(300);
  Release(FBox, QPointF(30, 40));
  QTest::qWait(900);
  EXPECT_EQ(got.Count, 0);
  EXPECT_FALSE(FBox->LongTimer()->isActive());
}

TEST_F(RenderBoxTest, BitmapFollowsTheSizeNeverBelowOnePixel) {
  int resizes = 0, renders = 0;
  FBox->SetOnRenderCanvasResize([&](TBitmap&) { ++resizes; });
  FBox->SetOnRender([&](QObject*, TBitmap&) { ++renders; });
  ASSERT_NE(FBox->RenderCanvas(), nullptr);
  EXPECT_EQ(FBox->RenderCanvas()->Width(), 200);
  EXPECT_EQ(FBox->RenderCanvas()->Height(), 150);

  FBox->resize(0, 150);
  EXPECT_EQ(FBox->RenderCanvas()->Width(), 1);
  EXPECT_EQ(FBox->RenderCanvas()->Height(), 150);
  EXPECT_EQ(resizes, 1);
  EXPECT_GE(renders, 1);

  // Keeping the rounded size: no resize event, but still a render.
  const int rendersBefore = renders;
  bool reallocated = true;
  FBox->UpdateBitmapSize(reallocated);
  EXPECT_FALSE(reallocated);
  EXPECT_EQ(resizes, 1);
  EXPECT_EQ(renders, rendersBefore + 1);

  FBox->resize(120, 80);
  EXPECT_EQ(resizes, 2);
  EXPECT_EQ(FBox->RenderCanvas()->Width(), 120);
  EXPECT_EQ(FBox->RenderCanvas()->Height(), 80);
}

TEST_F(RenderBoxTest, RenderWithoutOwnerFillsWithTheOpaqueBoxColour) {
  EXPECT_EQ(FBox->Color(), 0xFF100000u);
  FBox->SetColor(0x00123456);
  FBox->Render();
  TBitmapData data;
  ASSERT_TRUE(FBox->RenderCanvas()->Map(TMapAccess::Read, data));
  EXPECT_EQ(data.GetPixel(0, 0), 0xFF123456u);
  EXPECT_EQ(data.GetPixel(199, 149), 0xFF123456u);
  FBox->RenderCanvas()->Unmap(data);

  // The bitmap is what the screen shows.
  const QImage shown = FBox->grab().toImage();
  EXPECT_EQ(shown.pixel(100, 75), 0xFF123456u);
}

TEST_F(RenderBoxTest, ClickMarksNeedLessThanFivePixelsOfMovement) {
  struct Case {
    const char* name;
    TDrawMode mode;
    QPointF to;
    bool marked;
  };
  const Case kCases[] = {
      {"still", dmNone, {40, 50}, true},        {"4 px in X", dmNone, {44, 50}, true},
      {"4 px in Y", dmFrame, {40, 46}, true},   {"5 px in X", dmNone, {45, 50}, false},
      {"5 px in Y", dmFrame, {40, 55}, false},  {"-5 px in X", dmFrame, {35, 50}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FBox->SetDrawMode(c.mode);
    Press(FBox, QPointF(40, 50));
    Move(FBox, c.to);
    Release(FBox, c.to);
    EXPECT_EQ(FBox->GetXY1, c.marked);
    if (c.marked) {
      EXPECT_EQ(FBox->XY1, (TPoint{40, 50}));
    }
    EXPECT_EQ(FBox->UpX, Round(c.to.x()));
  }

  // A second click marks the second point.
  FBox->SetDrawMode(dmNone);
  Press(FBox, QPointF(10, 12));
  Release(FBox, QPointF(10, 12));
  Press(FBox, QPointF(70, 80));
  Release(FBox, QPointF(70, 80));
  EXPECT_TRUE(FBox->GetXY1);
  EXPECT_TRUE(FBox->GetXY2);
  EXPECT_EQ(FBox->XY1, (TPoint{10, 12}));
  EXPECT_EQ(FBox->XY2, (TPoint{70, 80}));

  // A paint between press and release resets the move position, so no mark is set.
  FBox->SetDrawMode(dmNone);
  Press(FBox, QPointF(40, 50));
  FBox->Refresh();
  Release(FBox, QPointF(40, 50));
  EXPECT_FALSE(FBox->GetXY1);

  // Only a left click marks.
  Press(FBox, QPointF(40, 50), Qt::RightButton);
  Release(FBox, QPointF(40, 50), Qt::RightButton);
  EXPECT_FALSE(FBox->GetXY1);
}

TEST_F(RenderBoxTest, PolygonCaptureEndsWithARightClick) {
  struct Case {
    const char* name;
    QPointF right;
  };
  // A right click on a new pixel adds a point that its release drops again; one on the
  // last vertex's pixel adds none, so the release must keep every captured vertex.
  const Case kCases[] = {{"right click elsewhere", {150, 120}}, {"right click on the last vertex", {60, 90}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FBox->SetDrawMode(dmPolyLine);
    for (QPointF p : {QPointF(20, 30), QPointF(100, 40), QPointF(60, 90)}) {
      Press(FBox, p);
      Move(FBox, p + QPointF(1, 1), Qt::NoButton);
      Release(FBox, p + QPointF(1, 1));
      Move(FBox, p + QPointF(15, 7), Qt::NoButton);  // feedback between the clicks
    }
    Press(FBox, c.right, Qt::RightButton);
    Release(FBox, c.right, Qt::RightButton);
    EXPECT_EQ(FBox->DrawMode(), dmFrame);
    EXPECT_EQ(FBox->Polygon(), (TBPPointArray{{20, 30}, {100, 40}, {60, 90}}));
    EXPECT_FALSE(FBox->GetXY1);
    EXPECT_FALSE(FBox->GetXY2);
  }

  // The polygon emptied between the right press and its release has nothing to drop.
  FBox->SetDrawMode(dmPolyLine);
  Press(FBox, QPointF(5, 5), Qt::RightButton);
  FBox->SetDrawMode(dmPolyLine);
  Release(FBox, QPointF(5, 5), Qt::RightButton);
  EXPECT_TRUE(FBox->Polygon().empty());
  EXPECT_EQ(FBox->DrawMode(), dmFrame);
}

TEST_F(RenderBoxTest, PaintResetsTheMovePosition) {
  Move(FBox, QPointF(20.5, 33.5), Qt::NoButton);  // halves round to even
  EXPECT_EQ(FBox->MoveX, 20);
  EXPECT_EQ(FBox->MoveY, 34);
  FBox->Refresh();
  EXPECT_EQ(FBox->MoveX, -500);
  EXPECT_EQ(FBox->MoveY, -500);

  // Rubber bands draw on the screen between paints and keep the position.
  FBox->SetDrawMode(dmFrame);
  Press(FBox, QPointF(20, 20));
  Move(FBox, QPointF(80, 60));
  EXPECT_EQ(FBox->MoveX, 80);
  Release(FBox, QPointF(80, 60));

  // A hidden box does not paint.
  Move(FBox, QPointF(7, 9), Qt::NoButton);
  FBox->hide();
  FBox->Refresh();
  EXPECT_EQ(FBox->MoveX, 7);
}

TEST(RenderBoxSetUp, ABoxSetUpAtZeroSizeStillGetsAPixel) {
  QWidget parent;
  auto* box = new TRenderBoxFmx(&parent);
  box->setGeometry(0, 0, 0, 0);
  box->Loaded();
  ASSERT_NE(box->RenderCanvas(), nullptr);
  EXPECT_EQ(box->RenderCanvas()->Width(), 1);
  EXPECT_EQ(box->RenderCanvas()->Height(), 1);
  EXPECT_EQ(QString(box->metaObject()->className()), QString("TRenderBoxFmx"));
}

}  // namespace
