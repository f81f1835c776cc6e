// The far end of a serial line for tests: a pseudo-terminal whose master side the test
// reads and writes, while the code under test opens the slave path like a serial device.
// A reader thread collects everything that arrives, so a test may keep its own event loop
// spinning (pass a pump such as [] { QTest::qWait(10); }) while it waits.
//
// The peer keeps one descriptor of the slave open for its whole life (never read), so the
// master sees no hang-up while the code under test closes and reopens the device. The
// slave keeps the kernel's default (cooked) settings unless aRawSlave is given: a link that
// forgets raw mode then shows it (CR LF turned into CR CR LF, echo).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class TPtyPeer {
public:
  using TPump = std::function<void()>;

  explicit TPtyPeer(bool aRawSlave = false) {
    FMaster = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (FMaster < 0) return;
    char name[128] = {};
    if (grantpt(FMaster) != 0 || unlockpt(FMaster) != 0 || ptsname_r(FMaster, name, sizeof name) != 0) {
      CloseFd(FMaster);
      return;
    }
    FSlavePath = name;
    FSlaveHolder = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (FSlaveHolder < 0) {
      CloseFd(FMaster);
      return;
    }
    if (aRawSlave) {
      termios t{};
      if (tcgetattr(FSlaveHolder, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(FSlaveHolder, TCSANOW, &t);
      }
    }
    if (pipe2(FWake, O_CLOEXEC) != 0) {
      FWake[0] = FWake[1] = -1;
      CloseFd(FSlaveHolder);
      CloseFd(FMaster);
      return;
    }
    FReader = std::thread([this] { ReaderLoop(); });
  }

  ~TPtyPeer() { HangUp(); }
  TPtyPeer(const TPtyPeer&) = delete;
  TPtyPeer& operator=(const TPtyPeer&) = delete;

  bool IsOpen() const { return FMaster >= 0; }
  // The device path to open, e.g. "/dev/pts/7".
  const std::string& SlavePath() const { return FSlavePath; }

  // The slave's current line settings, as the code under test left them.
  std::optional<termios> SlaveSettings() const {
    termios t{};
    if (FSlaveHolder < 0 || tcgetattr(FSlaveHolder, &t) != 0) return std::nullopt;
    return t;
  }

  // Sends bytes to the code under test. True when all were written.
  bool Write(std::string_view aBytes) {
    size_t done = 0;
    while (done < aBytes.size()) {
      const ssize_t n = ::write(FMaster, aBytes.data() + done, aBytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

  // Everything received so far.
  std::string Received() const {
    std::lock_guard lock(FMutex);
    return FReceived;
  }
  // Forgets what was received so far.
  void ClearReceived() {
    std::lock_guard lock(FMutex);
    FReceived.clear();
  }
  // The received bytes split at CR LF; a trailing unterminated piece is left out.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    const std::string all = Received();
    size_t start = 0;
    for (size_t pos; (pos = all.find("\r\n", start)) != std::string::npos; start = pos + 2)
      lines.push_back(all.substr(start, pos - start));
    return lines;
  }

  // Waits until aPredicate holds for the received bytes or the timeout passes; true when it
  // held. Without a pump the thread sleeps on the reader; with one it runs the pump in a loop.
  bool WaitFor(const std::function<bool(const std::string&)>& aPredicate,
               std::chrono::milliseconds aTimeout, const TPump& aPump = {}) {
    const auto deadline = std::chrono::steady_clock::now() + aTimeout;
    std::unique_lock lock(FMutex);
    while (!aPredicate(FReceived)) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      if (aPump) {
        lock.unlock();
        aPump();
        lock.lock();
      } else {
        FArrived.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(50)));
      }
    }
    return true;
  }
  bool WaitForBytes(size_t aCount, std::chrono::milliseconds aTimeout, const TPump& aPump = {}) {
    return WaitFor([aCount](const std::string& s) { return s.size() >= aCount; }, aTimeout, aPump);
  }
  bool WaitForLines(size_t aCount, std::chrono::milliseconds aTimeout, const TPump& aPump = {}) {
    return WaitFor([aCount](const std::string& s) { return CountLines(s) >= aCount; }, aTimeout, aPump);
  }

  // Closes the master and the slave holder: the code under test sees a hang-up.
  void HangUp() {
    if (FReader.joinable()) {
      const char stop = 1;
      while (::write(FWake[1], &stop, 1) < 0 && errno == EINTR) {}
      FReader.join();
    }
    CloseFd(FWake[0]);
    CloseFd(FWake[1]);
    CloseFd(FSlaveHolder);
    CloseFd(FMaster);
  }

private:
  static size_t CountLines(const std::string& s) {
    size_t count = 0;
    for (size_t pos = 0; (pos = s.find("\r\n", pos)) != std::string::npos; pos += 2) ++count;
    return count;
  }

  static void CloseFd(int& aFd) {
    if (aFd >= 0) ::close(aFd);
    aFd = -1;
  }

  void ReaderLoop() {
    char buf[4096];
    for (;;) {
      pollfd fds[2] = {{FMaster, POLLIN, 0}, {FWake[0], POLLIN, 0}};
      const int r = ::poll(fds, 2, -1);
      if (r < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents != 0) return;
      if (fds[0].revents & POLLIN) {
        const ssize_t n = ::read(FMaster, buf, sizeof buf);
        if (n > 0) {
          std::lock_guard lock(FMutex);
          FReceived.append(buf, static_cast<size_t>(n));
          FArrived.notify_all();
          continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      }
      // The holder keeps the slave open, so a hang-up here means the peer is going away;
      // wait for the stop signal instead of spinning.
      pollfd wake{FWake[0], POLLIN, 0};
      while (::poll(&wake, 1, -1) < 0 && errno == EINTR) {}
      return;
    }
  }

  int FMaster = -1;
  int FSlaveHolder = -1;
  int FWake[2] = {-1, -1};
  std::string FSlavePath;
  std::thread FReader;
  mutable std::mutex FMutex;
  std::condition_variable FArrived;
  std::string FReceived;
};
