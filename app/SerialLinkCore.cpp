// The serial link's core: the parts that do not touch the operating system first, then
// the POSIX form (termios). The Windows form lives in SerialLinkWin32.cpp.
#include "SerialLinkCore.h"

#include <algorithm>

TSerialLinkCore::TSerialLinkCore() : TSerialLinkCore(nullptr) {}

void TSerialLinkCore::SetPortDirectory(std::shared_ptr<const TSerialPortDirectory> aDirectory) {
  FDirectory = aDirectory ? std::move(aDirectory) : SystemSerialPortDirectory();
}

std::vector<std::string> TSerialLinkCore::PortNames() const {
  std::vector<std::string> names;
  for (const TSerialPortEntry& e : FDirectory->Entries()) names.push_back(e.PortName);
  // ASCII folding only, so that the order does not depend on the C locale.
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  std::stable_sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char x, char y) { return lower(x) < lower(y); });
  });
  return names;
}

std::string TSerialLinkCore::PortDescription(const std::string& aPortName) const {
  for (const TSerialPortEntry& e : FDirectory->Entries())
    if (e.PortName == aPortName) return e.Description;
  return {};
}

std::string TSerialLinkCore::ReadSerialBytes() { return ReadSerialChunk().Bytes; }

#ifndef _WIN32

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string_view>

namespace {

using TClock = std::chrono::steady_clock;

// Milliseconds left until aDeadline, rounded up so that a wait never becomes poll(0) while
// time remains; 0 once the deadline has passed.
int RemainingMs(TClock::time_point aDeadline) {
  const auto left = aDeadline - TClock::now();
  if (left <= TClock::duration::zero()) return 0;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

std::optional<speed_t> SpeedForBaud(int32_t aBaud) {
  struct TSpeed {
    int32_t Baud;
    speed_t Speed;
  };
  static constexpr TSpeed cSpeeds[] = {
      {110, B110},       {300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},
      {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
      {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
  };
  for (const TSpeed& s : cSpeeds)
    if (s.Baud == aBaud) return s.Speed;
  return std::nullopt;
}

// Applies a mode text of the form "baud=9600 parity=n data=8 stop=1" to aSettings, the way
// the line-settings builder of the serial driver does: the line becomes raw, 8-bit clean,
// with no software or hardware flow control, and only the named settings change. An
// unknown key or value leaves aSettings untouched and gives false.
bool BuildLineSettings(const std::string& aModeText, termios& aSettings) {
  termios t = aSettings;
  cfmakeraw(&t);
  t.c_iflag &= ~(IXON | IXOFF | IXANY);
  t.c_cflag &= ~CRTSCTS;
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cc[VMIN] = 0;  // reads are timed by poll, never by the driver
  t.c_cc[VTIME] = 0;

  std::string_view rest = aModeText;
  while (!rest.empty()) {
    const size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    const size_t end = std::min(rest.find(' '), rest.size());
    const std::string_view item = rest.substr(0, end);
    rest.remove_prefix(end);
    const size_t eq = item.find('=');
    if (eq == std::string_view::npos) return false;
    const std::string_view key = item.substr(0, eq);
    const std::string_view value = item.substr(eq + 1);
    if (key == "baud") {
      int32_t baud = 0;
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), baud);
      if (ec != std::errc() || end != value.data() + value.size()) return false;
      const auto speed = SpeedForBaud(baud);
      if (!speed) return false;
      cfsetispeed(&t, *speed);
      cfsetospeed(&t, *speed);
    } else if (key == "parity") {
      if (value == "n") t.c_cflag &= ~(PARENB | PARODD);
      else if (value == "e") t.c_cflag = (t.c_cflag | PARENB) & ~PARODD;
      else if (value == "o") t.c_cflag |= PARENB | PARODD;
      else return false;
    } else if (key == "data") {
      tcflag_t size;
      if (value == "5") size = CS5;
      else if (value == "6") size = CS6;
      else if (value == "7") size = CS7;
      else if (value == "8") size = CS8;
      else return false;
      t.c_cflag = (t.c_cflag & ~CSIZE) | size;
    } else if (key == "stop") {
      if (value == "1") t.c_cflag &= ~CSTOPB;
      else if (value == "2") t.c_cflag |= CSTOPB;
      else return false;
    } else {
      return false;
    }
  }
  aSettings = t;
  return true;
}

// Empties the self-pipe of InterruptRead (non-blocking).
void DrainPipe(int aFd) {
  char sink[64];
  while (::read(aFd, sink, sizeof sink) > 0) {}
}

}  // namespace

std::shared_ptr<const TSerialPortDirectory> SystemSerialPortDirectory() {
  return std::make_shared<TSystemSerialPortDirectory>();
}

TSerialLinkCore::TSerialLinkCore(std::shared_ptr<const TSerialPortDirectory> aDirectory) {
  SetPortDirectory(std::move(aDirectory));
  if (::pipe2(FWake, O_CLOEXEC | O_NONBLOCK) != 0) FWake[0] = FWake[1] = -1;
}

TSerialLinkCore::~TSerialLinkCore() {
  CloseSerialPort();
  for (int& fd : FWake)
    if (fd >= 0) ::close(fd);
}

bool TSerialLinkCore::IsOpen() const { return FFd >= 0; }

void TSerialLinkCore::InterruptRead() {
  FInterruptPending.store(true);
  const char wake = 1;
  if (FWake[1] >= 0) while (::write(FWake[1], &wake, 1) < 0 && errno == EINTR) {}
}

// True when an interrupt is pending; consumes it.
static bool TakeInterrupt(std::atomic<bool>& aPending, int aWakeFd) {
  if (!aPending.exchange(false)) return false;
  if (aWakeFd >= 0) DrainPipe(aWakeFd);
  return true;
}

bool TSerialLinkCore::WaitForHangUp() {
  for (;;) {
    if (TakeInterrupt(FInterruptPending, FWake[0])) return false;
    // Events 0: poll reports only hang-up and errors on the port.
    pollfd p[2] = {{FFd, 0, 0}, {FWake[0], POLLIN, 0}};
    const int r = ::poll(p, 2, -1);
    if (r < 0 && errno != EINTR) return false;
    if (r <= 0) continue;
    if (p[1].revents != 0) {
      DrainPipe(FWake[0]);
      FInterruptPending.store(false);
      return false;
    }
    if ((p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return true;
  }
}

bool TSerialLinkCore::OpenSerialPort(int32_t aPortNumber) {
  if (IsOpen()) return false;  // one port at a time; the caller closes first
  char devicePath[32];
  std::snprintf(devicePath, sizeof devicePath, "\\\\.\\COM%d", aPortNumber);
  const auto path = FDirectory->Resolve(devicePath);
  if (!path) return false;

  // Non-blocking, so that reads and writes can be timed by poll; never the controlling tty.
  const int fd = ::open(path->c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  // Exclusive use: the lock stops every other link (root included), TIOCEXCL stops other
  // programs that open the device without locking, unless they run as root.
  if (!::isatty(fd) || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd, TIOCEXCL) != 0) {
    ::close(fd);
    return false;
  }
  FFd = fd;
  FDevicePath = *path;
  FReadTotalTimeoutMs = cReadTotalTimeoutMs;
  FWriteTotalTimeoutMs = cWriteTotalTimeoutMs;
  return true;
}

bool TSerialLinkCore::ConfigureSerialPort(int32_t aBaud) {
  // Queues: the kernel's buffers are fixed (about 4 KiB), larger than the 256 bytes asked
  // for, so there is nothing to set; the step succeeds on an open port.
  const bool queues = IsOpen();

  termios settings{};
  const bool gotState = IsOpen() && ::tcgetattr(FFd, &settings) == 0;

  char modeText[64];
  std::snprintf(modeText, sizeof modeText, "baud=%d parity=n data=8 stop=1", aBaud);
  const bool built = gotState && BuildLineSettings(modeText, settings);

  const bool setState = gotState && ::tcsetattr(FFd, TCSANOW, &settings) == 0;

  const bool timeouts = IsOpen();
  if (timeouts) {
    FReadTotalTimeoutMs = cReadTotalTimeoutMs;
    FWriteTotalTimeoutMs = cWriteTotalTimeoutMs;
  }
  return queues && gotState && built && setState && timeouts;
}

void TSerialLinkCore::WriteSerialBytes(const std::string& aBytes) {
  if (aBytes.empty() || !IsOpen()) return;
  // The whole string within one time-out budget: a short write is continued, so that a
  // command is never cut off and glued to the next one; after the budget the rest is lost.
  const auto deadline = TClock::now() + std::chrono::milliseconds(FWriteTotalTimeoutMs);
  size_t done = 0;
  while (done < aBytes.size()) {
    const ssize_t n = ::write(FFd, aBytes.data() + done, aBytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return;
    const int wait = RemainingMs(deadline);
    if (wait == 0) return;
    pollfd p{FFd, POLLOUT, 0};
    const int r = ::poll(&p, 1, wait);
    if (r < 0 && errno != EINTR) return;
    if (r == 0) return;
    if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 && (p.revents & POLLOUT) == 0) return;
  }
}

TSerialLinkCore::TReadResult TSerialLinkCore::ReadSerialChunk() {
  TReadResult result;
  if (!IsOpen()) return result;
  char buffer[cReadChunk];
  size_t got = 0;
  const auto deadline = TClock::now() + std::chrono::milliseconds(FReadTotalTimeoutMs);
  while (got < cReadChunk) {
    if (TakeInterrupt(FInterruptPending, FWake[0])) {
      result.Interrupted = true;
      break;
    }
    const int wait = RemainingMs(deadline);
    if (wait == 0) break;
    pollfd p[2] = {{FFd, POLLIN, 0}, {FWake[0], POLLIN, 0}};
    const int r = ::poll(p, 2, wait);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (r == 0) break;
    // The interrupt wins over data that arrived with it: the caller no longer wants it.
    if (p[1].revents != 0) {
      DrainPipe(FWake[0]);
      FInterruptPending.store(false);
      result.Interrupted = true;
      break;
    }
    if (p[0].revents & POLLIN) {
      const ssize_t n = ::read(FFd, buffer + got, cReadChunk - got);
      if (n > 0) {
        got += static_cast<size_t>(n);
        continue;
      }
      if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
      result.HungUp = true;  // end of file, or EIO after the far side hung up
      break;
    }
    result.HungUp = (p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    break;
  }
  result.Bytes.assign(buffer, got);
  return result;
}

void TSerialLinkCore::CloseSerialPort() {
  if (!IsOpen()) return;
  // Lift the exclusive mode first: when another descriptor of the device stays open (a
  // simulated board keeps its own), the flag would outlive us and lock out the next open.
  ::ioctl(FFd, TIOCNXCL);
  ::close(FFd);  // also releases the lock
  FFd = -1;
  FDevicePath.clear();
}

#endif  // !_WIN32
