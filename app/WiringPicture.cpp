/*
 * Paints the wiring picture in fixed pixel coordinates onto an image, which can also be had as a
 * pixmap. One painter goes through the LED, board and module steps in turn, and what is drawn
 * later covers what was drawn before. The steps share no layout data except DigitalPin: the wire
 * ends repeat the pad positions as plain numbers, so moving a pad means changing the wires that
 * meet it.
 */
#include "WiringPicture.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

namespace {

const QColor kBoard(0, 122, 138);
const QColor kBoardEdge(0, 84, 96);
const QColor kHeader(30, 30, 30);
const QColor kPinGold(212, 175, 55);
const QColor kModule(22, 64, 160);
const QColor kWireRed(200, 30, 30);
const QColor kWireBlack(25, 25, 25);
const QColor kWireYellow(225, 180, 0);
const QColor kWireGreen(20, 150, 60);
const QColor kSignalWire(90, 90, 90);

// Pin 2..13 along the board's digital header, left to right.
QPointF DigitalPin(int aPin) { return QPointF(250 + (aPin - 2) * 26, 118); }

// Leaves its font size and pen set in the painter. A shape drawn after a label is therefore
// outlined in the label's colour unless the pen is set again, as happens with the white edge of
// the digital header.
void DrawLabel(QPainter& p, QRectF aBox, const QString& aText, int aPixelSize, QColor aColor,
               Qt::Alignment aAlign = Qt::AlignCenter) {
  QFont f = p.font();
  f.setPixelSize(aPixelSize);
  p.setFont(f);
  p.setPen(aColor);
  p.drawText(aBox, aAlign, aText);
}

// Needs at least one point, since front() has no meaning on an empty list. The brush is cleared
// because drawPath would otherwise fill the area a bent wire encloses. Pen and brush stay changed
// afterwards.
void Wire(QPainter& p, const QList<QPointF>& aPoints, QColor aColor, qreal aWidth = 3) {
  QPainterPath path(aPoints.front());
  for (qsizetype i = 1; i < aPoints.size(); ++i) path.lineTo(aPoints[i]);
  p.setPen(QPen(aColor, aWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
}

void DrawBoard(QPainter& p) {
  const QRectF board(200, 80, 380, 230);
  p.setPen(QPen(kBoardEdge, 3));
  p.setBrush(kBoard);
  p.drawRoundedRect(board, 14, 14);
  // USB socket and power jack on the left edge.
  p.setPen(QPen(QColor(120, 120, 120), 2));
  p.setBrush(QColor(200, 200, 205));
  // Drawn after the board so that it lies on top: the socket starts at x = 178 and the board at
  // 200, which leaves 22 pixels sticking out.
  p.drawRect(QRectF(178, 110, 48, 50));
  p.setBrush(kHeader);
  p.drawRect(QRectF(184, 240, 40, 44));
  // Microcontroller.
  p.setBrush(kHeader);
  p.setPen(Qt::NoPen);
  p.drawRect(QRectF(330, 200, 190, 44));
  for (int i = 0; i < 14; ++i) {
    p.setBrush(QColor(180, 180, 180));
    // Fourteen legs at a pitch of 13 run from x = 336 to 511, inside the chip's 330 to 520. One
    // row ends at its top edge, y = 200, and the other starts at its bottom edge, 244.
    p.drawRect(QRectF(336 + i * 13, 194, 6, 6));
    p.drawRect(QRectF(336 + i * 13, 244, 6, 6));
  }
  DrawLabel(p, QRectF(330, 200, 190, 44), "microcontroller", 14, QColor(220, 220, 220));
  DrawLabel(p, QRectF(250, 150, 300, 40), "Board", 30, Qt::white);
  // Digital header 0..13 on top.
  p.setBrush(kHeader);
  p.drawRect(QRectF(192, 106, 376, 24));
  for (int pin = 0; pin <= 13; ++pin) {
    // Both branches fall on the same 26-pixel grid: pins 0 and 1 at x = 198 and 224, pin 2 at 250
    // and pin 13 at 536.
    const QPointF c = pin >= 2 ? DigitalPin(pin) : QPointF(198 + pin * 26, 118);
    p.setBrush(kPinGold);
    p.drawRect(QRectF(c.x() - 5, c.y() - 5, 10, 10));
    DrawLabel(p, QRectF(c.x() - 13, 132, 26, 16), QString::number(pin), 11, Qt::white);
  }
  DrawLabel(p, QRectF(300, 84, 200, 18), "DIGITAL (PWM ~ 3 5 6 9 10 11)", 11, Qt::white);
  // Power header at the bottom.
  p.setBrush(kHeader);
  p.drawRect(QRectF(260, 276, 160, 24));
  const char* power[] = {"3V3", "5V", "GND", "GND", "VIN"};
  for (int i = 0; i < 5; ++i) {
    // The pads land at x = 276, 308, 340, 372 and 404. The supply wires rely on this: 308 is 5V,
    // while 340 and 372 are the two GND pads, and y = 293 is their lower edge.
    const QPointF c(276 + i * 32, 288);
    p.setBrush(kPinGold);
    p.drawRect(QRectF(c.x() - 5, c.y() - 5, 10, 10));
    DrawLabel(p, QRectF(c.x() - 16, 256, 32, 16), power[i], 10, Qt::white);
  }
  DrawLabel(p, QRectF(430, 276, 140, 24), "POWER", 12, Qt::white, Qt::AlignLeft | Qt::AlignVCenter);
}

void DrawBluetoothModule(QPainter& p) {
  const QRectF module(40, 380, 150, 110);
  p.setPen(QPen(kModule.darker(140), 2));
  p.setBrush(kModule);
  p.drawRoundedRect(module, 6, 6);
  p.setBrush(QColor(230, 230, 235));
  p.setPen(Qt::NoPen);
  p.drawRect(QRectF(60, 392, 110, 40));
  DrawLabel(p, QRectF(60, 392, 110, 40), "Bluetooth\nserial module", 12, QColor(20, 20, 60));
  const char* pins[] = {"VCC", "GND", "TXD", "RXD"};
  for (int i = 0; i < 4; ++i) {
    const QPointF c(62 + i * 35, 478);
    p.setBrush(kPinGold);
    p.drawRect(QRectF(c.x() - 5, c.y() - 5, 10, 10));
    DrawLabel(p, QRectF(c.x() - 17, 446, 34, 16), pins[i], 10, Qt::white);
  }
  // VCC to 5V, GND to GND, TXD to RX (pin 0), RXD to TX (pin 1).
  Wire(p, {{62, 483}, {62, 520}, {308, 520}, {308, 293}}, kWireRed);
  Wire(p, {{97, 483}, {97, 510}, {340, 510}, {340, 293}}, kWireBlack);
  // The signal wires leave the module pads at the top edge, y = 473, and enter pins 0 and 1 from
  // above at y = 113, five pixels over the pad centres. Their x values, 198 and 224, must match
  // the header grid in DrawBoard.
  Wire(p, {{132, 473}, {132, 360}, {150, 60}, {198, 60}, {198, 113}}, kWireGreen);
  Wire(p, {{167, 473}, {167, 370}, {170, 70}, {224, 70}, {224, 113}}, kWireYellow);
  DrawLabel(p, QRectF(20, 340, 200, 20), "9600 baud, 8N1", 12, QColor(40, 40, 40));
}

void DrawLeds(QPainter& p) {
  // Ground rail of the breadboard strip.
  Wire(p, {{236, 40}, {560, 40}}, kWireBlack, 2);
  for (int pin = 2; pin <= 13; ++pin) {
    const QPointF c = DigitalPin(pin);
    const bool rgb = pin == 3 || pin == 5 || pin == 6;
    const QColor led = rgb ? (pin == 3 ? QColor(235, 40, 40) : pin == 5 ? QColor(40, 200, 60) : QColor(50, 90, 240))
                           : QColor(250, 200, 40);
    // Pin -> resistor -> LED -> ground rail.
    Wire(p, {{c.x(), c.y() - 5}, {c.x(), 96}}, kSignalWire, 2);
    p.setPen(QPen(QColor(110, 80, 40), 1));
    p.setBrush(QColor(222, 196, 150));
    p.drawRoundedRect(QRectF(c.x() - 4, 80, 8, 16), 3, 3);
    p.setPen(QPen(led.darker(160), 1.5));
    p.setBrush(led);
    // With radius 8 around y = 62 the LED spans 54 to 70, so the wire below starts at its top and
    // ends on the rail at y = 40.
    p.drawEllipse(QPointF(c.x(), 62), 8, 8);
    Wire(p, {{c.x(), 54}, {c.x(), 40}}, kSignalWire, 2);
  }
  DrawLabel(p, QRectF(580, 30, 180, 20), "GND", 12, QColor(40, 40, 40), Qt::AlignLeft | Qt::AlignVCenter);
  DrawLabel(p, QRectF(580, 52, 180, 20), "LEDs with resistors", 12, QColor(40, 40, 40),
            Qt::AlignLeft | Qt::AlignVCenter);
  DrawLabel(p, QRectF(580, 74, 180, 20), "RGB LED on D3 D5 D6", 12, QColor(40, 40, 40),
            Qt::AlignLeft | Qt::AlignVCenter);
  Wire(p, {{560, 40}, {575, 40}, {575, 330}, {372, 330}, {372, 293}}, kWireBlack, 2);
}

}  // namespace

QImage DrawWiringImage() {
  QImage image(cWiringPictureWidth, cWiringPictureHeight, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, so the fill is needed as well as being the background.
  image.fill(QColor(246, 244, 238));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  // The order matters: the board hides the LED wiring that runs inside its outline, and the
  // module's wires must lie over the board to reach its pads.
  DrawLeds(p);
  DrawBoard(p);
  DrawBluetoothModule(p);
  DrawLabel(p, QRectF(260, 380, 480, 30), "Board wiring", 22, QColor(40, 40, 40), Qt::AlignLeft | Qt::AlignVCenter);
  DrawLabel(p, QRectF(260, 414, 480, 60),
            "The controller talks to the board through the Bluetooth serial\n"
            "module; every command is one text line such as D,13,255.",
            13, QColor(70, 70, 70), Qt::AlignLeft | Qt::AlignTop);
  // Without this the painter would stay active on the image until its destructor, which runs only
  // after the return value has been made.
  p.end();
  return image;
}

QPixmap DrawWiringPicture() { return QPixmap::fromImage(DrawWiringImage()); }
