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
#include <thread>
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
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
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

  // Reads the output until it contains aText (at aFrom or later) or the time is up.
  bool WaitForOutput(const std::string& aText, std::chrono::milliseconds aTimeout, size_t aFrom = 0) {
    const auto deadline = std::chrono::steady_clock::now() + aTimeout;
    while (FOutput.find(aText, aFrom) == std::string::npos) {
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

  // Waits for the board to end by itself; its exit status (-1 if it did not end in time).
  int Wait(std::chrono::milliseconds aTimeout) {
    const auto deadline = std::chrono::steady_clock::now() + aTimeout;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      if (::waitpid(FPid, &status, WNOHANG) == FPid) {
        FPid = -1;
        WaitForOutput("\x01", 500ms);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(20ms);
    }
    return -1;
  }
  pid_t Pid() const { return FPid; }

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

TEST(SimBoard, ASecondBoardOnTheSameNumberNamesTheFirstAndAReplugComesBack) {
  char pattern[] = "/tmp/simboard-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string folder = std::string(pattern) + "/ports";
  TBoardProcess first({"--link-folder", folder, "--com", "9", "--timeout", "60"});
  ASSERT_TRUE(first.WaitForOutput("simboard: COM9 on ", 5s)) << first.Output();

  // A board started again under the held number says who holds it instead of only failing.
  TBoardProcess second({"--link-folder", folder, "--com", "9", "--timeout", "60"});
  EXPECT_EQ(second.Wait(5s), 1);
  EXPECT_NE(second.Output().find("COM9 is still held by a simulated board from an earlier run"), std::string::npos)
      << second.Output();
  EXPECT_NE(second.Output().find("kill " + std::to_string(first.Pid())), std::string::npos) << second.Output();

  // Unplugged on request: the link goes and comes back on a new terminal.
  TSerialLink link(std::make_shared<TSystemSerialPortDirectory>(TSystemSerialPortDirectory::TRoots{"", "", folder}));
  ASSERT_TRUE(link.OpenSerialPort(9));
  ASSERT_TRUE(link.ConfigureSerialPort(9600));
  link.WriteSerialBytes("SIM,REPLUG,300\r\n");
  EXPECT_TRUE(link.WaitForHangUp());
  link.CloseSerialPort();
  ASSERT_TRUE(first.WaitForOutput("simboard: unplugged for 300 ms", 5s)) << first.Output();
  const size_t unplugged = first.Output().rfind("simboard: unplugged");
  ASSERT_TRUE(first.WaitForOutput("simboard: COM9 on ", 5s, unplugged)) << first.Output();
  ASSERT_TRUE(link.OpenSerialPort(9));
  link.WriteSerialBytes("A,1,1\r\n");
  EXPECT_EQ(ReadUntil(link, "\r\n"), "A1=0\r\n");
  link.CloseSerialPort();
  EXPECT_EQ(first.Stop(SIGTERM), 0);
  fs::remove_all(pattern);
}
