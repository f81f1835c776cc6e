// The Qt-facing routines of the serial link; the link itself is SerialLinkCore.
#include "SerialLink.h"

// Clearing first matters because the loop only appends.
void TSerialLink::ListSerialPorts(QStringList& aList) const {
  aList.clear();
  for (const std::string& name : PortNames()) aList.append(QString::fromStdString(name));
}

std::string AnsiStringFromText(const QString& aText) {
  const QByteArray bytes = aText.toLatin1();
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Each byte becomes the code point of equal value (0xE9 gives U+00E9), so AnsiStringFromText
// restores the same bytes.
QString TextFromAnsiString(const std::string& aBytes) {
  return QString::fromLatin1(aBytes.data(), static_cast<qsizetype>(aBytes.size()));
}

// Constructed on the first call; its destructor at program exit closes a port still open.
TSerialLink& SerialLink() {
  static TSerialLink link;
  return link;
}

void ListSerialPorts(QStringList& aList) { SerialLink().ListSerialPorts(aList); }
// False also while a port is already open.
bool OpenSerialPort(int32_t aPortNumber) { return SerialLink().OpenSerialPort(aPortNumber); }
bool ConfigureSerialPort(int32_t aBaud) { return SerialLink().ConfigureSerialPort(aBaud); }
void WriteSerialBytes(const std::string& aBytes) { SerialLink().WriteSerialBytes(aBytes); }
// An empty result may mean time-out, interrupt, hang-up or closed port; ReadSerialChunk tells
// hang-up and interrupt apart.
std::string ReadSerialBytes() { return SerialLink().ReadSerialBytes(); }
void CloseSerialPort() { SerialLink().CloseSerialPort(); }
