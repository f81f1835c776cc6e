// The controller program: the library starts before the application object, then the main
// form runs until its window closes.
//
//   CrossController [--tour] [--screenshots FOLDER] [--port N]
//
// --tour drives the window offscreen through a short tour against the simulated board (the
// port the system describes as "simulated board") or, with --port, against the port listed
// as N and no other: discover, connect, switch a pin, move the track bar, ask for the analog
// inputs and wait for the replies, pick a colour on the wheel, have the simulated board
// unplug itself and come back, and wait for the automatic reconnect. It saves a screenshot
// of each tab at the portrait design size and at the desktop size into FOLDER (default
// ./screenshots) and exits with 0 only when every step worked. Without --tour the window
// opens on the desktop; without a display the program says so and exits with 1. Unknown
// options print the usage and exit with 2.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCommandLineParser>
#include <QComboBox>
#include <QLineEdit>
#include <QSettings>
#include <QStatusBar>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "CrossLibrary.h"
#include "FmxApplication.h"
#include "MainForm.h"
#include "RenderBoxFmx.h"
#include "SerialLink.h"
#include "StartUp.h"

namespace {

struct TTourOptions {
  bool Enabled = false;
  QString Folder = "screenshots";
  int Port = -1;  // -1: the simulated board
};

bool HasDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform != nullptr && *platform != '\0') return std::strcmp(platform, "offscreen") != 0;
  return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

// Parses the command line with Qt's parser, before any application object exists (the
// tour must choose the offscreen platform first). Returns the exit status when the program
// is to stop here (help: 0, a bad command line: 2).
std::optional<int> ParseOptions(int argc, char** argv, TTourOptions& aOptions) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Controls an Arduino-kind board over a serial port: pins, PWM levels, analog inputs, a colour picker.");
  const QCommandLineOption help({"h", "help"}, "Show this help and exit.");
  const QCommandLineOption tour("tour", "Drive the window offscreen through a scripted tour, against the simulated "
                                        "board or the port given with --port, and save screenshots.");
  const QCommandLineOption shots("screenshots", "Where the tour saves its screenshots (default ./screenshots).",
                                 "folder", "screenshots");
  const QCommandLineOption port("port", "The port the tour connects to, as listed (400 for COM400).", "number");
  parser.addOption(help);
  parser.addOption(tour);
  parser.addOption(shots);
  parser.addOption(port);
  // Without an application object the parser cannot know the program's name.
  const auto usage = [&](FILE* aOut) {
    std::fputs(qPrintable(parser.helpText().replace("<executable_name>", "CrossController")), aOut);
  };
  if (!parser.parse(arguments)) {
    std::fprintf(stderr, "CrossController: %s\n", qPrintable(parser.errorText()));
    usage(stderr);
    return 2;
  }
  if (parser.isSet(help)) {
    usage(stdout);
    return 0;
  }
  if (!parser.positionalArguments().isEmpty()) {
    std::fprintf(stderr, "CrossController: unexpected argument '%s'\n",
                 qPrintable(parser.positionalArguments().front()));
    usage(stderr);
    return 2;
  }
  aOptions.Enabled = parser.isSet(tour);
  aOptions.Folder = parser.value(shots);
  if (parser.isSet(port)) {
    bool ok = false;
    aOptions.Port = parser.value(port).toInt(&ok);
    if (!ok || aOptions.Port < 1) {
      std::fprintf(stderr, "CrossController: --port needs a port number, not '%s'\n", qPrintable(parser.value(port)));
      usage(stderr);
      return 2;
    }
  }
  if ((parser.isSet(port) || parser.isSet(shots)) && !aOptions.Enabled) {
    std::fprintf(stderr, "CrossController: --port and --screenshots belong to --tour\n");
    usage(stderr);
    return 2;
  }
  return std::nullopt;
}

// The window icon when the installed one is not found: the board with an RGB LED, as the
// installed SVG draws it.
QIcon AppIcon() {
  QPixmap pixmap(64, 64);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x1f, 0x6f, 0x5c));
  p.drawRoundedRect(QRectF(6, 12, 52, 40), 4, 4);
  p.setBrush(QColor(0xff, 0x3b, 0x30));
  p.drawEllipse(QPointF(40, 38), 8, 8);
  p.setBrush(QColor(0x34, 0xc7, 0x59, 216));
  p.drawEllipse(QPointF(46, 42), 6, 6);
  p.setBrush(QColor(0x0a, 0x84, 0xff, 216));
  p.drawEllipse(QPointF(36, 43), 6, 6);
  return QIcon(pixmap);
}

// Keeps the event loop running for about aMs milliseconds.
void Pump(int aMs) {
  QEventLoop loop;
  QTimer::singleShot(aMs, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

class TTour {
public:
  TTour(TMainForm& aForm, TTourOptions aOptions) : FForm(aForm), FOptions(std::move(aOptions)) {}

  int Run() {
    SetErrorReporter([this](const std::string& aMessage) {
      std::printf("error shown: %s\n", aMessage.c_str());
      FFailed = true;
    });
    if (!QDir().mkpath(FOptions.Folder)) return Fail("cannot create the folder " + FOptions.Folder);
    FForm.ResizeClient(TMainForm::cDesignWidth, TMainForm::cDesignHeight);
    FForm.show();
    Pump(200);

    Click("btnDiscover");
    auto* ports = Find<QListWidget>("ListBox1");
    // Only the simulated board, or the port named on the command line: never whatever
    // happens to be listed first (a machine's serial console, say).
    int row = -1;
    for (int i = 0; i < ports->count(); ++i) {
      const bool wanted = FOptions.Port >= 0 ? ports->item(i)->text() == QString::number(FOptions.Port)
                                             : ports->item(i)->toolTip() == "simulated board";
      if (wanted && row < 0) row = i;
    }
    if (row < 0)
      return Fail(FOptions.Port >= 0 ? QString("port %1 is not listed").arg(FOptions.Port)
                                     : QString("no simulated board is registered (start tools/simboard, or name a port "
                                               "with --port)"));
    const bool simulated = ports->item(row)->toolTip() == "simulated board";
    ports->setCurrentRow(row);
    Step("discovered " + QString::number(ports->count()) + " port(s), connecting to " + ports->item(row)->text());
    Click("btnConnect");
    if (!SerialLink().IsOpen()) return Fail("the port did not open");
    Step("connected to " + QString::fromStdString(SerialLink().DevicePath()));

    Find<QTabWidget>("TabControl1")->setCurrentIndex(1);
    Find<QCheckBox>("ckbxReceiveLog")->click();
    Click("RadioButton7");  // D9
    Find<QCheckBox>("Switch1")->click();
    Step("switched pin 9 on");
    Find<QSlider>("TrackBar3")->setValue(128);
    Step("track bar at 128 for pin 9");
    Click("btnGetAnalogInfo");
    Step("asked for the six analog inputs");
    if (!WaitForReplies(6, 8000)) return Fail("the board did not answer the six analog requests");
    QString log;
    for (const QString& e : FForm.LogEntries()) log += e;
    Step("the board answered: " + log.simplified());

    // Receiving stays on: the polls run off the window's thread, so the long press and the
    // drag below are not held up by a silent board.
    Find<QTabWidget>("TabControl1")->setCurrentIndex(2);
    Pump(200);
    if (!PickColour()) return Fail("picking a colour on the wheel sent nothing");
    Step(QString("picked a colour on the wheel: (%1, %2, %3)").arg(FForm.ActR()).arg(FForm.ActG()).arg(FForm.ActB()));

    if (simulated) {
      Find<QTabWidget>("TabControl1")->setCurrentIndex(1);
      if (!UnplugAndReplug()) return Fail("the simulated board did not come back, or the controller did not reconnect");
    }

    Shoot("portrait");
    FForm.ResizeClient(803, 513);
    Pump(200);
    Shoot("desktop");
    if (FFailed) return Fail("an error reached the error handler");
    std::printf("tour passed; screenshots in %s\n", qPrintable(QDir(FOptions.Folder).absolutePath()));
    return 0;
  }

private:
  template <class T>
  T* Find(const char* aName) {
    T* w = FForm.findChild<T*>(aName);
    if (w == nullptr) {
      std::printf("tour: control %s missing\n", aName);
      std::exit(2);
    }
    return w;
  }
  void Click(const char* aName) {
    Find<QAbstractButton>(aName)->click();
    Pump(50);
  }
  void Step(const QString& aText) { std::printf("tour: %s\n", qPrintable(aText)); }
  int Fail(const QString& aText) {
    std::printf("tour FAILED: %s\n", qPrintable(aText));
    return 1;
  }

  bool WaitForReplies(int aLines, int aTimeoutMs) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < aTimeoutMs) {
      QString all;
      for (const QString& e : FForm.LogEntries()) all += e;
      if (all.count('\n') >= aLines) return true;
      Pump(50);
    }
    return false;
  }

  void Mouse(QWidget* aBox, QEvent::Type aType, QPointF aPos, Qt::MouseButton aButton, Qt::MouseButtons aHeld) {
    QMouseEvent e(aType, aPos, aBox->mapToGlobal(aPos), aButton, aHeld, Qt::NoModifier);
    QCoreApplication::sendEvent(aBox, &e);
  }

  // The simulated board unplugs itself on its own command line "SIM,REPLUG,<ms>" (typed into
  // the send box like any command) and registers again after that time; the form notices
  // the hang-up and reconnects to the same number by itself.
  bool UnplugAndReplug() {
    auto* box = Find<QComboBox>("ceSendStr");
    box->lineEdit()->setText("SIM,REPLUG,1500");
    Click("btnSend");
    if (!WaitFor([this] { return FForm.ConnectionText().contains("disconnected"); }, 5000)) return false;
    Step("the board was unplugged; status bar: " + FForm.ConnectionText());
    QElapsedTimer t;
    t.start();
    if (!WaitFor([] { return SerialLink().IsOpen(); }, 10000)) return false;
    Step(QString("the board came back and the controller reconnected by itself (%1 ms after the unplug, which "
                 "lasts 1500 ms); status bar: %2")
             .arg(t.elapsed()).arg(FForm.ConnectionText()));
    // The reconnected port works: the six analog requests are answered again.
    const size_t before = FForm.LogEntries().size();
    Click("btnGetAnalogInfo");
    return WaitFor([&] { return FForm.LogEntries().size() > before; }, 5000);
  }
  template <class TPred>
  bool WaitFor(TPred aPred, int aTimeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!aPred()) {
      if (t.elapsed() > aTimeoutMs) return false;
      Pump(50);
    }
    return true;
  }

  // A long press right of the wheel's centre picks red by hue; a drag across the wheel then
  // picks the pixels under the pointer until the release.
  bool PickColour() {
    auto* wheel = Find<TRenderBoxFmx>("rbMain");
    const double rad = std::min(wheel->width(), wheel->height()) / 2.0;
    const QPointF centre(rad, rad);
    const QPointF right(rad * 1.8, rad);
    Mouse(wheel, QEvent::MouseButtonPress, right, Qt::LeftButton, Qt::LeftButton);
    QElapsedTimer t;
    t.start();
    while (FForm.ActR() != 250 && t.elapsed() < 3000) Pump(50);
    if (FForm.ActR() != 250) return false;
    Step(QString("long press right of the centre: hue %1, saturation %2, sent (%3, %4, %5)")
             .arg(FForm.HueLevel()).arg(FForm.SaturationLevel()).arg(FForm.ActR()).arg(FForm.ActG()).arg(FForm.ActB()));
    const uint8_t before[3] = {FForm.ActR(), FForm.ActG(), FForm.ActB()};
    Mouse(wheel, QEvent::MouseMove, centre + QPointF(-rad * 0.3, -rad * 0.5), Qt::NoButton, Qt::LeftButton);
    const QPointF last = centre + QPointF(-rad * 0.2, rad * 0.6);
    Mouse(wheel, QEvent::MouseMove, last, Qt::NoButton, Qt::LeftButton);
    Mouse(wheel, QEvent::MouseButtonRelease, last, Qt::LeftButton, Qt::NoButton);
    Pump(100);
    return before[0] != FForm.ActR() || before[1] != FForm.ActG() || before[2] != FForm.ActB();
  }

  void Shoot(const QString& aView) {
    auto* tabs = Find<QTabWidget>("TabControl1");
    const char* names[] = {"arduino", "log", "color"};
    for (int i = 0; i < tabs->count(); ++i) {
      tabs->setCurrentIndex(i);
      Pump(150);
      const QString file = QDir(FOptions.Folder).filePath(QString("%1-%2-%3.png").arg(aView).arg(i + 1).arg(names[i]));
      if (!FForm.grab().save(file)) {
        FFailed = true;
        std::printf("tour: could not save %s\n", qPrintable(file));
      } else {
        std::printf("tour: saved %s (%dx%d)\n", qPrintable(file), FForm.width(), FForm.height());
      }
    }
  }

  TMainForm& FForm;
  TTourOptions FOptions;
  bool FFailed = false;
};

}  // namespace

int main(int argc, char** argv) {
  TTourOptions tour;
  if (const auto status = ParseOptions(argc, argv, tour)) return *status;
  if (tour.Enabled) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  } else if (!HasDisplay()) {
    std::fprintf(stderr, "CrossController: no display; run with --tour for the offscreen tour, or set DISPLAY\n");
    return 1;
  }
  TCrossLibraryScope library;
  QApplication app(argc, argv);
  QApplication::setOrganizationName("Tellimorn");
  QApplication::setApplicationName("CrossController");
  QApplication::setDesktopFileName("crosscontroller");
  QApplication::setWindowIcon(QIcon::fromTheme("crosscontroller", AppIcon()));
  RouteLibraryMessages();
  // The tour leaves the user's settings alone.
  QTemporaryDir tourSettings;
  if (tour.Enabled) TMainForm::SetSettingsFile(tourSettings.filePath("settings.ini"));
  TMainForm form;
  if (tour.Enabled) return TTour(form, tour).Run();
  if (const auto settings = TMainForm::OpenSettings(); settings->contains("window/geometry")) {
    form.RestoreWindowState();
    form.show();
  } else {
    form.showMaximized();
  }
  return app.exec();
}
