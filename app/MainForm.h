// The controller's one window: discovers the serial ports, connects to one at 9600 baud and
// sends the board its text commands (pins, PWM levels, analog requests, typed lines), logs
// what the board answers, and picks the colour of an RGB LED from a hue-saturation wheel.
// Leans on the process-wide serial link, the render box, the raster kernel's colour models
// and wheel painter, and the platform's error handler and pause.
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

  // Side panel on the top half (portrait) or on the right half (landscape or square).
  void ArrangeLayout();

  // Hue (1..360, 0 at the centre) and saturation of a point of a wheel of side aSize.
  static void PointToHueSaturation(int32_t aSize, int32_t X, int32_t Y, uint16_t& aHue, uint8_t& aSat);
  static TAlphaColor MakeColor(uint8_t R, uint8_t G, uint8_t B) {
    return 0xFF000000u + R * 65536u + G * 256u + B;
  }

protected:
  void resizeEvent(QResizeEvent* aEvent) override;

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

  // --- controls (object names as the fields are called) ---
  QTabWidget* TabControl1 = nullptr;
  QWidget *TabItem1 = nullptr, *TabItem2 = nullptr, *TabItem3 = nullptr;
  QLabel* ImageControl1 = nullptr;
  QWidget* Layout3 = nullptr;
  QToolButton* SpeedButton1 = nullptr;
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
};
