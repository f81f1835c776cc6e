#include "UtyDataManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------
// Links. Nodes are raw blocks holding the caller's record image, so the links are read and
// written as bytes at the BaseObject offsets, whatever the caller's node type.

pBaseObject NextOf(pBaseObject node) {
  pBaseObject p;
  std::memcpy(&p, reinterpret_cast<const char*>(node) + offsetof(BaseObject, next), sizeof p);
  return p;
}
pBaseObject PriorOf(pBaseObject node) {
  pBaseObject p;
  std::memcpy(&p, reinterpret_cast<const char*>(node) + offsetof(BaseObject, prior), sizeof p);
  return p;
}
void SetNext(pBaseObject node, pBaseObject p) {
  std::memcpy(reinterpret_cast<char*>(node) + offsetof(BaseObject, next), &p, sizeof p);
}
void SetPrior(pBaseObject node, pBaseObject p) {
  std::memcpy(reinterpret_cast<char*>(node) + offsetof(BaseObject, prior), &p, sizeof p);
}

void* CopyRecord(const void* src, int32_t dataSize) { return CopyHeapBlock(src, static_cast<size_t>(dataSize)); }

pBaseObject NewNode(const void* src, int32_t dataSize) {
  return static_cast<pBaseObject>(CopyRecord(src, dataSize));
}

// ---------------------------------------------------------------------------------------
// Keys

struct IntMemberKey {
  int32_t offset;
  int32_t operator()(const void* rec) const {
    int32_t v;
    std::memcpy(&v, static_cast<const char*>(rec) + offset, sizeof v);
    return v;
  }
};
struct FloatMemberKey {
  int32_t offset;
  double operator()(const void* rec) const {
    double v;
    std::memcpy(&v, static_cast<const char*>(rec) + offset, sizeof v);
    return v;
  }
};
struct PointerKey {
  intptr_t operator()(const void* p) const { return reinterpret_cast<intptr_t>(p); }
};
struct Itself {
  template <class T>
  T operator()(T v) const { return v; }
};
struct Ascending {
  template <class K>
  bool operator()(const K& a, const K& b) const { return a < b; }
};
struct Descending {
  template <class K>
  bool operator()(const K& a, const K& b) const { return a > b; }
};

// ---------------------------------------------------------------------------------------
// The library's sort: quicksort with Hoare partitioning on the middle element. The pivot key
// is read once per range; ties end up in the order this exact scheme gives, which callers
// rely on. The smaller part is sorted by recursion and the larger one by the loop, so the
// stack stays O(log n) on any input; the parts are disjoint, so the result is the same as
// sorting both by recursion.
template <class T, class KeyOf, class Before>
void HoareSort(T* a, int32_t lo, int32_t hi, KeyOf keyOf, Before before) {
  while (lo < hi) {
    const auto p = keyOf(a[lo + (hi - lo) / 2]);
    int32_t i = lo;
    int32_t j = hi;
    do {
      while (before(keyOf(a[i]), p)) ++i;
      while (before(p, keyOf(a[j]))) --j;
      if (i <= j) {
        std::swap(a[i], a[j]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (j - lo < hi - i) {
      if (lo < j) HoareSort(a, lo, j, keyOf, before);
      lo = i;
    } else {
      if (i < hi) HoareSort(a, i, hi, keyOf, before);
      hi = j;
    }
  }
}

// Sorts pointer slots by a key read from each record. Large ranges are sorted as (key, slot)
// pairs in a temporary array and the slots written back: the same algorithm on the same keys
// makes the same exchanges, so the order is identical, but every key is read from its record
// once instead of at every comparison.
template <class KeyOf, class Before>
void SortSlots(void** a, int32_t lo, int32_t hi, KeyOf keyOf, Before before) {
  constexpr int32_t kDecorateFrom = 64;
  if (!std::is_same_v<KeyOf, PointerKey> && hi - lo + 1 >= kDecorateFrom) {
    using K = decltype(keyOf(a[lo]));
    std::vector<std::pair<K, void*>> pairs;
    try {
      pairs.reserve(static_cast<size_t>(hi - lo + 1));
    } catch (const std::bad_alloc&) {
      HoareSort(a, lo, hi, keyOf, before);  // no room for the pairs: sort in place
      return;
    }
    for (int32_t k = lo; k <= hi; ++k) pairs.emplace_back(keyOf(a[k]), a[k]);
    HoareSort(pairs.data(), 0, hi - lo, [](const std::pair<K, void*>& e) { return e.first; }, before);
    for (int32_t k = lo; k <= hi; ++k) a[k] = pairs[static_cast<size_t>(k - lo)].second;
  } else {
    HoareSort(a, lo, hi, keyOf, before);
  }
}

// The sort range of a container of `count` entries. The start is clamped into 0..last; the
// end too when clampEnd, otherwise an end past the last entry raises the list's index error.
// False when there is nothing to sort (fewer than 2 entries, or the end at or below the start).
bool SortRange(int32_t count, const int32_t* pStartID, const int32_t* pEndID, bool clampEnd, const TList* list,
               int32_t& lo, int32_t& hi) {
  if (count < 2) return false;
  const int32_t last = count - 1;
  lo = std::clamp(pStartID ? *pStartID : 0, 0, last);
  hi = pEndID ? *pEndID : last;
  if (clampEnd)
    hi = std::clamp(hi, 0, last);
  else if (hi > last && list != nullptr)
    (void)list->Get(hi);  // raises the list's own index error
  return lo < hi;
}

template <class KeyOf, class Before>
void SortList(TList* list, const int32_t* pStartID, const int32_t* pEndID, bool clampEnd, KeyOf keyOf,
              Before before) {
  if (list == nullptr) return;
  int32_t lo, hi;
  if (SortRange(list->Count(), pStartID, pEndID, clampEnd, list, lo, hi)) SortSlots(list->List(), lo, hi, keyOf, before);
}

template <class T, class Before>
void SortArray(std::vector<T>& a, const int32_t* pStartID, const int32_t* pEndID, Before before) {
  int32_t lo, hi;
  if (a.size() > static_cast<size_t>(INT32_MAX)) return;
  if (SortRange(static_cast<int32_t>(a.size()), pStartID, pEndID, true, nullptr, lo, hi))
    HoareSort(a.data(), lo, hi, Itself{}, before);
}

// Index of the first entry whose key breaks the order against its predecessor, else -1.
template <class Before>
int32_t FirstUnsorted(void* const* a, int32_t n, IntMemberKey key, Before before) {
  for (int32_t i = 1; i < n; ++i)
    if (before(key(a[i]), key(a[i - 1]))) return i;
  return -1;
}

// The chain's nodes in order, in a vector sized to the node count before it is filled.
std::vector<void*> CollectNodes(pBaseObject head) {
  int32_t n = 0;
  for (pBaseObject p = head; p != nullptr; p = NextOf(p)) ++n;
  std::vector<void*> nodes;
  nodes.reserve(static_cast<size_t>(n));
  for (pBaseObject p = head; p != nullptr; p = NextOf(p)) nodes.push_back(p);
  return nodes;
}

// Links the records in `nodes` into a chain in that order.
void LinkInOrder(void* const* nodes, int32_t n, pBaseObject& head, pBaseObject& tail) {
  if (n == 0) {
    head = tail = nullptr;
    return;
  }
  for (int32_t i = 0; i < n; ++i) {
    const auto node = static_cast<pBaseObject>(nodes[i]);
    SetPrior(node, i > 0 ? static_cast<pBaseObject>(nodes[i - 1]) : nullptr);
    SetNext(node, i + 1 < n ? static_cast<pBaseObject>(nodes[i + 1]) : nullptr);
  }
  head = static_cast<pBaseObject>(nodes[0]);
  tail = static_cast<pBaseObject>(nodes[n - 1]);
}

template <class KeyOf, class Before>
void SortChain(pBaseObject& head, pBaseObject& tail, KeyOf keyOf, Before before) {
  if (head == nullptr) return;
  std::vector<void*> nodes = CollectNodes(head);
  const auto n = static_cast<int32_t>(nodes.size());
  if (n >= 2) SortSlots(nodes.data(), 0, n - 1, keyOf, before);
  LinkInOrder(nodes.data(), n, head, tail);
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
  if (hi < lo) std::swap(lo, hi);
  if (lo == hi) return;
  void** a = list->List();
  const FloatMemberKey m1{MemberOffset1}, m2{MemberOffset2};
  SortSlots(a, lo, hi, m1, before);
  int32_t groupStart = lo;
  for (int32_t i = lo + 1; i <= hi; ++i) {
    if (std::fabs(m1(a[i]) - m1(a[i - 1])) > aTol1) {
      SortSlots(a, groupStart, i - 1, m2, before);
      groupStart = i;
    }
  }
  SortSlots(a, groupStart, hi, m2, before);
}

template <class TItem>
TItem* AddSortItem(TList* list) {
  if (list == nullptr) return nullptr;
  TItem* item = NewZeroedHeapRecord<TItem>();
  try {
    list->Add(item);
  } catch (...) {
    FreeHeapRecord(item);
    throw;
  }
  return item;
}

void FreeAllItems(TList* list) {
  if (list == nullptr) return;
  list->FreeOwnedAndClear([](void* aItem) { FreeHeapRecord(aItem); });  // borrowed items are skipped
}

// Frees the items for which `doomed` holds and closes the gaps in one pass.
template <class Pred>
void RemoveItemsIf(TList* list, Pred doomed) {
  if (list == nullptr) return;
  void** a = list->List();
  int32_t kept = 0;
  for (int32_t i = 0; i < list->Count(); ++i) {
    if (doomed(static_cast<const TXYSortItem*>(a[i]))) {
      if (!list->ReleaseBorrowMark(a[i])) FreeHeapRecord(a[i]);
    } else
      a[kept++] = a[i];
  }
  list->SetCount(kept);
}

constexpr int32_t kXsX = static_cast<int32_t>(offsetof(TXYSortItem, xsXY) + offsetof(TFPoint, X));
constexpr int32_t kXsY = static_cast<int32_t>(offsetof(TXYSortItem, xsXY) + offsetof(TFPoint, Y));

}  // namespace

TOwningSortList::~TOwningSortList() { FreeAllItems(this); }

// ---------------------------------------------------------------------------------------
// Checks

void TUtyDataManager::FailDataSize() const { throw EAssertionFailed(UnitFileName() + " dataSize must > 0"); }

void TUtyDataManager::CheckDataSize(int32_t dataSize) const {
  if (dataSize <= 0) FailDataSize();
}

// A chain node must at least hold its links, which are written into every new node.
void TUtyDataManager::CheckNodeDataSize(int32_t dataSize) const {
  if (dataSize < static_cast<int32_t>(sizeof(BaseObject))) FailDataSize();
}

// ---------------------------------------------------------------------------------------
// Chains

void TUtyDataManager::AddData_LinkList(const void* dummyPointer, int32_t dataSize, pBaseObject& head,
                                       pBaseObject& tail) const {
  if (dummyPointer == nullptr) return;
  if ((head == nullptr) != (tail == nullptr)) return;  // a broken pair is left alone
  CheckNodeDataSize(dataSize);
  const pBaseObject node = NewNode(dummyPointer, dataSize);
  SetPrior(node, tail);
  SetNext(node, nullptr);
  if (tail == nullptr)
    head = node;
  else
    SetNext(tail, node);
  tail = node;
}

void TUtyDataManager::InsertData_LinkList(const void* dummyPointer, pBaseObject InsertPointer, int32_t dataSize,
                                          pBaseObject& head, pBaseObject& tail) const {
  if (dummyPointer == nullptr) return;
  if (head == nullptr) {
    AddData_LinkList(dummyPointer, dataSize, head, tail);
    return;
  }
  if (InsertPointer == nullptr) return;
  CheckNodeDataSize(dataSize);
  if (InsertPointer != head && InsertPointer != tail) {
    // Searched before the copy is made, so a miss allocates nothing.
    pBaseObject p = head;
    while (p != nullptr && p != InsertPointer) p = NextOf(p);
    if (p == nullptr) return;
  }
  const pBaseObject node = NewNode(dummyPointer, dataSize);
  const pBaseObject before = PriorOf(InsertPointer);  // nil for the head
  SetPrior(node, before);
  SetNext(node, InsertPointer);
  SetPrior(InsertPointer, node);
  if (InsertPointer == head)
    head = node;
  else
    SetNext(before, node);
}

bool TUtyDataManager::DeleteData_LinkList(pBaseObject delPointer, int32_t dataSize, bool blCheckDelPointerExist,
                                          pBaseObject& head, pBaseObject& tail) const {
  if (delPointer == nullptr || head == nullptr || tail == nullptr) return false;
  CheckDataSize(dataSize);
  if (head == tail) {
    if (delPointer != head) return false;
    FreeHeapRecord(delPointer);
    head = tail = nullptr;
    return true;
  }
  if (delPointer == head) {
    head = NextOf(head);
    if (head != nullptr)
      SetPrior(head, nullptr);
    else
      tail = nullptr;  // a chain whose links ended early
  } else if (delPointer == tail) {
    tail = PriorOf(tail);
    if (tail != nullptr)
      SetNext(tail, nullptr);
    else
      head = nullptr;
  } else {
    if (blCheckDelPointerExist) {
      pBaseObject p = NextOf(head);
      while (p != nullptr && p != delPointer) p = NextOf(p);
      if (p == nullptr) return false;
    }
    const pBaseObject before = PriorOf(delPointer);
    const pBaseObject after = NextOf(delPointer);
    if (before != nullptr) SetNext(before, after);
    if (after != nullptr) SetPrior(after, before);
  }
  FreeHeapRecord(delPointer);
  return true;
}

void TUtyDataManager::ReleaseData_LinkList(int32_t dataSize, pBaseObject& head, pBaseObject& tail) const {
  if (head == nullptr) {
    tail = nullptr;
    return;
  }
  CheckDataSize(dataSize);
  for (pBaseObject p = head; p != nullptr;) {
    const pBaseObject next = NextOf(p);
    FreeHeapRecord(p);
    p = next;
  }
  head = tail = nullptr;
}

void TUtyDataManager::ReverseData_LinkList(pBaseObject& head, pBaseObject& tail) const {
  for (pBaseObject p = head; p != nullptr;) {
    const pBaseObject next = NextOf(p);
    SetNext(p, PriorOf(p));
    SetPrior(p, next);
    p = next;
  }
  std::swap(head, tail);
}

void TUtyDataManager::SwapData_LinkList(pBaseObject pA, pBaseObject pB, int32_t dataSize) const {
  if (pA == nullptr || pB == nullptr || pA == pB) return;
  const int32_t links = static_cast<int32_t>(sizeof(BaseObject));
  if (dataSize <= links) return;
  SwapVariable(reinterpret_cast<char*>(pA) + links, reinterpret_cast<char*>(pB) + links, dataSize - links);
}

void TUtyDataManager::IncSortDataByIntMember_LinkList(int32_t MemberOffset, pBaseObject& head,
                                                      pBaseObject& tail) const {
  SortChain(head, tail, IntMemberKey{MemberOffset}, Ascending{});
}
void TUtyDataManager::DecSortDataByIntMember_LinkList(int32_t MemberOffset, pBaseObject& head,
                                                      pBaseObject& tail) const {
  SortChain(head, tail, IntMemberKey{MemberOffset}, Descending{});
}
void TUtyDataManager::IncSortDataByFloatMember_LinkList(int32_t MemberOffset, pBaseObject& head,
                                                        pBaseObject& tail) const {
  SortChain(head, tail, FloatMemberKey{MemberOffset}, Ascending{});
}
void TUtyDataManager::DecSortDataByFloatMember_LinkList(int32_t MemberOffset, pBaseObject& head,
                                                        pBaseObject& tail) const {
  SortChain(head, tail, FloatMemberKey{MemberOffset}, Descending{});
}

int32_t TUtyDataManager::GetDataCount_LinkList(pBaseObject head) const {
  int32_t n = 0;
  for (pBaseObject p = head; p != nullptr; p = NextOf(p)) ++n;
  return n;
}

bool TUtyDataManager::IsDataSortedIncByIntMember_LinkList(pBaseObject head, int32_t MemberOffset,
                                                          int32_t& errId) const {
  if (head == nullptr) return true;
  const std::vector<void*> nodes = CollectNodes(head);
  errId = FirstUnsorted(nodes.data(), static_cast<int32_t>(nodes.size()), IntMemberKey{MemberOffset}, Ascending{});
  return errId < 0;
}

bool TUtyDataManager::IsDataSortedDecByIntMember_LinkList(pBaseObject head, int32_t MemberOffset,
                                                          int32_t& errId) const {
  if (head == nullptr) return true;
  const std::vector<void*> nodes = CollectNodes(head);
  errId = FirstUnsorted(nodes.data(), static_cast<int32_t>(nodes.size()), IntMemberKey{MemberOffset}, Descending{});
  return errId < 0;
}

// ---------------------------------------------------------------------------------------
// Record lists

void TUtyDataManager::AddData(TList* list, const void* dummyPointer, int32_t dataSize) const {
  if (list == nullptr || dummyPointer == nullptr) return;
  CheckDataSize(dataSize);
  void* rec = CopyRecord(dummyPointer, dataSize);
  try {
    list->Add(rec);
  } catch (...) {
    FreeHeapRecord(rec);
    throw;
  }
}

void TUtyDataManager::InsertData(TList* list, const void* dummyPointer, int32_t InsertID, int32_t dataSize) const {
  if (list == nullptr || dummyPointer == nullptr || InsertID < 0) return;
  const int32_t count = list->Count();
  if (count == 0 && InsertID > 0) (void)list->Get(InsertID);  // the list's index error, before any copy
  if (count > 0 && InsertID >= count) return;
  CheckDataSize(dataSize);
  void* rec = CopyRecord(dummyPointer, dataSize);
  try {
    list->Insert(InsertID, rec);
  } catch (...) {
    FreeHeapRecord(rec);
    throw;
  }
}

void TUtyDataManager::DeleteData(TList* list, int32_t delID, int32_t /*dataSize*/) const {
  if (list == nullptr || delID < 0 || delID >= list->Count()) return;
  if (!list->IsBorrowed(delID)) FreeHeapRecord(list->Get(delID));
  list->Delete(delID);  // drops the borrowed mark of the item, if any
}

void TUtyDataManager::ReleaseData(TList* list, int32_t /*dataSize*/) const { FreeAllItems(list); }

void TUtyDataManager::ClearData(TList* list) const {
  if (list != nullptr) list->Clear();
}

void TUtyDataManager::ReverseData(TList* list) const {
  if (list == nullptr || list->Count() < 2) return;
  std::reverse(list->List(), list->List() + list->Count());
}

void TUtyDataManager::ReverseData01(TList* list, int32_t stID, int32_t endID) const {
  if (list == nullptr || list->Count() < 2 || stID >= endID) return;
  for (; stID < endID; ++stID, --endID) list->Exchange(stID, endID);  // index errors from the list
}

void TUtyDataManager::SwapData(TList* list, int32_t iA, int32_t iB) const {
  if (list == nullptr || list->Count() < 2) return;
  list->Exchange(iA, iB);
}

bool TUtyDataManager::IsDataSortedIncByIntMember(const TList* list, int32_t MemberOffset, int32_t& errId) const {
  errId = -1;
  if (IsEmpty(list)) return true;
  errId = FirstUnsorted(const_cast<TList*>(list)->List(), list->Count(), IntMemberKey{MemberOffset}, Ascending{});
  return errId < 0;
}

bool TUtyDataManager::IsDataSortedDecByIntMember(const TList* list, int32_t MemberOffset, int32_t& errId) const {
  errId = -1;
  if (IsEmpty(list)) return true;
  errId = FirstUnsorted(const_cast<TList*>(list)->List(), list->Count(), IntMemberKey{MemberOffset}, Descending{});
  return errId < 0;
}

bool TUtyDataManager::QuickFindAtIncSortedList(TList* list, const void* findPtr, bool aListAlreadySorted,
                                               int32_t& findID) const {
  findID = -1;
  if (IsEmpty(list)) return false;
  if (!aListAlreadySorted) IncSortTListPointer(list);
  void* const* a = list->List();
  const intptr_t f = reinterpret_cast<intptr_t>(findPtr);
  auto at = [a](int32_t i) { return reinterpret_cast<intptr_t>(a[i]); };
  int32_t lo = 0, hi = list->Count() - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (at(mid) == f) {
      findID = mid;
    } else if (at(lo) == f) {
      findID = lo;
    } else if (at(hi) == f) {
      findID = hi;
    } else if (f < at(mid)) {
      ++lo;
      hi = mid - 1;
      continue;
    } else {
      lo = mid + 1;
      --hi;
      continue;
    }
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------
// Moving between forms

void TUtyDataManager::Convert_TListToLinkList(TList* aLst, pBaseObject& aHead, pBaseObject& aTail) const {
  if (IsEmpty(aLst)) {
    aHead = aTail = nullptr;
    return;
  }
  LinkInOrder(aLst->List(), aLst->Count(), aHead, aTail);
}

void TUtyDataManager::CopyData_LinkList(pBaseObject srcHead, pBaseObject srcTail, TList* tarList,
                                        int32_t dataSize) const {
  if (srcHead == nullptr || tarList == nullptr) return;
  CheckDataSize(dataSize);
  ReleaseData(tarList, dataSize);
  AppendData_LinkList(srcHead, srcTail, tarList, dataSize);
}

void TUtyDataManager::CopyData(TList* srcList, int32_t dataSize, pBaseObject& tarHead, pBaseObject& tarTail) const {
  if (IsEmpty(srcList)) return;
  CheckNodeDataSize(dataSize);
  ReleaseData_LinkList(dataSize, tarHead, tarTail);
  AppendData(srcList, dataSize, tarHead, tarTail);
}

void TUtyDataManager::AppendData_LinkList00(pBaseObject srcHead, pBaseObject srcTail, int32_t dataSize,
                                            pBaseObject& tarHead, pBaseObject& tarTail) const {
  if (srcHead == nullptr) return;
  CheckNodeDataSize(dataSize);
  // Stops at the source tail given on entry: appending a chain to itself then ends.
  for (pBaseObject p = srcHead; p != nullptr; p = NextOf(p)) {
    AddData_LinkList(p, dataSize, tarHead, tarTail);
    if (p == srcTail) break;
  }
}

void TUtyDataManager::AppendData_LinkList(pBaseObject srcHead, pBaseObject srcTail, TList* tarList,
                                          int32_t dataSize) const {
  if (srcHead == nullptr || tarList == nullptr) return;
  for (pBaseObject p = srcHead; p != nullptr; p = NextOf(p)) {
    AddData(tarList, p, dataSize);
    if (p == srcTail) break;
  }
}

void TUtyDataManager::AppendData(TList* srcList, int32_t dataSize, pBaseObject& tarHead, pBaseObject& tarTail) const {
  if (IsEmpty(srcList)) return;
  CheckNodeDataSize(dataSize);
  const int32_t n = srcList->Count();  // the entries on entry, even if the list is the chain's
  for (int32_t i = 0; i < n; ++i) AddData_LinkList(srcList->Get(i), dataSize, tarHead, tarTail);
}

// ---------------------------------------------------------------------------------------
// Sorting

void TUtyDataManager::IncSortDataByIntMember(TList* list, int32_t MemberOffset, const int32_t* pStartID,
                                             const int32_t* pEndID) const {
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
    return p.X >= delMinMax.Left && p.X <= delMinMax.Right && p.Y >= delMinMax.Bottom && p.Y <= delMinMax.Top;
  });
}

void TUtyDataManager::Delete_TXYSortList1(TXYSortList* aXYSortLst, int32_t delXsInt) const {
  RemoveItemsIf(aXYSortLst, [delXsInt](const TXYSortItem* item) { return item->xsInt == delXsInt; });
}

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
  auto closeRow = [&](int32_t end) {
    SortSlots(a, rowStart, end, x, Ascending{});
    for (int32_t k = rowStart; k <= end; ++k) static_cast<PXYSortItem>(a[k])->xsInt = row;
  };
  for (int32_t i = 1; i < n; ++i) {
    if (std::fabs(y(a[i]) - rowY) > aTol) {
      closeRow(i - 1);
      rowStart = i;
      rowY = y(a[i]);
      ++row;
    }
  }
  closeRow(n - 1);
}

// ---------------------------------------------------------------------------------------

void TUtyDataManager::SwapVariable(void* Source, void* Dest, int32_t Size) const {
  if (Size <= 0 || Source == nullptr || Dest == nullptr || Source == Dest) return;
  auto* a = static_cast<unsigned char*>(Source);
  auto* b = static_cast<unsigned char*>(Dest);
  std::swap_ranges(a, a + Size, b);
}
