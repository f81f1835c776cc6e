// The firmware side of the simulated board: twelve digital pins (2..13) with a level each
// and six analog inputs. Each PWM pin's output is imagined filtered and wired back to one
// analog input, so a reading follows what the controller set:
//     A0 <- D3, A1 <- D5, A2 <- D6, A3 <- D9, A4 <- D10, A5 <- D11,  reading = level * 1023 / 255.
// Lines end at LF (a CR before it is dropped). "D,pin,value" sets a pin, "A,input,1" is
// answered with "A<input>=<reading>" CR LF; nothing else is answered. The board's own line
// "SIM,REPLUG,<ms>" (1..60000) asks the simulator to unplug itself and come back after that
// many milliseconds (see TakeReplugRequest).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class TSimBoard {
public:
  static constexpr int cFirstPin = 2;
  static constexpr int cLastPin = 13;
  static constexpr int cAnalogInputs = 6;

  struct TResult {
    std::string Reply;  // bytes to send back (empty: none)
    std::string Note;   // one line for the board's own display
  };

  // Feeds received bytes; completed lines are handled at once. Returns what the board says
  // about each line (display) and answers, in order.
  void Receive(std::string_view aBytes, std::string& aReplies, std::string& aDisplay);
  // Handles one line without its line end.
  TResult HandleLine(std::string_view aLine);

  uint8_t PinLevel(int aPin) const { return FPins.at(static_cast<size_t>(aPin - cFirstPin)); }
  int AnalogReading(int aInput) const;
  // "2:0 3:255 ..." for the display.
  std::string PinSummary() const;
  // Received lines so far.
  uint64_t LineCount() const { return FLines; }
  // The pause of the last "SIM,REPLUG" line since the previous call, or 0.
  uint32_t TakeReplugRequest() {
    const uint32_t ms = FReplugMs;
    FReplugMs = 0;
    return ms;
  }

private:
  std::array<uint8_t, cLastPin - cFirstPin + 1> FPins{};
  std::string FPending;
  uint64_t FLines = 0;
  uint32_t FReplugMs = 0;
};
