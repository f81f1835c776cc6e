// Foundation shared by every module of the library: the counted-singleton manager base
// with its program-wide list of unit names, the pointer list TList, the integer point
// and rectangle of the operating system, the cursor holder TScreen, and the rounding
// helpers. Plain C++; every other module builds on it.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

// 0xAARRGGBB: alpha in bits 24-31, red 16-23, green 8-15, blue 0-7.
using TAlphaColor = uint32_t;

// ---------------------------------------------------------------------------------------
// Operating-system integer point and rectangle (Top <= Bottom on screen).
struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

// ---------------------------------------------------------------------------------------
// Rounding and conversion. Round is half-to-even (0.5 -> 0, 1.5 -> 2, -25.5 -> -26) under
// the default rounding mode. Every double-to-integer conversion goes through SaturateToInt32,
// which never casts NaN, an infinity or an out-of-range value (undefined behaviour in C++):
// NaN gives 0, everything else is clamped to the int32 range.
inline int32_t SaturateToInt32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);  // truncates towards zero, in range
}

// Round half-to-even, saturated to int32.
inline int32_t Round(double v) { return SaturateToInt32(std::nearbyint(v)); }

// Truncation towards zero (Trunc), saturated to int32.
inline int32_t Trunc(double v) { return SaturateToInt32(v); }

// Round half-to-even into 64 bits, saturated.
inline int64_t Round64(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::nearbyint(v);
  if (r >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (r <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(r);
}

// ---------------------------------------------------------------------------------------
// Error raised by list indexing and by the library's range checks.
class EListError : public std::out_of_range {
public:
  using std::out_of_range::out_of_range;
};

// An input/output failure (files of the view history and the palette).
class EInOutError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A text that does not read as a number ("'<text>' is not a valid integer value").
class EConvertError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A failed internal check; the message names the manager that made it.
class EAssertionFailed : public std::logic_error {
public:
  using std::logic_error::logic_error;
};

// Ordered, growable list of untyped pointers. It owns nothing: whoever puts heap records
// into it says who frees them. Index errors raise EListError.
class TList {
public:
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  int32_t Add(void* aItem) {
    FItems.push_back(aItem);
    return Count() - 1;
  }
  void Insert(int32_t aIndex, void* aItem);
  void* Get(int32_t aIndex) const {
    CheckIndex(aIndex);
    return FItems[static_cast<size_t>(aIndex)];
  }
  void Put(int32_t aIndex, void* aItem);
  void* operator[](int32_t aIndex) const { return Get(aIndex); }
  void Delete(int32_t aIndex);
  void Exchange(int32_t aIndex1, int32_t aIndex2);
  void* First() const { return Get(0); }
  void* Last() const { return Get(Count() - 1); }
  int32_t IndexOf(const void* aItem) const;
  void Clear() {
    FItems.clear();
    FBorrowed.clear();
  }

  // Ownership per item. Items added with Add, Insert or Put are the caller's to account
  // for; AddBorrowed adds an item the list must never free (a pointer into another
  // container). The mark belongs to the item, not to its slot, so it survives sorting and
  // reordering through List(); Delete, Put and SetCount drop the marks of items they remove.
  // A pointer held several times counts its borrowed instances.
  int32_t AddBorrowed(void* aItem) {
    FBorrowed.insert(aItem);
    return Add(aItem);
  }
  bool IsBorrowed(int32_t aIndex) const { return FBorrowed.contains(Get(aIndex)); }
  // Drops one borrowed mark of aItem, for a caller that removes one instance of it through
  // List(); true when there was one (the item is then not the caller's to free).
  bool ReleaseBorrowMark(const void* aItem) {
    if (FBorrowed.empty()) return false;
    const auto it = FBorrowed.find(aItem);
    if (it == FBorrowed.end()) return false;
    FBorrowed.erase(it);
    return true;
  }
  bool HoldsBorrowedItems() const { return !FBorrowed.empty(); }
  // Hands every item that is not borrowed to aFree, then empties the list.
  template <class TFree>
  void FreeOwnedAndClear(TFree&& aFree) {
    for (void* item : FItems) {
      if (FBorrowed.empty()) {  // the common case: a list that owns all its items
        aFree(item);
        continue;
      }
      const auto borrowed = FBorrowed.find(item);
      if (borrowed != FBorrowed.end())
        FBorrowed.erase(borrowed);
      else
        aFree(item);
    }
    Clear();
  }

  void SetCount(int32_t aCount);  // grows with nullptr entries or shrinks
  void** List() { return FItems.data(); }

private:
  void CheckIndex(int32_t aIndex) const {
    if (aIndex < 0 || aIndex >= Count()) ThrowIndexError(aIndex);
  }
  [[noreturn]] static void ThrowIndexError(int32_t aIndex);
  std::vector<void*> FItems;
  std::unordered_multiset<const void*> FBorrowed;  // borrowed items, one entry per instance
};

// ---------------------------------------------------------------------------------------
// Program-wide list of unit names: every manager enters its class name at construction.
std::vector<std::string>& UnitNames();

// Root of every manager class. UnitFileName is the class name, fixed at construction.
class TAbstractManager {
public:
  explicit TAbstractManager(std::string aUnitFileName);
  virtual ~TAbstractManager() = default;
  TAbstractManager(const TAbstractManager&) = delete;
  TAbstractManager& operator=(const TAbstractManager&) = delete;

  const std::string& UnitFileName() const { return FUnitFileName; }
  // The settings steps read and write nothing: no setting survives a restart.
  virtual void LoadSettings() {}
  virtual void SaveSettings() {}

private:
  std::string FUnitFileName;
};

// Counted singleton for a manager class T (derive T from TCountedSingleton<T>):
// Create returns the one global instance, making it on first use, and raises the count;
// Free lowers the count and releases the instance when it falls from 1 to 0, clearing the
// global. Instance() is the global (nullptr while none exists).
template <class T>
class TCountedSingleton {
public:
  static T* Create() {
    if (FInstance == nullptr) FInstance = new T();
    ++FRefCount;
    return FInstance;
  }
  static void Free() {
    if (FRefCount <= 0) return;
    if (--FRefCount == 0) {
      delete FInstance;
      FInstance = nullptr;
    }
  }
  static int32_t RefCount() { return FRefCount; }
  static T* Instance() { return FInstance; }

private:
  static inline T* FInstance = nullptr;
  static inline int32_t FRefCount = 0;
};

// ---------------------------------------------------------------------------------------
// Cursor holder. Long operations remember Cursor, set it to crHourGlass and restore it on
// every exit (TCursorGuard does that). Nothing on screen follows the value in this system.
constexpr int32_t crDefault = 0;
constexpr int32_t crHourGlass = -11;

class TScreen {
public:
  int32_t Cursor() const { return FCursor; }
  void SetCursor(int32_t aCursor) { FCursor = aCursor; }

private:
  int32_t FCursor = crDefault;
};

TScreen& Screen();

class TCursorGuard {
public:
  explicit TCursorGuard(int32_t aCursor = crHourGlass) : FSaved(Screen().Cursor()) {
    Screen().SetCursor(aCursor);
  }
  ~TCursorGuard() { Screen().SetCursor(FSaved); }
  TCursorGuard(const TCursorGuard&) = delete;
  TCursorGuard& operator=(const TCursorGuard&) = delete;

private:
  int32_t FSaved;
};
