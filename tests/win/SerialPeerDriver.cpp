// The far end of the Windows serial link test, on the build machine: runs the Windows test
// program under Wine with a pseudo-terminal mapped into the Wine prefix as a COM port
// ($WINEPREFIX/dosdevices/com<n> -> the slave), and plays the board on the master side.
//
// The test program steers the peer: it writes requests, one a line, "@peer <verb> ..." on
// its standard error, and reads one reply line on its standard input. Bytes travel in hex.
//   open cooked|raw   a fresh pty behind com<n> (the slave in the kernel's defaults, or raw)
//   send HEX          the board sends bytes                          -> ok
//   until HEX MS      waits until the received bytes contain HEX (empty: just waits MS)
//                                                                    -> ok RECEIVEDHEX (then forgotten)
//   count N MS        waits until N bytes have been received         -> ok RECEIVEDHEX (then forgotten)
//   pause MS          stops reading the master for MS ms (0: until "resume") -> ok
//   resume            reads again                                    -> ok
//   settings          the slave's termios against 9600 8N1 raw       -> ok [deviation ...]
//   hangup MS         after MS ms closes the master and the slave holder -> ok (at once)
//   close             hangs up now and removes com<n>                -> ok
// Other lines of the program's standard error are passed on; its standard output is ours.
// The exit status is the program's.
//
// Usage: serial_peer <wine> <program.exe> <com number> [program arguments...]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

std::string ToHex(const std::string& aBytes) {
  static const char cDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : aBytes) {
    hex.push_back(cDigits[c >> 4]);
    hex.push_back(cDigits[c & 15]);
  }
  return hex;
}

std::optional<std::string> FromHex(const std::string& aHex) {
  if (aHex.size() % 2 != 0) return std::nullopt;
  const auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string bytes;
  for (size_t i = 0; i < aHex.size(); i += 2) {
    const int hi = nibble(aHex[i]), lo = nibble(aHex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes.push_back(static_cast<char>(hi * 16 + lo));
  }
  return bytes;
}

std::vector<std::string> Words(const std::string& aLine) {
  std::vector<std::string> words;
  size_t pos = 0;
  while (pos < aLine.size()) {
    const size_t start = aLine.find_first_not_of(' ', pos);
    if (start == std::string::npos) break;
    const size_t end = std::min(aLine.find(' ', start), aLine.size());
    words.push_back(aLine.substr(start, end - start));
    pos = end;
  }
  return words;
}

void CloseFd(int& aFd) {
  if (aFd >= 0) ::close(aFd);
  aFd = -1;
}

// What the Wine serial driver left on the slave, against 9600 8N1 raw without flow control;
// the names of the deviations, empty when there are none.
std::string SettingsDeviations(const termios& t) {
  std::string bad;
  const auto check = [&](bool aOk, const char* aName) {
    if (!aOk) bad += std::string(" ") + aName;
  };
  check(cfgetospeed(&t) == B9600, "ospeed");
  check(cfgetispeed(&t) == B9600 || cfgetispeed(&t) == B0, "ispeed");  // B0: same as the output speed
  check((t.c_cflag & CSIZE) == CS8, "csize");
  check((t.c_cflag & PARENB) == 0, "parenb");
  check((t.c_cflag & CSTOPB) == 0, "cstopb");
  check((t.c_cflag & CRTSCTS) == 0, "crtscts");
  check((t.c_cflag & CREAD) != 0, "cread");
  check((t.c_iflag & (IXON | IXOFF | IXANY)) == 0, "ixon/ixoff/ixany");
  check((t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP)) == 0, "icrnl/inlcr/igncr/istrip");
  check((t.c_lflag & (ICANON | ECHO | ISIG)) == 0, "icanon/echo/isig");
  check((t.c_oflag & OPOST) == 0, "opost");
  return bad;
}

class TDriver {
public:
  TDriver(std::string aLinkPath) : FLinkPath(std::move(aLinkPath)) {}
  ~TDriver() { Close(); }

  int Run(int aRequests, int aReplies, pid_t aChild) {
    FRequests = aRequests;
    FReplies = aReplies;
    // The loop ends when the program exits, not at the end of its standard error: a Wine
    // server that the program started inherits that and outlives it.
    int status = 0;
    bool exited = false;
    while (!exited) {
      Service();
      pollfd fds[2] = {{FRequests, POLLIN, 0}, {Reading() ? FMaster : -1, POLLIN, 0}};
      const int timer = NextTimerMs();
      const int r = ::poll(fds, 2, timer < 0 || timer > 100 ? 100 : timer);
      if (r < 0 && errno != EINTR) break;
      if (r > 0 && fds[1].revents != 0) ReadMaster();
      if (r > 0 && fds[0].revents != 0 && !ReadRequests()) FRequests = -1;
      exited = ::waitpid(aChild, &status, WNOHANG) == aChild;
    }
    // What the program wrote last is passed on.
    pollfd last{FRequests, POLLIN, 0};
    while (FRequests >= 0 && ::poll(&last, 1, 0) > 0 && ReadRequests()) {}
    Close();
    if (!exited) while (::waitpid(aChild, &status, 0) < 0 && errno == EINTR) {}
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    std::fprintf(stderr, "serial peer: the test program did not exit normally (status %d)\n", status);
    return 1;
  }

private:
  struct TWait {
    bool ForCount = false;
    size_t Count = 0;
    std::string Pattern;
    TClock::time_point Deadline;
  };

  bool Reading() const { return FMaster >= 0 && !FPaused; }

  int NextTimerMs() const {
    std::optional<TClock::time_point> next;
    const auto consider = [&](TClock::time_point t) {
      if (!next || t < *next) next = t;
    };
    if (FWait) consider(FWait->Deadline);
    if (FHangUpAt) consider(*FHangUpAt);
    if (FPaused && FResumeAt) consider(*FResumeAt);
    if (!next) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - TClock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
  }

  // Timers and a pending wait.
  void Service() {
    const auto now = TClock::now();
    if (FHangUpAt && now >= *FHangUpAt) {
      FHangUpAt.reset();
      HangUp();
    }
    if (FPaused && FResumeAt && now >= *FResumeAt) {
      FPaused = false;
      FResumeAt.reset();
    }
    if (FWait) {
      const bool met = FWait->ForCount ? FReceived.size() >= FWait->Count
                                       : !FWait->Pattern.empty() && FReceived.find(FWait->Pattern) != std::string::npos;
      if (met || now >= FWait->Deadline) {
        FWait.reset();
        Reply("ok " + ToHex(FReceived));
        FReceived.clear();
      }
    }
  }

  void ReadMaster() {
    char buf[8192];
    const ssize_t n = ::read(FMaster, buf, sizeof buf);
    if (n > 0) {
      FReceived.append(buf, static_cast<size_t>(n));
      return;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    // The holder keeps the slave open, so this happens only when the pty itself fails.
    std::fprintf(stderr, "serial peer: reading the master failed: %s\n", std::strerror(errno));
    HangUp();
  }

  // False at the end of the program's standard error.
  bool ReadRequests() {
    char buf[4096];
    const ssize_t n = ::read(FRequests, buf, sizeof buf);
    if (n < 0 && errno == EINTR) return true;
    if (n <= 0) {
      if (!FPending.empty()) std::fprintf(stderr, "%s\n", FPending.c_str());
      return false;
    }
    FPending.append(buf, static_cast<size_t>(n));
    for (size_t eol; (eol = FPending.find('\n')) != std::string::npos;) {
      std::string line = FPending.substr(0, eol);
      FPending.erase(0, eol + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.rfind("@peer ", 0) == 0)
        Handle(Words(line.substr(6)));
      else
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    return true;
  }

  void Handle(const std::vector<std::string>& aWords) {
    const std::string verb = aWords.empty() ? "" : aWords[0];
    const auto arg = [&](size_t i) { return i < aWords.size() ? aWords[i] : std::string(); };
    const auto ms = [&](size_t i) { return std::chrono::milliseconds(std::atol(arg(i).c_str())); };
    if (verb == "open") {
      Reply(Open(arg(1) == "raw") ? "ok" : "fail " + FError);
    } else if (verb == "send") {
      const auto bytes = FromHex(arg(1));
      Reply(bytes && Write(*bytes) ? "ok" : "fail send");
    } else if (verb == "until" || verb == "count") {
      TWait wait;
      wait.ForCount = verb == "count";
      if (wait.ForCount) wait.Count = static_cast<size_t>(std::atol(arg(1).c_str()));
      else wait.Pattern = FromHex(arg(1)).value_or("");
      wait.Deadline = TClock::now() + ms(2);
      FWait = wait;  // answered by Service
    } else if (verb == "pause") {
      FPaused = true;
      FResumeAt.reset();
      if (ms(1).count() > 0) FResumeAt = TClock::now() + ms(1);
      Reply("ok");
    } else if (verb == "resume") {
      FPaused = false;
      FResumeAt.reset();
      Reply("ok");
    } else if (verb == "settings") {
      termios t{};
      if (FHolder < 0 || ::tcgetattr(FHolder, &t) != 0) {
        Reply("fail no slave");
        return;
      }
      std::fprintf(stderr, "serial peer: slave termios iflag=%#o oflag=%#o cflag=%#o lflag=%#o ispeed=%u ospeed=%u\n",
                   t.c_iflag, t.c_oflag, t.c_cflag, t.c_lflag, unsigned(cfgetispeed(&t)), unsigned(cfgetospeed(&t)));
      Reply("ok" + SettingsDeviations(t));
    } else if (verb == "hangup") {
      FHangUpAt = TClock::now() + ms(1);
      Reply("ok");
    } else if (verb == "close") {
      Close();
      Reply("ok");
    } else {
      Reply("fail unknown request");
    }
  }

  bool Open(bool aRaw) {
    Close();
    FReceived.clear();  // what the last line still delivered belongs to the last test
    FMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    char name[128] = {};
    if (FMaster < 0 || ::grantpt(FMaster) != 0 || ::unlockpt(FMaster) != 0 ||
        ::ptsname_r(FMaster, name, sizeof name) != 0)
      return Fail("no pty");
    // A holder of the slave: the master sees no hang-up while the link closes and reopens,
    // and the driver reads the line settings through it.
    FHolder = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (FHolder < 0) return Fail("no slave");
    if (aRaw) {
      termios t{};
      if (::tcgetattr(FHolder, &t) != 0) return Fail("tcgetattr");
      ::cfmakeraw(&t);
      if (::tcsetattr(FHolder, TCSANOW, &t) != 0) return Fail("tcsetattr");
    }
    ::unlink(FLinkPath.c_str());
    if (::symlink(name, FLinkPath.c_str()) != 0) return Fail("symlink " + FLinkPath);
    return true;
  }

  bool Fail(const std::string& aWhat) {
    FError = aWhat + ": " + std::strerror(errno);
    Close();
    return false;
  }

  bool Write(const std::string& aBytes) {
    size_t done = 0;
    while (done < aBytes.size() && FMaster >= 0) {
      const ssize_t n = ::write(FMaster, aBytes.data() + done, aBytes.size() - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
      } else if (n < 0 && errno == EAGAIN) {
        pollfd p{FMaster, POLLOUT, 0};
        if (::poll(&p, 1, 2000) <= 0) return false;
      } else if (!(n < 0 && errno == EINTR)) {
        return false;
      }
    }
    return done == aBytes.size();
  }

  void HangUp() {
    CloseFd(FHolder);
    CloseFd(FMaster);
    FPaused = false;
    FResumeAt.reset();
  }

  void Close() {
    HangUp();
    FHangUpAt.reset();
    ::unlink(FLinkPath.c_str());
  }

  void Reply(const std::string& aLine) {
    const std::string line = aLine + "\n";
    size_t done = 0;
    while (done < line.size()) {
      const ssize_t n = ::write(FReplies, line.data() + done, line.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }

  std::string FLinkPath;
  int FRequests = -1;
  int FReplies = -1;
  int FMaster = -1;
  int FHolder = -1;
  bool FPaused = false;
  std::optional<TClock::time_point> FResumeAt;
  std::optional<TClock::time_point> FHangUpAt;
  std::optional<TWait> FWait;
  std::string FReceived;
  std::string FPending;
  std::string FError;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <wine> <program.exe> <com number> [program arguments...]\n", argv[0]);
    return 2;
  }
  const char* prefix = std::getenv("WINEPREFIX");
  if (prefix == nullptr || *prefix == '\0') {
    std::fprintf(stderr, "serial peer: WINEPREFIX must name the test's own Wine prefix\n");
    return 2;
  }
  const int com = std::atoi(argv[3]);
  if (com < 1) {
    std::fprintf(stderr, "serial peer: bad COM number %s\n", argv[3]);
    return 2;
  }
  ::signal(SIGPIPE, SIG_IGN);

  int requests[2], replies[2];
  if (::pipe2(requests, O_CLOEXEC) != 0 || ::pipe2(replies, O_CLOEXEC) != 0) return 2;
  const pid_t child = ::fork();
  if (child < 0) return 2;
  if (child == 0) {
    ::dup2(replies[0], 0);
    ::dup2(requests[1], 2);
    std::vector<std::string> args = {argv[1], argv[2], "--com=" + std::to_string(com)};
    for (int i = 4; i < argc; ++i) args.push_back(argv[i]);
    std::vector<char*> cargs;
    for (std::string& a : args) cargs.push_back(a.data());
    cargs.push_back(nullptr);
    ::execv(argv[1], cargs.data());
    std::perror("serial peer: exec");
    ::_exit(127);
  }
  ::close(replies[0]);
  ::close(requests[1]);
  TDriver driver(std::string(prefix) + "/dosdevices/com" + std::to_string(com));
  const int status = driver.Run(requests[0], replies[1], child);
  ::close(requests[0]);
  ::close(replies[1]);
  return status;
}
