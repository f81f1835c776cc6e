// The wiring picture of the "Arduino" tab, drawn by the program itself: the board, the
// Bluetooth serial module on its serial pins, and an LED with its resistor on each digital
// pin 2..13 (the RGB LED's legs on the default colour pins 3, 5 and 6).
#pragma once

#include <QImage>
#include <QPixmap>

// Size of the picture.
constexpr int cWiringPictureWidth = 767;
constexpr int cWiringPictureHeight = 554;

QImage DrawWiringImage();
// Needs a GUI application (a pixmap lives on the display side).
QPixmap DrawWiringPicture();
