// Windows form of the serial link's core: the Win32 communications API on "\\.\COM<n>" and
// the port list from the registry key "hardware\devicemap\serialcomm". Built only on
// Windows; the shared parts are in SerialLinkCore.cpp.
//
// The port is opened for overlapped I/O. A handle opened without it serialises every call
// on it, so a WriteFile would wait behind a ReadFile that waits for its 1000 ms time-out;
// with overlapped I/O a read and a write run side by side, each waiting on its own event.
// The read also waits on the wake event of InterruptRead, and cancels itself (CancelIoEx)
// when that fires. The time-outs in COMMTIMEOUTS bound both calls in the driver; the write
// keeps its own deadline as well, so that a continued write cannot start a second budget.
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

// Errors with which ReadFile, WriteFile and ClearCommError answer once the device is gone:
// a removed USB or Bluetooth port, or a line whose far end has hung up (a pseudo-terminal
// behind the port gives ERROR_BROKEN_PIPE and ERROR_NOT_READY).
bool IsGoneError(DWORD aError) {
  return aError == ERROR_ACCESS_DENIED || aError == ERROR_BAD_COMMAND || aError == ERROR_DEVICE_REMOVED ||
         aError == ERROR_GEN_FAILURE || aError == ERROR_INVALID_HANDLE || aError == ERROR_FILE_NOT_FOUND ||
         aError == ERROR_DEV_NOT_EXIST || aError == ERROR_BROKEN_PIPE || aError == ERROR_NOT_READY;
}

// The line as the settings text means it: no flow control of any kind, and every byte
// passed through as it came (no NUL stripping, no error replacement, no parity check, no
// stop after a line error). The system's builder turns flow control off by default, but
// not every implementation does (one keeps XON/XOFF from the state it was given), and the
// rest is not part of the text at all.
void MakeLineRaw(DCB& aDcb) {
  aDcb.fBinary = TRUE;
  aDcb.fParity = FALSE;
  aDcb.fOutxCtsFlow = FALSE;
  aDcb.fOutxDsrFlow = FALSE;
  if (aDcb.fDtrControl == DTR_CONTROL_HANDSHAKE) aDcb.fDtrControl = DTR_CONTROL_ENABLE;
  aDcb.fDsrSensitivity = FALSE;
  aDcb.fOutX = FALSE;
  aDcb.fInX = FALSE;
  aDcb.fErrorChar = FALSE;
  aDcb.fNull = FALSE;
  if (aDcb.fRtsControl == RTS_CONTROL_HANDSHAKE || aDcb.fRtsControl == RTS_CONTROL_TOGGLE)
    aDcb.fRtsControl = RTS_CONTROL_ENABLE;
  aDcb.fAbortOnError = FALSE;
}

// True when the port runs the line aWanted asks for.
bool LineRunsAs(HANDLE aHandle, const DCB& aWanted) {
  DCB now{};
  now.DCBlength = sizeof now;
  return GetCommState(aHandle, &now) != 0 && now.BaudRate == aWanted.BaudRate && now.ByteSize == aWanted.ByteSize &&
         now.Parity == aWanted.Parity && now.StopBits == aWanted.StopBits && now.fOutX == aWanted.fOutX &&
         now.fInX == aWanted.fInX && now.fOutxCtsFlow == aWanted.fOutxCtsFlow;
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
        entries.push_back(
            {NarrowText(name.data(), nameLen), NarrowText(text, wcsnlen(text, dataLen / sizeof(wchar_t)))});
      }
    }
    RegCloseKey(key);
    return entries;
  }

  std::optional<std::string> Resolve(std::string_view aDevicePath) const override {
    return std::string(aDevicePath);
  }
};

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
  // Share mode 0 is the system's exclusivity, but not every implementation enforces it on
  // devices: a named object per port number, held while the port is open, stops every
  // other link (in any process of the session) the way the POSIX form's lock does.
  wchar_t lockName[64];
  swprintf(lockName, 64, L"Local\\CrossSerialLink.COM%d", aPortNumber);
  const HANDLE lock = CreateMutexW(nullptr, FALSE, lockName);
  if (lock == nullptr) return false;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(lock);
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  wchar_t path[32];
  swprintf(path, 32, L"\\\\.\\COM%d", aPortNumber);
  const HANDLE h = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
  if (h == INVALID_HANDLE_VALUE || h == nullptr) {
    const DWORD error = GetLastError();
    CloseHandle(lock);
    SetLastError(error);
    return false;
  }
  FHandle = h;
  FLock = lock;
  char devicePath[32];
  std::snprintf(devicePath, sizeof devicePath, "\\\\.\\COM%d", aPortNumber);
  FDevicePath = devicePath;
  return true;
}

bool TSerialLinkCore::ConfigureSerialPort(int32_t aBaud) {
  if (!IsOpen()) return false;
  const HANDLE h = AsHandle(FHandle);
  const bool queues = SetupComm(h, cInputQueueSize, cOutputQueueSize) != 0;
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  const bool gotState = GetCommState(h, &dcb) != 0;
  DCB before = dcb;
  wchar_t mode[64];
  swprintf(mode, 64, L"baud=%d parity=n data=8 stop=1", aBaud);
  const bool built = BuildCommDCBW(mode, &dcb) != 0;
  if (built) MakeLineRaw(dcb);
  bool setState = SetCommState(h, &dcb) != 0;
  // A driver may take a rate it cannot run and run another one instead (38400 for any
  // rate a pseudo-terminal lacks): then the old line is put back and the step fails, so
  // that the port never runs at a rate nobody asked for.
  if (setState && !LineRunsAs(h, dcb)) {
    if (gotState) SetCommState(h, &before);
    setState = false;
  }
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
  while (done < aBytes.size()) {
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) break;
    DWORD written = 0;
    const DWORD len = static_cast<DWORD>(std::min<size_t>(aBytes.size() - done, MAXDWORD));
    ResetEvent(ov.hEvent);
    if (!WriteFile(h, aBytes.data() + done, len, nullptr, &ov) && GetLastError() != ERROR_IO_PENDING) break;
    if (WaitForSingleObject(ov.hEvent, static_cast<DWORD>(deadline - now)) != WAIT_OBJECT_0) CancelIoEx(h, &ov);
    const bool ok = GetOverlappedResult(h, &ov, &written, TRUE) != 0;
    done += written;
    if (!ok || written == 0) break;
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
  CloseHandle(AsHandle(FLock));
  FHandle = nullptr;
  FLock = nullptr;
  FDevicePath.clear();
}

#endif  // _WIN32
