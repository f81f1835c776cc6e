// The controller program: the library starts before the application object, then the main
// form runs until its window closes.
//
// Tour mode (--tour [FOLDER], and the default on a machine without a display): the window
// runs offscreen and drives itself through a short tour against whatever board is attached
// (normally the simulated one): discover, connect, switch a pin, move the track bar, ask
// for the analog inputs and wait for the replies, pick a colour on the wheel; it saves a
// screenshot of each tab at the portrait design size and at the desktop size into FOLDER
// (default ./screenshots) and exits with 0 only when every step worked.
//   --port N   connect to the port listed as N instead of the first one
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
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
#include <string>

#include "CrossLibrary.h"
#include "FmxApplication.h"
#include "MainForm.h"
#include "RenderBoxFmx.h"
#include "SerialLink.h"

namespace {

struct TTourOptions {
  bool Enabled = false;
  QString Folder = "screenshots";
  int Port = -1;
};

bool HasDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform != nullptr && *platform != '\0') return std::strcmp(platform, "offscreen") != 0;
  return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

TTourOptions ParseOptions(int argc, char** argv) {
  TTourOptions o;
  o.Enabled = !HasDisplay();
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--tour") {
      o.Enabled = true;
      if (i + 1 < argc && argv[i + 1][0] != '-') o.Folder = QString::fromLocal8Bit(argv[++i]);
    } else if (a == "--port" && i + 1 < argc) {
      o.Port = std::atoi(argv[++i]);
    }
  }
  return o;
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
    FForm.resize(TMainForm::cDesignWidth, TMainForm::cDesignHeight);
    FForm.show();
    Pump(200);

    Click("btnDiscover");
    auto* ports = Find<QListWidget>("ListBox1");
    if (ports->count() == 0) return Fail("no serial port found (is the simulated board running?)");
    int row = 0;
    if (FOptions.Port >= 0) {
      const auto found = ports->findItems(QString::number(FOptions.Port), Qt::MatchExactly);
      if (found.isEmpty()) return Fail(QString("port %1 is not listed").arg(FOptions.Port));
      row = ports->row(found.front());
    }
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

    // A silent board blocks every receive poll for up to a second, which would hold up the
    // long press; the replies are in, so receiving stops here.
    Find<QCheckBox>("ckbxReceiveLog")->click();
    Find<QTabWidget>("TabControl1")->setCurrentIndex(2);
    Pump(200);
    if (!PickColour()) return Fail("picking a colour on the wheel sent nothing");
    Step(QString("picked a colour on the wheel: (%1, %2, %3)").arg(FForm.ActR()).arg(FForm.ActG()).arg(FForm.ActB()));

    Shoot("portrait");
    FForm.resize(803, 513);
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
  TCrossLibraryScope library;
  const TTourOptions tour = ParseOptions(argc, argv);
  if (tour.Enabled) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  TMainForm form;
  if (tour.Enabled) return TTour(form, tour).Run();
  form.showMaximized();
  return app.exec();
}
