// Text toolkit for reading numbers out of loosely formatted lines (coordinate files, palette
// files, view histories): ranged search, blank cleaning, scanners that walk a line from a
// moving 1-based position, splitters, and fixed-format numeric-control numbers. Plain C++;
// numbers are always read with "." as the decimal separator, whatever the process locale.
// Positions count bytes of the std::string (the same as characters for ASCII text).
// Parameters passed by reference (outputs and in-out values) come last in every signature.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "UtyBase.h"


using TStringArray = std::vector<std::string>;
using T256Strings = std::array<std::string, 256>;

// Ordered list of strings; index errors raise EListError.
class TStringList {
public:
  int32_t Count() const { return static_cast<int32_t>(FStrings.size()); }
  int32_t Add(std::string aStr) {
    FStrings.push_back(std::move(aStr));
    return Count() - 1;
  }
  void Clear() { FStrings.clear(); }
  const std::string& operator[](int32_t aIndex) const;
  const std::vector<std::string>& Strings() const { return FStrings; }

private:
  std::vector<std::string> FStrings;
};

class TAbstractStringManager : public TAbstractManager {
public:
  using TAbstractManager::TAbstractManager;
};

class TStringManager : public TAbstractStringManager, public TCountedSingleton<TStringManager> {
public:
  TStringManager() : TAbstractStringManager("TStringManager") {}

  // --- searching ---
  // Position of subStr inside str[frId..toId], counted from frId (1 = at frId); 0 when absent
  // (or subStr is empty); -1 when the range is empty. toId is lowered to the length, frId
  // raised to 1.
  int32_t PosEx(const std::string& subStr, const std::string& str, int32_t frId, int32_t toId) const;
  // Absolute position of subStr within str[*pSttId..*pEndId] (1 and the length when null;
  // a start below 1 is read as 1).
  // subSTrL = length of subStr (0 when either string is empty); atId = -1 for an invalid
  // range, 0 when absent. True when found.
  bool GetSubString(const std::string& subStr, const std::string& str, const int32_t* pSttId,
                    const int32_t* pEndId, int32_t& subSTrL, int32_t& atId) const;

  // --- cleaning ---
  // Trims spaces at both ends and reduces inner runs of spaces to one; spaces only -> " ".
  void RegularString(std::string& str) const;
  // Removes every occurrence of the one character delCh (longer delCh: nothing).
  void DeleteCharacter(const std::string& delCh, std::string& str) const;
  // Trims spaces and tabs at both ends.
  void TrimLeadTailBlank(std::string& str) const;
  // Removes every space (tabs stay).
  void DeleteAllBlank(std::string& str) const;

  // --- splitting ---
  void DivideString(const std::string& divStr, const std::string& Str, TStringArray& Strs) const;
  // As DivideString into a list (cleared first); no entry for an empty text after the last
  // divider. A null list does nothing.
  void DivideString01(const std::string& divStr, const std::string& Str, TStringList* aStrs) const;
  // Every field GetNextField delivers with sDivideChars as the divider set.
  void DivideString02(const std::string& sDivideChars, const std::string& Str, TStringList* aStrs) const;
  // Runs of number characters and runs of other characters, after RegularString. A null list
  // variable gets a new list, an existing one is cleared.
  void DivideStringNum(const std::string& str, std::unique_ptr<TStringList>& Strs) const;
  // The same into an array of at most 256 runs; further runs are dropped.
  void DivideStringNum(const std::string& str, TStringArray& Strs) const;
  // The array form with the lower-case "e" counted as a number character (1.5e-3 is one run).
  void DivideStringNum_e(const std::string& str, TStringArray& Strs) const;

  // --- scanning (startID is 1-based, read and advanced; true when the piece is not empty) ---
  bool GetNextNumber(const std::string& sMix, bool JumpToNextNumberStart, bool JumpToNextStartID,
                     int32_t& startID, std::string& sNumber) const;
  // GetNextNumber that joins a lone sign to the number after it ("- 5" gives "-5").
  bool GetNextNumber01(const std::string& sMix, bool JumpToNextNumberStart, bool JumpToNextStartID,
                       int32_t& startID, std::string& sNumber) const;
  bool GetNextAlphabet(const std::string& sMix, bool JumpToNextAlphabetStart, bool JumpToNextStartID,
                       int32_t& startID, std::string& sAlphabet) const;
  // GetNextAlphabet that also stops at (and skips) the characters of sExtraDiv.
  bool GetNextAlphabet01(const std::string& sMix, const std::string& sExtraDiv, bool JumpToNextAlphabetStart,
                         bool JumpToNextStartID, int32_t& startID, std::string& sAlphabet) const;
  // Next field between dividers; any character of sDivide divides, and runs of dividers
  // never give empty fields.
  bool GetNextField(const std::string& sMix, const std::string& sDivide, bool JumpToNextFieldStart,
                    int32_t& startID, std::string& sField) const;
  // Up to 256 fields into aStrs (unused entries "0"); with addDivStr the fields keep sDiv in
  // front of them. incNum = fields taken; true when any.
  bool GetT256Strings(const std::string& mixStr, const std::string& sDiv, bool addDivStr, int32_t& incNum,
                      T256Strings& aStrs) const;

  // --- fixed-format numbers: M integer digits, N decimal digits ---
  // With ".": a real number (malformed raises EConvertError). Without: an integer / 10^N,
  // a malformed text leaves fVal unchanged.
  void StringToDecimal_LeadZeroOmitted(const std::string& sVal, int32_t M, int32_t N, double& fVal) const;
  // Pads the digits with trailing zeros to M + N, then integer / 10^N; malformed: unchanged.
  void StringToDecimal_TailZeroOmitted(const std::string& sVal, int32_t M, int32_t N, double& fVal) const;
  // A real number; M and N are not used. Malformed raises EConvertError.
  void StringToDecimal_Decimal(const std::string& sVal, int32_t M, int32_t N, double& fVal) const;
};
