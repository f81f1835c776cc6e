/*
 * Cuts loosely formatted text into fields, words and numbers, and turns numeric text into doubles.
 * The scanners share one protocol: the caller owns a 1-based startID, and each call reads a piece
 * from there and moves startID on, so repeated calls walk the line. The splitters either cut the
 * whole text at once through the file-local helpers or loop over GetNextField. The fixed-format
 * readers check the text themselves before scaling by a power of ten. The methods keep nothing
 * between calls; progress lives in the caller's arguments.
 */
#include "UtyStringManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

namespace {

using Pos = int32_t;  // 1-based character position

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSign(char c) { return c == '+' || c == '-'; }
// "+", "-", "." and the digits.
bool IsNumberChar(char c) { return IsDigit(c) || IsSign(c) || c == '.'; }

Pos Length(const std::string& s) { return static_cast<Pos>(s.size()); }
// p must lie in 1..Length(s): nothing is checked here, and p = 0 would wrap to a huge index. The
// scanners therefore test p <= len before each call.
char At(const std::string& s, Pos p) { return s[static_cast<size_t>(p - 1)]; }
// stop is exclusive, so from == stop gives an empty piece and Piece("ab12", 1, 3) gives "ab". from
// may be Length + 1, which substr still accepts.
std::string Piece(const std::string& s, Pos from, Pos stop) {
  return s.substr(static_cast<size_t>(from - 1), static_cast<size_t>(stop - from));
}
bool Contains(const std::string& set, char c) { return set.find(c) != std::string::npos; }

// The text splits into Strs-like pieces at every (non-overlapping) occurrence of divStr,
// after runs of a one-character divider are reduced to one. `rest` is the raw text after
// the last divider.
void SplitAtDivider(const std::string& divStr, const std::string& str, std::vector<std::string>& pieces,
                    std::string& rest) {
  // divStr must not be empty: find would match at the same place forever, so both callers return
  // early on it. "a,,b,c" with "," is reduced to "a,b,c" and gives the pieces "a" and "b" with
  // rest "c"; a leading divider gives an empty first piece.
  std::string reduced;
  if (divStr.size() == 1) {
    const char d = divStr[0];
    reduced.reserve(str.size());
    for (char c : str)
      if (c != d || reduced.empty() || reduced.back() != d) reduced.push_back(c);
  } else {
    reduced = str;
  }
  size_t from = 0;
  for (size_t at = reduced.find(divStr); at != std::string::npos; at = reduced.find(divStr, from)) {
    pieces.push_back(reduced.substr(from, at - from));
    from = at + divStr.size();
  }
  // After a closing divider from equals reduced.size(), which substr accepts, and rest is empty.
  rest = reduced.substr(from);
}

// Maximal runs of number characters and of other characters, in order, at most maxRuns.
template <class Sink>
void CutNumberRuns(const std::string& s, bool eIsNumber, size_t maxRuns, Sink&& add) {
  // Characters are only classified, not parsed: "1-2" stays one run, and with eIsNumber the word
  // "here" falls into "h", "e", "r", "e".
  auto isNum = [eIsNumber](char c) { return IsNumberChar(c) || (eIsNumber && c == 'e'); };
  size_t runs = 0;
  for (size_t i = 0; i < s.size() && runs < maxRuns; ++runs) {
    const bool num = isNum(s[i]);
    size_t j = i + 1;
    while (j < s.size() && isNum(s[j]) == num) ++j;
    add(s.substr(i, j - i));
    i = j;
  }
}

// The result is a view into the caller's text and is valid only while that text is unchanged.
std::string_view TrimBlanks(std::string_view s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// A real number with "." as the decimal separator: optional sign, digits with an optional
// point (at least one digit), optional exponent; blanks around it are ignored. No locale,
// no inf/nan, no hexadecimal.
bool ParseReal(std::string_view text, double& value) {
  // The grammar is checked by hand first because from_chars alone would accept "inf" and "nan" or
  // stop early at trailing text. ".5" and "5." pass, while "." fails for want of a digit. value is
  // written only on success.
  std::string_view s = TrimBlanks(text);
  size_t i = 0;
  if (i < s.size() && IsSign(s[i])) ++i;
  size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && IsSign(s[i])) ++i;
    size_t expDigits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  if (i != s.size()) return false;
  // s[0] exists here, since at least one digit was counted. Either sign is cut off and a minus is
  // put back at the end.
  const bool negative = s[0] == '-';
  if (IsSign(s[0])) s.remove_prefix(1);  // from_chars takes no "+"
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  // A well-formed text can still fail here: "1e999" is out of range for a double.
  if (ec != std::errc() || end != s.data() + s.size()) return false;
  value = negative ? -v : v;
  return true;
}

// Decimal integer: one optional sign and digits (at least one), 64-bit.
bool ParseInt64(std::string_view s, int64_t& value) {
  const size_t sign = (!s.empty() && IsSign(s[0])) ? 1 : 0;
  // Without the digit test "+-5" would lose its plus below and be read as -5. Blanks are not
  // trimmed, so " 5" fails too.
  if (s.size() <= sign || !IsDigit(s[sign])) return false;  // a second sign is no digit
  if (s[0] == '+') s.remove_prefix(1);  // from_chars takes no "+"
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // For "12x" from_chars has already stored 12 when the end test fails, so value may be used only
  // after a true result.
  return ec == std::errc() && end == s.data() + s.size();
}

// v / 10^N. Powers up to 10^22 are exact doubles, so the quotient is correctly rounded and
// 12345 with N = 4 reads as the nearest double to 1.2345; beyond that e^(N ln 10).
double DivPow10(double v, int32_t N) {
  static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (N >= 0 && N <= 22) return v / kPow10[N];
  // A negative N scales up by an exact power: N = -2 multiplies by 100.
  if (N < 0 && N >= -22) return v * kPow10[-N];
  return v / std::exp(N * std::log(10.0));
}

[[noreturn]] void ThrowNotAFloat(const std::string& s) {
  throw EConvertError("'" + s + "' is not a valid floating point value");
}

}  // namespace

const std::string& TStringList::operator[](int32_t aIndex) const {
  // Indexes are 0-based, unlike the text positions. The test comes before the cast, which would
  // turn a negative index into a huge one.
  if (aIndex < 0 || aIndex >= Count())
    throw EListError("List index out of bounds (" + std::to_string(aIndex) + ")");
  return FStrings[static_cast<size_t>(aIndex)];
}

// ---------------------------------------------------------------------------------------
// Searching

int32_t TStringManager::PosEx(const std::string& subStr, const std::string& str, int32_t frId,
                              int32_t toId) const {
  if (toId > Length(str)) toId = Length(str);
  if (frId < 1) frId = 1;
  // The range is tested before subStr, so an empty range gives -1 even for an empty subStr; an
  // empty str always ends here.
  if (toId < frId) return -1;
  if (subStr.empty()) return 0;
  // Searching only the cut-out piece means a match must lie wholly inside the range. "b" in "abcb"
  // from 3 to 9: toId becomes 4, the piece is "cb", and the result is 2.
  const std::string_view piece = std::string_view(str).substr(static_cast<size_t>(frId - 1),
                                                                static_cast<size_t>(toId - frId + 1));
  const size_t at = piece.find(subStr);
  return at == std::string_view::npos ? 0 : static_cast<int32_t>(at) + 1;
}

bool TStringManager::GetSubString(const std::string& subStr, const std::string& str, const int32_t* pSttId,
                                  const int32_t* pEndId, int32_t& subSTrL, int32_t& atId) const {
  subSTrL = 0;
  atId = -1;
  if (subStr.empty() || str.empty()) return false;
  subSTrL = Length(subStr);
  // A start below 1 is read as 1, as PosEx and the scanners read it.
  const int32_t start = std::max(pSttId ? *pSttId : 1, 1);
  const int32_t end = pEndId ? *pEndId : Length(str);
  // Unlike PosEx, an end beyond the text is refused rather than lowered; atId stays -1, but
  // subSTrL is already set.
  if (start < 1 || start > end || end > Length(str)) return false;
  const int32_t inPiece = PosEx(subStr, str, start, end);
  // Turns the range-relative result into an absolute one: start 3 and result 2 give 3 + 2 - 1 = 4.
  atId = inPiece > 0 ? start + inPiece - 1 : 0;
  return atId > 0;
}

// ---------------------------------------------------------------------------------------
// Cleaning

void TStringManager::RegularString(std::string& str) const {
  if (str.empty()) return;
  const size_t b = str.find_first_not_of(' ');
  if (b == std::string::npos) {
    str = " ";
    return;
  }
  const size_t e = str.find_last_not_of(' ');
  std::string out;
  out.reserve(e - b + 1);
  // str[b] is not a space, so the first pass never reaches out.back() on an empty string. str[e]
  // is not one either, so no trailing space is left. Tabs are copied as they are.
  for (size_t i = b; i <= e; ++i)
    if (str[i] != ' ' || out.back() != ' ') out.push_back(str[i]);
  str = std::move(out);
}

void TStringManager::DeleteCharacter(const std::string& delCh, std::string& str) const {
  if (delCh.size() != 1) return;
  std::erase(str, delCh[0]);
}

// The trimmed view points into str itself, so it is copied to a new string before str is
// overwritten.
void TStringManager::TrimLeadTailBlank(std::string& str) const { str = std::string(TrimBlanks(str)); }

void TStringManager::DeleteAllBlank(std::string& str) const { std::erase(str, ' '); }

// ---------------------------------------------------------------------------------------
// Splitting

void TStringManager::DivideString(const std::string& divStr, const std::string& Str, TStringArray& Strs) const {
  Strs.clear();
  if (divStr.empty() || Str.empty()) return;
  if (Str.find(divStr) == std::string::npos) {
    Strs.push_back(Str);
    return;
  }
  std::string rest;
  SplitAtDivider(divStr, Str, Strs, rest);
  // Only the text after the last divider is trimmed; earlier pieces keep their blanks. "a, b, c "
  // gives "a", " b", "c", and "a," gives "a" and an empty entry.
  if (!rest.empty()) TrimLeadTailBlank(rest);
  Strs.push_back(std::move(rest));
}

void TStringManager::DivideString01(const std::string& divStr, const std::string& Str, TStringList* aStrs) const {
  if (aStrs == nullptr) return;
  aStrs->Clear();
  if (divStr.empty() || Str.empty()) return;
  if (Str.find(divStr) == std::string::npos) {
    aStrs->Add(Str);
    return;
  }
  std::vector<std::string> pieces;
  std::string rest;
  SplitAtDivider(divStr, Str, pieces, rest);
  for (std::string& p : pieces) aStrs->Add(std::move(p));
  // Emptiness is tested before trimming: "a," adds nothing after "a", while "a, " adds an empty
  // entry.
  if (!rest.empty()) {
    TrimLeadTailBlank(rest);
    aStrs->Add(std::move(rest));
  }
}

void TStringManager::DivideString02(const std::string& sDivideChars, const std::string& Str,
                                    TStringList* aStrs) const {
  if (aStrs == nullptr) return;
  aStrs->Clear();
  // The loop ends at the first empty field, which GetNextField gives only when nothing but
  // dividers, or nothing at all, remains.
  int32_t startID = 1;
  std::string field;
  while (GetNextField(Str, sDivideChars, true, startID, field)) aStrs->Add(field);
}

void TStringManager::DivideStringNum(const std::string& str, std::unique_ptr<TStringList>& Strs) const {
  if (Strs)
    Strs->Clear();
  else
    Strs = std::make_unique<TStringList>();
  // Works on a copy, so the caller's text keeps its spacing. Spaces belong to the non-number runs:
  // "X1.5 Y-2" gives "X", "1.5", " Y", "-2".
  std::string s = str;
  RegularString(s);
  CutNumberRuns(s, false, SIZE_MAX, [&](std::string run) { Strs->Add(std::move(run)); });
}

void TStringManager::DivideStringNum(const std::string& str, TStringArray& Strs) const {
  Strs.clear();
  std::string s = str;
  RegularString(s);
  CutNumberRuns(s, false, 256, [&](std::string run) { Strs.push_back(std::move(run)); });
}

void TStringManager::DivideStringNum_e(const std::string& str, TStringArray& Strs) const {
  Strs.clear();
  std::string s = str;
  RegularString(s);
  // Only the lower-case letter joins: "1.5E-3" still gives "1.5", "E", "-3".
  CutNumberRuns(s, true, 256, [&](std::string run) { Strs.push_back(std::move(run)); });
}

// ---------------------------------------------------------------------------------------
// Scanning. A start below 1 is read as 1. An empty piece leaves startID where the scan
// began (apart from the jumps).

bool TStringManager::GetNextNumber(const std::string& sMix, bool JumpToNextNumberStart, bool JumpToNextStartID,
                                   int32_t& startID, std::string& sNumber) const {
  sNumber.clear();
  const Pos len = Length(sMix);
  if (startID < 1) startID = 1;
  if (startID > len) return false;
  Pos stop = startID;
  while (stop <= len) {
    const char c = At(sMix, stop);
    // A sign counts only as the first character, so "12-5" reads "12" and then "-5". Points are
    // not counted: "1.2.3" comes out as one piece.
    if (IsDigit(c) || c == '.' || (IsSign(c) && stop == startID))
      ++stop;
    else
      break;
  }
  sNumber = Piece(sMix, startID, stop);
  // Without JumpToNextStartID the position rests on the piece's last character, which the next
  // call would read again.
  if (!sNumber.empty()) startID = JumpToNextStartID ? stop : stop - 1;
  // This jump overrides the position set above and also runs after an empty piece: "X12" from 1
  // returns false but moves startID to 2.
  if (JumpToNextNumberStart && stop < len) {
    for (Pos p = stop; p <= len; ++p)
      if (IsNumberChar(At(sMix, p))) {
        startID = p;
        break;
      }
  }
  return !sNumber.empty();
}

bool TStringManager::GetNextNumber01(const std::string& sMix, bool JumpToNextNumberStart, bool JumpToNextStartID,
                                     int32_t& startID, std::string& sNumber) const {
  GetNextNumber(sMix, JumpToNextNumberStart, JumpToNextStartID, startID, sNumber);
  std::string sign;
  // With both jumps, "- 5" first gives "-" and moves startID to 3; the rescan gives "5", and the
  // two are joined below. Of several lone signs the last one counts: "- + 5" gives "+5".
  while (sNumber == "+" || sNumber == "-") {
    sign = sNumber;
    const int32_t before = startID;
    GetNextNumber(sMix, JumpToNextNumberStart, JumpToNextStartID, startID, sNumber);
    // Without the jumps a rescan starts on the same sign again: stop instead of looping.
    if (startID == before) break;
  }
  if (!sign.empty() && !sNumber.empty() && !IsSign(sNumber[0])) sNumber = sign + sNumber;
  return !sNumber.empty();
}

bool TStringManager::GetNextAlphabet(const std::string& sMix, bool JumpToNextAlphabetStart,
                                     bool JumpToNextStartID, int32_t& startID, std::string& sAlphabet) const {
  sAlphabet.clear();
  const Pos len = Length(sMix);
  if (startID < 1) startID = 1;
  if (startID > len) return false;
  // A sign ends the word only when a digit follows, but a point always does: "A-B-1" gives "A-B".
  // Blanks are part of the word.
  auto startsNumber = [&](Pos p) {
    const char c = At(sMix, p);
    return IsDigit(c) || c == '.' || (IsSign(c) && p < len && IsDigit(At(sMix, p + 1)));
  };
  Pos stop = startID;
  while (stop <= len && !startsNumber(stop)) ++stop;
  sAlphabet = Piece(sMix, startID, stop);
  if (!sAlphabet.empty()) startID = JumpToNextStartID ? stop : stop - 1;
  // Skips all number characters, signs included, so in "A1+B" the scan resumes at "B" and the plus
  // is passed over. If the text ends in a number, startID becomes len + 1 and the next call
  // returns false.
  if (JumpToNextAlphabetStart) {
    Pos p = stop;
    while (p <= len && IsNumberChar(At(sMix, p))) ++p;
    startID = p;
  }
  return !sAlphabet.empty();
}

bool TStringManager::GetNextAlphabet01(const std::string& sMix, const std::string& sExtraDiv,
                                       bool JumpToNextAlphabetStart, bool JumpToNextStartID, int32_t& startID,
                                       std::string& sAlphabet) const {
  sAlphabet.clear();
  const Pos len = Length(sMix);
  if (startID < 1) startID = 1;
  if (startID > len) return false;
  // Digits, extra dividers and "+", "-", "." directly followed by a digit end a word.
  auto endsWord = [&](Pos p) {
    const char c = At(sMix, p);
    if (IsDigit(c) || Contains(sExtraDiv, c)) return true;
    return (IsSign(c) || c == '.') && p < len && IsDigit(At(sMix, p + 1));
  };
  Pos from = startID;
  while (from <= len && endsWord(from)) ++from;
  Pos stop = from;
  while (stop <= len && !endsWord(stop)) ++stop;
  sAlphabet = Piece(sMix, from, stop);
  if (sAlphabet.empty()) {
    // The word is empty only when the skip ran off the end, so startID becomes len + 1 and later
    // calls return false.
    startID = from;
  } else if (JumpToNextStartID) {
    Pos p = stop;
    if (!sExtraDiv.empty())
      while (p <= len && Contains(sExtraDiv, At(sMix, p))) ++p;
    startID = p;
  } else {
    startID = stop - 1;
  }
  // Starts again from stop and so replaces the position past the extra dividers; the next call's
  // leading skip steps over them anyway.
  if (JumpToNextAlphabetStart) {
    Pos p = stop;
    while (p <= len && IsNumberChar(At(sMix, p))) ++p;
    startID = p;
  }
  return !sAlphabet.empty();
}

bool TStringManager::GetNextField(const std::string& sMix, const std::string& sDivide, bool JumpToNextFieldStart,
                                  int32_t& startID, std::string& sField) const {
  sField.clear();
  const Pos len = Length(sMix);
  if (startID < 1) startID = 1;
  if (startID > len) return false;
  auto isDiv = [&](Pos p) { return Contains(sDivide, At(sMix, p)); };
  Pos from = startID;
  while (from <= len && isDiv(from)) ++from;
  Pos stop = from;
  while (stop <= len && !isDiv(stop)) ++stop;
  sField = Piece(sMix, from, stop);
  startID = stop;
  // The fields found are the same with or without this jump, because each call skips leading
  // dividers; only the startID left behind differs. With nothing but dividers ahead, startID stays
  // at stop.
  if (JumpToNextFieldStart && stop < len) {
    Pos p = stop;
    while (p <= len && isDiv(p)) ++p;
    if (p <= len) startID = p;
  }
  return !sField.empty();
}

bool TStringManager::GetT256Strings(const std::string& mixStr, const std::string& sDiv, bool addDivStr,
                                    int32_t& incNum, T256Strings& aStrs) const {
  incNum = 0;
  aStrs.fill("0");
  const bool leadingDiv = mixStr.starts_with(sDiv);
  int32_t startID = 1;
  std::string field;
  // The count is tested first, so no field is consumed once the array is full and the index stays
  // at or below 255.
  while (incNum < static_cast<int32_t>(aStrs.size()) && GetNextField(mixStr, sDiv, true, startID, field)) {
    // The first field gets sDiv only if the text began with it: with "/", "a/b" gives "a", "/b"
    // and "/a/b" gives "/a", "/b".
    if (addDivStr && (incNum > 0 || leadingDiv)) field = sDiv + field;
    aStrs[static_cast<size_t>(incNum++)] = field;
  }
  return incNum > 0;
}

// ---------------------------------------------------------------------------------------
// Fixed-format numbers

void TStringManager::StringToDecimal_Decimal(const std::string& sVal, int32_t /*M*/, int32_t /*N*/,
                                             double& fVal) const {
  // ParseReal writes only on success, so fVal keeps its old value when this throws.
  if (!ParseReal(sVal, fVal)) ThrowNotAFloat(sVal);
}

void TStringManager::StringToDecimal_LeadZeroOmitted(const std::string& sVal, int32_t M, int32_t N,
                                                     double& fVal) const {
  if (sVal.find('.') != std::string::npos) {
    StringToDecimal_Decimal(sVal, M, N, fVal);
    return;
  }
  int64_t v = 0;
  // Missing leading zeros do not change the integer, so M is not needed: "500" with N = 3 gives
  // 0.5.
  if (ParseInt64(sVal, v)) fVal = DivPow10(static_cast<double>(v), N);
}

void TStringManager::StringToDecimal_TailZeroOmitted(const std::string& sVal, int32_t M, int32_t N,
                                                     double& fVal) const {
  // Reads sVal followed by enough "0"s to make M + N digits, as a 64-bit integer, without
  // building the padded text.
  std::string_view s = sVal;
  const bool negative = !s.empty() && s[0] == '-';
  if (!s.empty() && IsSign(s[0])) s.remove_prefix(1);
  // "15" with M = 2 and N = 3 is padded by 3 to 15000 and gives 15.0. For a text longer than M + N
  // pad is negative and all its digits are still read.
  const int64_t pad = static_cast<int64_t>(M) + N - static_cast<int64_t>(s.size());
  // An empty text or lone sign with pad above 0 goes on and reads as 0.
  if (s.empty() && pad <= 0) return;
  uint64_t magnitude = 0;
  // The negative range reaches one further, to 2^63, as in a signed 64-bit integer.
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  for (char c : s) {
    if (!IsDigit(c)) return;
    const uint64_t d = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, so magnitude * 10 + d can never pass limit.
    if (magnitude > (limit - d) / 10) return;
    magnitude = magnitude * 10 + d;
  }
  // Zero stays zero, so the loop stops at once for it; any other value reaches limit within 19
  // steps, however large pad is.
  for (int64_t i = 0; i < pad && magnitude != 0; ++i) {
    if (magnitude > limit / 10) return;
    magnitude *= 10;
  }
  const double v = static_cast<double>(magnitude);
  // A zero magnitude is never negated, so "-0" gives plain 0.
  fVal = DivPow10(negative && magnitude != 0 ? -v : v, N);
}
