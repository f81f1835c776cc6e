// The serial link's core: open a port by number, set 9600 8N1 with total time-outs of
// 1000 ms, write bytes, read what has arrived, close; plus what a reader on its own thread
// needs (the reason a read ended, a hang-up watch, an interrupt). Plain C++ on the
// operating system's serial API, no Qt, so that it builds wherever the kernels build;
// TSerialLink (SerialLink.h) adds the controller's Qt-facing routines. Every failure is
// silent (a flag result or an empty string).
//
// Threads: open, configure and close belong to one thread (the window's) and never run
// while another thread is inside a read or a write. Once the port is open, one thread may
// read (ReadSerialChunk, WaitForHangUp) while another writes: a write never waits behind a
// read. InterruptRead may be called from any thread at any time.
//
// The port list and the descriptions come from a TSerialPortDirectory: on POSIX the
// system directory of /dev devices and port links, which also gives the device path behind
// "\\.\COM<n>"; on Windows the registry key "hardware\devicemap\serialcomm", while the
// device path is opened as it stands. A port is opened for exclusive use (POSIX: flock
// plus TIOCEXCL, since root ignores TIOCEXCL alone; Windows: share mode 0 plus a named
// object per port). Bytes are 8-bit strings: one std::string byte per character of the
// ANSI code page; NUL bytes are ordinary characters.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SerialPortDirectory.h"

class TSerialLinkCore {
public:
  // Driver queue sizes, the read chunk and the total time-outs in milliseconds.
  static constexpr uint32_t cInputQueueSize = 256;
  static constexpr uint32_t cOutputQueueSize = 256;
  static constexpr uint32_t cReadChunk = 80;
  static constexpr uint32_t cReadTotalTimeoutMs = 1000;
  static constexpr uint32_t cWriteTotalTimeoutMs = 1000;

  // A link on the system port directory.
  TSerialLinkCore();
  // A link on a directory of the caller's choosing (tests, tools).
  explicit TSerialLinkCore(std::shared_ptr<const TSerialPortDirectory> aDirectory);
  ~TSerialLinkCore();  // closes the port
  TSerialLinkCore(const TSerialLinkCore&) = delete;
  TSerialLinkCore& operator=(const TSerialLinkCore&) = delete;

  // The directory used by PortNames and OpenSerialPort from now on. An open port stays
  // open. A null directory means the system directory.
  void SetPortDirectory(std::shared_ptr<const TSerialPortDirectory> aDirectory);
  const TSerialPortDirectory& PortDirectory() const { return *FDirectory; }

  // --- the port list ---
  // The port names ("COM3", ...), sorted as text, ASCII letters case-insensitively (so
  // COM10 comes before COM3). Duplicates are kept.
  std::vector<std::string> PortNames() const;
  // What the system says a listed port is ("simulated board", "ttyUSB0 FT232R USB UART"),
  // or empty.
  std::string PortDescription(const std::string& aPortName) const;

  // --- one port ---
  // Opens "\\.\COM<aPortNumber>" for exclusive use. False when it is absent, not a
  // terminal, or held by anyone else; the link then stays closed. Call only while closed.
  bool OpenSerialPort(int32_t aPortNumber);
  // Queues, line settings from "baud=%d parity=n data=8 stop=1" and the time-outs, on the
  // open port. Every step runs; true only when all of them succeeded.
  bool ConfigureSerialPort(int32_t aBaud);
  // Writes all bytes within the write time-out, then gives up silently. Nothing happens
  // for an empty string or when no port is open.
  void WriteSerialBytes(const std::string& aBytes);
  // One read of at most 80 bytes: returns as soon as 80 have arrived, or at the read
  // time-out with whatever arrived (possibly nothing), or at once when the far side has
  // hung up. Empty when no port is open.
  std::string ReadSerialBytes();
  // Closes the open port, if any.
  void CloseSerialPort();

  bool IsOpen() const;
  // The device file of the open port (empty when closed).
  const std::string& DevicePath() const { return FDevicePath; }

  // --- what a reader on its own thread needs ---
  struct TReadResult {
    std::string Bytes;         // what arrived, at most cReadChunk bytes
    bool HungUp = false;       // the far side is gone (the device vanished, the peer closed)
    bool Interrupted = false;  // InterruptRead ended the read early
  };
  // ReadSerialBytes that also says why it ended.
  TReadResult ReadSerialChunk();
  // Waits without reading until the far side hangs up (true) or InterruptRead (false).
  // With no port open only InterruptRead ends the wait.
  bool WaitForHangUp();
  // Ends the read or wait in progress at once; when none is in progress, the next one.
  void InterruptRead();

private:
#ifdef _WIN32
  void* FHandle = nullptr;     // opened for overlapped I/O
  void* FLock = nullptr;       // the named object that makes the port ours alone
  void* FWakeEvent = nullptr;  // set by InterruptRead
#else
  int FFd = -1;  // -1 = closed; 0 is a valid descriptor
  int FWake[2] = {-1, -1};  // self-pipe of InterruptRead
#endif
  std::atomic<bool> FInterruptPending{false};
  uint32_t FReadTotalTimeoutMs = cReadTotalTimeoutMs;
  uint32_t FWriteTotalTimeoutMs = cWriteTotalTimeoutMs;
  std::string FDevicePath;
  std::shared_ptr<const TSerialPortDirectory> FDirectory;
};

// The platform's own port directory (see above); a new one on every call.
std::shared_ptr<const TSerialPortDirectory> SystemSerialPortDirectory();
