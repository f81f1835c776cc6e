// Windows form of the serial link: the Win32 communications API on "\\.\COM<n>" and the
// port list from the registry key "hardware\devicemap\serialcomm". Built only on Windows;
// the shared parts (process-wide link, text conversion, directory setter) are in
// SerialLink.cpp.
#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX  // keep std::min usable
#endif
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <vector>

#include "SerialLink.h"

namespace {

HANDLE AsHandle(void* aHandle) { return static_cast<HANDLE>(aHandle); }

}  // namespace

bool TSerialLink::IsOpen() const { return FHandle != nullptr; }

// The port list comes from the registry here; the port directory is not consulted.
void TSerialLink::ListSerialPorts(QStringList& aList) const {
  aList.clear();
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"hardware\\devicemap\\serialcomm", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return;
  DWORD count = 0, maxName = 0, maxData = 0;
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &maxName, &maxData,
                       nullptr, nullptr) == ERROR_SUCCESS) {
    std::vector<wchar_t> name(maxName + 1);
    std::vector<BYTE> data(maxData + sizeof(wchar_t));
    for (DWORD i = 0; i < count; ++i) {
      DWORD nameLen = static_cast<DWORD>(name.size());
      DWORD dataLen = static_cast<DWORD>(data.size() - sizeof(wchar_t));
      DWORD type = 0;
      if (RegEnumValueW(key, i, name.data(), &nameLen, nullptr, &type, data.data(), &dataLen) != ERROR_SUCCESS)
        continue;
      if (type != REG_SZ) continue;
      data[dataLen] = 0;
      data[dataLen + 1] = 0;
      const auto* text = reinterpret_cast<const wchar_t*>(data.data());
      aList.append(QString::fromWCharArray(text, static_cast<qsizetype>(wcsnlen(text, dataLen / sizeof(wchar_t)))));
    }
  }
  RegCloseKey(key);
  std::stable_sort(aList.begin(), aList.end(), [](const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
  });
}

bool TSerialLink::OpenSerialPort(int32_t aPortNumber) {
  if (IsOpen()) return false;
  wchar_t path[32];
  swprintf(path, 32, L"\\\\.\\COM%d", aPortNumber);
  const HANDLE h = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE || h == nullptr) return false;
  FHandle = h;
  FDevicePath = QString::fromWCharArray(path).toStdString();
  return true;
}

bool TSerialLink::ConfigureSerialPort(int32_t aBaud) {
  const HANDLE h = AsHandle(FHandle);
  const bool queues = SetupComm(h, cInputQueueSize, cOutputQueueSize) != 0;
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  const bool gotState = GetCommState(h, &dcb) != 0;
  wchar_t mode[64];
  swprintf(mode, 64, L"baud=%d parity=n data=8 stop=1", aBaud);
  const bool built = BuildCommDCBW(mode, &dcb) != 0;
  const bool setState = SetCommState(h, &dcb) != 0;
  COMMTIMEOUTS timeouts{0, 0, cReadTotalTimeoutMs, 0, cWriteTotalTimeoutMs};
  const bool setTimeouts = SetCommTimeouts(h, &timeouts) != 0;
  return queues && gotState && built && setState && setTimeouts;
}

void TSerialLink::WriteSerialBytes(const std::string& aBytes) {
  if (aBytes.empty() || !IsOpen()) return;
  // A time-out can leave a write short; the rest is sent within the same budget.
  const ULONGLONG deadline = GetTickCount64() + FWriteTotalTimeoutMs;
  size_t done = 0;
  while (done < aBytes.size() && GetTickCount64() < deadline) {
    DWORD written = 0;
    const DWORD len = static_cast<DWORD>(std::min<size_t>(aBytes.size() - done, MAXDWORD));
    if (!WriteFile(AsHandle(FHandle), aBytes.data() + done, len, &written, nullptr) && written == 0) return;
    done += written;
  }
}

std::string TSerialLink::ReadSerialBytes() {
  std::string result;
  if (!IsOpen()) return result;
  char buffer[cReadChunk];
  DWORD got = 0;
  ReadFile(AsHandle(FHandle), buffer, cReadChunk, &got, nullptr);  // the count decides, not the result
  result.assign(buffer, std::min<DWORD>(got, cReadChunk));
  return result;
}

void TSerialLink::CloseSerialPort() {
  if (!IsOpen()) return;
  CloseHandle(AsHandle(FHandle));
  FHandle = nullptr;
  FDevicePath.clear();
}

#endif  // _WIN32
