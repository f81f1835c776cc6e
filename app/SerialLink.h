// The controller's serial link: the link's core (SerialLinkCore.h) with the routines the
// window uses in Qt's terms, the one process-wide link, and the conversion between text
// and the bytes on the line. TSerialLink is the same link as a class, so that a test can
// hold a second one.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>

#include "SerialLinkCore.h"

class TSerialLink : public TSerialLinkCore {
public:
  using TSerialLinkCore::TSerialLinkCore;

  // Replaces aList with the port names ("COM3", ...), sorted as PortNames sorts them.
  void ListSerialPorts(QStringList& aList) const;
};

// The one process-wide link of the controller.
TSerialLink& SerialLink();

// The six routines on the process-wide link.
void ListSerialPorts(QStringList& aList);
bool OpenSerialPort(int32_t aPortNumber);
bool ConfigureSerialPort(int32_t aBaud);
void WriteSerialBytes(const std::string& aBytes);
std::string ReadSerialBytes();
void CloseSerialPort();

// Conversion between text and the ANSI code page (Latin-1 here). Length-counted both
// ways, so NUL bytes survive; characters outside Latin-1 become '?'.
std::string AnsiStringFromText(const QString& aText);
QString TextFromAnsiString(const std::string& aBytes);
