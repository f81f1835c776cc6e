// The controller's command line, on the real program: the parser's answers and exit
// statuses, and that no port is touched unless the tour is asked for against a board.
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#ifndef CROSS_CONTROLLER_PATH
#error "the build passes the path of the controller program"
#endif

namespace {

struct TRun {
  int Status = -1;
  std::string Out;  // standard output and error together
};

// Runs the controller with aArgs and the environment aEnv (nothing inherited), for at most
// 60 seconds.
TRun RunController(const std::vector<std::string>& aArgs, const std::vector<std::string>& aEnv) {
  TRun result;
  int out[2];
  if (::pipe(out) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<char*> argv{const_cast<char*>(CROSS_CONTROLLER_PATH)};
  for (const std::string& a : aArgs) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : aEnv) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, CROSS_CONTROLLER_PATH, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    return result;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  char buf[4096];
  for (;;) {
    pollfd p{out[0], POLLIN, 0};
    if (::poll(&p, 1, 200) > 0) {
      const ssize_t n = ::read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      result.Out.append(buf, static_cast<size_t>(n));
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      break;
    }
  }
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::vector<std::string> BaseEnv(const QTemporaryDir& aHome) {
  const std::string home = aHome.path().toStdString();
  std::vector<std::string> env{"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config", "XDG_RUNTIME_DIR=" + home};
  for (const char* keep : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* v = std::getenv(keep)) env.push_back(std::string(keep) + "=" + v);
  return env;
}

}  // namespace

TEST(CommandLine, ParserAnswersAndExitStatuses) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const std::vector<std::string> env = BaseEnv(home);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> says;
  };
  const Case kCases[] = {
      {"help", {"--help"}, 0, {"Usage: CrossController [options]", "--tour", "--port <number>"}},
      {"short help", {"-h"}, 0, {"--screenshots <folder>"}},
      {"unknown option", {"--bogus"}, 2, {"Unknown option 'bogus'", "Usage: CrossController"}},
      {"stray argument", {"stray"}, 2, {"unexpected argument 'stray'", "Usage:"}},
      {"port without the tour", {"--port", "400"}, 2, {"belong to --tour"}},
      {"bad port", {"--tour", "--port", "x"}, 2, {"--port needs a port number"}},
      // Without a display and without --tour nothing runs, and no port is opened.
      {"no display", {}, 1, {"no display; run with --tour"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const TRun r = RunController(c.args, env);
    EXPECT_EQ(r.Status, c.status) << r.Out;
    for (const std::string& text : c.says) EXPECT_NE(r.Out.find(text), std::string::npos) << text << "\n" << r.Out;
    EXPECT_EQ(r.Out.find("tour:"), std::string::npos) << r.Out;
  }
}

// The tour connects only to the port it was given: a port that is not listed ends it, it
// does not fall back to the first listed port.
TEST(CommandLine, TheTourUsesOnlyTheNamedPort) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const std::string shots = home.filePath("shots").toStdString();
  const TRun r = RunController({"--tour", "--screenshots", shots, "--port", "99999"}, BaseEnv(home));
  EXPECT_EQ(r.Status, 1) << r.Out;
  EXPECT_NE(r.Out.find("tour FAILED: port 99999 is not listed"), std::string::npos) << r.Out;
  EXPECT_EQ(r.Out.find("connecting to"), std::string::npos) << r.Out;
}
