// Vocabulary of the planar geometry kernel: coordinate records, point containers (dynamic
// arrays, fixed-capacity buffers, lists of heap records, linked chains), step-and-repeat
// records, enumerations, callback types and tolerances. Header-only and plain C++: the
// utility library's data manager uses these records without linking the geometry kernel.
// Geometry is y-up: a normalised TFRect keeps the larger Y in Top.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "UtyBase.h"  // TPoint, TRect, TAlphaColor, TList

// ---------------------------------------------------------------------------------------
// Tolerances and the kernel-wide comparison

// Two Doubles are equal when their difference d satisfies -1e-10 <= d <= 1e-10.
constexpr double cFloatEqualEps = 1e-10;
// Chord-height tolerance of circle flattening and same-point tolerance of arc ends (data units).
constexpr double cShapePointTol = 5e-5;

// A 32-bit Boolean as stored in records: any non-zero value is true.
using TBool32 = int32_t;

// -eps <= b - a <= eps, as one comparison of |b - a| (the same answer for every input,
// NaN included).
inline bool IsEqual(double a, double b, double aEps) { return std::fabs(b - a) <= aEps; }
inline bool IsEqual(double a, double b) { return IsEqual(a, b, cFloatEqualEps); }

// ---------------------------------------------------------------------------------------
// Small sets of enumeration members, one bit per ordinal.
template <class E, class TBits = uint8_t>
class TEnumSet {
public:
  constexpr TEnumSet() = default;
  constexpr TEnumSet(std::initializer_list<E> aMembers) {
    for (E m : aMembers) Include(m);
  }
  constexpr bool Contains(E m) const { return (FBits & Bit(m)) != 0; }
  constexpr void Include(E m) { FBits = static_cast<TBits>(FBits | Bit(m)); }
  constexpr void Exclude(E m) { FBits = static_cast<TBits>(FBits & ~Bit(m)); }
  constexpr bool IsEmpty() const { return FBits == 0; }
  constexpr void Clear() { FBits = 0; }
  constexpr TBits Bits() const { return FBits; }
  constexpr TEnumSet operator+(TEnumSet o) const { return FromBits(static_cast<TBits>(FBits | o.FBits)); }
  constexpr TEnumSet operator-(TEnumSet o) const { return FromBits(static_cast<TBits>(FBits & ~o.FBits)); }
  constexpr TEnumSet operator*(TEnumSet o) const { return FromBits(static_cast<TBits>(FBits & o.FBits)); }
  static constexpr TEnumSet FromBits(TBits aBits) {
    TEnumSet s;
    s.FBits = aBits;
    return s;
  }
  friend constexpr bool operator==(TEnumSet, TEnumSet) = default;

private:
  static constexpr TBits Bit(E m) { return static_cast<TBits>(TBits(1) << static_cast<unsigned>(m)); }
  TBits FBits = 0;
};

// ---------------------------------------------------------------------------------------
// Enumerations (ordinals from 0 in the order listed)

enum TShapeState : uint8_t { ssSel, ssHide, ssDel, ssFreezed, ssShowCtrlPt, ssMarked, ssUsed, ssNewCreated };
using TShapeStates = TEnumSet<TShapeState>;

enum TValueUnit : uint8_t { uInch, uMil, uCM, uMM, uUM };

enum TM2dAlign : uint8_t {
  maCentral, maLeft, maTop, maRight, maBottom, maLeftTop, maRightTop, maLeftBottom, maRightBottom
};

enum TCorner : uint8_t { cnUpperRight, cnUpperLeft, cnLowerLeft, cnLowerRight };
using TCorners = TEnumSet<TCorner>;

enum TBezierCurveType : uint8_t { btCubic, btQuadratic, btLinear };

// End cap of a thick line: round, square extended by half the width, square flush, shape-defined.
enum TLineEndType : uint8_t { leRound, leSqrExtend, leSqrFlat, leShape };

enum TLineIntersectionMode : uint8_t { lNoIntersection, lTouch, lIntersection, lOverlap };
using PLineIntersectionMode = TLineIntersectionMode*;
using TLineIntersectionModes = TEnumSet<TLineIntersectionMode>;

enum TLinesResult : uint8_t { lrCoLine, lrParallel, lrCross };
using PLinesResult = TLinesResult*;

enum TRotateOrient : uint8_t { oCCW, oCW };
using TRotateOrients = TEnumSet<TRotateOrient>;

// ---------------------------------------------------------------------------------------
// Coordinate records. Their overlaid views (a rectangle as two corners or four edges, ...) are
// accessors over the one stored field set, so every view names the same storage without type
// punning.

// A point or a vector. Trivial, so that it can sit unaligned inside packed records:
// TFPoint p{} is (0, 0), a bare TFPoint p; is uninitialised.
struct TFPoint {
  double X;
  double Y;
  friend bool operator==(const TFPoint&, const TFPoint&) = default;  // exact; the kernel uses IsEqual_*
};
using PFPoint = TFPoint*;

// LeftTop = (Left, Top), RightBottom = (Right, Bottom).
struct TFRect {
  double Left = 0;
  double Top = 0;
  double Right = 0;
  double Bottom = 0;

  TFPoint LeftTop() const { return {Left, Top}; }
  TFPoint RightBottom() const { return {Right, Bottom}; }
  void Set_LeftTop(const TFPoint& p) { Left = p.X, Top = p.Y; }
  void Set_RightBottom(const TFPoint& p) { Right = p.X, Bottom = p.Y; }
  friend bool operator==(const TFRect&, const TFRect&) = default;
};
using PFRect = TFRect*;

// A thick segment from (x1, y1) to (x2, y2) of width lnW. sx/sy/ex/ey and sXY/eXY are
// other names of the same four coordinates.
struct TFLine {
  double lnW = 0;
  double x1 = 0;
  double y1 = 0;
  double x2 = 0;
  double y2 = 0;

  double& sx() { return x1; }
  double& sy() { return y1; }
  double& ex() { return x2; }
  double& ey() { return y2; }
  double sx() const { return x1; }
  double sy() const { return y1; }
  double ex() const { return x2; }
  double ey() const { return y2; }
  TFPoint sXY() const { return {x1, y1}; }
  TFPoint eXY() const { return {x2, y2}; }
  void Set_sXY(const TFPoint& p) { x1 = p.X, y1 = p.Y; }
  void Set_eXY(const TFPoint& p) { x2 = p.X, y2 = p.Y; }
  friend bool operator==(const TFLine&, const TFLine&) = default;
};
using PFLine = TFLine*;

// ---------------------------------------------------------------------------------------
// Linked-chain nodes. Every node begins with the BaseObject link pair, so the data manager
// sees a node as a BaseObject followed by payload. Nodes are created and freed only through
// the data manager's chain operations; a chain is held as a head and a tail variable (both
// nil when empty; head->prior and tail->next are nil).

struct BaseObject;
using pBaseObject = BaseObject*;
struct BaseObject {
  pBaseObject prior = nullptr;
  pBaseObject next = nullptr;
};

struct TVecPoint;
using PVecPoint = TVecPoint*;
struct TVecPoint {
  PVecPoint prior = nullptr;
  PVecPoint next = nullptr;
  TFPoint XY{};
};

// A Bezier segment: start point, two control points, end point.
struct TBzPoint;
using PBzPoint = TBzPoint*;
struct TBzPoint {
  PBzPoint prior = nullptr;
  PBzPoint next = nullptr;
  TFPoint XY1{};
  TFPoint CP1{};
  TFPoint CP2{};
  TFPoint XY2{};
};

struct TNurbControlPoint;
using PNurbControlPoint = TNurbControlPoint*;
struct TNurbControlPoint {
  PNurbControlPoint prior = nullptr;
  PNurbControlPoint next = nullptr;
  TFPoint nbCtrlXY{};
  double nbCtrlWeight = 0;
};

static_assert(offsetof(TVecPoint, next) == offsetof(BaseObject, next));
static_assert(offsetof(TBzPoint, next) == offsetof(BaseObject, next));
static_assert(offsetof(TNurbControlPoint, next) == offsetof(BaseObject, next));
static_assert(std::is_trivially_copyable_v<TVecPoint> && std::is_trivially_copyable_v<TBzPoint> &&
              std::is_trivially_copyable_v<TNurbControlPoint>);

// ---------------------------------------------------------------------------------------
// Step and repeat

#pragma pack(push, 1)
// One placement of a piece: rotate about the datum, mirror, shift, and optionally repeat
// srNX x srNY times at pitch srDX, srDY. Packed, 64 bytes, the record itself 8-byte aligned.
// srStpRptDCode is the 32-bit view of srNX (low 16 bits) and srNY (high 16 bits).
// srShiftXY lies at offset 28, so its coordinates are not 8-byte aligned: copy the point
// (TFPoint s = sr.srShiftXY) before binding a reference to s.X or s.Y (std::min, EXPECT_EQ, ...).
struct alignas(8) TStepRepeat {
  TFPoint srDatumnXY{};
  double srCcwRotDeg = 0;
  TBool32 srMirrorX = 0;
  TFPoint srShiftXY{};
  uint16_t srNX = 0;
  uint16_t srNY = 0;
  double srDX = 0;
  double srDY = 0;

  int32_t srStpRptDCode() const {
    return static_cast<int32_t>(static_cast<uint32_t>(srNX) | (static_cast<uint32_t>(srNY) << 16));
  }
  void Set_srStpRptDCode(int32_t aCode) {
    const auto u = static_cast<uint32_t>(aCode);
    srNX = static_cast<uint16_t>(u & 0xFFFFu);
    srNY = static_cast<uint16_t>(u >> 16);
  }
};
#pragma pack(pop)
static_assert(sizeof(TStepRepeat) == 64 && alignof(TStepRepeat) == 8, "TStepRepeat is a packed 64-byte record");
static_assert(offsetof(TStepRepeat, srMirrorX) == 24 && offsetof(TStepRepeat, srShiftXY) == 28 &&
              offsetof(TStepRepeat, srNX) == 44 && offsetof(TStepRepeat, srDX) == 48);
static_assert(std::is_trivially_copyable_v<TStepRepeat>);
using PStepRepeat = TStepRepeat*;

// ---------------------------------------------------------------------------------------
// Fixed-capacity buffers. Never allocated per call: callers own one (usually a module-wide
// scratch buffer) and pass it with a start index and a count. Indexing is unchecked for speed;
// writers go through TBoundedWriter (or check ValidRange first) and refuse any index outside
// 0 .. Capacity - 1, reporting failure as they report invalid input.
template <class T, int32_t N>
struct TFixedBuffer {
  static constexpr int32_t Capacity = N;
  T Items[N];

  T& operator[](int32_t i) { return Items[i]; }
  const T& operator[](int32_t i) const { return Items[i]; }
  static constexpr bool ValidIndex(int64_t i) { return i >= 0 && i < N; }
  // True when aCount items from aStart all lie inside the buffer (aCount 0 is valid for any
  // aStart in 0 .. N).
  static constexpr bool ValidRange(int64_t aStart, int64_t aCount) {
    return aStart >= 0 && aCount >= 0 && aStart <= N && aCount <= N - aStart;
  }
};

constexpr int32_t cConstPointsCapacity = 2000000;
using TConstFPoints = TFixedBuffer<TFPoint, cConstPointsCapacity>;  // 32,000,000 bytes
using TConstPoints = TFixedBuffer<TPoint, cConstPointsCapacity>;
using TConstStepRepeats = TFixedBuffer<TStepRepeat, 50>;  // passed with a separate count
using PConstFPoints = TConstFPoints*;
using PConstPoints = TConstPoints*;

// Appends items to a fixed-capacity buffer from a start index. Put stores an item and
// returns true while the index lies inside the buffer; the first refused item marks the
// writer Overflowed and every later Put is refused too, so a caller can stop its loop on the
// first false. Written() counts the stored items.
template <class TBuffer>
class TBoundedWriter {
public:
  using TItem = std::remove_cvref_t<decltype(std::declval<TBuffer&>()[0])>;
  TBoundedWriter(TBuffer& aBuffer, int32_t aStartID) : FBuffer(aBuffer), FStart(aStartID), FPos(aStartID) {
    FOverflowed = !TBuffer::ValidRange(aStartID, 0);
  }
  bool Put(const TItem& aItem) {
    if (FOverflowed || !TBuffer::ValidIndex(FPos)) {
      FOverflowed = true;
      return false;
    }
    FBuffer[static_cast<int32_t>(FPos)] = aItem;
    ++FPos;
    return true;
  }
  int32_t Written() const { return static_cast<int32_t>(FPos - FStart); }
  int32_t Position() const { return static_cast<int32_t>(FPos); }  // index of the next item
  bool Overflowed() const { return FOverflowed; }

private:
  TBuffer& FBuffer;
  int64_t FStart;
  int64_t FPos;
  bool FOverflowed = false;
};

// ---------------------------------------------------------------------------------------
// Dynamic arrays (a TDynFPoints' length is its point count)

using TDynPoints = std::vector<TPoint>;
using TDynDynPoints = std::vector<TDynPoints>;
using TDynIntegers = std::vector<int32_t>;
using TDynFloats = std::vector<double>;
using TDynBooleans = std::vector<uint8_t>;  // 8-bit Booleans, not std::vector<bool>
using PDynBooleans = TDynBooleans*;
using TDynColors = std::vector<TAlphaColor>;
using PDynColors = TDynColors*;
using PColor = TAlphaColor*;
using TDynFPoints = std::vector<TFPoint>;
using TDynDynFPoints = std::vector<TDynFPoints>;
using PDynDynFPoints = TDynDynFPoints*;
using TDynFLines = std::vector<TFLine>;
using TDynStepRepeats = std::vector<TStepRepeat>;
using PFloat = double*;  // optional numeric argument; nullptr means the default applies

// An editable piece: its outline and its placements. Owns its string and arrays; a
// "zero-filled" piece is a value-initialised one (TEditStepRepeat{}).
struct TEditStepRepeat {
  std::string esPieceName;
  TFRect esPieceMinMax;
  TDynFPoints esPiecePoints;
  TFPoint esPieceDatumn{};
  double esPieceCcwRotDeg = 0;
  TBool32 esPieceMirrorX = 0;
  TFPoint esPieceShiftXY{};
  TShapeStates esPieceStates;
  TDynStepRepeats esStepRepeats;
  TFRect esOldPieceMinMax;
  TStepRepeat esOldPieceStpRpt;
};
using TDynEditStepRepeats = std::vector<TEditStepRepeat>;

// ---------------------------------------------------------------------------------------
// Heap records owned by lists. Every record that a TList (or a grid cell, or a chain) owns is
// a raw block from std::malloc and is freed with std::free, whatever its type: the data
// manager copies records by byte size and the typed operations allocate them, and either
// side frees the other's items. Records kept this way are trivially copyable.

// A heap copy of aSize bytes.
inline void* CopyHeapBlock(const void* aSource, size_t aSize) {
  void* p = std::malloc(aSize);
  if (p == nullptr) throw std::bad_alloc();
  std::memcpy(p, aSource, aSize);
  return p;
}

template <class T>
T* NewHeapRecord(const T& aValue) {
  static_assert(std::is_trivially_copyable_v<T>, "heap records are copied as bytes");
  return static_cast<T*>(CopyHeapBlock(&aValue, sizeof(T)));
}

// A heap record with every byte zero (allocated whole and zero-filled).
template <class T>
T* NewZeroedHeapRecord() {
  static_assert(std::is_trivially_copyable_v<T>, "heap records are copied as bytes");
  void* p = std::calloc(1, sizeof(T));
  if (p == nullptr) throw std::bad_alloc();
  return static_cast<T*>(p);
}

inline void FreeHeapRecord(void* p) { std::free(p); }

// Item of a TFLineArcList: a run of 1-3 points (laType 0) or an arc (laType 1). The run and
// arc fields are stored side by side rather than overlaid; an item is always allocated whole
// and zero-filled (NewZeroedHeapRecord).
struct TFLineArc {
  int32_t laType = 0;
  uint8_t laPtNum = 0;
  TFPoint laPts[3]{};
  TFPoint laArcSXY{};
  TFPoint laArcEXY{};
  TFPoint laArcCXY{};
  TRotateOrient laArcOrnt = oCCW;
};
using PFLineArc = TFLineArc*;
static_assert(std::is_trivially_copyable_v<TFLineArc>);

// Lists of heap records. The list object belongs to the caller, its items to the list:
// - TFPointList: heap TFPoint records, and pointers borrowed from another container where
//   a fill ran with allocateMemory false. Ownership is kept per item: such fills add their
//   points with TList::AddBorrowed, and every freeing clear or deletion (Clear_TFPointList
//   with aDisposePt, the clears before a refill, Delete_TFPointList) frees the list's own
//   points and never a borrowed one, so one list may mix both. Borrowed pointers into a
//   std::vector die when the vector reallocates or is destroyed.
// - PFPointList / PFRectList: heap TFPoint / TFRect records, always freed by their clear.
// - TLinesList: heap TFLine records, freed when aDisposeLine is true.
// - TIntList: integers stored in the pointer slots (nothing to free).
// - TIntIntList: TIntList objects (new TList; a slot may be nil) emptied and deleted by the clear.
// - TFPointListList: TFPointList objects (new TList; a slot may be nil) cleared and deleted.
// - TFLineArcList: heap TFLineArc items, always freed. TFLineArcListList: TFLineArcList
//   objects (new TList), cleared and deleted.
using TFPointList = TList;
using PFPointList = TList;
using PFRectList = TList;
using TLinesList = TList;
using TIntList = TList;
using TIntIntList = TList;
using TFPointListList = TList;
using TFLineArcList = TList;
using TFLineArcListList = TList;

// Integers stored in pointer slots: values are sign-extended through intptr_t.
inline void* IntToSlot(int32_t v) { return reinterpret_cast<void*>(static_cast<intptr_t>(v)); }
inline int32_t SlotToInt(const void* p) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(p)); }

// ---------------------------------------------------------------------------------------
// Grids and quadtree nodes

// One cell of a bucket grid. grdObjList (new TList, or nil) holds heap records owned by the
// cell (NewHeapRecord blocks of any type); the geometry manager's Release_TGrid frees them.
struct TGrid {
  double grdWidth = 0;
  TList* grdObjList = nullptr;
};
using TDynGrids = std::vector<TGrid>;
using TDynDynGrids = std::vector<TDynGrids>;  // rows first

// Quadtree node; nodeChilds is nil for a leaf, else exactly 4 children. The dummy fields are
// free slots for callers.
struct TQuadTreeNode;
using TQuadTreeNodes = std::array<TQuadTreeNode, 4>;
using PQuadTreeNodes = TQuadTreeNodes*;
struct TQuadTreeNode {
  TFRect nodeMinMax;
  TList* nodeObjects = nullptr;
  PQuadTreeNodes nodeChilds = nullptr;
  int32_t nodeIntDummy = 0;
  double nodeFloatDummy = 0;
  void* nodeDummyPointer = nullptr;
};
using PQuadTreeNode = TQuadTreeNode*;

// ---------------------------------------------------------------------------------------
// Callbacks shared by the library's managers (bound to an object by the caller).

// Progress: caption, percentage, elapsed milliseconds (nullptr when not known).
using TRunningProgressProc =
    std::function<void(const std::string& aCaption, uint8_t aPersent, const uint32_t* pEllapsedMSec)>;
using TOnOutputLogInfoProc = std::function<void(const std::string& sLog)>;
using TSetStringProc = std::function<void(void* Sender, const std::string& aStr)>;
