// The controller end to end: the real form under the offscreen platform, driven through its
// own controls, talking to pseudo-terminals through the process-wide serial link.
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSplitter>
#include <QTabWidget>
#include <functional>
#include <sys/resource.h>

#include "MainFormFixture.h"

namespace {

// Formats one line for each integer from aFrom to aTo, both ends included, with aValue as the
// second argument: Expand("A,%d,%d", 0, 5, 1) gives the six lines "A,0,1" to "A,5,1". The format
// must take exactly two ints in that order. A range with aFrom above aTo gives an empty vector.
std::vector<std::string> Expand(const char* aFormat, int aFrom, int aTo, int aValue) {
  std::vector<std::string> lines;
  for (int i = aFrom; i <= aTo; ++i) lines.push_back(QString::asprintf(aFormat, i, aValue).toStdString());
  return lines;
}

// User plus system time of the whole process, with its reader threads included. Sleeping adds
// almost nothing to it, so the difference of two calls tells an idle wait from a spinning one,
// which wall time could not.
double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// ---------------------------------------------------------------------------------------
// Discovery and connect

TEST_F(MainFormTest, DiscoverListsPortNumbersInTextOrderAndConnectOpensTheChosenOne) {
  OpenForm();
  auto* list = Get<QListWidget>("ListBox1");
  ASSERT_EQ(list->count(), 2);
  // As text "10" comes before "3", because '1' sorts before '3'; a numeric sort would swap the
  // rows. Row 0 therefore leads to FPeerB and row 1 to FPeerA.
  EXPECT_EQ(list->item(0)->text(), "10");
  EXPECT_EQ(list->item(1)->text(), "3");
  EXPECT_EQ(list->currentRow(), 0);

  Click("btnConnect");
  ASSERT_TRUE(SerialLink().IsOpen());
  EXPECT_EQ(SerialLink().DevicePath(), FPeerB.SlavePath());
  SendTyped("X");
  // The pump runs with the peer's lock released, so the form's events and the peer's reader thread
  // both make progress during the wait.
  ASSERT_TRUE(FPeerB.WaitForLines(1, 3s, PumpEvents));
  EXPECT_EQ(FPeerB.Received(), "X\r\n");
  // There is nothing to wait for when no bytes should come, so a stray line gets 100 ms to show up
  // at the other peer.
  QTest::qWait(100);
  EXPECT_EQ(FPeerA.Received(), "");

  // Switching ports: the old one is closed, the new one gets the lines.
  list->setCurrentRow(1);
  Click("btnConnect");
  EXPECT_EQ(SerialLink().DevicePath(), FPeerA.SlavePath());
  SendTyped("Y");
  ASSERT_TRUE(FPeerA.WaitForLines(1, 3s, PumpEvents));
  EXPECT_EQ(FPeerA.Received(), "Y\r\n");
  // Received accumulates until it is cleared, so an unchanged "X\r\n" proves that "Y" did not
  // reach the old port as well.
  EXPECT_EQ(FPeerB.Received(), "X\r\n");
  EXPECT_TRUE(FErrors.empty());
}

TEST_F(MainFormTest, WithoutPortsTheListIsEmptyAndConnectDoesNothing) {
  OpenForm(std::make_shared<TFixedSerialPortDirectory>());
  auto* list = Get<QListWidget>("ListBox1");
  EXPECT_EQ(list->count(), 0);
  // Row -1 is Qt's value for no current row, so Connect has no entry to work with here.
  EXPECT_EQ(list->currentRow(), -1);
  Click("btnConnect");
  EXPECT_FALSE(SerialLink().IsOpen());
  EXPECT_FALSE(Get<QTimer>("Timer1")->isActive());
  EXPECT_TRUE(FErrors.empty());
}

TEST_F(MainFormTest, ANonNumericEntryReportsTheConversionErrorAfterClosingTheOldPort) {
  // The entry has to be in the directory before OpenForm, because the list is checked right after
  // the form opens, without another Discover.
  FDirectory->Add({"\\Device\\CncA0", "CNCA0", FPeerA.SlavePath()});
  OpenForm();
  auto* list = Get<QListWidget>("ListBox1");
  ASSERT_EQ(list->count(), 3);
  // "CNCA0" sorts first and is listed without its first three characters.
  EXPECT_EQ(list->item(0)->text(), "A0");

  // A check box reacts only to clicks on its indicator or label. The point near the left edge hits
  // it even when the widget is much wider than its text, where the default centre click could
  // miss.
  QTest::mouseClick(Get("ckbxReceiveLog"), Qt::LeftButton, {}, QPoint(5, 9));
  // "A0" took row 0, so port 10 is now in row 1. The port must be open and the timer running
  // first, or the two EXPECT_FALSE checks at the end would pass without proving anything.
  list->setCurrentRow(1);
  Click("btnConnect");
  ASSERT_TRUE(SerialLink().IsOpen());
  ASSERT_TRUE(Get<QTimer>("Timer1")->isActive());

  list->setCurrentRow(0);
  Click("btnConnect");
  ASSERT_EQ(FErrors.size(), 1u);
  EXPECT_EQ(FErrors[0], "'A0' is not a valid integer value");
  EXPECT_FALSE(SerialLink().IsOpen());
  EXPECT_FALSE(Get<QTimer>("Timer1")->isActive());
}

TEST_F(MainFormTest, APortHeldByAnotherLinkFailsSilentlyAndLaterSendsWriteNothing) {
  // The holder shares the form's directory, so port 10 resolves to the same device for both. It
  // has to open the port before the form tries to connect.
  TSerialLink holder(FDirectory);
  ASSERT_TRUE(holder.OpenSerialPort(10));
  OpenForm();
  Click("btnConnect");
  EXPECT_FALSE(SerialLink().IsOpen());
  EXPECT_TRUE(FErrors.empty());
  // Bytes on one line keep their order, so if this text leaked out the peer would hold "LOST\r\n"
  // in front of the holder's line and the exact comparison below would fail.
  SendTyped("LOST");
  // The holder's own line is the first thing the board sees.
  holder.WriteSerialBytes("HOLDER\r\n");
  ASSERT_TRUE(FPeerB.WaitForLines(1, 3s, PumpEvents));
  EXPECT_EQ(FPeerB.Received(), "HOLDER\r\n");
}

TEST_F(MainFormTest, AHangUpWhileConnectedNeitherCrashesNorSpinsAndTheNextConnectWorks) {
  OpenConnected();
  QTest::mouseClick(Get("ckbxReceiveLog"), Qt::LeftButton, {}, QPoint(5, 9));
  ASSERT_TRUE(Get<QTimer>("Timer1")->isActive());
  // This closes the master and the peer's own slave descriptor, so the link meets a real hang-up
  // and not just a silent board. FPeerB is of no use afterwards, which is why the reconnect below
  // goes to row 1 and FPeerA.
  FPeerB.HangUp();
  const double cpuBefore = CpuSeconds();
  QTest::qWait(1500);
  // Polls every 200 ms that return at once are no busy loop.
  EXPECT_LT(CpuSeconds() - cpuBefore, 0.6);
  // Polls that bring no bytes must not add empty entries to the log.
  EXPECT_TRUE(FForm->LogEntries().empty());

  Get<QListWidget>("ListBox1")->setCurrentRow(1);
  Click("btnConnect");
  ASSERT_TRUE(SerialLink().IsOpen());
  SendTyped("AGAIN");
  ASSERT_TRUE(FPeerA.WaitForLines(1, 3s, PumpEvents));
  EXPECT_EQ(FPeerA.Received(), "AGAIN\r\n");
  EXPECT_TRUE(FErrors.empty());
}

// ---------------------------------------------------------------------------------------
// The command protocol

TEST_F(MainFormTest, EveryControlSendsItsCommandLines) {
  // One row of the table: act works the controls, lines is what must reach the board in exactly
  // this order, and sendBox is the text left in the send box afterwards.
  struct Case {
    const char* name;
    std::function<void(MainFormTest&)> act;
    std::vector<std::string> lines;
    QString sendBox;
  };
  std::vector<std::string> allOnTwice = Expand("D,%d,%d", 2, 13, 255);
  // The copy is needed because a vector must not be given its own iterators as the range to
  // insert. The result is D,2,255 to D,13,255 twice, 24 lines in all.
  const std::vector<std::string> once = allOnTwice;
  allOnTwice.insert(allOnTwice.end(), once.begin(), once.end());
  const Case kCases[] = {
      // A pointer toggle raises the switching and the click event; each sends the twelve.
      {"All, then the switch toggled by the pointer",
       [](MainFormTest& t) {
         QTest::mouseClick(t.Get("ckbxSwitchAll"), Qt::LeftButton, {}, QPoint(5, 9));
         t.Click("Switch1");
       },
       allOnTwice, "D,13,255"},
      // The pin click sends the switch state at once, then the track bar its level.
      {"pin D9, then the track bar at 128",
       [](MainFormTest& t) {
         t.Click("RadioButton7");
         t.Get<QSlider>("TrackBar3")->setValue(128);
       },
       {"D,9,0", "D,9,128"}, "D,9,128"},
      {"track bar with All",
       [](MainFormTest& t) {
         // With All ticked a single level goes to each pin from 2 to 13, which makes twelve lines,
         // and the send box keeps the last one, "D,13,7".
         QTest::mouseClick(t.Get("ckbxSwitchAll"), Qt::LeftButton, {}, QPoint(5, 9));
         t.Get<QSlider>("TrackBar3")->setValue(7);
       },
       Expand("D,%d,%d", 2, 13, 7), "D,13,7"},
      {"Analog Pin", [](MainFormTest& t) { t.Click("btnGetAnalogInfo"); }, Expand("A,%d,%d", 0, 5, 1), "A,5,1"},
      {"typed text", [](MainFormTest& t) { t.SendTyped("D,12,255"); }, {"D,12,255"}, "D,12,255"},
      // Not even CR LF leaves for an empty text.
      {"empty Send", [](MainFormTest& t) { t.SendTyped(""); }, {}, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    OpenConnected();
    // A fatal assertion inside a helper leaves only that helper, so the test has to stop itself
    // before it touches a form that did not open properly.
    if (HasFatalFailure()) return;
    // The Log tab holds "Analog Pin".
    Get<QTabWidget>("TabControl1")->setCurrentIndex(1);
    c.act(*this);
    // The box is read before the sentinel helper runs, so its text comes from the action alone.
    EXPECT_EQ(SendBoxText(), c.sendBox);
    EXPECT_EQ(LinesBeforeSentinel(FPeerB), c.lines);
    // Each case needs a new form in its initial state and an empty peer; otherwise ticked boxes
    // and earlier lines would carry over into the next comparison.
    FForm.reset();
    FPeerB.ClearReceived();
  }
  EXPECT_TRUE(FErrors.empty());
}

TEST_F(MainFormTest, CommandsWhileDisconnectedAreDroppedSilently) {
  OpenForm(std::make_shared<TFixedSerialPortDirectory>());
  Click("btnGetAnalogInfo");
  SendTyped("D,2,255");
  // The send box takes the typed command even though no port is open to carry it.
  EXPECT_EQ(SendBoxText(), "D,2,255");
  EXPECT_TRUE(FErrors.empty());
  QTest::qWait(100);
  EXPECT_EQ(FPeerA.Received(), "");
  EXPECT_EQ(FPeerB.Received(), "");
}

// ---------------------------------------------------------------------------------------
// The receive log

TEST_F(MainFormTest, RepliesAreLoggedExactlyAsReceivedAtMostEightyBytesPerPoll) {
  OpenConnected();
  Get<QTabWidget>("TabControl1")->setCurrentIndex(1);
  auto* receive = Get<QCheckBox>("ckbxReceiveLog");
  QTest::mouseClick(receive, Qt::LeftButton, {}, QPoint(5, 9));
  ASSERT_TRUE(Get<QTimer>("Timer1")->isActive());

  ASSERT_TRUE(FPeerB.Write("OK\r\n"));
  // Builds a predicate for qWaitFor, which keeps processing events so that the poll timer can
  // fire. The inner lambda copies n because it is called after the outer call has returned. It
  // accepts n or more entries, so an exact count needs its own check.
  const auto logged = [this](size_t n) { return [this, n] { return FForm->LogEntries().size() >= n; }; };
  ASSERT_TRUE(QTest::qWaitFor(logged(1), 3000));
  EXPECT_EQ(FForm->LogEntries()[0], "OK\r\n");
  EXPECT_TRUE(Get<QPlainTextEdit>("Memo1")->toPlainText().startsWith("OK"));

  // 100 bytes (a NUL and Latin-1 among them) wait while "Receive" is off.
  QTest::mouseClick(receive, Qt::LeftButton, {}, QPoint(5, 9));
  EXPECT_FALSE(Get<QTimer>("Timer1")->isActive());
  std::string burst;
  // The characters run from '0' to 'Z' (48 + 42 = 90) and then repeat. There is no CR or LF among
  // them, so the split below can come only from the byte count.
  for (int i = 0; i < 100; ++i) burst += static_cast<char>('0' + i % 43);
  burst[10] = '\0';
  burst[50] = '\xE9';
  ASSERT_TRUE(FPeerB.Write(burst));
  // This spans two timer intervals of 200 ms, enough for a poll that was still running to show
  // itself.
  QTest::qWait(400);
  EXPECT_EQ(FForm->LogEntries().size(), 1u);
  QTest::mouseClick(receive, Qt::LeftButton, {}, QPoint(5, 9));
  // The first 80 bytes fill a read at once, but the remaining 20 are handed over only when the
  // next read reaches its time-out of about one second, hence the longer limit.
  ASSERT_TRUE(QTest::qWaitFor(logged(3), 5000));
  ASSERT_EQ(FForm->LogEntries().size(), 3u);
  EXPECT_EQ(FForm->LogEntries()[1].size(), 80);
  EXPECT_EQ(FForm->LogEntries()[2].size(), 20);
  // The length is passed explicitly because the NUL at index 10 would end a plain C string there.
  EXPECT_EQ(FForm->LogEntries()[1] + FForm->LogEntries()[2], QString::fromLatin1(burst.data(), burst.size()));

  // A reply split by a pause longer than a poll arrives as two entries.
  ASSERT_TRUE(FPeerB.Write("AB"));
  ASSERT_TRUE(QTest::qWaitFor(logged(4), 3000));
  // "AB" is already logged at this point, and 1.5 s is longer than one read time-out plus one
  // timer interval, so "CD" cannot join the same entry.
  QTest::qWait(1500);
  ASSERT_TRUE(FPeerB.Write("CD"));
  ASSERT_TRUE(QTest::qWaitFor(logged(5), 3000));
  EXPECT_EQ(FForm->LogEntries()[3], "AB");
  EXPECT_EQ(FForm->LogEntries()[4], "CD");

  Click("SpeedButton1");
  EXPECT_TRUE(FForm->LogEntries().empty());
  EXPECT_TRUE(Get<QPlainTextEdit>("Memo1")->toPlainText().isEmpty());
}

// ---------------------------------------------------------------------------------------
// Layout, captions and the maker label

TEST_F(MainFormTest, ArrangeLayoutPutsTheSidePanelOnTopInPortraitAndRightInLandscape) {
  OpenForm();
  QWidget* side = Get("loSide");
  QWidget* tabs = Get("TabControl1");
  struct Case {
    const char* name;
    int w, h;
    QRect side;
    bool tabsBelowOrLeft;
  };
  // The side panel gets half of the longer dimension, rounded down, and the tabs get the rest less
  // a gap of 17. For 375 x 530 the panel is 530 / 2 = 265 high, leaving 530 - 265 - 17 = 248 for
  // the tabs. For 803 x 513 it is 401 wide and starts at 803 - 401 = 402, leaving 385. The last
  // row returns to portrait on the same form, so the arrangement must be recomputed and not just
  // set once.
  const Case kCases[] = {
      {"portrait design", 375, 530, QRect(0, 0, 375, 265), true},
      {"landscape", 803, 513, QRect(402, 0, 401, 513), true},
      {"square counts as landscape", 600, 600, QRect(300, 0, 300, 600), true},
      {"back to portrait", 400, 700, QRect(0, 0, 400, 350), true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FForm->ResizeClient(c.w, c.h);
    QApplication::processEvents();
    // The expected rectangles hold only for exactly this client size, so a window that refused it
    // must stop the test here.
    ASSERT_EQ(FForm->ClientRect(), QRect(0, 0, c.w, c.h));
    EXPECT_EQ(side->geometry(), c.side);
    if (c.w < c.h)
      EXPECT_EQ(tabs->geometry(), QRect(0, c.side.height() + 17, c.w, c.h - c.side.height() - 17));
    else
      EXPECT_EQ(tabs->geometry(), QRect(0, 0, c.w - c.side.width() - 17, c.h));
  }
}

TEST_F(MainFormTest, ControlsCarryTheirNamesCaptionsAndAccessibleNames) {
  OpenForm();
  EXPECT_EQ(FForm->windowTitle(), "Form1");
  EXPECT_EQ(Get<QTabWidget>("TabControl1")->currentIndex(), 0);
  const QStringList tabs = {"Arduino", "Log", "Color"};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Get<QTabWidget>("TabControl1")->tabText(i), tabs[i]);

  struct Captioned {
    const char* name;
    const char* text;
  };
  // The button numbers do not follow the pins: RadioButton4 is D4 but RadioButton3 is D5. The
  // table fixes this pairing.
  const Captioned kCaptions[] = {
      {"btnDiscover", "Discover"}, {"btnConnect", "Connect"}, {"btnSend", "Send"},
      {"btnGetAnalogInfo", "Analog Pin"}, {"ckbxReceiveLog", "Receive"}, {"ckbxSwitchAll", "All"},
      {"btnRgbTest", "Test"}, {"RadioButton1", "D2"}, {"RadioButton4", "D4"}, {"RadioButton3", "D5"},
      {"RadioButton11", "D7"}, {"RadioButton5", "D8"}, {"RadioButton12", "D13"},
  };
  for (const Captioned& c : kCaptions) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Get<QAbstractButton>(c.name)->text(), c.text);
  }
  EXPECT_TRUE(Get<QLabel>("lblTellimorn")->text().startsWith("Tellimorn "));

  // Every control keeps its object name and tells assistive tools what it is for; the
  // controls drawn without text carry the same words as their tooltip.
  struct Named {
    const char* name;
    const char* accessible;
    bool tooltip;
  };
  const Named kNames[] = {
      {"SpeedButton1", "Clear log", true},       {"btnSaveLog", "Save log\u2026", true},
      {"rbMain", "Colour wheel", false},         {"rbActClr", "Colour swatch", false},
      {"cbR", "Red pin", false},                 {"cbG", "Green pin", false},
      {"cbB", "Blue pin", false},                {"rb0", "Brightness 100 %", true},
      {"RadioButton13", "Brightness 75 %", true}, {"RadioButton15", "Brightness 50 %", true},
      {"RadioButton14", "Brightness 25 %", true}, {"ListBox1", "Serial ports", false},
      {"Memo1", "Receive log", false},           {"ceSendStr", "Command to send", false},
      {"TrackBar3", "PWM level", false},         {"Switch1", "Pin on or off", false},
  };
  for (const Named& n : kNames) {
    SCOPED_TRACE(n.name);
    EXPECT_EQ(Get(n.name)->accessibleName(), QString::fromUtf8(n.accessible));
    if (n.tooltip) {
      EXPECT_EQ(Get(n.name)->toolTip(), QString::fromUtf8(n.accessible));
    }
  }
  for (const char* name : {"rb0", "RadioButton13", "RadioButton15", "RadioButton14"})
    EXPECT_TRUE(Get<QRadioButton>(name)->text().isEmpty()) << name;
  EXPECT_TRUE(Get<QPlainTextEdit>("Memo1")->isReadOnly());

  EXPECT_EQ(SendBoxText(), "D,13,0");
  EXPECT_EQ(Get<QComboBox>("ceSendStr")->count(), 12);
  EXPECT_EQ(Get<QComboBox>("cbR")->currentText(), "D3");
  EXPECT_EQ(Get<QComboBox>("cbG")->currentText(), "D5");
  EXPECT_EQ(Get<QComboBox>("cbB")->currentText(), "D6");
  EXPECT_TRUE(Get<QRadioButton>("rb0")->isChecked());
  EXPECT_EQ(FForm->PinID(), 13);
  // The level starts at 255 although the send box shows "D,13,0": the stored level and the value
  // sent for a pin that is off are separate things.
  EXPECT_EQ(FForm->ValueLevel(), 255);
  EXPECT_FALSE(Get<QTimer>("Timer1")->isActive());
  // The waits in the log and hang-up tests are chosen to span several of these intervals, so a
  // longer one would weaken them.
  EXPECT_EQ(Get<QTimer>("Timer1")->interval(), 200);
}

TEST_F(MainFormTest, TheMakerLabelReportsNotSupported) {
  OpenForm();
  QTest::mouseClick(Get("lblTellimorn"), Qt::LeftButton, {}, QPoint(10, 10));
  ASSERT_EQ(FErrors.size(), 1u);
  EXPECT_EQ(FErrors[0], "Not supported!");
}

}  // namespace
