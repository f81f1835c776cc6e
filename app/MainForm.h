// The controller's one window: discovers the serial ports, connects to one at 9600 baud and
// sends the board its text commands (pins, PWM levels, analog requests, typed lines), logs
// what the board answers, and picks the colour of an RGB LED from a hue-saturation wheel.
// Leans on the process-wide serial link, the render box, the raster kernel's colour models
// and wheel painter, and the platform's error handler, pause and file dialog.
//
// Beyond the board protocol the window behaves like a serial terminal: the link's reads
// and writes run on their own threads, so the window never waits for the board; a status
// bar shows the port, the connection and the bytes both ways; a hang-up disconnects and
// the same port is reconnected by itself when it comes back; the port list follows ports
// as they appear and go; the send box keeps a history; the log can be saved.
#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "FmxBitmap.h"
#include "RenderBoxFmx.h"
#include "SerialPortDirectory.h"
#include "UtyBase.h"

class QButtonGroup;
class QFileSystemWatcher;
class QSettings;
class QStatusBar;
class TSerialWorker;
class QCheckBox;
class QComboBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolButton;

// Decimal text (optional sign) to a 32-bit integer; anything else raises EConvertError
// "'<text>' is not a valid integer value".
int32_t StrToInt(const QString& aText);

// A label that answers to hits: a mouse release (or a tap, which arrives as one) over it
// emits clicked once hit-testing is switched on.
class THitLabel : public QLabel {
  Q_OBJECT
public:
  using QLabel::QLabel;
  void SetHitTest(bool aOn) { setAttribute(Qt::WA_TransparentForMouseEvents, !aOn); }
signals:
  void clicked();

protected:
  void mouseReleaseEvent(QMouseEvent* aEvent) override;
};

class TMainForm : public QWidget {
  Q_OBJECT
public:
  // Size of the portrait design's client area.
  static constexpr int cDesignWidth = 375;
  static constexpr int cDesignHeight = 530;
  // Brightness of the four value buttons, indexed by their Tag.
  static constexpr uint8_t ValueLevelTable[4] = {64, 128, 196, 255};

  // The port list comes from aDirectory (null: the system's serial ports).
  explicit TMainForm(std::shared_ptr<const TSerialPortDirectory> aDirectory = nullptr, QWidget* aParent = nullptr);
  ~TMainForm() override;

  // --- properties ---
  TAlphaColor ActColor() const { return FActColor; }
  void SetActColor(TAlphaColor Value);
  uint16_t HueLevel() const { return FHueLevel; }
  uint8_t SaturationLevel() const { return FSaturationLevel; }
  uint8_t ValueLevel() const { return FValueLevel; }
  uint8_t PinID() const { return FPinID; }
  // The colour last sent, per channel.
  uint8_t ActR() const { return FActR; }
  uint8_t ActG() const { return FActG; }
  uint8_t ActB() const { return FActB; }

  // Every string the log received, exactly as received (the memo's display splits lines).
  const std::vector<QString>& LogEntries() const { return FLogEntries; }

  // Side panel on the top half (portrait) or on the right half (landscape or square) of the
  // client area, which is the window without its status bar.
  void ArrangeLayout();
  QRect ClientRect() const;
  // Resizes the window so that its client area is aWidth x aHeight.
  void ResizeClient(int aWidth, int aHeight);

  // --- beyond the board protocol ---
  // The colour test is running (a click on "Test" stops it after the current colour).
  bool IsSweepRunning() const { return FSweepRunning; }
  // The status bar: the connection ("COM400 /dev/pts/3 connected", ...) and the traffic.
  QString ConnectionText() const;
  QString TrafficText() const;
  // Where the window keeps its settings (send history, last port, geometry, last tab);
  // empty means the platform's settings store. For tests and portable set-ups.
  static void SetSettingsFile(const QString& aFile);
  static std::unique_ptr<QSettings> OpenSettings();
  // Writes the window geometry and the current tab to the settings store (also done when
  // the window closes) and restores them.
  void SaveWindowState();
  void RestoreWindowState();

  // Hue (1..360, 0 at the centre) and saturation of a point of a wheel of side aSize.
  static void PointToHueSaturation(int32_t aSize, int32_t X, int32_t Y, uint16_t& aHue, uint8_t& aSat);
  static TAlphaColor MakeColor(uint8_t R, uint8_t G, uint8_t B) {
    return 0xFF000000u + R * 65536u + G * 256u + B;
  }

protected:
  void resizeEvent(QResizeEvent* aEvent) override;
  void closeEvent(QCloseEvent* aEvent) override;
  bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
  void BuildControls();
  void FormCreate();
  void FormDestroy();
  void SendCommand(const QString& aText);
  void SendPinValue(uint8_t aValue);

  // --- handlers of the controller ---
  void btnDiscoverClick();
  void btnConnectClick();
  void btnSendClick();
  void btnGetAnalogInfoClick();
  void ckbxReceiveLogChange();
  void Timer1Timer();
  void SpeedButton1Click();
  void RadioButton1Click(int aTag);
  void Switch1Click();
  void TrackBar3Change();
  void lblTellimornClick();

  // --- the serial terminal around the protocol ---
  // Opens and configures aPort as "Connect" does; true when it opened.
  bool OpenPort(int32_t aPort);
  void ClosePort();
  void OnReceived(const QByteArray& aBytes);
  void OnHungUp();
  void OnWritesDone();
  void TryReconnect();
  void RefreshPortList();
  void WatchPortFolders();
  void FillPortList(const QStringList& aPorts, const QString& aSelect);
  void AddToSendHistory(const QString& aText);
  void btnSaveLogClick();
  void SweepStep();
  void StopSweep(const QString& aWhy);
  void UpdateStatus();
  void ShowStatus(const QString& aText);

  // --- colour picker ---
  TAlphaColor GetBitDataPixels(const TBitmapData& aBitData, int32_t X, int32_t Y);
  static TAlphaColor GetPixels(TBitmap* aBmp, int32_t X, int32_t Y);
  void DrawSwatchText(TCanvas& aCanvas, const std::string& aText, bool doBeginScene);
  void UnmapMainBitData();
  void rbMainRender(QObject* Sender, TBitmap& RenderBmp);
  void rbMainRenderCanvasResize(TBitmap& RenderBmp);
  void rbMainResize(QObject* Sender);
  void rbMainMouseMove(QObject* Sender, TShiftState Shift, float X, float Y);
  void rbMainMouseUp(QObject* Sender, TMouseButton Button, TShiftState Shift, float X, float Y);
  void rbMainLongTimeDown(QObject* Sender, float X, float Y);
  void ValueLevelChange(int aTag);
  void rbActClrRender(QObject* Sender, TBitmap& RenderBmp);
  void rbActClrMouseDown(QObject* Sender, TMouseButton Button, TShiftState Shift, float X, float Y);
  void btnRgbTestClick();
  // Picks the wheel pixel under (x, y) when it lies inside the wheel bitmap.
  void PickWheelPixel(int32_t x, int32_t y);
  static bool IsRenderBox(const QObject* aSender);

  // --- fields ---
  uint8_t FPinID = 0;
  uint8_t FActR = 0, FActG = 0, FActB = 0;
  uint8_t FPriR = 0, FPriG = 0, FPriB = 0;
  bool FMainBitDataMapped = false;
  TBitmapData FMainBitData;
  TBitmap* FMainBitDataOwner = nullptr;  // the bitmap FMainBitData maps
  TAlphaColor FActColor = 0;
  uint8_t FSaturationLevel = 0;
  uint16_t FHueLevel = 0;
  uint8_t FValueLevel = 0;
  std::vector<QString> FLogEntries;
  // Wheel position of the last colour taken from the wheel's pixels.
  int32_t LastPickX = 0, LastPickY = 0;

  std::unique_ptr<TSerialWorker> FWorker;
  int32_t FConnectedPort = -1;  // the open port's number
  int32_t FLostPort = -1;       // hung up; reconnected by itself when it comes back
  QString FLastPortEntry;       // list text of the port last connected to
  uint64_t FBytesReceived = 0;
  bool FSweepRunning = false;
  bool FSweepStopAsked = false;
  int FSweepIndex = 0;          // next of the 1000 colours
  QFileSystemWatcher* FPortWatcher = nullptr;
  QTimer* FPortRefresh = nullptr;    // gathers bursts of folder changes
  QTimer* FReconnectTimer = nullptr; // retries while a lost port is awaited

  // --- controls (object names as the fields are called) ---
  QTabWidget* TabControl1 = nullptr;
  QWidget *TabItem1 = nullptr, *TabItem2 = nullptr, *TabItem3 = nullptr;
  QLabel* ImageControl1 = nullptr;
  QWidget* Layout3 = nullptr;
  QToolButton* SpeedButton1 = nullptr;
  QToolButton* btnSaveLog = nullptr;
  QPushButton* btnGetAnalogInfo = nullptr;
  QCheckBox* ckbxReceiveLog = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QWidget* Layout1 = nullptr;
  QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr;
  QComboBox *cbR = nullptr, *cbG = nullptr, *cbB = nullptr;
  QPushButton* btnRgbTest = nullptr;
  TRenderBoxFmx* rbActClr = nullptr;
  QWidget* Layout2 = nullptr;
  TRenderBoxFmx* rbMain = nullptr;
  QWidget* Layout4 = nullptr;
  QRadioButton *rb0 = nullptr, *RadioButton13 = nullptr, *RadioButton15 = nullptr, *RadioButton14 = nullptr;
  QButtonGroup* FValueGroup = nullptr;
  QWidget* loSide = nullptr;
  QWidget* loDiscover = nullptr;
  QWidget* Layout5 = nullptr;
  THitLabel* lblTellimorn = nullptr;
  QPushButton *btnDiscover = nullptr, *btnConnect = nullptr, *btnSend = nullptr;
  QComboBox* ceSendStr = nullptr;
  QListWidget* ListBox1 = nullptr;
  QWidget* loPins = nullptr;
  QButtonGroup* FPinGroup = nullptr;
  QSlider* TrackBar3 = nullptr;
  QCheckBox* Switch1 = nullptr;
  QCheckBox* ckbxSwitchAll = nullptr;
  QSplitter* Splitter1 = nullptr;
  QTimer* Timer1 = nullptr;
  QObject* StyleBook1 = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  QLabel* lblConnection = nullptr;
  QLabel* lblTraffic = nullptr;
};
