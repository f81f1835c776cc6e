// Windows form of the serial link's core: the Win32 communications API on "\\.\COM<n>" and
// the port list from the registry key "hardware\devicemap\serialcomm". Built only on
// Windows; the shared parts are in SerialLinkCore.cpp.
//
// The port is opened for overlapped I/O. A handle opened without it serialises every call
// on it, so a WriteFile would wait behind a ReadFile that waits for its 1000 ms time-out;
// with overlapped I/O a read and a write run side by side, each waiting on its own event.
// The read also waits on the wake event of InterruptRead, and cancels itself (CancelIoEx)
// when that fires. The time-outs in COMMTIMEOUTS still bound both calls.
#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX  // keep std::min usable
#endif
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <vector>

#include "SerialLinkCore.h"

namespace {

HANDLE AsHandle(void* aHandle) { return static_cast<HANDLE>(aHandle); }

// Errors with which ReadFile and ClearCommError answer once the device is gone.
bool IsGoneError(DWORD aError) {
  return aError == ERROR_ACCESS_DENIED || aError == ERROR_BAD_COMMAND || aError == ERROR_DEVICE_REMOVED ||
         aError == ERROR_GEN_FAILURE || aError == ERROR_INVALID_HANDLE || aError == ERROR_FILE_NOT_FOUND ||
         aError == ERROR_DEV_NOT_EXIST;
}

// UTF-16 registry text -> the 8-bit port name (port names are ASCII).
std::string NarrowText(const wchar_t* aText, size_t aLength) {
  std::string text;
  text.reserve(aLength);
  for (size_t i = 0; i < aLength; ++i) text.push_back(aText[i] < 0x80 ? static_cast<char>(aText[i]) : '?');
  return text;
}

// The registry key of the serial ports, read afresh on every call. The device path needs no
// resolution here: "\\.\COM<n>" is what CreateFileW opens.
class TRegistrySerialPortDirectory : public TSerialPortDirectory {
public:
  std::vector<TSerialPortEntry> Entries() const override {
    std::vector<TSerialPortEntry> entries;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"hardware\\devicemap\\serialcomm", 0, KEY_READ, &key) != ERROR_SUCCESS)
      return entries;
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
        entries.push_back({NarrowText(name.data(), nameLen), NarrowText(text, wcsnlen(text, dataLen / sizeof(wchar_t)))});
      }
    }
    RegCloseKey(key);
    return entries;
  }

  std::optional<std::string> Resolve(std::string_view aDevicePath) const override {
    return std::string(aDevicePath);
  }
};

// One overlapped call waited for: true when it completed, with the count in aDone.
bool FinishOverlapped(HANDLE aHandle, OVERLAPPED& aOv, BOOL aStarted, DWORD& aDone) {
  if (!aStarted && GetLastError() != ERROR_IO_PENDING) return false;
  return GetOverlappedResult(aHandle, &aOv, &aDone, TRUE) != 0;
}

// True when an interrupt is pending; consumes it.
bool TakeInterrupt(std::atomic<bool>& aPending, void* aWakeEvent) {
  if (!aPending.exchange(false)) return false;
  if (aWakeEvent != nullptr) ResetEvent(AsHandle(aWakeEvent));
  return true;
}

}  // namespace

std::shared_ptr<const TSerialPortDirectory> SystemSerialPortDirectory() {
  return std::make_shared<TRegistrySerialPortDirectory>();
}

TSerialLinkCore::TSerialLinkCore(std::shared_ptr<const TSerialPortDirectory> aDirectory) {
  SetPortDirectory(std::move(aDirectory));
  FWakeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);  // manual reset
}

TSerialLinkCore::~TSerialLinkCore() {
  CloseSerialPort();
  if (FWakeEvent != nullptr) CloseHandle(AsHandle(FWakeEvent));
}

bool TSerialLinkCore::IsOpen() const { return FHandle != nullptr; }

void TSerialLinkCore::InterruptRead() {
  FInterruptPending.store(true);
  if (FWakeEvent != nullptr) SetEvent(AsHandle(FWakeEvent));
}

bool TSerialLinkCore::WaitForHangUp() {
  // No event says "device removed" on a plain handle: look at the line state twice a
  // second until it fails, or until the wake event.
  for (;;) {
    if (TakeInterrupt(FInterruptPending, FWakeEvent)) return false;
    if (WaitForSingleObject(AsHandle(FWakeEvent), 500) == WAIT_OBJECT_0) continue;
    if (!IsOpen()) continue;
    DWORD errors = 0;
    COMSTAT stat{};
    if (!ClearCommError(AsHandle(FHandle), &errors, &stat) && IsGoneError(GetLastError())) return true;
  }
}

bool TSerialLinkCore::OpenSerialPort(int32_t aPortNumber) {
  if (IsOpen()) return false;
  wchar_t path[32];
  swprintf(path, 32, L"\\\\.\\COM%d", aPortNumber);
  const HANDLE h = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
  if (h == INVALID_HANDLE_VALUE || h == nullptr) return false;
  FHandle = h;
  char devicePath[32];
  std::snprintf(devicePath, sizeof devicePath, "\\\\.\\COM%d", aPortNumber);
  FDevicePath = devicePath;
  return true;
}

bool TSerialLinkCore::ConfigureSerialPort(int32_t aBaud) {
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

void TSerialLinkCore::WriteSerialBytes(const std::string& aBytes) {
  if (aBytes.empty() || !IsOpen()) return;
  const HANDLE h = AsHandle(FHandle);
  OVERLAPPED ov{};
  ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (ov.hEvent == nullptr) return;
  // A time-out can leave a write short; the rest is sent within the same budget.
  const ULONGLONG deadline = GetTickCount64() + FWriteTotalTimeoutMs;
  size_t done = 0;
  while (done < aBytes.size() && GetTickCount64() < deadline) {
    DWORD written = 0;
    const DWORD len = static_cast<DWORD>(std::min<size_t>(aBytes.size() - done, MAXDWORD));
    ResetEvent(ov.hEvent);
    const BOOL started = WriteFile(h, aBytes.data() + done, len, nullptr, &ov);
    if (!FinishOverlapped(h, ov, started, written) && written == 0) break;
    done += written;
  }
  CloseHandle(ov.hEvent);
}

TSerialLinkCore::TReadResult TSerialLinkCore::ReadSerialChunk() {
  TReadResult result;
  if (!IsOpen()) return result;
  if (TakeInterrupt(FInterruptPending, FWakeEvent)) {
    result.Interrupted = true;
    return result;
  }
  const HANDLE h = AsHandle(FHandle);
  char buffer[cReadChunk];
  DWORD got = 0;
  OVERLAPPED ov{};
  ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (ov.hEvent == nullptr) return result;
  // The read completes at 80 bytes or at the total read time-out, whichever comes first.
  const BOOL started = ReadFile(h, buffer, cReadChunk, nullptr, &ov);
  if (started || GetLastError() == ERROR_IO_PENDING) {
    const HANDLE events[2] = {ov.hEvent, AsHandle(FWakeEvent)};
    if (WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
      CancelIoEx(h, &ov);
      TakeInterrupt(FInterruptPending, FWakeEvent);
      result.Interrupted = true;
    }
    if (!GetOverlappedResult(h, &ov, &got, TRUE) && IsGoneError(GetLastError())) result.HungUp = true;
  } else if (IsGoneError(GetLastError())) {
    result.HungUp = true;
  }
  CloseHandle(ov.hEvent);
  result.Bytes.assign(buffer, std::min<DWORD>(got, cReadChunk));
  return result;
}

void TSerialLinkCore::CloseSerialPort() {
  if (!IsOpen()) return;
  CloseHandle(AsHandle(FHandle));
  FHandle = nullptr;
  FDevicePath.clear();
}

#endif  // _WIN32
