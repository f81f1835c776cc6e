// Talking to the board: open a serial port by its number, set 9600 8N1, send one command
// ("A,3,1": read analog input 3) and print the board's reply. Works with a real board and
// with the simulated one (tools/simboard), which registers itself as COM400 by default.
//
//   example_SendToBoard [PORT [LINK_FOLDER]]    (default 400; LINK_FOLDER: where the
//                                                simulated board registered, if not the default)
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "SerialLink.h"
#include "SerialPortDirectory.h"

int main(int argc, char** argv) {
  int32_t port = 400;
  if (argc > 1) {
    const char* end = argv[1] + std::strlen(argv[1]);
    if (std::from_chars(argv[1], end, port).ptr != end || port < 1) {
      std::fprintf(stderr, "usage: example_SendToBoard [PORT [LINK_FOLDER]]\n");
      return 2;
    }
  }
  TSystemSerialPortDirectory::TRoots roots;
  if (argc > 2) roots.LinkFolder = argv[2];
  TSerialLink link(std::make_shared<TSystemSerialPortDirectory>(roots));

  if (!link.OpenSerialPort(port)) {
    std::fprintf(stderr, "COM%d cannot be opened (absent, or in use)\n", port);
    return 1;
  }
  link.ConfigureSerialPort(9600);
  link.WriteSerialBytes("A,3,1\n");

  // The reply is one line; each read waits at most a second.
  std::string reply;
  for (int reads = 0; reads < 3 && reply.find('\n') == std::string::npos; ++reads) reply += link.ReadSerialBytes();
  link.CloseSerialPort();
  if (reply.find('\n') == std::string::npos) {
    std::fprintf(stderr, "COM%d sent no reply\n", port);
    return 1;
  }
  reply.erase(reply.find_last_not_of("\r\n") + 1);
  std::printf("COM%d replied: %s\n", port, reply.c_str());
  return 0;
}
