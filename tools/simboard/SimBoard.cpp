/*
 * Turns a received byte stream into pin settings, analog answers and display notes. Receive
 * gathers bytes in FPending until LF and passes each non-empty line to HandleLine, which splits it
 * at commas and matches the fields against the three commands. State lasts between calls, so a
 * line may arrive in pieces, and an analog reading reflects the pin level set last.
 */
#include "SimBoard.h"

#include <charconv>
#include <optional>
#include <vector>

namespace {

// Pins whose filtered PWM output feeds analog inputs 0..5.
constexpr int cAnalogSource[TSimBoard::cAnalogInputs] = {3, 5, 6, 9, 10, 11};

// Longest line kept; a longer run without LF is cut there so that noise cannot grow memory.
constexpr size_t cMaxLine = 256;

// The whole field must be a number: from_chars takes no leading blank or plus sign, and the end
// check refuses "12x".
std::optional<int> ParseInt(std::string_view aText) {
  int value = 0;
  const auto [end, ec] = std::from_chars(aText.data(), aText.data() + aText.size(), value);
  if (aText.empty() || ec != std::errc() || end != aText.data() + aText.size()) return std::nullopt;
  return value;
}

// Empty fields are kept, so "D,,5" gives three. The views point into aLine and are valid only as
// long as its buffer.
std::vector<std::string_view> SplitFields(std::string_view aLine) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    const size_t comma = aLine.find(',', start);
    fields.push_back(aLine.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) return fields;
    start = comma + 1;
  }
}

// Shows control characters and bytes above 0x7E as \xNN, so the display stays one line.
std::string Printable(std::string_view aText) {
  static const char* cHex = "0123456789ABCDEF";
  std::string out;
  for (const char ch : aText) {
    // Where char is signed, a byte such as 0xE9 would be negative and index cHex out of range.
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x7F) {
      out += ch;
    } else {
      out += "\\x";
      out += cHex[c >> 4];
      out += cHex[c & 15];
    }
  }
  return out;
}

}  // namespace

int TSimBoard::AnalogReading(int aInput) const {
  if (aInput < 0 || aInput >= cAnalogInputs) return 0;
  // Multiplying first keeps the precision; the division truncates, so level 128 gives 130944 / 255
  // = 513.
  return PinLevel(cAnalogSource[aInput]) * 1023 / 255;
}

std::string TSimBoard::PinSummary() const {
  std::string s;
  for (int pin = cFirstPin; pin <= cLastPin; ++pin) {
    if (!s.empty()) s += ' ';
    s += std::to_string(pin) + ':' + std::to_string(PinLevel(pin));
  }
  return s;
}

TSimBoard::TResult TSimBoard::HandleLine(std::string_view aLine) {
  ++FLines;
  const std::string shown = Printable(aLine);
  const std::vector<std::string_view> f = SplitFields(aLine);
  if (f.size() == 3 && f[0] == "D") {
    const auto pin = ParseInt(f[1]);
    const auto value = ParseInt(f[2]);
    if (pin && value && *pin >= cFirstPin && *pin <= cLastPin && *value >= 0 && *value <= 255) {
      FPins[static_cast<size_t>(*pin - cFirstPin)] = static_cast<uint8_t>(*value);
      return {"", shown + "  pin " + std::to_string(*pin) + " = " + std::to_string(*value)};
    }
  } else if (f.size() == 3 && f[0] == "SIM" && f[1] == "REPLUG") {
    const auto ms = ParseInt(f[2]);
    // 0 is refused because FReplugMs uses it for no request.
    if (ms && *ms >= 1 && *ms <= 60000) {
      FReplugMs = static_cast<uint32_t>(*ms);
      return {"", shown + "  unplugging for " + std::to_string(*ms) + " ms"};
    }
  } else if (f.size() == 3 && f[0] == "A") {
    const auto input = ParseInt(f[1]);
    if (input && *input >= 0 && *input < cAnalogInputs && f[2] == "1") {
      const std::string answer = "A" + std::to_string(*input) + "=" + std::to_string(AnalogReading(*input));
      return {answer + "\r\n", shown + "  answered " + answer};
    }
  }
  // Commands with bad or out-of-range fields, such as "D,14,5", also end here, already counted in
  // FLines.
  return {"", shown + "  (ignored)"};
}

void TSimBoard::Receive(std::string_view aBytes, std::string& aReplies, std::string& aDisplay) {
  for (const char c : aBytes) {
    if (c != '\n') {
      if (FPending.size() < cMaxLine) FPending += c;
      continue;
    }
    std::string_view line = FPending;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) {
      const TResult r = HandleLine(line);
      aReplies += r.Reply;
      aDisplay += r.Note + '\n';
    }
    // Cleared only after HandleLine, since line is a view into FPending.
    FPending.clear();
  }
}
