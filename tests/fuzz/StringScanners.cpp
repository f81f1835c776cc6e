// The string scanners and splitters on any text: every scan loop ends, each piece is where
// the scanner says and of the kind it claims, the splitters agree with each other and with
// the plain standard-library search.
#include <algorithm>
#include <memory>

#include "FuzzSupport.h"
#include "UtyStringManager.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNumberChar(char c) { return IsDigit(c) || c == '+' || c == '-' || c == '.'; }

// Runs a scanner that advances startID until it reports nothing; checks that it ends.
// Each piece occurs in the text; with aSignJoined, a piece may be a lone sign joined to the
// number after it, so only the piece without its sign must occur.
template <class Scan>
std::vector<std::string> ScanAll(const std::string& aMix, Scan aScan, bool aSignJoined = false) {
  std::vector<std::string> pieces;
  int32_t startID = 1;
  std::string piece;
  const size_t bound = aMix.size() + 2;
  for (size_t calls = 0;; ++calls) {
    FUZZ_CHECK(calls <= bound);  // a scan that stops advancing would loop for ever
    const int32_t before = startID;
    if (!aScan(startID, piece)) break;
    FUZZ_CHECK(!piece.empty());
    const bool signed_ = aSignJoined && piece.size() > 1 && (piece[0] == '+' || piece[0] == '-');
    FUZZ_CHECK(aMix.find(piece) != std::string::npos || (signed_ && aMix.find(piece.substr(1)) != std::string::npos));
    FUZZ_CHECK(startID > before);
    pieces.push_back(piece);
  }
  return pieces;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  StartLibraryOnce();
  const TStringManager& sm = *TStringManager::Instance();
  TFuzzInput in(aData, aSize);
  const std::string dividers = in.Text(in.Byte() % 4);
  const int32_t from = static_cast<int8_t>(in.Byte()), to = static_cast<int8_t>(in.Byte());
  const std::string mix = in.Rest();

  // Numbers: digits and points, a sign only in front.
  for (const std::string& n : ScanAll(mix, [&](int32_t& s, std::string& p) {
         return sm.GetNextNumber(mix, true, true, s, p);
       })) {
    for (size_t i = 0; i < n.size(); ++i) FUZZ_CHECK(IsDigit(n[i]) || n[i] == '.' || (i == 0 && IsNumberChar(n[i])));
  }
  ScanAll(mix, [&](int32_t& s, std::string& p) { return sm.GetNextNumber01(mix, true, true, s, p); }, true);
  // Words hold no digit.
  for (const std::string& w : ScanAll(mix, [&](int32_t& s, std::string& p) {
         return sm.GetNextAlphabet(mix, false, true, s, p);
       }))
    FUZZ_CHECK(std::none_of(w.begin(), w.end(), IsDigit));
  for (const std::string& w : ScanAll(mix, [&](int32_t& s, std::string& p) {
         return sm.GetNextAlphabet01(mix, dividers, false, true, s, p);
       }))
    FUZZ_CHECK(std::none_of(w.begin(), w.end(), [&](char c) { return IsDigit(c) || dividers.find(c) != std::string::npos; }));

  // Fields are the maximal runs between dividers: together they are the text without them.
  const std::vector<std::string> fields = ScanAll(mix, [&](int32_t& s, std::string& p) {
    return sm.GetNextField(mix, dividers, true, s, p);
  });
  std::string joined, stripped;
  for (const std::string& f : fields) joined += f;
  for (char c : mix)
    if (dividers.find(c) == std::string::npos) stripped += c;
  FUZZ_CHECK(joined == stripped);
  TStringList list;
  sm.DivideString02(dividers, mix, &list);
  FUZZ_CHECK(list.Count() == static_cast<int32_t>(fields.size()));
  for (int32_t i = 0; i < list.Count(); ++i) FUZZ_CHECK(list[i] == fields[static_cast<size_t>(i)]);
  int32_t taken = 0;
  T256Strings many;
  sm.GetT256Strings(mix, dividers, false, taken, many);
  FUZZ_CHECK(taken == static_cast<int32_t>(std::min<size_t>(fields.size(), 256)));
  for (int32_t i = 0; i < taken; ++i) FUZZ_CHECK(many[static_cast<size_t>(i)] == fields[static_cast<size_t>(i)]);

  // Splitting at a divider string: no piece holds the divider.
  TStringArray pieces;
  sm.DivideString(dividers, mix, pieces);
  if (!dividers.empty() && !mix.empty()) {
    FUZZ_CHECK(!pieces.empty());
    for (const std::string& p : pieces) FUZZ_CHECK(p.find(dividers) == std::string::npos);
    if (mix.find(dividers) == std::string::npos) FUZZ_CHECK(pieces.size() == 1 && pieces[0] == mix);
  }

  // Number runs: the list form and the 256-run array form agree; runs alternate in kind.
  std::unique_ptr<TStringList> runs;
  TStringArray runArray;
  sm.DivideStringNum(mix, runs);
  sm.DivideStringNum(mix, runArray);
  FUZZ_CHECK(runArray.size() == std::min<size_t>(static_cast<size_t>(runs->Count()), 256));
  for (size_t i = 0; i < runArray.size(); ++i) {
    FUZZ_CHECK(runArray[i] == (*runs)[static_cast<int32_t>(i)]);
    const bool num = IsNumberChar(runArray[i][0]);
    for (char c : runArray[i]) FUZZ_CHECK(IsNumberChar(c) == num);
    if (i > 0) FUZZ_CHECK(IsNumberChar(runArray[i - 1][0]) != num);
  }

  // Cleaning is idempotent and leaves no run of spaces.
  std::string regular = mix;
  sm.RegularString(regular);
  FUZZ_CHECK(regular.find("  ") == std::string::npos);
  std::string twice = regular;
  sm.RegularString(twice);
  FUZZ_CHECK(twice == regular);
  std::string trimmed = mix;
  sm.TrimLeadTailBlank(trimmed);
  std::string trimmedTwice = trimmed;
  sm.TrimLeadTailBlank(trimmedTwice);
  FUZZ_CHECK(trimmed == trimmedTwice);

  // PosEx against the plain search of the same range; GetSubString against PosEx.
  const int32_t len = static_cast<int32_t>(mix.size());
  const int32_t pos = sm.PosEx(dividers, mix, from, to);
  const int32_t lo = std::max(from, 1), hi = std::min(to, len);
  if (hi < lo) {
    FUZZ_CHECK(pos == -1);
  } else if (dividers.empty()) {
    FUZZ_CHECK(pos == 0);
  } else {
    const size_t at = mix.substr(static_cast<size_t>(lo - 1), static_cast<size_t>(hi - lo + 1)).find(dividers);
    FUZZ_CHECK(pos == (at == std::string::npos ? 0 : static_cast<int32_t>(at) + 1));
  }
  int32_t subLen = 0, atId = 0;
  const bool found = sm.GetSubString(dividers, mix, &from, &to, subLen, atId);
  FUZZ_CHECK(found == (atId > 0));
  if (found) FUZZ_CHECK(mix.compare(static_cast<size_t>(atId - 1), dividers.size(), dividers) == 0);
  if (!dividers.empty() && !mix.empty() && to <= len && lo <= to)
    FUZZ_CHECK(atId == (pos > 0 ? lo + pos - 1 : 0));
  return 0;
}
