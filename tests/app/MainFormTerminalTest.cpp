// The controller as a serial terminal, end to end on pseudo-terminals: a window that never
// waits for the board, a connection that survives a hang-up, a port list that follows the
// ports, the send box's history, the saved log, and what assistive tools see.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>

#include "MainFormFixture.h"

namespace fs = std::filesystem;

namespace {

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

QString Joined(const std::vector<QString>& aEntries) {
  QString all;
  for (const QString& e : aEntries) all += e;
  return all;
}

// The form on a system port directory whose only source is a private link folder, where
// the test registers its pseudo-terminals as a simulated board does.
class TerminalTest : public MainFormTest {
protected:
  void SetUp() override {
    MainFormTest::SetUp();
    ASSERT_TRUE(FScratch.isValid());
    FLinks = FScratch.filePath("links").toStdString();
    fs::create_directory(FLinks);
    ::chmod(FLinks.c_str(), 0700);
    FSystem = std::make_shared<TSystemSerialPortDirectory>(TSystemSerialPortDirectory::TRoots{"", "", FLinks});
  }
  void Register(int aCom, const TPtyPeer& aPeer) {
    fs::create_symlink(aPeer.SlavePath(), FLinks + "/com" + std::to_string(aCom));
  }
  void Unregister(int aCom) { fs::remove(FLinks + "/com" + std::to_string(aCom)); }
  QStringList Listed() {
    QStringList l;
    auto* list = Get<QListWidget>("ListBox1");
    for (int i = 0; i < list->count(); ++i) l.append(list->item(i)->text());
    return l;
  }
  QString Selected() {
    auto* item = Get<QListWidget>("ListBox1")->currentItem();
    return item != nullptr ? item->text() : QString();
  }
  QString StatusMessage() { return Get<QStatusBar>("StatusBar1")->currentMessage(); }

  QTemporaryDir FScratch;
  std::string FLinks;
  std::shared_ptr<TSystemSerialPortDirectory> FSystem;
};

// How late a 20 ms single-shot timer fires, sampled aCount times back to back.
std::vector<double> TimerLagsMs(int aCount) {
  std::vector<double> lags;
  for (int i = 0; i < aCount; ++i) {
    QEventLoop loop;
    QElapsedTimer t;
    t.start();
    QTimer::singleShot(20, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    lags.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6 - 20.0);
  }
  std::sort(lags.begin(), lags.end());
  return lags;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// A window that never waits for the board

TEST_F(MainFormTest, TheEventLoopStaysLiveWhileASilentBoardIsPolled) {
  OpenConnected();
  Get<QTabWidget>("TabControl1")->setCurrentIndex(1);
  QTest::mouseClick(Get("ckbxReceiveLog"), Qt::LeftButton, {}, QPoint(5, 9));
  ASSERT_TRUE(Get<QTimer>("Timer1")->isActive());
  // 100 samples span about three silent reads of 1000 ms each; a read on the window's
  // thread would hold most of them back by hundreds of milliseconds.
  const std::vector<double> lags = TimerLagsMs(100);
  const double median = lags[lags.size() / 2];
  std::printf("timer lag with a silent board polled: median %.1f ms, 90th percentile %.1f ms, max %.1f ms\n",
              median, lags[lags.size() * 9 / 10], lags.back());
  EXPECT_LT(median, 50.0);
  EXPECT_TRUE(FErrors.empty());
}

TEST_F(MainFormTest, ABoardStreamingAt9600BaudForTenSecondsLosesNothing) {
  OpenConnected();
  Get<QTabWidget>("TabControl1")->setCurrentIndex(1);
  QTest::mouseClick(Get("ckbxReceiveLog"), Qt::LeftButton, {}, QPoint(5, 9));
  // 960 bytes a second (9600 baud, 8N1) in 10 ms slices, every byte value included.
  std::string sent;
  for (int i = 0; i < 9600; ++i) sent += static_cast<char>((i * 7 + i / 256) & 0xFF);
  std::thread board([&] {
    const auto start = std::chrono::steady_clock::now();
    for (size_t slice = 0; slice * 96 / 10 < sent.size(); ++slice) {
      const size_t from = slice * 96 / 10, to = std::min(sent.size(), (slice + 1) * 96 / 10);
      FPeerB.Write(std::string_view(sent).substr(from, to - from));
      std::this_thread::sleep_until(start + (slice + 1) * 10ms);
    }
  });
  const QString expected = QString::fromLatin1(sent.data(), static_cast<qsizetype>(sent.size()));
  const auto complete = [&] { return Joined(FForm->LogEntries()).size() >= expected.size(); };
  (void)QTest::qWaitFor(complete, 10000);  // the stream takes ten seconds
  board.join();
  // Reading 80 bytes per 200 ms poll would leave half of it still queued after ten seconds.
  ASSERT_TRUE(QTest::qWaitFor(complete, 5000)) << Joined(FForm->LogEntries()).size() << " of " << expected.size();
  EXPECT_EQ(Joined(FForm->LogEntries()), expected);
  for (const QString& entry : FForm->LogEntries()) EXPECT_LE(entry.size(), 80);
}

TEST_F(MainFormTest, TheColourTestRunsWithoutBlockingAndASecondClickStopsIt) {
  SetSleepHook([](uint32_t) { std::this_thread::sleep_for(2ms); });
  OpenConnected();
  Get<QTabWidget>("TabControl1")->setCurrentIndex(2);
  Click("btnRgbTest");
  ASSERT_TRUE(FForm->IsSweepRunning());
  // The window answers meanwhile: its timers run and it shows the progress.
  ASSERT_TRUE(FPeerB.WaitForLines(30, 10s, PumpEvents));
  EXPECT_TRUE(Get<QStatusBar>("StatusBar1")->currentMessage().startsWith("Colour test: colour ")) <<
      Get<QStatusBar>("StatusBar1")->currentMessage().toStdString();
  Click("btnRgbTest");
  ASSERT_TRUE(QTest::qWaitFor([this] { return !FForm->IsSweepRunning(); }, 5000));
  const std::vector<std::string> lines = LinesBeforeSentinel(FPeerB);
  // Stopped after a whole colour, well before the end; what went out is the sweep's start.
  ASSERT_EQ(lines.size() % 3, 0u);
  EXPECT_GE(lines.size(), 30u);
  EXPECT_LT(lines.size(), 1497u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3),
            (std::vector<std::string>{"D,3,0", "D,5,0", "D,6,50"}));
  EXPECT_TRUE(FErrors.empty());
  FForm.reset();  // the writer is joined before the hook goes
}

// ---------------------------------------------------------------------------------------
// A visible connection that survives a hang-up

TEST_F(TerminalTest, AHangUpDisconnectsAndTheSamePortReconnectsWhenItComesBack) {
  auto first = std::make_unique<TPtyPeer>(true);
  Register(400, *first);
  OpenForm(FSystem);
  ASSERT_EQ(Listed(), QStringList{"400"});
  EXPECT_EQ(Get<QListWidget>("ListBox1")->item(0)->toolTip(), "simulated board");
  EXPECT_EQ(FForm->ConnectionText(), "not connected");
  EXPECT_FALSE(Get("loPins")->isEnabled());
  Click("btnConnect");
  ASSERT_TRUE(SerialLink().IsOpen());
  EXPECT_EQ(FForm->ConnectionText(), QString::fromStdString("COM400  " + FLinks + "/com400  connected"));
  EXPECT_TRUE(Get("loPins")->isEnabled());
  QTest::mouseClick(Get("ckbxReceiveLog"), Qt::LeftButton, {}, QPoint(5, 9));
  SendTyped("BEFORE");
  ASSERT_TRUE(first->WaitForLines(1, 5s, PumpEvents));
  ASSERT_TRUE(QTest::qWaitFor([this] { return FForm->TrafficText().startsWith("sent 8 B"); }, 5000))
      << FForm->TrafficText().toStdString();

  // The board goes away as the simulated one does on exit.
  first->HangUp();
  Unregister(400);
  ASSERT_TRUE(QTest::qWaitFor([this] { return FForm->ConnectionText().contains("disconnected"); }, 5000));
  EXPECT_FALSE(SerialLink().IsOpen());
  EXPECT_FALSE(Get("loPins")->isEnabled());
  EXPECT_FALSE(Get<QTimer>("Timer1")->isActive());
  SendTyped("LOST");
  EXPECT_TRUE(StatusMessage().startsWith("Not sent, no port is open")) << StatusMessage().toStdString();
  const double cpu = CpuSeconds();
  QTest::qWait(1000);
  EXPECT_LT(CpuSeconds() - cpu, 0.5);  // no spinning on the dead port
  EXPECT_TRUE(Listed().isEmpty());

  // The same number comes back on a new terminal: the form reconnects by itself.
  TPtyPeer second(true);
  QElapsedTimer sinceReplug;
  sinceReplug.start();
  Register(400, second);
  ASSERT_TRUE(QTest::qWaitFor([] { return SerialLink().IsOpen(); }, 10000));
  std::printf("re-plug to reconnect: %lld ms\n", static_cast<long long>(sinceReplug.elapsed()));
  EXPECT_TRUE(FForm->ConnectionText().endsWith("connected"));
  EXPECT_FALSE(FForm->ConnectionText().contains("disconnected"));
  EXPECT_EQ(StatusMessage(), "Reconnected to COM400");
  EXPECT_TRUE(Get("loPins")->isEnabled());
  EXPECT_TRUE(Get<QTimer>("Timer1")->isActive());
  EXPECT_EQ(Selected(), "400");
  SendTyped("AFTER");
  ASSERT_TRUE(second.WaitForLines(1, 5s, PumpEvents));
  EXPECT_EQ(second.Received(), "AFTER\r\n");
  EXPECT_TRUE(FErrors.empty());
}

TEST_F(TerminalTest, ThePortListFollowsThePortsAndDiscoverPrefersTheLastPort) {
  TPtyPeer p1(true), p2(true);
  Register(400, p1);
  OpenForm(FSystem);
  ASSERT_EQ(Listed(), QStringList{"400"});
  Register(401, p2);
  ASSERT_TRUE(QTest::qWaitFor([this] { return Listed().size() == 2; }, 5000));
  EXPECT_EQ(Listed(), (QStringList{"400", "401"}));
  EXPECT_EQ(Selected(), "400");  // the selection stays where it was

  Get<QListWidget>("ListBox1")->setCurrentRow(1);
  Click("btnConnect");
  ASSERT_EQ(SerialLink().DevicePath(), FLinks + "/com401");
  Click("btnDiscover");
  EXPECT_EQ(Selected(), "401");

  Unregister(400);
  ASSERT_TRUE(QTest::qWaitFor([this] { return Listed().size() == 1; }, 5000));
  EXPECT_EQ(Selected(), "401");

  // The next run preselects it too.
  FForm.reset();
  Register(400, p1);
  OpenForm(FSystem);
  EXPECT_EQ(Listed(), (QStringList{"400", "401"}));
  EXPECT_EQ(Selected(), "401");
}

// ---------------------------------------------------------------------------------------
// The send box and the log

TEST_F(MainFormTest, EnterSendsAndTheHistoryIsKeptMostRecentFirstBetweenRuns) {
  OpenConnected();
  auto* combo = Get<QComboBox>("ceSendStr");
  const auto enter = [&](const QString& aText) {
    combo->lineEdit()->clear();
    QTest::keyClicks(combo->lineEdit(), aText);
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
  };
  enter("D,7,255");
  enter("X");
  enter("D,7,255");
  EXPECT_EQ(LinesBeforeSentinel(FPeerB), (std::vector<std::string>{"D,7,255", "X", "D,7,255"}));
  // SENTINEL went through "Send", so it is the most recent.
  QStringList items;
  for (int i = 0; i < combo->count(); ++i) items.append(combo->itemText(i));
  EXPECT_EQ(items.mid(0, 3), (QStringList{"SENTINEL", "D,7,255", "X"}));
  EXPECT_EQ(items.count("D,7,255"), 1);

  for (int i = 0; i < 60; ++i) enter(QString("C%1").arg(i));
  EXPECT_EQ(combo->count(), 50);
  EXPECT_EQ(combo->itemText(0), "C59");
  EXPECT_EQ(combo->itemText(49), "C10");

  FForm.reset();
  OpenForm();
  combo = Get<QComboBox>("ceSendStr");
  EXPECT_EQ(combo->count(), 50);
  EXPECT_EQ(combo->itemText(0), "C59");
  EXPECT_EQ(SendBoxText(), "D,13,0");  // the box starts as laid out
}

TEST_F(MainFormTest, SaveLogWritesTheLinesToTheChosenFile) {
  OpenConnected();
  Get<QTabWidget>("TabControl1")->setCurrentIndex(1);
  QTest::mouseClick(Get("ckbxReceiveLog"), Qt::LeftButton, {}, QPoint(5, 9));
  ASSERT_TRUE(FPeerB.Write("A0=12\r\n"));
  ASSERT_TRUE(QTest::qWaitFor([this] { return FForm->LogEntries().size() == 1; }, 5000));
  QTest::qWait(300);
  ASSERT_TRUE(FPeerB.Write("caf\xe9"));
  ASSERT_TRUE(QTest::qWaitFor([this] { return FForm->LogEntries().size() == 2; }, 5000));

  const QString file = FSettingsDir.filePath("saved.txt");
  std::string title;
  SetSaveDialogHook([&](TFileDialogRequest& r) {
    title = r.Title;
    r.FileName = file.toStdString();
    return true;
  });
  Click("btnSaveLog");
  EXPECT_EQ(title, "Save log");
  QFile saved(file);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll(), QByteArray("A0=12\r\n\ncaf\xe9\n"));
  EXPECT_TRUE(Get<QStatusBar>("StatusBar1")->currentMessage().startsWith("Log saved to "));

  // A cancelled dialog writes nothing; a folder that does not exist says so.
  SetSaveDialogHook([](TFileDialogRequest&) { return false; });
  Click("btnSaveLog");
  SetSaveDialogHook([&](TFileDialogRequest& r) {
    r.FileName = FSettingsDir.filePath("missing/log.txt").toStdString();
    return true;
  });
  Click("btnSaveLog");
  EXPECT_TRUE(Get<QStatusBar>("StatusBar1")->currentMessage().startsWith("The log was not saved"));
  EXPECT_FALSE(QFile::exists(FSettingsDir.filePath("missing/log.txt")));
  EXPECT_TRUE(FErrors.empty());
}

// ---------------------------------------------------------------------------------------
// Layout, assistive tools and what is remembered

TEST_F(MainFormTest, TabsFillTheBarAfterEveryResize) {
  OpenForm();
  auto* tabs = Get<QTabWidget>("TabControl1");
  for (QSize size : {QSize(420, 700), QSize(803, 513), QSize(375, 530), QSize(1200, 800)}) {
    SCOPED_TRACE(size.width());
    FForm->ResizeClient(size.width(), size.height());
    QApplication::processEvents();
    QTabBar* bar = tabs->tabBar();
    EXPECT_EQ(bar->width(), tabs->width());
    EXPECT_EQ(bar->tabRect(0).left(), 0);
    EXPECT_EQ(bar->tabRect(2).right(), tabs->width() - 1);
    EXPECT_EQ(bar->tabRect(0).height(), 49);
  }
}

TEST_F(MainFormTest, AssistiveToolsSeeAWindowSelectedTabsAndTheDrawnSwitch) {
  OpenForm();
  QAccessibleInterface* form = QAccessible::queryAccessibleInterface(FForm.get());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->role(), QAccessible::Window);
  EXPECT_EQ(form->text(QAccessible::Name), "Form1");

  QAccessibleInterface* sw = QAccessible::queryAccessibleInterface(Get("Switch1"));
  ASSERT_NE(sw, nullptr);
  EXPECT_EQ(sw->rect().size(), QSize(53, 26));
  EXPECT_EQ(sw->text(QAccessible::Name), "Pin on or off");

  auto* tabs = Get<QTabWidget>("TabControl1");
  QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(tabs->tabBar());
  ASSERT_NE(bar, nullptr);
  ASSERT_GE(bar->childCount(), 3);  // the tabs, then the bar's scroll buttons
  for (int current = 0; current < 3; ++current) {
    tabs->setCurrentIndex(current);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(bar->child(i)->role(), QAccessible::PageTab);
      EXPECT_EQ(bar->child(i)->state().selected, i == current) << current << i;
    }
  }
}

TEST_F(MainFormTest, WindowGeometryAndTheLastTabAreRemembered) {
  OpenForm();
  FForm->ResizeClient(640, 480);
  Get<QTabWidget>("TabControl1")->setCurrentIndex(2);
  QApplication::processEvents();
  const QSize size = FForm->size();
  FForm->close();  // saves
  FForm.reset();
  OpenForm();
  EXPECT_EQ(Get<QTabWidget>("TabControl1")->currentIndex(), 0);  // start-up's own choice
  FForm->RestoreWindowState();
  EXPECT_EQ(Get<QTabWidget>("TabControl1")->currentIndex(), 2);
  EXPECT_EQ(FForm->size(), size);
}

