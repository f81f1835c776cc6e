// The simulated board as a real process: it registers in a link folder, the serial link
// finds and opens it, and it answers like the firmware would.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "SerialLink.h"

#ifndef CROSS_SIMBOARD_PATH
#error "the build passes the path of the simboard program"
#endif

extern char** environ;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The board program with its standard output on a pipe.
class TBoardProcess {
public:
  explicit TBoardProcess(const std::vector<std::string>& aArgs) {
    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv{const_cast<char*>(CROSS_SIMBOARD_PATH)};
    for (const std::string& a : aArgs) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&FPid, CROSS_SIMBOARD_PATH, &actions, nullptr, argv.data(), environ) != 0) FPid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    FOut = out[0];
  }
  ~TBoardProcess() {
    if (FPid > 0) {
      ::kill(FPid, SIGKILL);
      ::waitpid(FPid, nullptr, 0);
    }
    if (FOut >= 0) ::close(FOut);
  }

  bool Started() const { return FPid > 0; }

  // Reads the output until it contains aText or the time is up.
  bool WaitForOutput(const std::string& aText, std::chrono::milliseconds aTimeout) {
    const auto deadline = std::chrono::steady_clock::now() + aTimeout;
    while (FOutput.find(aText) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{FOut, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      char buf[512];
      const ssize_t n = ::read(FOut, buf, sizeof buf);
      if (n <= 0) return false;
      FOutput.append(buf, static_cast<size_t>(n));
    }
    return true;
  }

  // Stops the board with aSignal and returns its exit status (-1 if it did not exit).
  int Stop(int aSignal) {
    ::kill(FPid, aSignal);
    int status = 0;
    const pid_t done = ::waitpid(FPid, &status, 0);
    FPid = -1;
    WaitForOutput("\x01", 1s);  // drain whatever is left; the marker never comes
    return done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  const std::string& Output() const { return FOutput; }

private:
  pid_t FPid = -1;
  int FOut = -1;
  std::string FOutput;
};

std::string ReadUntil(TSerialLink& aLink, const std::string& aText) {
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (got.find(aText) == std::string::npos && std::chrono::steady_clock::now() < deadline)
    got += aLink.ReadSerialBytes();
  return got;
}

}  // namespace

TEST(SimBoard, RegistersAnswersAnalogRequestsAndUnregisters) {
  char pattern[] = "/tmp/simboard-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string folder = std::string(pattern) + "/ports";
  TBoardProcess board({"--link-folder", folder, "--com", "9", "--timeout", "60"});
  ASSERT_TRUE(board.Started());
  ASSERT_TRUE(board.WaitForOutput("simboard: COM9 on ", 5s)) << board.Output();

  TSerialLink link(std::make_shared<TSystemSerialPortDirectory>(TSystemSerialPortDirectory::TRoots{"", "", folder}));
  QStringList ports;
  link.ListSerialPorts(ports);
  EXPECT_EQ(ports, QStringList{"COM9"});

  // The analog input 3 follows pin 9: 128 * 1023 / 255 = 513. Nothing else is answered.
  ASSERT_TRUE(link.OpenSerialPort(9));
  ASSERT_TRUE(link.ConfigureSerialPort(9600));
  link.WriteSerialBytes("D,9,128\r\nhello\r\nD,99,1\r\nA,3,1\r\n");
  EXPECT_EQ(ReadUntil(link, "\r\n"), "A3=513\r\n");

  // A controller that reconnects finds the board still there.
  link.CloseSerialPort();
  ASSERT_TRUE(link.OpenSerialPort(9));
  link.WriteSerialBytes("D,3,255\r\nA,0,1\r\nA,3,1\r\n");
  EXPECT_EQ(ReadUntil(link, "A3=513\r\n"), "A0=1023\r\nA3=513\r\n");
  link.CloseSerialPort();

  EXPECT_EQ(board.Stop(SIGTERM), 0);
  for (const char* shown : {"D,9,128  pin 9 = 128", "hello  (ignored)", "D,99,1  (ignored)", "A,3,1  answered A3=513"})
    EXPECT_NE(board.Output().find(shown), std::string::npos) << shown << "\n" << board.Output();
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder + "/com9")));
  fs::remove_all(pattern);
}
