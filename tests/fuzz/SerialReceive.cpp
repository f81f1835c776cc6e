// The controller's receive path: bytes from the board, read through the serial link in
// chunks of at most 80, become the log's text. Every byte arrives once and in order, no read
// returns more than a chunk, and the text converts back to the same bytes (NUL and 8-bit
// bytes included). The board is the master side of one pseudo-terminal for the whole run.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "FuzzSupport.h"
#include "SerialLink.h"

namespace {

struct TBoard {
  int Master = -1;
  std::unique_ptr<TSerialLink> Link;
  TBoard() {
    Master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    FUZZ_CHECK(Master >= 0 && grantpt(Master) == 0 && unlockpt(Master) == 0);
    char slave[128] = {};
    FUZZ_CHECK(ptsname_r(Master, slave, sizeof slave) == 0);
    auto ports = std::make_shared<TFixedSerialPortDirectory>();
    ports->Add({slave, "COM7", slave});
    Link = std::make_unique<TSerialLink>(ports);
    FUZZ_CHECK(Link->OpenSerialPort(7));
    FUZZ_CHECK(Link->ConfigureSerialPort(9600));
  }
  ~TBoard() {
    Link.reset();
    ::close(Master);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  static TBoard board;
  // Whole chunks only: a read that waits for its 80th byte would wait out the time-out.
  const size_t size = std::min<size_t>(aSize, 16 * TSerialLink::cReadChunk) / TSerialLink::cReadChunk *
                      TSerialLink::cReadChunk;
  const std::string sent(reinterpret_cast<const char*>(aData), size);
  for (size_t off = 0; off < sent.size();) {
    const ssize_t n = ::write(board.Master, sent.data() + off, sent.size() - off);
    if (n < 0 && errno == EINTR) continue;  // libFuzzer's time-out alarm
    FUZZ_CHECK(n > 0);
    off += static_cast<size_t>(n);
  }
  std::string received;
  while (received.size() < sent.size()) {
    const std::string chunk = board.Link->ReadSerialBytes();
    FUZZ_CHECK(!chunk.empty());  // the bytes were there: a read must find them
    FUZZ_CHECK(chunk.size() <= TSerialLink::cReadChunk);
    const QString text = TextFromAnsiString(chunk);
    FUZZ_CHECK(text.size() == static_cast<qsizetype>(chunk.size()));
    FUZZ_CHECK(AnsiStringFromText(text) == chunk);
    received += chunk;
  }
  FUZZ_CHECK(received == sent);
  return 0;
}
