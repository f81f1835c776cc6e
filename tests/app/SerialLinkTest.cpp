// The serial link on a real pseudo-terminal: time-outs, raw 8N1, exclusivity, hang-up.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

#include "PtyPeer.h"
#include "SerialLink.h"

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

namespace {

// Has to agree with the "COM10" entry made by DirectoryFor, since ports are opened by the number
// in their name.
constexpr int32_t cPort = 10;

// Makes a directory whose single entry leads to the peer's slave device. The peer must have opened
// successfully, or the path is still empty.
std::shared_ptr<TFixedSerialPortDirectory> DirectoryFor(const TPtyPeer& aPeer) {
  return std::make_shared<TFixedSerialPortDirectory>(
      std::vector<TFixedSerialPortDirectory::TPort>{{"peer", "COM10", aPeer.SlavePath()}});
}

// Uses the steady clock, so changes to the system time do not disturb the limits, and cuts off
// fractions of a millisecond.
long long MsSince(TClock::time_point aStart) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - aStart).count();
}

class SerialLinkOnPty : public ::testing::Test {
protected:
  // A fatal failure here makes the framework skip the test body. The peer starts with the kernel's
  // cooked settings, so whatever raw behaviour the tests see was set up by the link.
  void SetUp() override {
    ASSERT_TRUE(FPeer.IsOpen());
    FLink = std::make_unique<TSerialLink>(DirectoryFor(FPeer));
    ASSERT_TRUE(FLink->OpenSerialPort(cPort));
    ASSERT_TRUE(FLink->ConfigureSerialPort(9600));
  }

  // Reads what the link sent, then proves nothing else follows by a sentinel byte.
  std::string SentBeforeSentinel() {
    // Bytes arrive in the order they were written, so everything sent earlier stands in front of
    // the '#'. The data under test must not contain that character itself.
    FLink->WriteSerialBytes("#");
    EXPECT_TRUE(FPeer.WaitFor([](const std::string& s) { return s.find('#') != std::string::npos; }, 3s));
    // The peer keeps old bytes, and the search finds the first '#'. A test that calls this twice
    // has to call ClearReceived in between, or it gets the earlier result again.
    std::string all = FPeer.Received();
    return all.substr(0, all.find('#'));
  }

  // Members are destroyed in reverse order, so the link goes first, while its pseudo-terminal
  // still exists.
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
  // A full read of 80 bytes must not wait for the time-out, so the limit lies well below one
  // second.
  EXPECT_LT(MsSince(start), 500);

  start = TClock::now();
  EXPECT_EQ(FLink->ReadSerialBytes(), burst.substr(80));
  const auto rest = MsSince(start);
  // Twenty bytes do not fill a read, so it waits about a second for more. The bounds leave a
  // little room for timer rounding below and for a busy machine above.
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
  // The second line needs its explicit length of 7 because it contains NULs. The third starts with
  // characters that a cooked terminal treats as interrupt, suspend and erase, and would swallow.
  for (const std::string& line : kLines) {
    SCOPED_TRACE(::testing::PrintToString(line));
    FPeer.ClearReceived();
    FLink->WriteSerialBytes(line);
    EXPECT_EQ(SentBeforeSentinel(), line);

    FPeer.ClearReceived();
    ASSERT_TRUE(FPeer.Write(line));
    // One read may return only part of the line, so pieces are collected until the size is
    // reached, with a limit of about three seconds in case bytes were lost.
    std::string read;
    const auto start = TClock::now();
    while (read.size() < line.size() && MsSince(start) < 3000) read += FLink->ReadSerialBytes();
    EXPECT_EQ(read, line);
    EXPECT_EQ(SentBeforeSentinel(), "");  // nothing echoed back to the board
  }
}

TEST_F(SerialLinkOnPty, SettingsAre9600EightNoneOneWithoutFlowControl) {
  // Line settings belong to the terminal and not to a descriptor, so the peer can read through its
  // own slave descriptor what the link has set.
  const auto t = FPeer.SlaveSettings();
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(cfgetospeed(&*t), speed_t(B9600));
  EXPECT_EQ(cfgetispeed(&*t), speed_t(B9600));
  // The character size is a field of several bits, so it is masked with CSIZE and compared as a
  // whole; the flags after it must simply all be clear.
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
  // The rejected rate must leave the 9600 from SetUp in force.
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
  // Bytes are waiting on the line, so the empty result below comes from the closed link and not
  // from a silent board. It must also come at once, without the usual second.
  ASSERT_TRUE(FPeer.Write("waiting"));
  const auto start = TClock::now();
  EXPECT_EQ(FLink->ReadSerialBytes(), "");
  EXPECT_LT(MsSince(start), 500);

  // Reopening works, and the write made while closed never arrived.
  ASSERT_TRUE(FLink->OpenSerialPort(cPort));
  EXPECT_EQ(SentBeforeSentinel(), "");
}

TEST_F(SerialLinkOnPty, SecondLinkCannotOpenAHeldPortUntilItIsClosed) {
  // This link has a directory of its own, but it leads to the same device, so the conflict is over
  // the device itself.
  TSerialLink other(DirectoryFor(FPeer));
  EXPECT_FALSE(other.OpenSerialPort(cPort));  // also as root: the lock holds
  EXPECT_FALSE(other.IsOpen());
  other.WriteSerialBytes("intruder");
  EXPECT_EQ(SentBeforeSentinel(), "");

  FLink->CloseSerialPort();
  ASSERT_TRUE(other.OpenSerialPort(cPort));
  // The sentinel from the check above is still stored, and would satisfy part of the byte count
  // and spoil the exact comparison.
  FPeer.ClearReceived();
  other.WriteSerialBytes("X\r\n");
  EXPECT_TRUE(FPeer.WaitForBytes(3, 3s));
  EXPECT_EQ(FPeer.Received(), "X\r\n");
}

TEST_F(SerialLinkOnPty, HangUpEndsAReadAtOnce) {
  // The read blocks this thread, so the hang-up has to come from another one, after a delay that
  // lets the read begin.
  std::thread hangUp([this] {
    std::this_thread::sleep_for(100ms);
    FPeer.HangUp();
  });
  const auto start = TClock::now();
  EXPECT_EQ(FLink->ReadSerialBytes(), "");
  // A read without data lasts about 1000 ms, so a result within 700 ms can be due only to the
  // hang-up.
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
  // The link is closed after every case because an open link refuses a further open, which would
  // make later cases fail for the wrong reason. Port -6 must not be taken for the listed COM6, and
  // /dev/null exists but is not a terminal.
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
  // The old entry shows that listing replaces the contents. Letter case does not count in the
  // order: "com2" stands between "COM10" and "COM3", while a comparison by code would put it last.
  // Duplicates are kept.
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
  // Bytes to text and back loses nothing, but text to bytes does: a character outside Latin-1
  // becomes '?'.
  EXPECT_EQ(AnsiStringFromText(QString::fromUtf8("\xe2\x82\xac")), "?");  // the euro sign is not Latin-1
}

TEST_F(SerialLinkOnPty, OpenRefusesWhileAPortIsOpenAndKeepsTheOpenOne) {
  TPtyPeer second(true);
  ASSERT_TRUE(second.IsOpen());
  auto directory = std::make_shared<TFixedSerialPortDirectory>(std::vector<TFixedSerialPortDirectory::TPort>{
      {"peer", "COM10", FPeer.SlavePath()}, {"second", "COM11", second.SlavePath()}});
  FLink->SetPortDirectory(directory);
  // Port 11 is listed and free, so the refusal comes from the port that is already open. Changing
  // the directory does not affect that one.
  EXPECT_FALSE(FLink->OpenSerialPort(11));
  EXPECT_TRUE(FLink->IsOpen());
  EXPECT_EQ(FLink->DevicePath(), FPeer.SlavePath());
  FLink->WriteSerialBytes("still here");
  EXPECT_EQ(SentBeforeSentinel(), "still here");
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(second.Received(), "");
}

// More than the pseudo-terminal's queue holds, to a far end that starts reading only after
// 300 ms: the first write comes back short, and the rest follows within the time-out.
TEST(SerialLink, AShortWriteIsContinuedWithinTheTimeOut) {
  // The terminal is set up by hand because TPtyPeer starts reading immediately, and the queue
  // would then not stay full.
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  char name[128] = {};
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  ASSERT_EQ(ptsname_r(master, name, sizeof name), 0);
  const int holder = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  termios t{};
  ASSERT_EQ(tcgetattr(holder, &t), 0);
  cfmakeraw(&t);
  ASSERT_EQ(tcsetattr(holder, TCSANOW, &t), 0);

  TSerialLink link(std::make_shared<TFixedSerialPortDirectory>(
      std::vector<TFixedSerialPortDirectory::TPort>{{"late", "COM12", name}}));
  ASSERT_TRUE(link.OpenSerialPort(12));
  ASSERT_TRUE(link.ConfigureSerialPort(9600));
  std::string bytes(256 * 1024, '\0');
  // Since 31 is odd, i * 31 alone would repeat every 256 bytes. Adding i / 251 shifts the pattern
  // every 251 bytes, so a lost or repeated block shows up in the comparison.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 31 + i / 251) & 0xFF);

  std::string received;
  std::thread lateReader([&] {
    std::this_thread::sleep_for(300ms);
    // The deadline lets the join below finish even if bytes are lost, and the 100 ms poll makes
    // sure it is checked regularly.
    const auto deadline = TClock::now() + 5s;
    char buf[8192];
    while (received.size() < bytes.size() && TClock::now() < deadline) {
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n > 0) received.append(buf, static_cast<size_t>(n));
    }
  });
  link.WriteSerialBytes(bytes);
  // The string is shared without a lock, so it may be looked at only after the thread has ended.
  lateReader.join();
  EXPECT_EQ(received.size(), bytes.size());
  EXPECT_TRUE(received == bytes);
  link.CloseSerialPort();
  ::close(holder);
  ::close(master);
}

TEST_F(SerialLinkOnPty, InterruptEndsAReadOrAWaitAtOnce) {
  std::thread interrupter([this] {
    std::this_thread::sleep_for(100ms);
    FLink->InterruptRead();
  });
  auto start = TClock::now();
  const TSerialLink::TReadResult r = FLink->ReadSerialChunk();
  interrupter.join();
  EXPECT_TRUE(r.Interrupted);
  EXPECT_FALSE(r.HungUp);
  EXPECT_LT(MsSince(start), 700);

  // An interrupt with nothing in progress ends the next call, and only that one.
  FLink->InterruptRead();
  // False means the wait ended without a hang-up. It also uses up the pending interrupt, so the
  // read that follows runs normally and delivers "x".
  EXPECT_FALSE(FLink->WaitForHangUp());
  ASSERT_TRUE(FPeer.Write("x"));
  const TSerialLink::TReadResult next = FLink->ReadSerialChunk();
  EXPECT_EQ(next.Bytes, "x");
  EXPECT_FALSE(next.Interrupted);
}

TEST_F(SerialLinkOnPty, AHangUpIsReportedByReadsAndByTheWatch) {
  std::thread hangUp([this] {
    std::this_thread::sleep_for(100ms);
    FPeer.HangUp();
  });
  EXPECT_TRUE(FLink->WaitForHangUp());
  hangUp.join();
  // The hang-up is a lasting state: the watch has already reported it, and a later read must
  // report it again, without bytes.
  const TSerialLink::TReadResult r = FLink->ReadSerialChunk();
  EXPECT_TRUE(r.HungUp);
  EXPECT_EQ(r.Bytes, "");
}
