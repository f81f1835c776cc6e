// The fixed-format number readers on any text: a real is accepted exactly when it has the
// plain form (one optional sign, digits with at most one point, an optional exponent) and
// then reads as the C library reads it; the integer forms agree with the real reading of
// the same value written with its point.
#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstring>

#include "FuzzSupport.h"
#include "UtyStringManager.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSign(char c) { return c == '+' || c == '-'; }

// The plain form, written out once more as the reference.
bool IsPlainReal(const std::string& aText) {
  size_t b = aText.find_first_not_of(" \t");
  if (b == std::string::npos) return false;
  const size_t e = aText.find_last_not_of(" \t") + 1;
  size_t i = b, digits = 0;
  if (IsSign(aText[i])) ++i;
  while (i < e && IsDigit(aText[i])) ++i, ++digits;
  if (i < e && aText[i] == '.') {
    ++i;
    while (i < e && IsDigit(aText[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < e && (aText[i] == 'e' || aText[i] == 'E')) {
    ++i;
    if (i < e && IsSign(aText[i])) ++i;
    size_t expDigits = 0;
    while (i < e && IsDigit(aText[i])) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  return i == e;
}

bool IsPlainInteger(const std::string& aText) {
  const size_t sign = (!aText.empty() && IsSign(aText[0])) ? 1 : 0;
  if (aText.size() <= sign) return false;
  for (size_t i = sign; i < aText.size(); ++i)
    if (!IsDigit(aText[i])) return false;
  return true;
}

bool SameDouble(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (a == 0 && b == 0); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  StartLibraryOnce();
  const TStringManager& sm = *TStringManager::Instance();
  TFuzzInput in(aData, aSize);
  const int32_t M = in.Byte() % 12, N = in.Byte() % 12;
  const std::string text = in.Rest();
  if (text.find('\0') != std::string::npos) return 0;  // the C reference stops at NUL

  // Real numbers.
  const double kUnset = -4242.5;
  double real = kUnset;
  bool accepted = true;
  try {
    sm.StringToDecimal_Decimal(text, M, N, real);
  } catch (const EConvertError&) {
    accepted = false;
    FUZZ_CHECK(real == kUnset);
  }
  std::setlocale(LC_NUMERIC, "C");
  errno = 0;
  const double reference = std::strtod(text.c_str(), nullptr);
  // Out of the double's range (overflow, underflow) the reader may refuse: no check there.
  if (errno != ERANGE) {
    FUZZ_CHECK(accepted == IsPlainReal(text));
    if (accepted) FUZZ_CHECK(SameDouble(real, reference));
  } else if (!IsPlainReal(text)) {
    FUZZ_CHECK(!accepted);
  }

  // The lead form without a point reads an integer / 10^N, like the real text with the point.
  if (text.find('.') == std::string::npos) {
    double lead = kUnset;
    sm.StringToDecimal_LeadZeroOmitted(text, M, N, lead);
    if (!IsPlainInteger(text)) FUZZ_CHECK(lead == kUnset);
    const std::string digits = IsPlainInteger(text) ? text.substr(IsSign(text[0]) ? 1 : 0) : std::string();
    if (!digits.empty() && digits.size() <= 15) {
      // Both round the same exact value v / 10^N once: v (15 digits) and 10^N are exact doubles.
      std::string withPoint = std::string(text[0] == '-' ? "-" : "") +
                              (digits.size() > static_cast<size_t>(N) ? digits.substr(0, digits.size() - N) : "0") +
                              "." + std::string(static_cast<size_t>(N) > digits.size() ? N - digits.size() : 0, '0') +
                              (digits.size() > static_cast<size_t>(N) ? digits.substr(digits.size() - N) : digits);
      double viaReal = kUnset;
      sm.StringToDecimal_Decimal(withPoint, M, N, viaReal);
      FUZZ_CHECK(SameDouble(lead, viaReal));
    }

    // The tail form is the lead form of the text padded with zeros to M + N digits.
    double tail = kUnset;
    sm.StringToDecimal_TailZeroOmitted(text, M, N, tail);
    const std::string body = (!text.empty() && IsSign(text[0])) ? text.substr(1) : text;
    if (std::all_of(body.begin(), body.end(), IsDigit) && !body.empty()) {
      std::string padded = text;
      if (body.size() < static_cast<size_t>(M + N)) padded += std::string(M + N - body.size(), '0');
      if (padded.size() <= 18) {
        double viaLead = kUnset;
        sm.StringToDecimal_LeadZeroOmitted(padded, M, N, viaLead);
        FUZZ_CHECK(SameDouble(tail, viaLead));
      }
    } else if (!body.empty()) {
      FUZZ_CHECK(tail == kUnset);
    }
  }
  return 0;
}
