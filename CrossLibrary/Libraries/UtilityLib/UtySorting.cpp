// Sorting in the data manager: the one quicksort over pointer lists and number arrays, its
// grouped two-member form, and the sort lists with their XY rows.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "UtyDataManager.h"
#include "UtyDataManagerInternal.h"

using UtyDataDetail::Ascending;
using UtyDataDetail::Descending;
using UtyDataDetail::FloatMemberKey;
using UtyDataDetail::FreeAllItems;
using UtyDataDetail::HoareSort;
using UtyDataDetail::IntMemberKey;
using UtyDataDetail::PointerKey;
using UtyDataDetail::SortSlots;

namespace {

// Identity key for plain number arrays: each element is its own sort key, so HoareSort can run on
// values as well as on record pointers.
struct Itself {
  template <class T>
  T operator()(T v) const { return v; }
};

// The sort range of a container of `count` entries. The start is clamped into 0..last; the
// end too when clampEnd, otherwise an end past the last entry raises the list's index error.
// False when there is nothing to sort (fewer than 2 entries, or the end at or below the start).
bool SortRange(int32_t count, const int32_t* pStartID, const int32_t* pEndID, bool clampEnd, const TList* list,
               int32_t& lo, int32_t& hi) {
  // This test comes before the end is looked at, so a container of 0 or 1 entries returns false
  // even when the given end lies far outside it.
  if (count < 2) return false;
  const int32_t last = count - 1;
  // A null pointer stands for the matching end of the container, so passing two nulls sorts
  // everything. With 5 entries, a start of -3 becomes 0 and a start of 9 becomes 4, which leaves
  // nothing to sort.
  lo = std::clamp(pStartID ? *pStartID : 0, 0, last);
  hi = pEndID ? *pEndID : last;
  // With 5 entries and an end of 9, clamping gives 4, while the other branch asks the list for
  // entry 9 to raise the error. A negative end is left alone there and simply fails the final lo <
  // hi test.
  if (clampEnd)
    hi = std::clamp(hi, 0, last);
  else if (hi > last && list != nullptr)
    (void)list->Get(hi);  // raises the list's own index error
  return lo < hi;
}

// Shared path of the single-key list sorts. It reorders the list's slots in place and leaves the
// records where they are, so pointers to records held elsewhere stay valid.
template <class KeyOf, class Before>
void SortList(TList* list, const int32_t* pStartID, const int32_t* pEndID, bool clampEnd, KeyOf keyOf,
              Before before) {
  if (list == nullptr) return;
  int32_t lo, hi;
  // The range is settled before any slot moves, so an index error leaves the list in its old
  // order. Ties are not stable: two entries with equal keys swap places, because the partition
  // exchanges them even when neither comes before the other.
  if (SortRange(list->Count(), pStartID, pEndID, clampEnd, list, lo, hi)) SortSlots(list->List(), lo, hi, keyOf, before);
}

// Sorts the values themselves. Both bounds are clamped and no list is passed, so an end outside
// the array never raises an index error here.
template <class T, class Before>
void SortArray(std::vector<T>& a, const int32_t* pStartID, const int32_t* pEndID, Before before) {
  int32_t lo, hi;
  // Positions are 32-bit, so a larger array is returned unsorted rather than having its size cut
  // off in the cast below.
  if (a.size() > static_cast<size_t>(INT32_MAX)) return;
  if (SortRange(static_cast<int32_t>(a.size()), pStartID, pEndID, true, nullptr, lo, hi))
    HoareSort(a.data(), lo, hi, Itself{}, before);
}

// Sorts lo..hi by member 1, then every run of neighbours within aTol1 of their predecessor by
// member 2.
template <class Before>
void SortBy2Members(TList* list, int32_t MemberOffset1, int32_t MemberOffset2, double aTol1,
                    const int32_t* pStartID, const int32_t* pEndID, Before before) {
  if (list == nullptr || list->Count() < 2) return;
  const int32_t last = list->Count() - 1;
  int32_t lo = std::clamp(pStartID ? *pStartID : 0, 0, last);
  int32_t hi = std::clamp(pEndID ? *pEndID : last, 0, last);
  // Reversed bounds are accepted here, unlike in SortRange, where an end below the start means no
  // sorting: 6 and 2 sort entries 2 to 6.
  if (hi < lo) std::swap(lo, hi);
  if (lo == hi) return;
  void** a = list->List();
  const FloatMemberKey m1{MemberOffset1}, m2{MemberOffset2};
  SortSlots(a, lo, hi, m1, before);
  int32_t groupStart = lo;
  for (int32_t i = lo + 1; i <= hi; ++i) {
    // Each entry is compared with its neighbour, not with the start of the group, so groups can
    // chain: 1.0, 1.4 and 1.8 with a tolerance of 0.5 form one group although its ends are 0.8
    // apart. The absolute value makes the test work for descending order too.
    if (std::fabs(m1(a[i]) - m1(a[i - 1])) > aTol1) {
      // A group is sorted only once the gap after it is found. Sorting earlier would disturb the
      // member 1 order that the neighbour test still has to read. Inside a finished group, only
      // member 2 decides the order.
      SortSlots(a, groupStart, i - 1, m2, before);
      groupStart = i;
    }
  }
  // The last group has no gap after it to trigger its sort, so it is closed here; when no gap was
  // found at all, this covers the whole range.
  SortSlots(a, groupStart, hi, m2, before);
}

// Creates a record and hands it to the list. It starts zeroed, so members the caller does not fill
// in read as 0. The returned pointer is for filling in the record, which the list's clearing or
// deletion later frees.
template <class TItem>
TItem* AddSortItem(TList* list) {
  if (list == nullptr) return nullptr;
  TItem* item = NewZeroedHeapRecord<TItem>();
  try {
    // Until Add succeeds, nothing else refers to the record, so a failure must free it here before
    // the exception goes on to the caller.
    list->Add(item);
  } catch (...) {
    FreeHeapRecord(item);
    throw;
  }
  return item;
}

// Frees the items for which `doomed` holds and closes the gaps in one pass.
template <class Pred>
void RemoveItemsIf(TList* list, Pred doomed) {
  if (list == nullptr) return;
  // Every slot must hold a TXYSortItem, since the predicate reads it as one.
  void** a = list->List();
  int32_t kept = 0;
  for (int32_t i = 0; i < list->Count(); ++i) {
    if (doomed(static_cast<const TXYSortItem*>(a[i]))) {
      // A borrowed item only loses its mark and its slot; the record itself is left to its owner.
      if (!list->ReleaseBorrowMark(a[i])) FreeHeapRecord(a[i]);
    } else
      a[kept++] = a[i];
  }
  list->SetCount(kept);
}

// Offsets of the coordinates from the start of the record, through the nested point, so that
// FloatMemberKey can read them directly.
constexpr int32_t kXsX = static_cast<int32_t>(offsetof(TXYSortItem, xsXY) + offsetof(TFPoint, X));
constexpr int32_t kXsY = static_cast<int32_t>(offsetof(TXYSortItem, xsXY) + offsetof(TFPoint, Y));

}  // namespace

// Items still in the list are freed with it, so pointers returned by the Add methods must not be
// used after that.
TOwningSortList::~TOwningSortList() { FreeAllItems(this); }

// ---------------------------------------------------------------------------------------
// Sorting

void TUtyDataManager::IncSortDataByIntMember(TList* list, int32_t MemberOffset, const int32_t* pStartID,
                                             const int32_t* pEndID) const {
  // Integer and pointer sorts pass false for clampEnd, so an end past the last entry is an error;
  // the float sorts pass true and cut it back to the last entry.
  SortList(list, pStartID, pEndID, false, IntMemberKey{MemberOffset}, Ascending{});
}
void TUtyDataManager::DecSortDataByIntMember(TList* list, int32_t MemberOffset, const int32_t* pStartID,
                                             const int32_t* pEndID) const {
  SortList(list, pStartID, pEndID, false, IntMemberKey{MemberOffset}, Descending{});
}
void TUtyDataManager::IncSortDataByFloatMember(TList* list, int32_t MemberOffset, const int32_t* pStartID,
                                               const int32_t* pEndID) const {
  SortList(list, pStartID, pEndID, true, FloatMemberKey{MemberOffset}, Ascending{});
}
void TUtyDataManager::DecSortDataByFloatMember(TList* list, int32_t MemberOffset, const int32_t* pStartID,
                                               const int32_t* pEndID) const {
  SortList(list, pStartID, pEndID, true, FloatMemberKey{MemberOffset}, Descending{});
}
void TUtyDataManager::IncSortTListPointer(TList* list, const int32_t* pStartID, const int32_t* pEndID) const {
  SortList(list, pStartID, pEndID, false, PointerKey{}, Ascending{});
}
void TUtyDataManager::DecSortTListPointer(TList* list, const int32_t* pStartID, const int32_t* pEndID) const {
  SortList(list, pStartID, pEndID, false, PointerKey{}, Descending{});
}
void TUtyDataManager::IncSortData_IntegerArray(TDynIntegers& aArray, const int32_t* pStartID,
                                               const int32_t* pEndID) const {
  SortArray(aArray, pStartID, pEndID, Ascending{});
}
void TUtyDataManager::DecSortData_IntegerArray(TDynIntegers& aArray, const int32_t* pStartID,
                                               const int32_t* pEndID) const {
  SortArray(aArray, pStartID, pEndID, Descending{});
}
void TUtyDataManager::IncSortData_TFloatArray(TDynFloats& aArray, const int32_t* pStartID,
                                              const int32_t* pEndID) const {
  SortArray(aArray, pStartID, pEndID, Ascending{});
}
void TUtyDataManager::DecSortData_TFloatArray(TDynFloats& aArray, const int32_t* pStartID,
                                              const int32_t* pEndID) const {
  SortArray(aArray, pStartID, pEndID, Descending{});
}

void TUtyDataManager::IncSortDataBy2FloatMembers(TList* list, int32_t MemberOffset1, int32_t MemberOffset2,
                                                 double aTol1, const int32_t* pStartID,
                                                 const int32_t* pEndID) const {
  // aTol1 widens what counts as equal in the first member; with 0, only entries with identical
  // first values are ordered by the second.
  SortBy2Members(list, MemberOffset1, MemberOffset2, aTol1, pStartID, pEndID, Ascending{});
}
void TUtyDataManager::DecSortDataBy2FloatMembers(TList* list, int32_t MemberOffset1, int32_t MemberOffset2,
                                                 double aTol1, const int32_t* pStartID,
                                                 const int32_t* pEndID) const {
  SortBy2Members(list, MemberOffset1, MemberOffset2, aTol1, pStartID, pEndID, Descending{});
}

// ---------------------------------------------------------------------------------------
// Sort lists

PIntSortItem TUtyDataManager::Add_TIntSortList(TIntSortList* aIntSortLst, int32_t aInt, void* pObj) const {
  // A null list yields a null item, which is passed back to the caller instead of being filled in.
  PIntSortItem item = AddSortItem<TIntSortItem>(aIntSortLst);
  if (item != nullptr) {
    item->isInt = aInt;
    item->pObj = pObj;
  }
  return item;
}

PFloatSortItem TUtyDataManager::Add_TFloatSortList(TFloatSortList* aFloatSortLst, double aFloat, void* pObj) const {
  PFloatSortItem item = AddSortItem<TFloatSortItem>(aFloatSortLst);
  if (item != nullptr) {
    item->fsFloat = aFloat;
    item->pObj = pObj;
  }
  return item;
}

PXYSortItem TUtyDataManager::Add_TXYSortList(TXYSortList* aXYSortLst, const TFPoint& aXY, void* pObj) const {
  PXYSortItem item = AddSortItem<TXYSortItem>(aXYSortLst);
  if (item != nullptr) {
    item->xsXY = aXY;
    item->pObj = pObj;
  }
  return item;
}

void TUtyDataManager::Clear_TIntSortList(TIntSortList* aIntSortLst) const { FreeAllItems(aIntSortLst); }
void TUtyDataManager::Clear_TFloatSortList(TFloatSortList* aFloatSortLst) const { FreeAllItems(aFloatSortLst); }
void TUtyDataManager::Clear_TXYSortList(TXYSortList* aXYSortLst) const { FreeAllItems(aXYSortLst); }

void TUtyDataManager::IncSort_TIntSortList_isInt(TIntSortList* aIntSortLst, const int32_t* pStartID,
                                                 const int32_t* pEndID) const {
  IncSortDataByIntMember(aIntSortLst, offsetof(TIntSortItem, isInt), pStartID, pEndID);
}
void TUtyDataManager::DecSort_TIntSortList_isInt(TIntSortList* aIntSortLst, const int32_t* pStartID,
                                                 const int32_t* pEndID) const {
  DecSortDataByIntMember(aIntSortLst, offsetof(TIntSortItem, isInt), pStartID, pEndID);
}
void TUtyDataManager::IncSort_TIntSortList_isInt1(TIntSortList* aIntSortLst, const int32_t* pStartID,
                                                  const int32_t* pEndID) const {
  // Add_TIntSortList leaves isInt1 and isFloat1 at zero, so the caller has to set them through the
  // returned item before sorting by them; otherwise all keys tie.
  IncSortDataByIntMember(aIntSortLst, offsetof(TIntSortItem, isInt1), pStartID, pEndID);
}
void TUtyDataManager::DecSort_TIntSortList_isInt1(TIntSortList* aIntSortLst, const int32_t* pStartID,
                                                  const int32_t* pEndID) const {
  DecSortDataByIntMember(aIntSortLst, offsetof(TIntSortItem, isInt1), pStartID, pEndID);
}
void TUtyDataManager::IncSort_TIntSortList_isFloat1(TIntSortList* aIntSortLst, const int32_t* pStartID,
                                                    const int32_t* pEndID) const {
  IncSortDataByFloatMember(aIntSortLst, offsetof(TIntSortItem, isFloat1), pStartID, pEndID);
}
void TUtyDataManager::DecSort_TIntSortList_isFloat1(TIntSortList* aIntSortLst, const int32_t* pStartID,
                                                    const int32_t* pEndID) const {
  DecSortDataByFloatMember(aIntSortLst, offsetof(TIntSortItem, isFloat1), pStartID, pEndID);
}
void TUtyDataManager::IncSort_TFloatSortList(TFloatSortList* aFloatSortLst, const int32_t* pStartID,
                                             const int32_t* pEndID) const {
  IncSortDataByFloatMember(aFloatSortLst, offsetof(TFloatSortItem, fsFloat), pStartID, pEndID);
}
void TUtyDataManager::DecSort_TFloatSortList(TFloatSortList* aFloatSortLst, const int32_t* pStartID,
                                             const int32_t* pEndID) const {
  DecSortDataByFloatMember(aFloatSortLst, offsetof(TFloatSortItem, fsFloat), pStartID, pEndID);
}

void TUtyDataManager::Delete_TXYSortList(TXYSortList* aXYSortLst, const TFRect& delMinMax) const {
  RemoveItemsIf(aXYSortLst, [&delMinMax](const TXYSortItem* item) {
    const TFPoint& p = item->xsXY;
    // The edges belong to the rectangle, so a point exactly on a border is deleted. Bottom must
    // not exceed Top, nor Left exceed Right, or nothing matches.
    return p.X >= delMinMax.Left && p.X <= delMinMax.Right && p.Y >= delMinMax.Bottom && p.Y <= delMinMax.Top;
  });
}

void TUtyDataManager::Delete_TXYSortList1(TXYSortList* aXYSortLst, int32_t delXsInt) const {
  // After IncSort_TXYSortList_IncY_IncX has numbered the rows, this removes one whole row by its
  // number. Items not yet numbered or set otherwise still hold 0.
  RemoveItemsIf(aXYSortLst, [delXsInt](const TXYSortItem* item) { return item->xsInt == delXsInt; });
}

// Orders the points into rows of rising Y, each running by rising X, and stores the row number,
// counted from 1, in xsInt. The range arguments are not used; the whole list is processed.
void TUtyDataManager::IncSort_TXYSortList_IncY_IncX(TXYSortList* aXYSortLst, double aTol,
                                                    const int32_t* /*pStartID*/, const int32_t* /*pEndID*/) const {
  if (aXYSortLst == nullptr || aXYSortLst->Count() < 2) return;
  void** a = aXYSortLst->List();
  const int32_t n = aXYSortLst->Count();
  const FloatMemberKey y{kXsY}, x{kXsX};
  SortSlots(a, 0, n - 1, y, Ascending{});
  int32_t rowStart = 0;
  int32_t row = 1;
  double rowY = y(a[0]);
  // Captures by reference, so it sees the current rowStart and row; both must be changed only
  // after the finished row has been closed.
  auto closeRow = [&](int32_t end) {
    SortSlots(a, rowStart, end, x, Ascending{});
    for (int32_t k = rowStart; k <= end; ++k) static_cast<PXYSortItem>(a[k])->xsInt = row;
  };
  for (int32_t i = 1; i < n; ++i) {
    // The distance is measured from the row's first, lowest Y, so rows do not chain as the groups
    // in SortBy2Members do: Y values 0, 0.4 and 0.8 with a tolerance of 0.5 give row 1 for the
    // first two and row 2 for the third.
    if (std::fabs(y(a[i]) - rowY) > aTol) {
      closeRow(i - 1);
      rowStart = i;
      // Closing the previous row moved only slots before i, so this entry is still the lowest Y of
      // those remaining.
      rowY = y(a[i]);
      ++row;
    }
  }
  closeRow(n - 1);
}

