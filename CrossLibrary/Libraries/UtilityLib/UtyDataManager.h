// Container toolbox of the library: doubly linked chains of fixed-size records (held by a
// head and a tail variable), TLists of heap records, number arrays, the library's one sorting
// routine with its grouped and XY-row forms, a binary search over a sorted pointer list and
// three small sort lists. Leans on UtyBase (TList, manager base) and the geometry records of
// M2dTypes.h (BaseObject, TFPoint, TFRect, the dynamic arrays, the heap-record helpers).
//
// Ownership: chain nodes and record-list entries are raw heap blocks (std::malloc, freed with
// std::free) of dataSize bytes owned by their chain or list; the list object itself is the
// caller's. Every record is copied as bytes, so records must be trivially copyable.
// Sort-list items are zero-filled heap blocks owned by their sort list, which frees any left
// at its destruction.
// Parameters passed by reference (outputs and in-out values) come last in every signature.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "M2dTypes.h"
#include "UtyBase.h"


// ---------------------------------------------------------------------------------------
// Sort lists: TLists of zero-filled heap items made by the Add_ operations. pObj is the
// caller's and never dereferenced.

struct TIntSortItem {
  int32_t isInt = 0;
  void* pObj = nullptr;
  int32_t isInt1 = 0;    // free for the caller
  double isFloat1 = 0;   // free for the caller
};
using PIntSortItem = TIntSortItem*;

struct TFloatSortItem {
  double fsFloat = 0;
  double fsFloat1 = 0;   // free for the caller
  int32_t fsInt = 0;     // free for the caller
  void* pObj = nullptr;
};
using PFloatSortItem = TFloatSortItem*;

struct TXYSortItem {
  TFPoint xsXY;
  void* pObj = nullptr;
  double xsFloat = 0;    // free for the caller
  int32_t xsInt1 = 0;    // free for the caller
  int32_t xsInt = 0;     // row tag written by IncSort_TXYSortList_IncY_IncX
};
using PXYSortItem = TXYSortItem*;
static_assert(std::is_trivially_copyable_v<TIntSortItem> && std::is_trivially_copyable_v<TFloatSortItem> &&
              std::is_trivially_copyable_v<TXYSortItem>);

// A TList that frees its items (std::free) when destroyed; Clear_ frees them earlier. Pass it
// wherever a TList* is taken, but destroy it as itself (TList has no virtual destructor).
class TOwningSortList : public TList {
public:
  TOwningSortList() = default;
  TOwningSortList(const TOwningSortList&) = delete;
  TOwningSortList& operator=(const TOwningSortList&) = delete;
  ~TOwningSortList();
};
class TIntSortList : public TOwningSortList {};
class TFloatSortList : public TOwningSortList {};
class TXYSortList : public TOwningSortList {};

// A chain node type of the caller: trivially copyable, starting with its own prior/next pair.
template <class T>
concept TChainNode = std::is_trivially_copyable_v<T> && std::is_standard_layout_v<T> && requires(T& n) {
  requires std::same_as<decltype(n.prior), T*>;
  requires std::same_as<decltype(n.next), T*>;
} && !std::same_as<T, BaseObject>;

// ---------------------------------------------------------------------------------------
// What the XY path ordering borrows from the geometry kernel. The utility library does not
// link the kernel (the kernel links it), so the kernel's start-up lends the data manager its
// segment test and its quadtree through TXYPathGeometry; until then the operations that need
// them raise EAssertionFailed.

// A quadtree leaf holding entries: its rectangle and its entries in the leaf's order.
struct TXYPathLeaf {
  TFRect leafMinMax;
  std::vector<void*> leafEntries;
};

struct TXYPathGeometry {
  // True when the segments P1P2 and P3P4 share a point (the kernel's Intersected_Line).
  std::function<bool(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4)>
      SegmentsShareAPoint;
  // The leaves holding entries, depth first, of a quadtree over aMinMax that indexes every
  // entry of xyList by its (X, Y): at most 5000 objects per leaf, minimum width 0.01.
  std::function<void(const TList& xyList, int32_t MemberOffsetX, int32_t MemberOffsetY, const TFRect& aMinMax,
                     std::vector<TXYPathLeaf>& aLeaves)>
      QuadTreeLeaves;
};

class TAbstractUtyDataManager : public TAbstractManager {
public:
  using TAbstractManager::TAbstractManager;

  TRunningProgressProc OnRunningProgress;  // not called by the data manager
  TOnOutputLogInfoProc OnOutputLogInfo;    // not called by the data manager
};

class TUtyDataManager : public TAbstractUtyDataManager, public TCountedSingleton<TUtyDataManager> {
public:
  TUtyDataManager() : TAbstractUtyDataManager("TUtyDataManager") {}

  // --- chains (nodes start with a BaseObject; dataSize is the whole node) ---
  // Appends a copy of the record (links overwritten). Nil record: nothing. A chain with only
  // one of head and tail set is left alone.
  void AddData_LinkList(const void* dummyPointer, int32_t dataSize, pBaseObject& head, pBaseObject& tail) const;
  // Inserts a copy before InsertPointer (appends to an empty chain); a node not in the chain
  // inserts nothing.
  void InsertData_LinkList(const void* dummyPointer, pBaseObject InsertPointer, int32_t dataSize,
                           pBaseObject& head, pBaseObject& tail) const;
  // Unlinks and frees delPointer; a middle node is searched for only when
  // blCheckDelPointerExist. True when a node was freed.
  bool DeleteData_LinkList(pBaseObject delPointer, int32_t dataSize, bool blCheckDelPointerExist,
                           pBaseObject& head, pBaseObject& tail) const;
  void ReleaseData_LinkList(int32_t dataSize, pBaseObject& head, pBaseObject& tail) const;
  void ReverseData_LinkList(pBaseObject& head, pBaseObject& tail) const;
  // Exchanges the payloads (everything after the links) of two nodes.
  void SwapData_LinkList(pBaseObject pA, pBaseObject pB, int32_t dataSize) const;
  void IncSortDataByIntMember_LinkList(int32_t MemberOffset, pBaseObject& head, pBaseObject& tail) const;
  void DecSortDataByIntMember_LinkList(int32_t MemberOffset, pBaseObject& head, pBaseObject& tail) const;
  void IncSortDataByFloatMember_LinkList(int32_t MemberOffset, pBaseObject& head, pBaseObject& tail) const;
  void DecSortDataByFloatMember_LinkList(int32_t MemberOffset, pBaseObject& head, pBaseObject& tail) const;
  int32_t GetDataCount_LinkList(pBaseObject head) const;
  bool IsEmpty_LinkList(pBaseObject head) const { return head == nullptr; }
  // An empty chain gives true and leaves errId alone.
  bool IsDataSortedIncByIntMember_LinkList(pBaseObject head, int32_t MemberOffset, int32_t& errId) const;
  bool IsDataSortedDecByIntMember_LinkList(pBaseObject head, int32_t MemberOffset, int32_t& errId) const;

  // --- record lists (entries are heap records of dataSize bytes owned by the list) ---
  void AddData(TList* list, const void* dummyPointer, int32_t dataSize) const;
  // Inserts a copy at 0 <= InsertID <= count - 1 (or at 0 into an empty list; a larger index
  // there raises the list's index error); other indices do nothing.
  void InsertData(TList* list, const void* dummyPointer, int32_t InsertID, int32_t dataSize) const;
  // DeleteData and ReleaseData free the list's own items and drop borrowed ones
  // (TList::AddBorrowed) without freeing them.
  void DeleteData(TList* list, int32_t delID, int32_t dataSize) const;
  void ReleaseData(TList* list, int32_t dataSize) const;
  // Empties the list without freeing the entries.
  void ClearData(TList* list) const;
  void ReverseData(TList* list) const;
  void ReverseData01(TList* list, int32_t stID, int32_t endID) const;
  void SwapData(TList* list, int32_t iA, int32_t iB) const;
  int32_t GetDataCount(const TList* list) const { return list == nullptr ? 0 : list->Count(); }
  bool IsEmpty(const TList* list) const { return GetDataCount(list) == 0; }
  // errId = the first index whose key breaks the order, else -1.
  bool IsDataSortedIncByIntMember(const TList* list, int32_t MemberOffset, int32_t& errId) const;
  bool IsDataSortedDecByIntMember(const TList* list, int32_t MemberOffset, int32_t& errId) const;
  // Binary search by pointer value; sorts the list first unless aListAlreadySorted.
  bool QuickFindAtIncSortedList(TList* list, const void* findPtr, bool aListAlreadySorted, int32_t& findID) const;

  // --- moving between forms (copies of dataSize bytes) ---
  // Links the list's own records (no copies) into a chain in list order.
  void Convert_TListToLinkList(TList* aLst, pBaseObject& aHead, pBaseObject& aTail) const;
  // tarList := copies of the chain's nodes.
  void CopyData_LinkList(pBaseObject srcHead, pBaseObject srcTail, TList* tarList, int32_t dataSize) const;
  // Chain := copies of the list's records (an empty list leaves the chain as it is).
  void CopyData(TList* srcList, int32_t dataSize, pBaseObject& tarHead, pBaseObject& tarTail) const;
  // Appends copies of the nodes srcHead..srcTail (as given on entry) to the target chain.
  void AppendData_LinkList00(pBaseObject srcHead, pBaseObject srcTail, int32_t dataSize, pBaseObject& tarHead,
                             pBaseObject& tarTail) const;
  void AppendData_LinkList(pBaseObject srcHead, pBaseObject srcTail, TList* tarList, int32_t dataSize) const;
  void AppendData(TList* srcList, int32_t dataSize, pBaseObject& tarHead, pBaseObject& tarTail) const;

  // --- sorting: one quicksort (Hoare partition on the middle element, not stable) ---
  // Range: *pStartID (default 0) .. *pEndID (default last). The start is clamped into the
  // list; float-keyed sorts and array sorts clamp the end too, the others raise the list's
  // index error for an end past the last entry. An end at or below the start sorts nothing.
  // Only pointer slots (or array elements) move.
  void IncSortDataByIntMember(TList* list, int32_t MemberOffset, const int32_t* pStartID = nullptr,
                              const int32_t* pEndID = nullptr) const;
  void DecSortDataByIntMember(TList* list, int32_t MemberOffset, const int32_t* pStartID = nullptr,
                              const int32_t* pEndID = nullptr) const;
  void IncSortDataByFloatMember(TList* list, int32_t MemberOffset, const int32_t* pStartID = nullptr,
                                const int32_t* pEndID = nullptr) const;
  void DecSortDataByFloatMember(TList* list, int32_t MemberOffset, const int32_t* pStartID = nullptr,
                                const int32_t* pEndID = nullptr) const;
  // Sorts by the entry itself, as a signed integer (pointer values, or TIntList integers).
  void IncSortTListPointer(TList* list, const int32_t* pStartID = nullptr, const int32_t* pEndID = nullptr) const;
  void DecSortTListPointer(TList* list, const int32_t* pStartID = nullptr, const int32_t* pEndID = nullptr) const;
  void IncSort_TIntList(TIntList* list, const int32_t* pStartID = nullptr, const int32_t* pEndID = nullptr) const {
    IncSortTListPointer(list, pStartID, pEndID);
  }
  void DecSort_TIntList(TIntList* list, const int32_t* pStartID = nullptr, const int32_t* pEndID = nullptr) const {
    DecSortTListPointer(list, pStartID, pEndID);
  }
  void IncSortData_IntegerArray(TDynIntegers& aArray, const int32_t* pStartID = nullptr,
                                const int32_t* pEndID = nullptr) const;
  void DecSortData_IntegerArray(TDynIntegers& aArray, const int32_t* pStartID = nullptr,
                                const int32_t* pEndID = nullptr) const;
  void IncSortData_TFloatArray(TDynFloats& aArray, const int32_t* pStartID = nullptr,
                               const int32_t* pEndID = nullptr) const;
  void DecSortData_TFloatArray(TDynFloats& aArray, const int32_t* pStartID = nullptr,
                               const int32_t* pEndID = nullptr) const;
  // Ascending by member 1, then each group of neighbours within aTol1 of their predecessor
  // ascending by member 2.
  void IncSortDataBy2FloatMembers(TList* list, int32_t MemberOffset1, int32_t MemberOffset2, double aTol1,
                                  const int32_t* pStartID = nullptr, const int32_t* pEndID = nullptr) const;
  void DecSortDataBy2FloatMembers(TList* list, int32_t MemberOffset1, int32_t MemberOffset2, double aTol1,
                                  const int32_t* pStartID = nullptr, const int32_t* pEndID = nullptr) const;

  // --- sort lists ---
  // Each Add_ returns the new item (nullptr for a nil list).
  PIntSortItem Add_TIntSortList(TIntSortList* aIntSortLst, int32_t aInt, void* pObj) const;
  PFloatSortItem Add_TFloatSortList(TFloatSortList* aFloatSortLst, double aFloat, void* pObj) const;
  PXYSortItem Add_TXYSortList(TXYSortList* aXYSortLst, const TFPoint& aXY, void* pObj) const;
  void Clear_TIntSortList(TIntSortList* aIntSortLst) const;
  void Clear_TFloatSortList(TFloatSortList* aFloatSortLst) const;
  void Clear_TXYSortList(TXYSortList* aXYSortLst) const;
  void IncSort_TIntSortList_isInt(TIntSortList* aIntSortLst, const int32_t* pStartID = nullptr,
                                  const int32_t* pEndID = nullptr) const;
  void DecSort_TIntSortList_isInt(TIntSortList* aIntSortLst, const int32_t* pStartID = nullptr,
                                  const int32_t* pEndID = nullptr) const;
  void IncSort_TIntSortList_isInt1(TIntSortList* aIntSortLst, const int32_t* pStartID = nullptr,
                                   const int32_t* pEndID = nullptr) const;
  void DecSort_TIntSortList_isInt1(TIntSortList* aIntSortLst, const int32_t* pStartID = nullptr,
                                   const int32_t* pEndID = nullptr) const;
  void IncSort_TIntSortList_isFloat1(TIntSortList* aIntSortLst, const int32_t* pStartID = nullptr,
                                     const int32_t* pEndID = nullptr) const;
  void DecSort_TIntSortList_isFloat1(TIntSortList* aIntSortLst, const int32_t* pStartID = nullptr,
                                     const int32_t* pEndID = nullptr) const;
  void IncSort_TFloatSortList(TFloatSortList* aFloatSortLst, const int32_t* pStartID = nullptr,
                              const int32_t* pEndID = nullptr) const;
  void DecSort_TFloatSortList(TFloatSortList* aFloatSortLst, const int32_t* pStartID = nullptr,
                              const int32_t* pEndID = nullptr) const;
  // Frees the items whose xsXY lies in delMinMax (edges included); the others keep their order.
  void Delete_TXYSortList(TXYSortList* aXYSortLst, const TFRect& delMinMax) const;
  // Frees the items whose row tag xsInt equals delXsInt.
  void Delete_TXYSortList1(TXYSortList* aXYSortLst, int32_t delXsInt) const;
  // Rows of ascending Y (an item joins the row while within aTol of the row's first Y), each
  // row ascending by X; every item's xsInt becomes its row number, from 1. The whole list is
  // sorted; the range arguments are not used.
  void IncSort_TXYSortList_IncY_IncX(TXYSortList* aXYSortLst, double aTol, const int32_t* pStartID = nullptr,
                                     const int32_t* pEndID = nullptr) const;

  // --- XY path ordering ---
  // The entries are the caller's records, reached through the list's pointers (or a chain's
  // nodes), each with Double members X and Y at the byte offsets MemberOffsetX and
  // MemberOffsetY. Only the order of the pointers (or the links) changes. List operations
  // work on startID..endID inclusive; pTotalLength, when given, receives the length of the
  // resulting path (0 for input that changes nothing). Every operation but GetMinMax_XYList
  // shows the busy cursor while it runs. Chain forms run the list operation on the whole
  // chain and relink the nodes in the new order.
  //
  // Bounding box of startId..endId; false with four zeros when startId >= endId, the range
  // leaves the list, or the list is nil. A range without finite coordinates gives zeros.
  bool GetMinMax_XYList(const TList* xyList, int32_t startId, int32_t endId, int32_t MemberOffsetX,
                        int32_t MemberOffsetY, double& aMinX, double& aMinY, double& aMaxX, double& aMaxY) const;
  // Nearest-neighbour path: from entry startID (or, with pNearStartXY, the entry nearest to
  // that point), each next entry is the nearest remaining one; entries 2147483647 or more
  // away are never chosen as nearest. Up to 5000 entries it is the quadratic scan that
  // exchanges on every strictly nearer entry, which settles ties by the order the exchanges
  // leave. Longer ranges run in about n log n and give the same path wherever the nearest
  // entry is unique; among equally near entries they take the first in the range's order at
  // the call, and when nothing is near enough, the first remaining entry in that order.
  // With pLimitLinkDistance each entry is followed, in turn, by every later entry farther
  // from it than the limit, and no nearest entry is chosen.
  void LinkPathByDoubleXY(TList* xyList, int32_t startID, int32_t endID, int32_t MemberOffsetX,
                          int32_t MemberOffsetY, PFloat pTotalLength, const double* pLimitLinkDistance,
                          const TFPoint* pNearStartXY) const;
  // One 2-opt pass: for each link a -> a + 1 (read once per round) and each later link
  // d -> d + 1 that shares a point with it (a touch counts), entries a + 1 .. d are reversed.
  // Quadratic. blHasCrossedLine tells whether any reversal took place.
  void UncrossPathByDoubleXY(TList* xyList, int32_t startID, int32_t endID, int32_t MemberOffsetX,
                             int32_t MemberOffsetY, PFloat pTotalLength, bool& blHasCrossedLine) const;
  // Linking, then up to aUnCrossCount uncrossing passes, stopping after a pass that found none.
  void SortPathByDoubleXY(TList* xyList, int32_t startID, int32_t endID, int32_t MemberOffsetX,
                          int32_t MemberOffsetY, PFloat pTotalLength, const double* pMinLinkDistance,
                          const TFPoint* pNearStartXY, int32_t aUnCrossCount) const;
  // Rows (aHorizontalFirst) or columns from aStartCorner, turning back at the end of each.
  // An entry joins the current row while its Y equals the row's first Y within 1e-10 or lies
  // closer to it than aSplitTol (columns: X).
  void ZigZagByDoubleXY(TList* xyList, int32_t startID, int32_t endID, int32_t MemberOffsetX, int32_t MemberOffsetY,
                        TCorner aStartCorner, bool aHorizontalFirst, double aSplitTol, PFloat pTotalLength) const;
  // For large sets: the entries are bucketed in a quadtree, the leaves are ordered as a path,
  // and each leaf's entries are linked in turn. The whole list; the Integer at intMarkOffset
  // of every record is overwritten as a mark. An entry in no leaf (a non-finite coordinate)
  // is kept, after the others, in its original order; an entry listed twice comes back once.
  // Each leaf is linked with pLimitLinkDistance as LinkPathByDoubleXY takes it; the length
  // reported is that of the whole path.
  void LinkPathByDoubleXY_QuadTree(TList* xyList, int32_t MemberOffsetX, int32_t MemberOffsetY,
                                   int32_t intMarkOffset, PFloat pTotalLength,
                                   const double* pLimitLinkDistance) const;
  // With aRemainTail the last node stays last and out of the linking.
  void LinkPathByDoubleXY_LinkList(int32_t MemberOffsetX, int32_t MemberOffsetY, bool aRemainTail,
                                   PFloat pTotalLength, const double* pMinLinkDistance, pBaseObject& head,
                                   pBaseObject& tail) const;
  void UncrossPathByDoubleXY_LinkList(int32_t MemberOffsetX, int32_t MemberOffsetY, PFloat pTotalLength,
                                      bool& blHasCrossedLine, pBaseObject& head, pBaseObject& tail) const;
  // Linking and one uncrossing pass.
  void SortPathByDoubleXY_LinkList(int32_t MemberOffsetX, int32_t MemberOffsetY, PFloat pTotalLength,
                                   const double* pMinLinkDistance, pBaseObject& head, pBaseObject& tail) const;
  void ZigZagByDoubleXY_LinkList(int32_t MemberOffsetX, int32_t MemberOffsetY, TCorner aStartCorner,
                                 bool aHorizontalFirst, double aSplitTol, PFloat pTotalLength, pBaseObject& head,
                                 pBaseObject& tail) const;
  void LinkPathByDoubleXY_LinkList_QuadTree0(int32_t MemberOffsetX, int32_t MemberOffsetY, int32_t IntMarkOffset,
                                             PFloat pTotalLength, const double* pMinLinkDistance,
                                             pBaseObject& head, pBaseObject& tail) const;
  // Strokes (segment records, start at MemberOffsetSX/SY, end at MemberOffsetEX/EY) in pen
  // order: each next stroke is the remaining one with an end nearest the pen, reversed when
  // its far end is the nearer (start and end exchanged in the record); one within
  // *pMinLinkDistance is taken at once. With aRemainTail the last stroke stays last. The
  // length is the pen's travel between strokes. Quadratic in the number of strokes.
  void LinkLinePathByDoubleXY_LinkList(int32_t MemberOffsetSX, int32_t MemberOffsetSY, int32_t MemberOffsetEX,
                                       int32_t MemberOffsetEY, bool aRemainTail, PFloat pTotalLength,
                                       const double* pMinLinkDistance, pBaseObject& head, pBaseObject& tail) const;
  // Cuts a path (the list in order) into runs where a step is longer than twice the
  // entries' typical spacing, sqrt(area / count) over their box or pValidMinMax. Each run is
  // a new TList of the entries' pointers appended to splitObjLst; the caller deletes those
  // lists (the records stay the caller's).
  void Split_ByDistance(TList* objLst, int32_t MemberOffsetX, int32_t MemberOffsetY, TList* splitObjLst,
                        const TFRect* pValidMinMax) const;

  // Lent by the geometry kernel's start-up (see TXYPathGeometry).
  TXYPathGeometry XYPathGeometry;

  // --- byte swaps ---
  void SwapVariable(void* Source, void* Dest, int32_t Size) const;
  void SwapVariable_ASM(void* Source, void* Dest, int32_t Size) const { SwapVariable(Source, Dest, Size); }

  // --- the chain operations on the caller's own node types (TVecPoint, TBzPoint, ...) ---
  template <TChainNode T>
  void AddData_LinkList(const void* dummyPointer, int32_t dataSize, T*& head, T*& tail) const {
    TChainVars<T> c{head, tail};
    AddData_LinkList(dummyPointer, dataSize, c.h, c.t);
  }
  template <TChainNode T>
  void InsertData_LinkList(const void* dummyPointer, T* InsertPointer, int32_t dataSize, T*& head, T*& tail) const {
    TChainVars<T> c{head, tail};
    InsertData_LinkList(dummyPointer, Base(InsertPointer), dataSize, c.h, c.t);
  }
  template <TChainNode T>
  bool DeleteData_LinkList(T* delPointer, int32_t dataSize, bool blCheckDelPointerExist, T*& head, T*& tail) const {
    TChainVars<T> c{head, tail};
    return DeleteData_LinkList(Base(delPointer), dataSize, blCheckDelPointerExist, c.h, c.t);
  }
  template <TChainNode T>
  void ReleaseData_LinkList(int32_t dataSize, T*& head, T*& tail) const {
    TChainVars<T> c{head, tail};
    ReleaseData_LinkList(dataSize, c.h, c.t);
  }
  template <TChainNode T>
  void ReverseData_LinkList(T*& head, T*& tail) const {
    TChainVars<T> c{head, tail};
    ReverseData_LinkList(c.h, c.t);
  }
  template <TChainNode T>
  void SwapData_LinkList(T* pA, T* pB, int32_t dataSize) const {
    SwapData_LinkList(Base(pA), Base(pB), dataSize);
  }
  template <TChainNode T>
  void IncSortDataByIntMember_LinkList(int32_t MemberOffset, T*& head, T*& tail) const {
    TChainVars<T> c{head, tail};
    IncSortDataByIntMember_LinkList(MemberOffset, c.h, c.t);
  }
  template <TChainNode T>
  void DecSortDataByIntMember_LinkList(int32_t MemberOffset, T*& head, T*& tail) const {
    TChainVars<T> c{head, tail};
    DecSortDataByIntMember_LinkList(MemberOffset, c.h, c.t);
  }
  template <TChainNode T>
  void IncSortDataByFloatMember_LinkList(int32_t MemberOffset, T*& head, T*& tail) const {
    TChainVars<T> c{head, tail};
    IncSortDataByFloatMember_LinkList(MemberOffset, c.h, c.t);
  }
  template <TChainNode T>
  void DecSortDataByFloatMember_LinkList(int32_t MemberOffset, T*& head, T*& tail) const {
    TChainVars<T> c{head, tail};
    DecSortDataByFloatMember_LinkList(MemberOffset, c.h, c.t);
  }
  template <TChainNode T>
  int32_t GetDataCount_LinkList(T* head) const { return GetDataCount_LinkList(Base(head)); }
  template <TChainNode T>
  bool IsEmpty_LinkList(T* head) const { return head == nullptr; }
  template <TChainNode T>
  bool IsDataSortedIncByIntMember_LinkList(T* head, int32_t MemberOffset, int32_t& errId) const {
    return IsDataSortedIncByIntMember_LinkList(Base(head), MemberOffset, errId);
  }
  template <TChainNode T>
  bool IsDataSortedDecByIntMember_LinkList(T* head, int32_t MemberOffset, int32_t& errId) const {
    return IsDataSortedDecByIntMember_LinkList(Base(head), MemberOffset, errId);
  }
  template <TChainNode T>
  void Convert_TListToLinkList(TList* aLst, T*& aHead, T*& aTail) const {
    TChainVars<T> c{aHead, aTail};
    Convert_TListToLinkList(aLst, c.h, c.t);
  }
  template <TChainNode T>
  void CopyData_LinkList(T* srcHead, T* srcTail, TList* tarList, int32_t dataSize) const {
    CopyData_LinkList(Base(srcHead), Base(srcTail), tarList, dataSize);
  }
  template <TChainNode T>
  void CopyData(TList* srcList, int32_t dataSize, T*& tarHead, T*& tarTail) const {
    TChainVars<T> c{tarHead, tarTail};
    CopyData(srcList, dataSize, c.h, c.t);
  }
  template <TChainNode T>
  void AppendData_LinkList00(T* srcHead, T* srcTail, int32_t dataSize, T*& tarHead, T*& tarTail) const {
    TChainVars<T> c{tarHead, tarTail};
    AppendData_LinkList00(Base(srcHead), Base(srcTail), dataSize, c.h, c.t);
  }
  template <TChainNode T>
  void AppendData_LinkList(T* srcHead, T* srcTail, TList* tarList, int32_t dataSize) const {
    AppendData_LinkList(Base(srcHead), Base(srcTail), tarList, dataSize);
  }
  template <TChainNode T>
  void AppendData(TList* srcList, int32_t dataSize, T*& tarHead, T*& tarTail) const {
    TChainVars<T> c{tarHead, tarTail};
    AppendData(srcList, dataSize, c.h, c.t);
  }

private:
  // The chain code reads and writes links with byte copies, so a typed node is never
  // accessed through a BaseObject lvalue; these only convert the pointer values.
  template <class T>
  static pBaseObject Base(T* p) {
    return reinterpret_cast<pBaseObject>(p);
  }
  // Holds a typed head/tail pair as BaseObject pointers and writes them back on scope exit.
  template <class T>
  struct TChainVars {
    T*& head;
    T*& tail;
    pBaseObject h = Base(head);
    pBaseObject t = Base(tail);
    ~TChainVars() {
      head = reinterpret_cast<T*>(h);
      tail = reinterpret_cast<T*>(t);
    }
  };

  [[noreturn]] void FailDataSize() const;
  void CheckDataSize(int32_t dataSize) const;       // > 0
  void CheckNodeDataSize(int32_t dataSize) const;   // large enough for the links
};
