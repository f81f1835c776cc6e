// The data manager's containers: chains of fixed-size records, lists of heap records, moving
// records between the two forms, and byte swaps. Sorts and sort lists are in UtySorting.cpp.
#include "UtyDataManager.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "UtyDataManagerInternal.h"

using UtyDataDetail::Ascending;
using UtyDataDetail::Descending;
using UtyDataDetail::FloatMemberKey;
using UtyDataDetail::FreeAllItems;
using UtyDataDetail::IntMemberKey;
using UtyDataDetail::SortSlots;

namespace {

// ---------------------------------------------------------------------------------------
// Links. Nodes are raw blocks holding the caller's record image, so the links are read and
// written as bytes at the BaseObject offsets, whatever the caller's node type.

pBaseObject NextOf(pBaseObject node) {
  // None of the four link helpers tests node, so callers must pass a non-null one. A null result
  // marks the end of the chain.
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

// The cast to size_t would turn a negative size into a huge one, so callers check dataSize first.
// The caller owns the returned block until it is placed in a chain or list.
void* CopyRecord(const void* src, int32_t dataSize) { return CopyHeapBlock(src, static_cast<size_t>(dataSize)); }

// The copied bytes include whatever links src held. They are stale, so both links must be written
// before the node is walked.
pBaseObject NewNode(const void* src, int32_t dataSize) {
  return static_cast<pBaseObject>(CopyRecord(src, dataSize));
}

// Index of the first entry whose key breaks the order against its predecessor, else -1.
template <class Before>
int32_t FirstUnsorted(void* const* a, int32_t n, IntMemberKey key, Before before) {
  // Only neighbours are compared, and equal keys pass as long as before is strict. With before as
  // "less", keys 3, 5, 5, 4 give 3, because 4 comes before the 5 at index 2.
  for (int32_t i = 1; i < n; ++i)
    if (before(key(a[i]), key(a[i - 1]))) return i;
  return -1;
}

// The chain's nodes in order, in a vector sized to the node count before it is filled.
std::vector<void*> CollectNodes(pBaseObject head) {
  // The first walk only counts, so the second can fill the vector without reallocating. Both
  // follow next alone, so prior links and the tail variable play no part.
  int32_t n = 0;
  for (pBaseObject p = head; p != nullptr; p = NextOf(p)) ++n;
  std::vector<void*> nodes;
  nodes.reserve(static_cast<size_t>(n));
  for (pBaseObject p = head; p != nullptr; p = NextOf(p)) nodes.push_back(p);
  return nodes;
}

// Links the records in `nodes` into a chain in that order.
void LinkInOrder(void* const* nodes, int32_t n, pBaseObject& head, pBaseObject& tail) {
  // Handled apart because nodes[0] and nodes[n - 1] below do not exist for an empty array.
  if (n == 0) {
    head = tail = nullptr;
    return;
  }
  // Both links of each record are overwritten, so their old values do not matter. Entries must be
  // non-null and distinct: the links live inside the record, so one listed twice would keep only
  // the pair written last.
  for (int32_t i = 0; i < n; ++i) {
    const auto node = static_cast<pBaseObject>(nodes[i]);
    SetPrior(node, i > 0 ? static_cast<pBaseObject>(nodes[i - 1]) : nullptr);
    SetNext(node, i + 1 < n ? static_cast<pBaseObject>(nodes[i + 1]) : nullptr);
  }
  head = static_cast<pBaseObject>(nodes[0]);
  tail = static_cast<pBaseObject>(nodes[n - 1]);
}

// Sorts an array of node pointers and then rewrites the links, so records stay at their addresses
// and pointers held elsewhere remain valid. The chain is untouched until LinkInOrder runs, so a
// failed vector allocation leaves it as it was.
template <class KeyOf, class Before>
void SortChain(pBaseObject& head, pBaseObject& tail, KeyOf keyOf, Before before) {
  if (head == nullptr) return;
  std::vector<void*> nodes = CollectNodes(head);
  const auto n = static_cast<int32_t>(nodes.size());
  // SortSlots takes inclusive bounds, hence n - 1. A single node skips the sort but is still
  // relinked, which resets its links to null and points tail at it.
  if (n >= 2) SortSlots(nodes.data(), 0, n - 1, keyOf, before);
  LinkInOrder(nodes.data(), n, head, tail);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Checks

void TUtyDataManager::FailDataSize() const { throw EAssertionFailed(UnitFileName() + " dataSize must > 0"); }

// Zero and negative sizes both raise EAssertionFailed, before any block is allocated, freed or
// copied by the operation that asked.
void TUtyDataManager::CheckDataSize(int32_t dataSize) const {
  if (dataSize <= 0) FailDataSize();
}

// A chain node must at least hold its links, which are written into every new node.
void TUtyDataManager::CheckNodeDataSize(int32_t dataSize) const {
  // The cast keeps the comparison signed. Against an unsigned sizeof, a dataSize of -1 would
  // convert to a huge value and pass.
  if (dataSize < static_cast<int32_t>(sizeof(BaseObject))) FailDataSize();
}

// ---------------------------------------------------------------------------------------
// Chains

void TUtyDataManager::AddData_LinkList(const void* dummyPointer, int32_t dataSize, pBaseObject& head,
                                       pBaseObject& tail) const {
  // Tested before the size, so a null record is ignored quietly even when dataSize is invalid.
  if (dummyPointer == nullptr) return;
  if ((head == nullptr) != (tail == nullptr)) return;  // a broken pair is left alone
  CheckNodeDataSize(dataSize);
  // The copy is made before any link or variable changes, so an exception here leaves the chain as
  // it was.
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
  // In an empty chain there is nothing to insert before, so InsertPointer is ignored, whatever it
  // holds, and the record becomes the only node.
  if (head == nullptr) {
    AddData_LinkList(dummyPointer, dataSize, head, tail);
    return;
  }
  if (InsertPointer == nullptr) return;
  CheckNodeDataSize(dataSize);
  // The two ends are recognised by their variables, so inserting there takes constant time. A
  // middle position costs a walk from the head, which keeps a foreign node from being linked into.
  if (InsertPointer != head && InsertPointer != tail) {
    // Searched before the copy is made, so a miss allocates nothing.
    pBaseObject p = head;
    while (p != nullptr && p != InsertPointer) p = NextOf(p);
    if (p == nullptr) return;
  }
  const pBaseObject node = NewNode(dummyPointer, dataSize);
  // Must be read before InsertPointer's prior link is redirected to the new node, or the
  // predecessor would be lost.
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
  // The only node is both head and tail, so both variables must be cleared. A delPointer other
  // than that node is refused here even when blCheckDelPointerExist is false.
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
    // Without this check the caller vouches that the node belongs to this chain, since its own
    // links decide which neighbours are joined. The search starts after the head because both ends
    // were ruled out above.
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
  // delPointer is passed by value, so it still names the removed node after head or tail has moved
  // on. Freeing comes last because the branches above read its links.
  FreeHeapRecord(delPointer);
  return true;
}

void TUtyDataManager::ReleaseData_LinkList(int32_t dataSize, pBaseObject& head, pBaseObject& tail) const {
  // An empty chain returns before the size check, so releasing it twice, or with a dataSize of 0,
  // raises nothing.
  if (head == nullptr) {
    tail = nullptr;
    return;
  }
  CheckDataSize(dataSize);
  for (pBaseObject p = head; p != nullptr;) {
    // Read before the block is freed, because the link is part of that block.
    const pBaseObject next = NextOf(p);
    FreeHeapRecord(p);
    p = next;
  }
  head = tail = nullptr;
}

void TUtyDataManager::ReverseData_LinkList(pBaseObject& head, pBaseObject& tail) const {
  // Each node's links are exchanged in place. For A, B, C the walk leaves A with prior B and next
  // null, and C with prior null and next B. The saved next carries the walk on, since the node's
  // own next now points backwards.
  for (pBaseObject p = head; p != nullptr;) {
    const pBaseObject next = NextOf(p);
    SetNext(p, PriorOf(p));
    SetPrior(p, next);
    p = next;
  }
  // The old last node now has the null prior link, so it becomes the head.
  std::swap(head, tail);
}

// The nodes keep their places and links while their contents change over, so a pointer held to pA
// afterwards sees what was pB's data.
void TUtyDataManager::SwapData_LinkList(pBaseObject pA, pBaseObject pB, int32_t dataSize) const {
  if (pA == nullptr || pB == nullptr || pA == pB) return;
  const int32_t links = static_cast<int32_t>(sizeof(BaseObject));
  // A node with nothing after its links has no payload to exchange. This is a quiet return, not a
  // size error.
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
  // Returns before errId is assigned, so callers should read errId only for a non-empty chain or
  // set it beforehand.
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
  // Adding may have to grow the list and can throw. Until it succeeds nothing else holds the
  // record, so it is freed here and the error passed on.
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
  // An index equal to the count is ignored, so this cannot append to a filled list: with 3
  // entries, 0 to 2 insert and 3 does nothing. AddData appends.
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
  // The mark and the pointer must be read while the slot exists, because Delete removes both. A
  // borrowed record belongs to another container and is only dropped.
  if (!list->IsBorrowed(delID)) FreeHeapRecord(list->Get(delID));
  list->Delete(delID);  // drops the borrowed mark of the item, if any
}

void TUtyDataManager::ReleaseData(TList* list, int32_t /*dataSize*/) const { FreeAllItems(list); }

void TUtyDataManager::ClearData(TList* list) const {
  if (list != nullptr) list->Clear();
}

void TUtyDataManager::ReverseData(TList* list) const {
  if (list == nullptr || list->Count() < 2) return;
  // Reorders the slots directly. Borrowed marks are kept by pointer value, not by slot, so they
  // stay correct.
  std::reverse(list->List(), list->List() + list->Count());
}

void TUtyDataManager::ReverseData01(TList* list, int32_t stID, int32_t endID) const {
  if (list == nullptr || list->Count() < 2 || stID >= endID) return;
  // Works inwards from both ends: 1 and 4 exchange slots 1 with 4, then 2 with 3, and stop. The
  // outermost pair goes first, so a range outside the list raises its error before anything has
  // moved.
  for (; stID < endID; ++stID, --endID) list->Exchange(stID, endID);  // index errors from the list
}

void TUtyDataManager::SwapData(TList* list, int32_t iA, int32_t iB) const {
  // A list with fewer than two entries ignores the indices altogether. With two or more, an index
  // outside the list raises EListError.
  if (list == nullptr || list->Count() < 2) return;
  list->Exchange(iA, iB);
}

bool TUtyDataManager::IsDataSortedIncByIntMember(const TList* list, int32_t MemberOffset, int32_t& errId) const {
  errId = -1;
  if (IsEmpty(list)) return true;
  // List() has no const form, so the const is cast away. FirstUnsorted only reads the slots, and
  // the list is not changed.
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
  // This reorders the caller's list, so indices taken before the call may no longer match. Passing
  // true for a list not in ascending order can miss an entry that is present.
  if (!aListAlreadySorted) IncSortTListPointer(list);
  void* const* a = list->List();
  // Pointers are compared as signed integers, the same order IncSortTListPointer sorts by. The two
  // must agree or the search would turn the wrong way.
  const intptr_t f = reinterpret_cast<intptr_t>(findPtr);
  auto at = [a](int32_t i) { return reinterpret_cast<intptr_t>(a[i]); };
  int32_t lo = 0, hi = list->Count() - 1;
  // Each round tests the middle and both ends, then drops all three. For 10, 20, 30, 40, 50 and a
  // target of 40, the middle is 30, so lo and hi both become 3 and the next round finds index 3.
  // Among equal entries it reports the one it meets first, not necessarily the lowest index.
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
  // The list keeps its pointers, so list and chain now hold the same records. Only one of them may
  // free these; ClearData empties the list without freeing.
  LinkInOrder(aLst->List(), aLst->Count(), aHead, aTail);
}

void TUtyDataManager::CopyData_LinkList(pBaseObject srcHead, pBaseObject srcTail, TList* tarList,
                                        int32_t dataSize) const {
  // An empty source leaves the target list as it is instead of emptying it.
  if (srcHead == nullptr || tarList == nullptr) return;
  // ReleaseData ignores the size, so a bad dataSize has to be caught here, before the old contents
  // are freed.
  CheckDataSize(dataSize);
  ReleaseData(tarList, dataSize);
  AppendData_LinkList(srcHead, srcTail, tarList, dataSize);
}

void TUtyDataManager::CopyData(TList* srcList, int32_t dataSize, pBaseObject& tarHead, pBaseObject& tarTail) const {
  if (IsEmpty(srcList)) return;
  // Checked before the release, because a size that is positive but too small for the links would
  // pass ReleaseData_LinkList and fail only after the old chain was gone.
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
    // A srcTail that is null or not met on the walk does not stop it, and the copying runs to the
    // end of the source chain.
    if (p == srcTail) break;
  }
}

void TUtyDataManager::AppendData_LinkList(pBaseObject srcHead, pBaseObject srcTail, TList* tarList,
                                          int32_t dataSize) const {
  if (srcHead == nullptr || tarList == nullptr) return;
  for (pBaseObject p = srcHead; p != nullptr; p = NextOf(p)) {
    // The copy in the list still carries the source node's link bytes. They have no meaning there,
    // and Convert_TListToLinkList overwrites them if the records are chained later.
    AddData(tarList, p, dataSize);
    if (p == srcTail) break;
  }
}

void TUtyDataManager::AppendData(TList* srcList, int32_t dataSize, pBaseObject& tarHead, pBaseObject& tarTail) const {
  if (IsEmpty(srcList)) return;
  CheckNodeDataSize(dataSize);
  const int32_t n = srcList->Count();  // the entries on entry, even if the list is the chain's
  // AddData_LinkList skips a null record, so null entries in the list leave no node and the chain
  // gains fewer nodes than n.
  for (int32_t i = 0; i < n; ++i) AddData_LinkList(srcList->Get(i), dataSize, tarHead, tarTail);
}

// ---------------------------------------------------------------------------------------

void TUtyDataManager::SwapVariable(void* Source, void* Dest, int32_t Size) const {
  if (Size <= 0 || Source == nullptr || Dest == nullptr || Source == Dest) return;
  auto* a = static_cast<unsigned char*>(Source);
  auto* b = static_cast<unsigned char*>(Dest);
  // Exchanges byte by byte without a temporary block, so neither address needs any alignment. The
  // two ranges must not overlap, which std::swap_ranges requires.
  std::swap_ranges(a, a + Size, b);
}
