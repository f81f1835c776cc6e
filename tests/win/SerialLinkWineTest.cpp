// The Windows serial link on a COM port that Wine maps to a pseudo-terminal: the same
// contract the POSIX link keeps on a pty (9600 8N1 raw, the 80-byte / 1000 ms read, the
// write deadline, exclusive use, hang-up, a write beside a read in progress). Runs only
// under serial_peer (SerialPeerDriver.cpp), which plays the board on the pty's master
// side and answers the requests of TPeer below.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "SerialLinkCore.h"

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

namespace {

int32_t gPort = 0;  // from --com=<n>

long long MsSince(TClock::time_point aStart) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - aStart).count();
}

std::string ToHex(const std::string& aBytes) {
  static const char cDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : aBytes) {
    hex.push_back(cDigits[c >> 4]);
    hex.push_back(cDigits[c & 15]);
  }
  return hex;
}

std::string FromHex(const std::string& aHex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < aHex.size(); i += 2)
    bytes.push_back(static_cast<char>(std::stoi(aHex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// The board on the far side of the pty, steered through the driver: a request line on
// standard error, one reply line on standard input. Only the test's main thread asks.
class TPeer {
public:
  // The reply after "ok", or "fail ..." as it came.
  static std::string Ask(const std::string& aRequest) {
    std::fprintf(stderr, "@peer %s\n", aRequest.c_str());
    std::fflush(stderr);
    std::string line;
    for (int c; (c = std::fgetc(stdin)) != EOF && c != '\n';)
      if (c != '\r') line.push_back(static_cast<char>(c));
    if (line == "ok") return "";
    if (line.rfind("ok ", 0) == 0) return line.substr(3);
    ADD_FAILURE() << "peer: " << aRequest << " -> " << (line.empty() ? "no answer" : line);
    return "";
  }
  static void Open(bool aRaw = false) { Ask(aRaw ? "open raw" : "open cooked"); }
  static void Send(const std::string& aBytes) { Ask("send " + ToHex(aBytes)); }
  // Everything received up to and including aPattern (or all after the time-out); forgotten.
  static std::string Until(const std::string& aPattern, int aMs = 3000) {
    return FromHex(Ask("until " + ToHex(aPattern) + " " + std::to_string(aMs)));
  }
  static std::string Count(size_t aCount, int aMs) {
    return FromHex(Ask("count " + std::to_string(aCount) + " " + std::to_string(aMs)));
  }
};

class SerialLinkUnderWine : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_GT(gPort, 0) << "run through serial_peer";
    TPeer::Open(RawSlave());
    FLink = std::make_unique<TSerialLinkCore>();
    ASSERT_TRUE(FLink->OpenSerialPort(gPort)) << "CreateFileW error " << GetLastError();
    ASSERT_TRUE(FLink->ConfigureSerialPort(9600)) << "error " << GetLastError();
  }
  void TearDown() override {
    FLink.reset();
    TPeer::Ask("close");
  }
  virtual bool RawSlave() const { return false; }

  // What the link sent, proved complete by a sentinel byte sent after it.
  std::string SentBeforeSentinel() {
    FLink->WriteSerialBytes("#");
    const std::string all = TPeer::Until("#");
    EXPECT_NE(all.find('#'), std::string::npos) << "the sentinel never arrived";
    return all.substr(0, all.find('#'));
  }

  std::unique_ptr<TSerialLinkCore> FLink;
};

class SerialLinkUnderWineOnRawPty : public SerialLinkUnderWine {
protected:
  bool RawSlave() const override { return true; }
};

}  // namespace

TEST_F(SerialLinkUnderWine, SettingsAre9600EightNoneOneRawWithoutFlowControl) {
  EXPECT_EQ(TPeer::Ask("settings"), "");  // the names of the deviations
  EXPECT_EQ(FLink->DevicePath(), "\\\\.\\COM" + std::to_string(gPort));
}

TEST_F(SerialLinkUnderWine, ReadReturnsEightyAtOnceThenTheRestAtTheTimeOut) {
  std::string burst;
  for (int i = 0; i < 100; ++i) burst += char('0' + i % 10);
  TPeer::Send(burst);
  Sleep(50);  // let the bytes reach the slave's queue

  auto start = TClock::now();
  EXPECT_EQ(FLink->ReadSerialBytes(), burst.substr(0, 80));
  EXPECT_LT(MsSince(start), 500);

  start = TClock::now();
  EXPECT_EQ(FLink->ReadSerialBytes(), burst.substr(80));
  const auto rest = MsSince(start);
  EXPECT_GE(rest, 950);
  EXPECT_LT(rest, 3000);
}

TEST_F(SerialLinkUnderWine, SilentBoardGivesEmptyReadAfterAboutOneSecond) {
  const auto start = TClock::now();
  const TSerialLinkCore::TReadResult r = FLink->ReadSerialChunk();
  const auto took = MsSince(start);
  EXPECT_EQ(r.Bytes, "");
  EXPECT_FALSE(r.HungUp);
  EXPECT_FALSE(r.Interrupted);
  EXPECT_GE(took, 950);
  EXPECT_LT(took, 3000);
}

TEST_F(SerialLinkUnderWine, LineIsRawAndEightBitCleanBothWays) {
  // Cooked defaults would add CR before LF, turn CR into LF, echo, or eat NUL and 0xFF.
  const std::string kLines[] = {"D,13,0\r\n", std::string("A\0B\r\0\xff\n", 7), "\x03\x1a\x7f\r\r\n", "\x11\x13"};
  for (const std::string& line : kLines) {
    SCOPED_TRACE(::testing::PrintToString(line));
    FLink->WriteSerialBytes(line);
    EXPECT_EQ(SentBeforeSentinel(), line);

    TPeer::Send(line);
    std::string read;
    const auto start = TClock::now();
    while (read.size() < line.size() && MsSince(start) < 3000) read += FLink->ReadSerialBytes();
    EXPECT_EQ(read, line);
    EXPECT_EQ(SentBeforeSentinel(), "");  // nothing echoed back to the board
  }
}

TEST_F(SerialLinkUnderWine, UnsupportedBaudFailsButLeavesThePortUsable) {
  EXPECT_FALSE(FLink->ConfigureSerialPort(12345));
  EXPECT_EQ(TPeer::Ask("settings"), "");
  FLink->WriteSerialBytes("ok");
  EXPECT_EQ(SentBeforeSentinel(), "ok");
}

TEST_F(SerialLinkUnderWine, EmptyWriteSendsNothing) {
  FLink->WriteSerialBytes("");
  EXPECT_EQ(SentBeforeSentinel(), "");
}

TEST_F(SerialLinkUnderWine, ClosedLinkDoesNothingAndClosingTwiceIsHarmless) {
  FLink->CloseSerialPort();
  FLink->CloseSerialPort();
  EXPECT_FALSE(FLink->IsOpen());
  EXPECT_FALSE(FLink->ConfigureSerialPort(9600));
  FLink->WriteSerialBytes("lost");
  TPeer::Send("waiting");
  const auto start = TClock::now();
  EXPECT_EQ(FLink->ReadSerialBytes(), "");
  EXPECT_LT(MsSince(start), 500);

  // Reopening works, and the write made while closed never arrived.
  ASSERT_TRUE(FLink->OpenSerialPort(gPort));
  EXPECT_EQ(SentBeforeSentinel(), "");
}

TEST_F(SerialLinkUnderWine, OpenFailsForPortsThatAreNotThere) {
  TSerialLinkCore other;
  for (const int32_t port : {gPort + 1, 0, -gPort}) {
    SCOPED_TRACE(port);
    EXPECT_FALSE(other.OpenSerialPort(port));
    EXPECT_FALSE(other.IsOpen());
  }
}

TEST_F(SerialLinkUnderWine, SecondLinkCannotOpenAHeldPortUntilItIsClosed) {
  TSerialLinkCore other;
  EXPECT_FALSE(other.OpenSerialPort(gPort));
  EXPECT_FALSE(other.IsOpen());
  other.WriteSerialBytes("intruder");
  // The holder cannot open a second port over its open one either, and keeps it.
  EXPECT_FALSE(FLink->OpenSerialPort(gPort));
  EXPECT_TRUE(FLink->IsOpen());
  EXPECT_EQ(SentBeforeSentinel(), "");

  FLink->CloseSerialPort();
  ASSERT_TRUE(other.OpenSerialPort(gPort));
  ASSERT_TRUE(other.ConfigureSerialPort(9600));
  other.WriteSerialBytes("X\r\n");
  EXPECT_EQ(TPeer::Count(3, 3000), "X\r\n");
}

TEST_F(SerialLinkUnderWine, HangUpEndsAReadAtOnce) {
  TPeer::Ask("hangup 100");
  const auto start = TClock::now();
  const TSerialLinkCore::TReadResult r = FLink->ReadSerialChunk();
  EXPECT_LT(MsSince(start), 700);
  EXPECT_EQ(r.Bytes, "");
  EXPECT_TRUE(r.HungUp);

  // Later calls neither block nor crash.
  const auto again = TClock::now();
  FLink->WriteSerialBytes("after");
  EXPECT_TRUE(FLink->ReadSerialChunk().HungUp);
  EXPECT_LT(MsSince(again), 700);
}

TEST_F(SerialLinkUnderWine, AHangUpIsReportedByTheWatch) {
  TPeer::Ask("hangup 100");
  const auto start = TClock::now();
  EXPECT_TRUE(FLink->WaitForHangUp());
  EXPECT_LT(MsSince(start), 3000);
  EXPECT_TRUE(FLink->ReadSerialChunk().HungUp);
}

TEST_F(SerialLinkUnderWine, InterruptEndsAReadOrAWaitAtOnce) {
  std::thread interrupter([this] {
    Sleep(100);
    FLink->InterruptRead();
  });
  const auto start = TClock::now();
  const TSerialLinkCore::TReadResult r = FLink->ReadSerialChunk();
  interrupter.join();
  EXPECT_TRUE(r.Interrupted);
  EXPECT_FALSE(r.HungUp);
  EXPECT_LT(MsSince(start), 700);

  // An interrupt with nothing in progress ends the next call, and only that one.
  FLink->InterruptRead();
  EXPECT_FALSE(FLink->WaitForHangUp());
  TPeer::Send("x");
  const TSerialLinkCore::TReadResult next = FLink->ReadSerialChunk();
  EXPECT_EQ(next.Bytes, "x");
  EXPECT_FALSE(next.Interrupted);
}

TEST_F(SerialLinkUnderWine, AWriteDoesNotWaitBehindAReadInProgress) {
  std::atomic<bool> readDone{false};
  TSerialLinkCore::TReadResult r;
  std::thread reader([&] {
    r = FLink->ReadSerialChunk();  // the board is silent: this waits for its time-out
    readDone = true;
  });
  Sleep(100);
  const auto start = TClock::now();
  FLink->WriteSerialBytes("D,13,1\r\n");
  const auto took = MsSince(start);
  const bool readStillRunning = !readDone;
  EXPECT_EQ(TPeer::Until("\r\n"), "D,13,1\r\n");
  reader.join();
  EXPECT_LT(took, 500);
  EXPECT_TRUE(readStillRunning);
  EXPECT_EQ(r.Bytes, "");
}

// A board that stops reading: the write gives up at its deadline, not later and not at once.
TEST_F(SerialLinkUnderWineOnRawPty, AWriteToABoardThatDoesNotReadEndsAtTheDeadline) {
  TPeer::Ask("pause 0");
  const std::string bytes(4 * 1024 * 1024, 'w');
  const auto start = TClock::now();
  FLink->WriteSerialBytes(bytes);
  const auto took = MsSince(start);
  EXPECT_GE(took, 950);
  EXPECT_LT(took, 3000);
  TPeer::Ask("resume");
  const std::string got = TPeer::Until("", 500);
  EXPECT_GT(got.size(), 0u);
  EXPECT_LT(got.size(), bytes.size());
}

// More than the pty's queue holds, to a board that starts reading only after 300 ms: the
// rest follows within the same deadline, every byte in order.
TEST_F(SerialLinkUnderWineOnRawPty, AShortWriteIsContinuedWithinTheTimeOut) {
  std::string bytes(256 * 1024, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 31 + i / 251) & 0xFF);
  TPeer::Ask("pause 300");
  FLink->WriteSerialBytes(bytes);
  const std::string got = TPeer::Count(bytes.size(), 5000);
  EXPECT_EQ(got.size(), bytes.size());
  EXPECT_TRUE(got == bytes);
}

// The port list from the registry key the system keeps, with ports of the test's own
// added (and removed again): sorted as text, letters case-insensitively, non-text values
// left out, and the link's system directory used when none is given.
TEST(SerialLinkPortList, ComesFromTheRegistrySortedAsText) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, nullptr, REG_OPTION_VOLATILE,
                            KEY_READ | KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const size_t before = TSerialLinkCore().PortNames().size();
  const struct {
    const wchar_t* Name;
    const wchar_t* Port;
  } kValues[] = {{L"\\Device\\CrossTestA", L"COM390"},
                 {L"\\Device\\CrossTestB", L"COM1000"},
                 {L"\\Device\\CrossTestC", L"com395"}};
  for (const auto& v : kValues)
    ASSERT_EQ(RegSetValueExW(key, v.Name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.Port),
                             static_cast<DWORD>((wcslen(v.Port) + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  const DWORD number = 7;
  ASSERT_EQ(RegSetValueExW(key, L"\\Device\\CrossTestD", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                           sizeof number),
            ERROR_SUCCESS);

  const std::vector<std::string> names = TSerialLinkCore().PortNames();
  EXPECT_EQ(names.size(), before + 3);  // the number value is no port
  std::vector<std::string> ours;
  for (const std::string& name : names)
    if (name == "COM390" || name == "COM1000" || name == "com395") ours.push_back(name);
  EXPECT_EQ(ours, (std::vector<std::string>{"COM1000", "COM390", "com395"}));
  EXPECT_EQ(TSerialLinkCore().PortDescription("COM1000"), "");

  for (const auto& v : kValues) RegDeleteValueW(key, v.Name);
  RegDeleteValueW(key, L"\\Device\\CrossTestD");
  RegCloseKey(key);
  for (const std::string& name : TSerialLinkCore().PortNames()) EXPECT_NE(name, "COM390");
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--com=", 6) == 0) gPort = std::atoi(argv[i] + 6);
  return RUN_ALL_TESTS();
}
