// The serial link on a real pseudo-terminal: time-outs, raw 8N1, exclusivity, hang-up.
#include <gtest/gtest.h>
#include <termios.h>

#include <chrono>
#include <memory>
#include <thread>

#include "PtyPeer.h"
#include "SerialLink.h"

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

namespace {

constexpr int32_t cPort = 10;

std::shared_ptr<TFixedSerialPortDirectory> DirectoryFor(const TPtyPeer& aPeer) {
  return std::make_shared<TFixedSerialPortDirectory>(
      std::vector<TFixedSerialPortDirectory::TPort>{{"peer", "COM10", aPeer.SlavePath()}});
}

long long MsSince(TClock::time_point aStart) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - aStart).count();
}

class SerialLinkOnPty : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(FPeer.IsOpen());
    FLink = std::make_unique<TSerialLink>(DirectoryFor(FPeer));
    ASSERT_TRUE(FLink->OpenSerialPort(cPort));
    ASSERT_TRUE(FLink->ConfigureSerialPort(9600));
  }

  // Reads what the link sent, then proves nothing else follows by a sentinel byte.
  std::string SentBeforeSentinel() {
    FLink->WriteSerialBytes("#");
    EXPECT_TRUE(FPeer.WaitFor([](const std::string& s) { return s.find('#') != std::string::npos; }, 3s));
    std::string all = FPeer.Received();
    return all.substr(0, all.find('#'));
  }

  TPtyPeer FPeer;
  std::unique_ptr<TSerialLink> FLink;
};

}  // namespace

TEST_F(SerialLinkOnPty, ReadReturnsEightyAtOnceThenTheRestAtTheTimeOut) {
  std::string burst;
  for (int i = 0; i < 100; ++i) burst += char('0' + i % 10);
  ASSERT_TRUE(FPeer.Write(burst));
  std::this_thread::sleep_for(50ms);  // let the bytes reach the slave's queue

  auto start = TClock::now();
  EXPECT_EQ(FLink->ReadSerialBytes(), burst.substr(0, 80));
  EXPECT_LT(MsSince(start), 500);

  start = TClock::now();
  EXPECT_EQ(FLink->ReadSerialBytes(), burst.substr(80));
  const auto rest = MsSince(start);
  EXPECT_GE(rest, 950);
  EXPECT_LT(rest, 3000);
}

TEST_F(SerialLinkOnPty, SilentBoardGivesEmptyReadAfterAboutOneSecond) {
  const auto start = TClock::now();
  EXPECT_EQ(FLink->ReadSerialBytes(), "");
  const auto took = MsSince(start);
  EXPECT_GE(took, 950);
  EXPECT_LT(took, 3000);
}

TEST_F(SerialLinkOnPty, LineIsRawAndEightBitCleanBothWays) {
  // Cooked defaults would add CR before LF, turn CR into LF, echo, or eat NUL and 0xFF.
  const std::string kLines[] = {"D,13,0\r\n", std::string("A\0B\r\0\xff\n", 7), "\x03\x1a\x7f\r\r\n"};
  for (const std::string& line : kLines) {
    SCOPED_TRACE(::testing::PrintToString(line));
    FPeer.ClearReceived();
    FLink->WriteSerialBytes(line);
    EXPECT_EQ(SentBeforeSentinel(), line);

    FPeer.ClearReceived();
    ASSERT_TRUE(FPeer.Write(line));
    std::string read;
    const auto start = TClock::now();
    while (read.size() < line.size() && MsSince(start) < 3000) read += FLink->ReadSerialBytes();
    EXPECT_EQ(read, line);
    EXPECT_EQ(SentBeforeSentinel(), "");  // nothing echoed back to the board
  }
}

TEST_F(SerialLinkOnPty, SettingsAre9600EightNoneOneWithoutFlowControl) {
  const auto t = FPeer.SlaveSettings();
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(cfgetospeed(&*t), speed_t(B9600));
  EXPECT_EQ(cfgetispeed(&*t), speed_t(B9600));
  EXPECT_EQ(t->c_cflag & CSIZE, tcflag_t(CS8));
  EXPECT_EQ(t->c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
  EXPECT_EQ(t->c_iflag & (IXON | IXOFF | IXANY | ICRNL), tcflag_t(0));
  EXPECT_EQ(t->c_lflag & (ICANON | ECHO | ISIG), tcflag_t(0));
  EXPECT_EQ(t->c_oflag & OPOST, tcflag_t(0));
}

TEST_F(SerialLinkOnPty, UnsupportedBaudFailsButLeavesThePortUsable) {
  EXPECT_FALSE(FLink->ConfigureSerialPort(12345));
  const auto t = FPeer.SlaveSettings();
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(cfgetospeed(&*t), speed_t(B9600));
  FLink->WriteSerialBytes("ok");
  EXPECT_EQ(SentBeforeSentinel(), "ok");
}

TEST_F(SerialLinkOnPty, EmptyWriteSendsNothing) {
  FLink->WriteSerialBytes("");
  EXPECT_EQ(SentBeforeSentinel(), "");
}

TEST_F(SerialLinkOnPty, ClosedLinkDoesNothingAndClosingTwiceIsHarmless) {
  FLink->CloseSerialPort();
  FLink->CloseSerialPort();
  EXPECT_FALSE(FLink->IsOpen());
  EXPECT_FALSE(FLink->ConfigureSerialPort(9600));
  FLink->WriteSerialBytes("lost");
  ASSERT_TRUE(FPeer.Write("waiting"));
  const auto start = TClock::now();
  EXPECT_EQ(FLink->ReadSerialBytes(), "");
  EXPECT_LT(MsSince(start), 500);

  // Reopening works, and the write made while closed never arrived.
  ASSERT_TRUE(FLink->OpenSerialPort(cPort));
  EXPECT_EQ(SentBeforeSentinel(), "");
}

TEST_F(SerialLinkOnPty, SecondLinkCannotOpenAHeldPortUntilItIsClosed) {
  TSerialLink other(DirectoryFor(FPeer));
  EXPECT_FALSE(other.OpenSerialPort(cPort));  // also as root: the lock holds
  EXPECT_FALSE(other.IsOpen());
  other.WriteSerialBytes("intruder");
  EXPECT_EQ(SentBeforeSentinel(), "");

  FLink->CloseSerialPort();
  ASSERT_TRUE(other.OpenSerialPort(cPort));
  FPeer.ClearReceived();
  other.WriteSerialBytes("X\r\n");
  EXPECT_TRUE(FPeer.WaitForBytes(3, 3s));
  EXPECT_EQ(FPeer.Received(), "X\r\n");
}

TEST_F(SerialLinkOnPty, HangUpEndsAReadAtOnce) {
  std::thread hangUp([this] {
    std::this_thread::sleep_for(100ms);
    FPeer.HangUp();
  });
  const auto start = TClock::now();
  EXPECT_EQ(FLink->ReadSerialBytes(), "");
  EXPECT_LT(MsSince(start), 700);
  hangUp.join();

  // Later calls neither block nor crash.
  const auto again = TClock::now();
  FLink->WriteSerialBytes("after");
  EXPECT_EQ(FLink->ReadSerialBytes(), "");
  EXPECT_LT(MsSince(again), 700);
}

TEST(SerialLink, OpenFailsForMissingPortsAndNonTerminals) {
  TPtyPeer peer;
  ASSERT_TRUE(peer.IsOpen());
  auto directory = std::make_shared<TFixedSerialPortDirectory>(std::vector<TFixedSerialPortDirectory::TPort>{
      {"null", "COM4", "/dev/null"}, {"gone", "COM5", "/nonexistent/tty"}, {"peer", "COM6", peer.SlavePath()}});
  TSerialLink link(directory);
  const struct {
    const char* name;
    int32_t port;
    bool opens;
  } kCases[] = {
      {"not listed", 7, false}, {"negative", -6, false}, {"not a terminal", 4, false},
      {"missing file", 5, false}, {"pty", 6, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(link.OpenSerialPort(c.port), c.opens);
    EXPECT_EQ(link.IsOpen(), c.opens);
    link.CloseSerialPort();
  }
}

TEST(SerialLink, ListsPortNamesSortedAsText) {
  auto directory = std::make_shared<TFixedSerialPortDirectory>(std::vector<TFixedSerialPortDirectory::TPort>{
      {"a", "COM3", ""}, {"b", "COM10", ""}, {"c", "com2", ""}, {"d", "COM3", ""}, {"e", "CNCA0", ""}});
  TSerialLink link(directory);
  QStringList list{"stale"};
  link.ListSerialPorts(list);
  EXPECT_EQ(list, (QStringList{"CNCA0", "COM10", "com2", "COM3", "COM3"}));

  link.SetPortDirectory(std::make_shared<TFixedSerialPortDirectory>());
  link.ListSerialPorts(list);
  EXPECT_TRUE(list.isEmpty());
}

TEST(SerialLink, AnsiConversionKeepsEveryByte) {
  const std::string bytes("\0a\xe9\xff\r\n", 6);
  const QString text = TextFromAnsiString(bytes);
  ASSERT_EQ(text.size(), 6);
  EXPECT_EQ(text[0], QChar(0));
  EXPECT_EQ(text[2], QChar(0xE9));
  EXPECT_EQ(AnsiStringFromText(text), bytes);
  EXPECT_EQ(AnsiStringFromText(QString::fromUtf8("\xe2\x82\xac")), "?");  // the euro sign is not Latin-1
}
