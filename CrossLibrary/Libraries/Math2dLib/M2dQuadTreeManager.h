// Quadtree index of caller objects in a region of the plane: objects are registered by a
// centre point or by a bounding box in a caller-owned TQuadTreeNode; a leaf splits into four
// quadrants when it holds more than MaxNodeObjectCount objects, down to MinNodeWidth, and a
// window query returns the few leaves near it. The two split settings belong to the manager
// and are shared by every tree (InitialQuadTreeRoot overwrites them).
// Leans on the geometry types; the fit tests are the queries' InSideTFRect (centres) and
// IntersectedOrInSide_TFRect (boxes), both borders inclusive.
//
// Ownership: a node owns its object list and the items in it (TQtObject heap records, one per
// object per node that holds it) and its block of four children. Child blocks are made and
// freed only by this manager. Lists filled by the queries borrow nodes inside a tree
// (TQuadTreeNodeList, never freed); Copy_TQuadTreeNode_NodeList makes heap nodes owned by a
// TQuadTreeNodeCopies, which frees them at Clear_TQuadTreeNodeList or at its destruction.
//
// Limits: a node is never split when its width and height are both 1e-10 or less, or when
// either is not finite, so coincident objects and a MinNodeWidth of 0 end in a bounded depth.
// Boxes that all overlap one node are copied into every child at each split: more than
// MaxNodeObjectCount of them make the tree grow about fourfold per insertion until the cells
// fall below MinNodeWidth, so such data needs a MinNodeWidth well above 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "M2dTypes.h"
#include "UtyBase.h"
#include "UtyDataManager.h"  // TXYPathLeaf

// One object in one node. qtCXY (an object added by centre) is the same storage as
// (qtMinMax.Left, qtMinMax.Top); a centre is stored as the box of zero size at that point, so
// the box fit test treats it exactly as the centre test would, in trees that mix both kinds.
struct TQtObject {
  void* qtObj = nullptr;  // the caller's; never dereferenced
  int32_t qtDummy1 = 0;
  int32_t qtDummy2 = 0;
  TFRect qtMinMax;

  TFPoint qtCXY() const { return {qtMinMax.Left, qtMinMax.Top}; }
};
using PQtObject = TQtObject*;
static_assert(std::is_trivially_copyable_v<TQtObject>);
using TQtObjectList = TList;  // of PQtObject, owned by its node

// Nodes borrowed from a tree (query results): freeing them would corrupt the tree.
class TQuadTreeNodeList : public TList {};

// Heap nodes owned by the list (deep copies); freed with their subtrees by
// Clear_TQuadTreeNodeList or when the list is destroyed.
class TQuadTreeNodeCopies : public TList {
public:
  TQuadTreeNodeCopies() = default;
  TQuadTreeNodeCopies(const TQuadTreeNodeCopies&) = delete;
  TQuadTreeNodeCopies& operator=(const TQuadTreeNodeCopies&) = delete;
  ~TQuadTreeNodeCopies();
};

class TAbstractM2dQuadTreeManager : public TAbstractManager {
public:
  using TAbstractManager::TAbstractManager;
};

class TM2dQuadTreeManager : public TAbstractM2dQuadTreeManager, public TCountedSingleton<TM2dQuadTreeManager> {
public:
  TM2dQuadTreeManager() : TAbstractM2dQuadTreeManager("TM2dQuadTreeManager") {}

  // A leaf splits when it holds more objects than this (and at least one).
  int32_t MaxNodeObjectCount() const { return FMaxNodeObjectCount; }
  void SetMaxNodeObjectCount(int32_t aCount) { FMaxNodeObjectCount = aCount; }
  // A leaf narrower or lower than this never splits and keeps every object that reaches it.
  double MinNodeWidth() const { return FMinNodeWidth; }
  void SetMinNodeWidth(double aWidth) { FMinNodeWidth = aWidth; }

  TRunningProgressProc OnRunningProgress;  // not called
  TOnOutputLogInfoProc OnOutputLogInfo;    // the log lines of GetBottomNodesList

  // ===== Making trees =====
  // Releases whatever the node held, zeroes it, sets its rectangle and the two settings.
  void InitialQuadTreeRoot(TQuadTreeNode& aQuadTreeRoot, const TFRect& aMinMax, int32_t aMaxNodeObjCount,
                           double aMinNodeWidth);
  // Releases whatever the node held, zeroes it and sets its rectangle.
  void Initial_TQuadTreeNode(const TFRect& aMinMax, TQuadTreeNode& aQuadTreeNode);
  // Four children of the parent's rectangle (0 lower-left, 1 lower-right, 2 upper-right,
  // 3 upper-left), each with an empty object list. A block held before is released first.
  void NewNodeChilds(PQuadTreeNodes& pNodeChild, const TFRect& parentMinMax);

  // ===== Registering objects =====
  // Every node the insertion reaches takes part: the object goes into each leaf it fits, and
  // each leaf that then holds too many objects splits once, also one the object missed (so
  // a child left over-full by an earlier split splits at the next insertion). An object
  // outside the root is not stored.
  void AddObject_ByObjCXY(TQuadTreeNode& aQuadTreeRoot, const TFPoint& objCXY, void* pObj, int32_t aQtDummy1,
                          int32_t aQtDummy2);
  void AddObject_ByObjMinMax(TQuadTreeNode& aQuadTreeRoot, const TFRect& objMinMax, void* pObj, int32_t aQtDummy1,
                             int32_t aQtDummy2);

  // ===== Queries =====
  // The leaves holding objects whose rectangle meets aMinMax, depth first, children in
  // order. An object may sit in several leaves. False for a nil list or no leaf.
  bool Get_TQuadTreeNodeList_IntersectMinMax(const TQuadTreeNode& aQuadTreeRoot, const TFRect& aMinMax,
                                             TQuadTreeNodeList* aNodesLst);
  // Every leaf holding objects, depth first; logs the count through OnOutputLogInfo.
  bool GetBottomNodesList(const TQuadTreeNode& aQuadTreeRoot, TQuadTreeNodeList* aNodesLst);
  // Depth (aNode is 1), leaf count and the items of all object lists (an object stored in
  // several nodes counts several times).
  void GetNodeDepthAndNum(const TQuadTreeNode& aNode, int32_t& nodeDepth, int32_t& nodeNum, int32_t& objNum);
  bool IsEmpty_TQuadTreeNode(const TQuadTreeNode& aNode) const;

  // ===== Copies =====
  // Copies the rectangle, appends copies of the source items to the target's list and copies
  // the children recursively (the target gets four children when it has none). Copying a
  // node onto itself appends a second copy of every item.
  void Copy_TQuadTreeNode(const TQuadTreeNode& frQt, TQuadTreeNode& toQt);
  // Appends a deep copy of every node of frNodeLst (a list of PQuadTreeNode).
  void Copy_TQuadTreeNode_NodeList(const TList* frNodeLst, TQuadTreeNodeCopies* toNodeLst);

  // ===== Release =====
  // Frees the node's items, its list and its whole subtree; the rectangle stays.
  void Clear_TQuadTreeNode(TQuadTreeNode& aNode);
  void Release_TQuadTreeNode(TQuadTreeNode& aNode) { Clear_TQuadTreeNode(aNode); }
  void ReleaseQuadTreeRoot(TQuadTreeNode& aNode) { Clear_TQuadTreeNode(aNode); }
  // Clears the four nodes of a child block, frees the block and sets the pointer nil.
  void Release_PQuadTreeNodes(PQuadTreeNodes& pNodes);
  // Clears and frees every node of the list, then empties it.
  void Clear_TQuadTreeNodeList(TQuadTreeNodeCopies* aNodesLst);
  // Frees every item and the list object, and sets the pointer nil. The objects the items
  // point to are the caller's and are never freed, whatever aDoFreeMemoryBytes says.
  void Release_TQtObjectList(TQtObjectList*& qtObjLst, uint32_t aDoFreeMemoryBytes);

  // ===== Lent to the data manager's path ordering =====
  // Indexes the entries of xyList by their (X, Y) in a tree over aMinMax with 5000 objects per
  // leaf and a minimum width of 0.01 (these become the manager's settings), and returns its
  // leaves holding entries, depth first, each with its entries in leaf order.
  void GetXYPathLeaves(const TList& xyList, int32_t MemberOffsetX, int32_t MemberOffsetY, const TFRect& aMinMax,
                       std::vector<TXYPathLeaf>& aLeaves);

private:
  int32_t InsertBox(TQuadTreeNode& aNode, const TFRect& aBox, const TQtObject& aItem);
  bool Splittable(const TQuadTreeNode& aNode) const;
  void Split(TQuadTreeNode& aNode);

  int32_t FMaxNodeObjectCount = 0;
  double FMinNodeWidth = 0;
};
