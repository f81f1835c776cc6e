/*
 * Checks the string manager's cleaning, searching, scanning, dividing and number reading, largely
 * against tables of inputs and expected results. The tests reach the one global manager through
 * SM(), and SCOPED_TRACE names the running case so that a failure points to its row. Results come
 * back through reference parameters, many of which start with a marker such as 99, "stale" or
 * -777, so that an output left untouched can be told from one that was written. The scanner walks
 * carry startID from one call to the next, so there the order of the steps matters.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "UtyStringManager.h"

namespace {

// The reference is const, so a method called through it has to be a const member. Instance() is
// dereferenced without a null test; the first test below asserts that it is not null.
const TStringManager& SM() { return *TStringManager::Instance(); }

std::vector<std::string> ToVector(const TStringList& l) { return l.Strings(); }

TEST(StringManager, IsTheGlobalManager) {
  // ASSERT rather than EXPECT, because the next line dereferences the pointer and must not run
  // when it is null.
  ASSERT_NE(TStringManager::Instance(), nullptr);
  EXPECT_EQ(SM().UnitFileName(), "TStringManager");
}

// ---------------------------------------------------------------------------------------
TEST(StringManager, Cleaning) {
  enum Op { Regular, Trim, NoBlanks, DelX, DelXY };
  // DelX and DelXY differ only in the text they delete. That text is fixed in the switch below,
  // since a case has no field for it.
  struct Case { const char* name; Op op; std::string in, out; };
  const Case cases[] = {
      {"regular collapses and trims", Regular, "  a   b  ", "a b"},
      {"regular keeps tabs", Regular, " a\t\tb", "a\t\tb"},
      {"regular of blanks is one blank", Regular, "    ", " "},
      {"regular of empty", Regular, "", ""},
      {"trim tab and spaces to empty", Trim, "\t  ", ""},
      {"trim both ends, inner kept", Trim, "\t a  b \t", "a  b"},
      {"delete all blanks keeps tabs", NoBlanks, " a b\t c ", "ab\tc"},
      {"delete one character", DelX, "x1xx2x", "12"},
      {"longer delCh matches nothing", DelXY, "xyxy", "xyxy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cleaning methods change their argument in place, so each case works on a copy of its
    // constant input.
    std::string s = c.in;
    switch (c.op) {
      case Regular: SM().RegularString(s); break;
      case Trim: SM().TrimLeadTailBlank(s); break;
      case NoBlanks: SM().DeleteAllBlank(s); break;
      case DelX: SM().DeleteCharacter("x", s); break;
      case DelXY: SM().DeleteCharacter("xy", s); break;
    }
    EXPECT_EQ(s, c.out);
  }
}

// ---------------------------------------------------------------------------------------
TEST(StringManager, PosExWithinRange) {
  // fr and to are 1-based and inclusive, and the result counts from fr: the b at position 4 of
  // "abcb", searched in 3..4, gives 4 - 3 + 1 = 2. A result of 0 means no match in the range, and
  // -1 that no range is left once its ends are brought into the string, as with 5..9, whose end
  // drops to 4.
  struct Case { const char* sub; const char* str; int32_t fr, to, expected; };
  const Case cases[] = {
      {"b", "abcb", 3, 4, 2},    // counted from the range start
      {"b", "abcb", 1, 10, 2},   // end lowered to the length
      {"b", "abcb", 3, 2, -1},   // empty range
      {"b", "abcb", 5, 9, -1},   // start past the end
      {"x", "abcb", 1, 4, 0},
      {"", "abcb", 1, 4, 0},
      {"cb", "abcb", 3, 3, 0},   // a match must lie wholly inside the range
      {"a", "abcb", -5, 2, 1},   // start below 1 read as 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sub) + " in " + c.str + " " + std::to_string(c.fr) + ".." + std::to_string(c.to));
    EXPECT_EQ(SM().PosEx(c.sub, c.str, c.fr, c.to), c.expected);
  }
}

TEST(StringManager, GetSubStringGivesAbsolutePosition) {
  // useSt and useEn choose between passing the bound and passing null, which stands for that end
  // of the string. atId is counted from the start of the string, 0 when the text is absent and -1
  // when the range or the input is unusable. Unlike PosEx, an end past the length is refused: 3..5
  // in the four characters of "abcb" gives false and -1.
  struct Case { const char* name; const char* sub; const char* str; int32_t st, en; bool useSt, useEn;
                bool found; int32_t len, atId; };
  const Case cases[] = {
      {"range 3..4", "b", "abcb", 3, 4, true, true, true, 1, 4},
      {"whole string", "b", "abcb", 0, 0, false, false, true, 1, 2},
      {"absent", "z", "abc", 0, 0, false, false, false, 1, 0},
      {"end past length", "b", "abcb", 3, 5, true, true, false, 1, -1},
      {"start 0 read as 1", "a", "abcb", 0, 2, true, true, true, 1, 1},
      {"start below 1 read as 1", "b", "abcb", -7, 3, true, true, true, 1, 2},
      {"start below 1, end before 1", "a", "abcb", -7, 0, true, true, false, 1, -1},
      {"start after end", "a", "abcb", 3, 2, true, true, false, 1, -1},
      {"empty substring", "", "abc", 0, 0, false, false, false, 0, -1},
      {"empty string", "a", "", 0, 0, false, false, false, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No case expects 99, so both outputs are shown to be written on the failing paths as well.
    int32_t len = 99, at = 99;
    const bool r = SM().GetSubString(c.sub, c.str, c.useSt ? &c.st : nullptr, c.useEn ? &c.en : nullptr, len, at);
    EXPECT_EQ(r, c.found);
    EXPECT_EQ(len, c.len);
    EXPECT_EQ(at, c.atId);
  }
}

// ---------------------------------------------------------------------------------------
// Scanners: each case walks a line call by call and checks piece, position and result.
enum class Scan { Number, Number01, Alphabet, Alphabet01, Field };
// startAfter is the 1-based position left in startID by the call, so one past the length means
// that the line is used up.
struct Step { std::string piece; int32_t startAfter; bool result; };
struct Walk {
  const char* name;
  Scan scan;
  std::string text, extra;  // extra: divider set (Field) or extra dividers (Alphabet01)
  bool jumpToNext, jumpStart;
  int32_t start;
  std::vector<Step> steps;
};

// The two number scanners and GetNextAlphabet ignore extra, and the field scanner ignores
// jumpStart. startID is both input and output: the call starts there and leaves the place for the
// next one.
bool RunScan(const Walk& w, int32_t& startID, std::string& piece) {
  switch (w.scan) {
    case Scan::Number: return SM().GetNextNumber(w.text, w.jumpToNext, w.jumpStart, startID, piece);
    case Scan::Number01: return SM().GetNextNumber01(w.text, w.jumpToNext, w.jumpStart, startID, piece);
    case Scan::Alphabet: return SM().GetNextAlphabet(w.text, w.jumpToNext, w.jumpStart, startID, piece);
    case Scan::Alphabet01:
      return SM().GetNextAlphabet01(w.text, w.extra, w.jumpToNext, w.jumpStart, startID, piece);
    case Scan::Field: return SM().GetNextField(w.text, w.extra, w.jumpToNext, startID, piece);
  }
  return false;
}

TEST(StringManager, ScannersWalkALine) {
  // With both jumps, "12 34 56" moves from 1 to 4, 7 and 9, the start of each next number and then
  // one past the end. Without them startID rests on the last digit, so a second call on "12 34"
  // reads "2" again and a caller has to step on by itself. False alone does not mean the end of
  // the line: "ab12" first gives false but moves to 3, and the next call reads "12".
  const Walk walks[] = {
      {"numbers with both jumps", Scan::Number, "12 34 56", "", true, true, 1,
       {{"12", 4, true}, {"34", 7, true}, {"56", 9, true}, {"", 9, false}}},
      {"number without jumps stops on its last digit", Scan::Number, "12 34", "", false, false, 1,
       {{"12", 2, true}, {"2", 2, true}}},
      {"a sign only leads a number", Scan::Number, "-1-2", "", true, true, 1,
       {{"-1", 3, true}, {"-2", 5, true}, {"", 5, false}}},
      {"a start on a letter gives nothing but jumps", Scan::Number, "ab12", "", true, true, 1,
       {{"", 3, false}, {"12", 5, true}}},
      {"a start below 1 reads from 1", Scan::Number, "7", "", true, true, -3, {{"7", 2, true}}},
      {"lone sign joins the next number", Scan::Number01, "- 5", "", true, true, 1, {{"-5", 4, true}}},
      {"lone sign without jumps terminates", Scan::Number01, "- 5", "", false, false, 1, {{"-", 1, true}}},
      {"trailing lone sign", Scan::Number01, "x -", "", true, true, 3, {{"", 4, false}}},
      {"second sign wins", Scan::Number01, "+ -7", "", true, true, 1, {{"-7", 5, true}}},
      {"words between numbers", Scan::Alphabet, "X12.5Y-3", "", true, true, 1,
       {{"X", 6, true}, {"Y", 9, true}, {"", 9, false}}},
      {"a sign before a letter is a word character", Scan::Alphabet, "ab-cd", "", false, false, 1,
       {{"ab-cd", 5, true}}},
      {"word without jumps stops on its last letter", Scan::Alphabet, "ab1", "", false, false, 1,
       {{"ab", 2, true}}},
      {"words with extra dividers", Scan::Alphabet01, "G01X12;Y-3", ";", false, true, 1,
       {{"G", 2, true}, {"X", 5, true}, {"Y", 9, true}, {"", 11, false}}},
      {"extra dividers skipped after a word", Scan::Alphabet01, "AB;;CD", ";", false, true, 1,
       {{"AB", 5, true}, {"CD", 7, true}, {"", 7, false}}},
      {"fields skip runs of dividers", Scan::Field, "1,,2,3", ",", true, false, 1,
       {{"1", 4, true}, {"2", 6, true}, {"3", 7, true}, {"", 7, false}}},
      {"field without jump stops on the divider", Scan::Field, ",,a,b", ",", false, false, 1,
       {{"a", 4, true}, {"b", 6, true}}},
      {"only dividers remain", Scan::Field, "a,,", ",", true, false, 1, {{"a", 2, true}, {"", 4, false}}},
      {"divider set", Scan::Field, "a b;c", " ;", true, false, 1, {{"a", 3, true}, {"b", 5, true}, {"c", 6, true}}},
  };
  for (const Walk& w : walks) {
    SCOPED_TRACE(w.name);
    // Set once per walk and not per step, so each call resumes where the one before it stopped.
    int32_t startID = w.start;
    for (size_t i = 0; i < w.steps.size(); ++i) {
      SCOPED_TRACE("call " + std::to_string(i + 1));
      // Refilled before every call, so a scanner that finds nothing must still empty the piece to
      // pass.
      std::string piece = "stale";
      const bool r = RunScan(w, startID, piece);
      EXPECT_EQ(piece, w.steps[i].piece);
      EXPECT_EQ(startID, w.steps[i].startAfter);
      EXPECT_EQ(r, w.steps[i].result);
    }
  }
}

// ---------------------------------------------------------------------------------------
TEST(StringManager, DivideStringAtDivider) {
  using V = std::vector<std::string>;
  // The two forms have their own expected columns because they differ on text that ends in the
  // divider: "a,b," gives the array a last empty piece, while the list stops after b.
  struct Case { const char* name; const char* div; const char* str; V array, list; };
  const Case cases[] = {
      {"runs reduced, last trimmed", ",", "a,,b, c ", {"a", "b", "c"}, {"a", "b", "c"}},
      {"ends in the divider", ",", "a,b,", {"a", "b", ""}, {"a", "b"}},
      {"no divider", ",", "abc", {"abc"}, {"abc"}},
      {"leading divider", ",", ",a", {"", "a"}, {"", "a"}},
      {"inner pieces untrimmed, tab trimmed at the end", ",", "a , b\t", {"a ", "b"}, {"a ", "b"}},
      {"long divider not reduced", "::", "a::::b", {"a", "", "b"}, {"a", "", "b"}},
      {"empty divider", "", "a,b", {}, {}},
      {"empty string", ",", "", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The old entry must vanish even when nothing is divided, as with an empty divider or an empty
    // string.
    TStringArray a = {"stale"};
    SM().DivideString(c.div, c.str, a);
    EXPECT_EQ(a, c.array);
    TStringList l;
    l.Add("stale");
    SM().DivideString01(c.div, c.str, &l);
    EXPECT_EQ(ToVector(l), c.list);
  }
  SM().DivideString01(",", "a,b", nullptr);  // a null list is left alone

  TStringList fields;
  // Here each character of the first argument is a divider by itself and empty pieces are dropped.
  // The leading ";" therefore gives no piece, while DivideString above turns a leading divider
  // into an empty one.
  SM().DivideString02(",;", ";a,;b;;c,", &fields);
  EXPECT_EQ(ToVector(fields), (V{"a", "b", "c"}));
}

TEST(StringManager, DivideStringNumCutsRuns) {
  using V = std::vector<std::string>;
  // runs is the plain cut and runsE the cut that keeps a lower-case exponent inside its number:
  // "1.5e-3x" is four runs in the first and two in the second. Blanks are also collapsed on the
  // way, as the two blanks after 12 in "12  ab" come back as one.
  struct Case { const char* name; const char* str; V runs, runsE; };
  const Case cases[] = {
      {"letters and signed numbers", "X12.5Y-3", {"X", "12.5", "Y", "-3"}, {"X", "12.5", "Y", "-3"}},
      {"leading blanks removed", "  12ab", {"12", "ab"}, {"12", "ab"}},
      {"blanks are other characters", "12  ab", {"12", " ab"}, {"12", " ab"}},
      {"exponent", "1.5e-3x", {"1.5", "e", "-3", "x"}, {"1.5e-3", "x"}},
      {"upper-case E is a letter", "1E5", {"1", "E", "5"}, {"1", "E", "5"}},
      {"empty", "", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TStringArray a;
    SM().DivideStringNum(c.str, a);
    EXPECT_EQ(a, c.runs);
    // The array still holds the runs of the call above, so this also shows that old entries are
    // replaced and not added to.
    SM().DivideStringNum_e(c.str, a);
    EXPECT_EQ(a, c.runsE);
    std::unique_ptr<TStringList> list;
    SM().DivideStringNum(c.str, list);  // a null list variable gets a new list
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ToVector(*list), c.runs);
    // Only the address is kept, to show that the second call refills the same object. The
    // unique_ptr goes on owning the list.
    TStringList* kept = list.get();
    SM().DivideStringNum(c.str, list);  // an existing list is cleared and reused
    EXPECT_EQ(list.get(), kept);
    EXPECT_EQ(ToVector(*list), c.runs);
  }
}

TEST(StringManager, DivideStringNumArrayKeeps256Runs) {
  std::string text;
  // Run i is "1" for an even i and "a" for an odd one, so entries 254 and 255 below show that the
  // first 256 runs are kept and the later ones dropped.
  for (int i = 0; i < 200; ++i) text += "1a";  // 400 runs
  TStringArray a;
  SM().DivideStringNum(text, a);
  ASSERT_EQ(a.size(), 256u);
  EXPECT_EQ(a[254], "1");
  EXPECT_EQ(a[255], "a");
  std::unique_ptr<TStringList> list;
  SM().DivideStringNum(text, list);
  EXPECT_EQ(list->Count(), 400);  // the list form is not limited
}

TEST(StringManager, GetT256Strings) {
  // With addDiv the whole div text goes in front of a field, not just the character that was met:
  // ";:a;b" cut by ";:" gives ";:b" although only ";" stands before b. The first field gets it
  // only when the text begins with a divider.
  struct Case { const char* name; std::string text, div; bool addDiv; std::vector<std::string> fields; };
  const Case cases[] = {
      {"fields", "a,b,,c", ",", false, {"a", "b", "c"}},
      {"divider in front after the first", "a,b", ",", true, {"a", ",b"}},
      {"and before the first when the text begins with it", ",a,b", ",", true, {",a", ",b"}},
      {"whole divider text put in front", ";:a;b", ";:", true, {";:a", ";:b"}},
      {"nothing", ",,,", ",", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    T256Strings s;
    s.fill("stale");
    int32_t n = -1;
    // The result is true exactly when at least one field was found.
    EXPECT_EQ(SM().GetT256Strings(c.text, c.div, c.addDiv, n, s), !c.fields.empty());
    ASSERT_EQ(n, static_cast<int32_t>(c.fields.size()));
    // Slots past the count must hold "0", neither an empty string nor the old content.
    for (size_t i = 0; i < s.size(); ++i) EXPECT_EQ(s[i], i < c.fields.size() ? c.fields[i] : "0") << i;
  }
  std::string many;
  // Field i has the text of i, so s[255] being "255" shows that the first 256 of the 300 fields
  // are the ones kept.
  for (int i = 0; i < 300; ++i) many += std::to_string(i) + ",";
  T256Strings s;
  int32_t n = 0;
  EXPECT_TRUE(SM().GetT256Strings(many, ",", false, n, s));
  EXPECT_EQ(n, 256);
  EXPECT_EQ(s[255], "255");
}

// ---------------------------------------------------------------------------------------
TEST(StringManager, FixedFormatNumbers) {
  enum Form { Lead, Tail, Dec };
  // N is the number of decimals and M the number of integer digits. The lead form divides the
  // digits by 10^N, so "12345" with N = 4 is 1.2345. The tail form first pads zeros on the right
  // up to M + N digits: "12" with 2 and 4 becomes 120000, then 12.0. Text with more digits than
  // that is not cut, so "1234567" gives 123.4567.
  struct Case { const char* name; Form form; const char* text; int32_t M, N; double expected; };
  // Malformed or overflowing fixed-format text leaves the output as it was, without an exception,
  // so those cases expect this start value back.
  const double kUnchanged = -777.0;
  const Case cases[] = {
      {"lead zeros omitted", Lead, "12345", 2, 4, 1.2345},
      {"lead form with a point reads a real", Lead, "1.5", 2, 4, 1.5},
      {"lead form, 10 digits (needs 64 bits)", Lead, "3000000000", 4, 6, 3000.0},
      {"lead form, negative", Lead, "-5", 2, 4, -0.0005},
      {"lead form, malformed", Lead, "12a", 2, 4, kUnchanged},
      {"lead form, comma is malformed", Lead, "1,5", 2, 4, kUnchanged},
      {"lead form, empty", Lead, "", 2, 4, kUnchanged},
      {"tail zeros omitted", Tail, "12", 2, 4, 12.0},
      {"tail form, negative", Tail, "-12", 2, 4, -12.0},
      {"tail form, plus sign", Tail, "+12", 2, 4, 12.0},
      {"tail form, all digits given", Tail, "123456", 2, 4, 12.3456},
      {"tail form, more digits than M + N", Tail, "1234567", 2, 4, 123.4567},
      {"tail form, padded past 32 bits", Tail, "3", 4, 6, 3000.0},
      {"tail form, empty pads to zero", Tail, "", 2, 4, 0.0},
      {"tail form, malformed", Tail, "1x", 2, 4, kUnchanged},
      {"tail form, overflow", Tail, "99999999999999999999", 2, 4, kUnchanged},
      {"decimal", Dec, "-2.5e3", 0, 0, -2500.0},
      {"decimal with blanks", Dec, " 3.25 ", 0, 0, 3.25},
      {"decimal, no integer digits", Dec, ".5", 0, 0, 0.5},
      {"decimal, trailing point", Dec, "+5.", 0, 0, 5.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double v = kUnchanged;
    switch (c.form) {
      case Lead: SM().StringToDecimal_LeadZeroOmitted(c.text, c.M, c.N, v); break;
      case Tail: SM().StringToDecimal_TailZeroOmitted(c.text, c.M, c.N, v); break;
      case Dec: SM().StringToDecimal_Decimal(c.text, c.M, c.N, v); break;
    }
    EXPECT_EQ(v, c.expected);  // exact: the nearest double to the decimal value
  }
}

// A second sign is malformed in every reader, whichever the signs are.
TEST(StringManager, SecondSignIsMalformedInEveryReader) {
  for (const char* text : {"+-6", "-+6", "++6", "--6"}) {
    SCOPED_TRACE(text);
    double v = 1.0;
    // The two fixed-format readers ignore the bad text silently, while the real reader raises. A
    // caller that needs to notice bad fixed-format text has to compare the output with what it
    // held before.
    SM().StringToDecimal_LeadZeroOmitted(text, 2, 1, v);
    EXPECT_EQ(v, 1.0);
    SM().StringToDecimal_TailZeroOmitted(text, 2, 1, v);
    EXPECT_EQ(v, 1.0);
    EXPECT_THROW(SM().StringToDecimal_Decimal(text, 2, 1, v), EConvertError);
    // The added point makes the lead form read a real, so the same bad sign now raises instead of
    // being ignored.
    EXPECT_THROW(SM().StringToDecimal_LeadZeroOmitted(std::string(text) + ".5", 2, 1, v), EConvertError);
    // Puts the double sign into the exponent, for example "1e+-6", which has to be refused just
    // like one in front.
    EXPECT_THROW(SM().StringToDecimal_Decimal(std::string("1e") + text, 2, 1, v), EConvertError);
    EXPECT_EQ(v, 1.0);
  }
}

TEST(StringManager, MalformedRealsRaise) {
  // "inf", "nan" and "0x10" are here because strtod accepts them, so a reader built on it alone
  // would let them through.
  for (const char* text : {"", "abc", "1,5", "inf", "nan", "0x10", "1e", "--1", "+", ".", "1.5.2", "1e5x"}) {
    SCOPED_TRACE(text);
    double v = 1.0;
    EXPECT_THROW(SM().StringToDecimal_Decimal(text, 0, 0, v), EConvertError);
    // The point is added only to send the text down the lead form's real-number path; none of
    // these texts becomes valid by it.
    EXPECT_THROW(SM().StringToDecimal_LeadZeroOmitted(std::string(text) + ".", 2, 4, v), EConvertError);
    EXPECT_EQ(v, 1.0);
  }
}

// Every 4-decimal fixed-format value must read as the same double as its decimal text.
TEST(StringManager, FixedFormatMatchesDecimalReading) {
  for (int32_t i = -99999; i <= 99999; ++i) {
    // The parts are printed from the absolute value and the sign separately. For -5 the integer
    // part is 0, which has no sign of its own, so "-0.0005" would otherwise lose its minus.
    const int32_t a = i < 0 ? -i : i;
    char text[32];
    std::snprintf(text, sizeof text, "%s%d.%04d", i < 0 ? "-" : "", a / 10000, a % 10000);
    double fixed = 0, decimal = 0;
    SM().StringToDecimal_LeadZeroOmitted(std::to_string(i), 2, 4, fixed);
    SM().StringToDecimal_Decimal(text, 2, 4, decimal);
    // ASSERT stops at the first mismatch, where EXPECT could report up to 199999 of them.
    ASSERT_EQ(fixed, decimal) << text;
  }
}

}  // namespace
