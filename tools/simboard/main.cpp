// simboard: a simulated board on a pseudo-terminal. It registers the terminal as COM<n> in
// the controller's link folder, applies the commands it receives, answers analog requests,
// prints every line it received, and unregisters on SIGINT, SIGTERM or SIGHUP.
//
//   simboard [--com N] [--link-folder DIR] [--timeout SECONDS] [--max-lines N]
//
// --com N            port number to register (default 400, a number no /dev device gets)
// --link-folder DIR  where to register (default: the controller's per-user link folder)
// --timeout S        exit after S seconds (default: run until a signal)
// --max-lines N      exit after N received lines (default: no limit)
// On start it prints one line "simboard: COM<n> on <pty> (<link>)" and flushes, so that
// a script can wait for it; exit status 0 on a normal end, 1 when it could not register,
// 2 on bad arguments. When the number is still held by a board from an earlier run, the
// message says so and names that board's process.
//
// The line "SIM,REPLUG,<ms>" makes the board unplug itself (its terminal closes and its
// link goes, as when a USB board is pulled) and come back after <ms> milliseconds on a new
// terminal under the same number, printing "simboard: COM<n> on <pty> (<link>)" again.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "SerialPortDirectory.h"
#include "SimBoard.h"

namespace {

volatile sig_atomic_t gStop = 0;

void OnStopSignal(int) { gStop = 1; }

struct TOptions {
  int32_t ComNumber = 400;
  std::string LinkFolder = TSystemSerialPortDirectory::DefaultLinkFolder();
  double TimeoutSeconds = 0;  // 0: none
  uint64_t MaxLines = 0;      // 0: none
};

void Usage(FILE* aOut) {
  std::fprintf(aOut,
               "usage: simboard [--com N] [--link-folder DIR] [--timeout SECONDS] [--max-lines N]\n"
               "  A simulated board on a pseudo-terminal, registered as COM<N> (default 400) for the\n"
               "  controller. Pins D2..D13 take \"D,pin,value\"; \"A,input,1\" is answered with\n"
               "  \"A<input>=<reading>\", where A0..A5 read the levels of D3, D5, D6, D9, D10, D11\n"
               "  scaled to 0..1023.\n");
}

template <typename T>
std::optional<T> ParseNumber(const char* aText) {
  T value{};
  const char* end = aText + std::strlen(aText);
  const auto [p, ec] = std::from_chars(aText, end, value);
  if (ec != std::errc() || p != end) return std::nullopt;
  return value;
}

// 0 on success, otherwise the exit status.
int ParseOptions(int argc, char** argv, TOptions& aOptions) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      Usage(stdout);
      std::exit(0);
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "simboard: %s needs a value (or is unknown)\n", argv[i]);
      return 2;
    }
    const char* value = argv[++i];
    bool ok = true;
    if (arg == "--com") {
      const auto n = ParseNumber<int32_t>(value);
      ok = n && *n >= 1;
      if (ok) aOptions.ComNumber = *n;
    } else if (arg == "--link-folder") {
      aOptions.LinkFolder = value;
      ok = !aOptions.LinkFolder.empty();
    } else if (arg == "--timeout") {
      const auto s = ParseNumber<double>(value);
      ok = s && *s > 0 && *s < 1e9;
      if (ok) aOptions.TimeoutSeconds = *s;
    } else if (arg == "--max-lines") {
      const auto n = ParseNumber<uint64_t>(value);
      ok = n.has_value();
      if (ok) aOptions.MaxLines = *n;
    } else {
      std::fprintf(stderr, "simboard: unknown option %s\n", argv[i - 1]);
      return 2;
    }
    if (!ok) {
      std::fprintf(stderr, "simboard: bad value for %s: %s\n", argv[i - 1], value);
      return 2;
    }
  }
  return 0;
}

// The pseudo-terminal: the master is the board's end; one slave descriptor stays open (raw,
// never read) so that the master sees no hang-up while the controller closes and reopens.
struct TPty {
  int Master = -1;
  int SlaveHolder = -1;
  std::string SlavePath;

  bool Open() {
    Master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128] = {};
    if (Master < 0 || grantpt(Master) != 0 || unlockpt(Master) != 0 || ptsname_r(Master, name, sizeof name) != 0)
      return false;
    SlavePath = name;
    SlaveHolder = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (SlaveHolder < 0) return false;
    termios t{};
    if (tcgetattr(SlaveHolder, &t) == 0) {
      cfmakeraw(&t);
      tcsetattr(SlaveHolder, TCSANOW, &t);
    }
    return true;
  }
  void Close() {
    if (SlaveHolder >= 0) ::close(SlaveHolder);
    if (Master >= 0) ::close(Master);
    SlaveHolder = Master = -1;
  }
  ~TPty() { Close(); }
};

// The processes that hold aDevice open (read from /proc; those of other users are not
// visible and not listed).
std::string HoldersOf(const std::string& aDevice) {
  std::string pids;
  std::error_code ec;
  for (const auto& proc : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string pid = proc.path().filename().string();
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid == std::to_string(::getpid()))
      continue;
    std::error_code fdError;
    for (const auto& fd : std::filesystem::directory_iterator(proc.path() / "fd", fdError)) {
      std::error_code linkError;
      if (std::filesystem::read_symlink(fd.path(), linkError).string() == aDevice) {
        pids += (pids.empty() ? "" : " ") + pid;
        break;
      }
    }
  }
  return pids;
}

// Registers aTarget as aLink. A link left behind by a board that died (pointing at nothing
// that is a device any more) is replaced; a live one is not.
bool Register(const std::string& aLink, const std::string& aTarget, int32_t aComNumber) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (::symlink(aTarget.c_str(), aLink.c_str()) == 0) return true;
    if (errno != EEXIST) break;
    struct stat st {};
    const bool live = ::stat(aLink.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
    if (live) {
      std::error_code ec;
      const std::string device = std::filesystem::read_symlink(aLink, ec).string();
      const std::string holders = HoldersOf(device);
      std::fprintf(stderr,
                   "simboard: COM%d is still held by a simulated board from an earlier run (%s on %s%s%s).\n"
                   "simboard: stop that board (kill %s) or choose another number with --com.\n",
                   aComNumber, aLink.c_str(), device.c_str(), holders.empty() ? "" : ", process ", holders.c_str(),
                   holders.empty() ? "<its process>" : holders.c_str());
      return false;
    }
    if (::unlink(aLink.c_str()) != 0) break;
  }
  std::fprintf(stderr, "simboard: cannot create %s: %s\n", aLink.c_str(), std::strerror(errno));
  return false;
}

// Removes the link only while it is still ours.
void Unregister(const std::string& aLink, const std::string& aTarget) {
  char buf[4096];
  const ssize_t n = ::readlink(aLink.c_str(), buf, sizeof buf - 1);
  if (n > 0 && std::string_view(buf, static_cast<size_t>(n)) == aTarget) ::unlink(aLink.c_str());
}

bool PrepareFolder(const std::string& aFolder) {
  std::error_code ec;
  if (!std::filesystem::exists(aFolder, ec)) {
    std::filesystem::create_directories(std::filesystem::path(aFolder).parent_path(), ec);
    if (::mkdir(aFolder.c_str(), 0700) != 0 && errno != EEXIST) {
      std::fprintf(stderr, "simboard: cannot create %s: %s\n", aFolder.c_str(), std::strerror(errno));
      return false;
    }
  }
  if (!TSystemSerialPortDirectory::IsPrivateFolder(aFolder)) {
    std::fprintf(stderr, "simboard: %s must be a directory of yours that nobody else can write to\n",
                 aFolder.c_str());
    return false;
  }
  return true;
}

bool WriteAll(int aFd, const std::string& aBytes) {
  size_t done = 0;
  while (done < aBytes.size()) {
    const ssize_t n = ::write(aFd, aBytes.data() + done, aBytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  TOptions options;
  if (const int status = ParseOptions(argc, argv, options)) return status;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);

  TPty pty;
  if (!pty.Open()) {
    std::fprintf(stderr, "simboard: cannot open a pseudo-terminal: %s\n", std::strerror(errno));
    return 1;
  }
  if (!PrepareFolder(options.LinkFolder)) return 1;
  const std::string link =
      options.LinkFolder + "/" + TSystemSerialPortDirectory::LinkName(options.ComNumber);
  if (!Register(link, pty.SlavePath, options.ComNumber)) return 1;
  std::printf("simboard: COM%d on %s (%s)\n", options.ComNumber, pty.SlavePath.c_str(), link.c_str());

  using TClock = std::chrono::steady_clock;
  const auto deadline = TClock::now() + std::chrono::duration_cast<TClock::duration>(
                                            std::chrono::duration<double>(options.TimeoutSeconds));
  TSimBoard board;
  char buf[1024];
  int status = 0;
  while (!gStop) {
    if (options.TimeoutSeconds > 0 && TClock::now() >= deadline) break;
    if (options.MaxLines > 0 && board.LineCount() >= options.MaxLines) break;
    pollfd p{pty.Master, POLLIN, 0};
    const int r = ::poll(&p, 1, 100);  // short, so that signals and the timeout are seen
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      status = 1;
      break;
    }
    if (r == 0 || (p.revents & POLLIN) == 0) continue;
    const ssize_t n = ::read(pty.Master, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {  // cannot happen while the holder keeps the slave open; never spin on it
      status = 1;
      break;
    }
    std::string replies, display;
    board.Receive(std::string_view(buf, static_cast<size_t>(n)), replies, display);
    std::fputs(display.c_str(), stdout);
    if (!replies.empty() && !WriteAll(pty.Master, replies)) std::fprintf(stderr, "simboard: reply lost\n");
    if (const uint32_t away = board.TakeReplugRequest()) {
      // Unplugged: the link goes first (as a device node does), then the terminal, so the
      // controller sees its hang-up; back on a new terminal after the pause.
      Unregister(link, pty.SlavePath);
      pty.Close();
      std::printf("simboard: unplugged for %u ms\n", away);
      const auto back = TClock::now() + std::chrono::milliseconds(away);
      while (!gStop && TClock::now() < back) ::usleep(20000);
      if (gStop) break;
      if (!pty.Open() || !Register(link, pty.SlavePath, options.ComNumber)) {
        status = 1;
        break;
      }
      std::printf("simboard: COM%d on %s (%s)\n", options.ComNumber, pty.SlavePath.c_str(), link.c_str());
    }
  }
  Unregister(link, pty.SlavePath);
  std::printf("simboard: stopped after %llu lines; pins %s\n",
              static_cast<unsigned long long>(board.LineCount()), board.PinSummary().c_str());
  return status;
}
