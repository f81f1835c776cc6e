/*
 * Keeps caller objects in quadtrees whose leaves hold heap records, one for every leaf an object's
 * rectangle touches. Both registration calls turn their object into a box and pass it to
 * InsertBox, which walks down to the leaves, stores copies and splits over-full leaves. Child
 * blocks carry cached leaf counts beside their four nodes, so later insertions can skip subtrees
 * where nothing would change. Queries gather pointers to the leaves themselves, which stay part of
 * the tree. ClearNode and ReleaseBlock free a subtree by calling each other. A root should go
 * through InitialQuadTreeRoot first, because that sets its rectangle and the split settings.
 */
#include "M2dQuadTreeManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// Caption word of the library's word table used in the node-list log line.
constexpr const char* cWordSet = "Set";

// A child block with what the insertion needs to skip subtrees safely: for each child the
// largest object count of a leaf below it that may split (0 when none may), computed for the
// MinNodeWidth in loadMinWidth. A block whose loadMinWidth differs from the current setting
// (NaN after a copy) is walked whole at the next insertion, which recomputes it.
struct TChildBlock {
  TQuadTreeNodes nodes;  // first member: nodeChilds points here
  int32_t load[4] = {0, 0, 0, 0};
  // NaN equals no number, so a new block counts as stale until Split or InsertBox records the
  // width its loads were computed for.
  double loadMinWidth = std::numeric_limits<double>::quiet_NaN();
};
// The cast in BlockOf relies on a standard-layout struct sharing its address with its first
// member; a change that breaks this stops the build here.
static_assert(std::is_standard_layout_v<TChildBlock>);

// Valid only for blocks made by NewBlock: behind a bare TQuadTreeNodes there would be no load
// fields to read, and ReleaseBlock would delete the wrong type.
TChildBlock* BlockOf(PQuadTreeNodes p) { return reinterpret_cast<TChildBlock*>(p); }
PQuadTreeNodes NewBlock() { return &(new TChildBlock)->nodes; }

int32_t CountOf(const TQuadTreeNode& n) { return n.nodeObjects == nullptr ? 0 : n.nodeObjects->Count(); }

// Borders inclusive; a centre is a box of zero size.
bool Fits(const TFRect& aBox, const TFRect& aNode) {
  // Inclusive borders mean an object on a shared edge fits both neighbours: in a node from 0 to
  // 10, the point (5, 5) fits all four children. A NaN coordinate fails its comparison, so such a
  // box fits nowhere.
  return aBox.Right >= aNode.Left && aBox.Left <= aNode.Right && aBox.Top >= aNode.Bottom &&
         aBox.Bottom <= aNode.Top;
}

void FreeItems(TList* aList) {
  if (aList == nullptr) return;
  for (int32_t i = 0; i < aList->Count(); ++i) FreeHeapRecord(aList->List()[i]);
  aList->Clear();
}

void ClearNode(TQuadTreeNode& aNode);

// Clears the children before deleting the block that contains them, and sets the caller's pointer
// to null so that a repeated release does nothing.
void ReleaseBlock(PQuadTreeNodes& pNodes) {
  if (pNodes == nullptr) return;
  for (TQuadTreeNode& child : *pNodes) ClearNode(child);
  delete BlockOf(pNodes);
  pNodes = nullptr;
}

// Leaves an empty leaf with a null list, which InsertBox replaces at the next insertion. The
// rectangle is kept, so the node can be filled again.
void ClearNode(TQuadTreeNode& aNode) {
  FreeItems(aNode.nodeObjects);
  delete aNode.nodeObjects;
  aNode.nodeObjects = nullptr;
  ReleaseBlock(aNode.nodeChilds);
}

// The window is tested against node rectangles, not items, so a returned leaf may hold objects
// outside the window. The pointers lead into the tree: releasing it invalidates them, and a later
// split of a borrowed leaf leaves its nodeObjects null.
void CollectLeaves(const TQuadTreeNode& aNode, const TFRect* aWindow, TList& aOut) {
  if (aWindow != nullptr && !Fits(*aWindow, aNode.nodeMinMax)) return;
  if (aNode.nodeChilds != nullptr) {
    for (const TQuadTreeNode& child : *aNode.nodeChilds) CollectLeaves(child, aWindow, aOut);
  } else if (CountOf(aNode) > 0) {
    aOut.Add(const_cast<PQuadTreeNode>(&aNode));
  }
}

// Adds to the caller's running totals, which must therefore start at zero. A root split once gives
// depth 2 and 4 leaves.
void DepthAndNum(const TQuadTreeNode& aNode, int32_t aDepth, int32_t& nodeDepth, int32_t& nodeNum,
                 int32_t& objNum) {
  nodeDepth = std::max(nodeDepth, aDepth);
  objNum += CountOf(aNode);
  if (aNode.nodeChilds == nullptr) {
    ++nodeNum;
    return;
  }
  for (const TQuadTreeNode& child : *aNode.nodeChilds) DepthAndNum(child, aDepth + 1, nodeDepth, nodeNum, objNum);
}

void CopyNode(const TQuadTreeNode& frQt, TQuadTreeNode& toQt) {
  toQt.nodeMinMax = frQt.nodeMinMax;
  if (toQt.nodeObjects == nullptr) toQt.nodeObjects = new TList;
  if (frQt.nodeObjects != nullptr) {
    const int32_t n = frQt.nodeObjects->Count();  // fixed first: the target may be the source
    for (int32_t i = 0; i < n; ++i)
      toQt.nodeObjects->Add(NewHeapRecord(*static_cast<const TQtObject*>(frQt.nodeObjects->Get(i))));
  }
  if (frQt.nodeChilds == nullptr) return;
  if (toQt.nodeChilds == nullptr) toQt.nodeChilds = NewBlock();
  // Items are about to be added below this block without passing through InsertBox, so its loads
  // can no longer be relied on.
  BlockOf(toQt.nodeChilds)->loadMinWidth = std::numeric_limits<double>::quiet_NaN();
  for (int i = 0; i < 4; ++i) CopyNode((*frQt.nodeChilds)[i], (*toQt.nodeChilds)[i]);
}

}  // namespace

TQuadTreeNodeCopies::~TQuadTreeNodeCopies() {
  for (int32_t i = 0; i < Count(); ++i) {
    auto* node = static_cast<PQuadTreeNode>(List()[i]);
    if (node == nullptr) continue;
    ClearNode(*node);
    delete node;
  }
}

// ===== Making trees =====

void TM2dQuadTreeManager::InitialQuadTreeRoot(TQuadTreeNode& aQuadTreeRoot, const TFRect& aMinMax,
                                              int32_t aMaxNodeObjCount, double aMinNodeWidth) {
  Initial_TQuadTreeNode(aMinMax, aQuadTreeRoot);
  FMaxNodeObjectCount = aMaxNodeObjCount;
  FMinNodeWidth = aMinNodeWidth;
}

// ClearNode follows the node's pointers first, so they must be null or owned by the node; raw
// uninitialised memory must not be passed in.
void TM2dQuadTreeManager::Initial_TQuadTreeNode(const TFRect& aMinMax, TQuadTreeNode& aQuadTreeNode) {
  ClearNode(aQuadTreeNode);
  aQuadTreeNode = TQuadTreeNode{};
  aQuadTreeNode.nodeMinMax = aMinMax;
}

// parentMinMax must not lie inside the old block, which is freed before the rectangle is read.
void TM2dQuadTreeManager::NewNodeChilds(PQuadTreeNodes& pNodeChild, const TFRect& parentMinMax) {
  ReleaseBlock(pNodeChild);
  const TFRect& r = parentMinMax;
  const double w = std::fabs(r.Right - r.Left) / 2, h = std::fabs(r.Top - r.Bottom) / 2;
  pNodeChild = NewBlock();
  TQuadTreeNodes& c = *pNodeChild;
  // Neighbours use the same computed middle value and the outer edges reuse the parent's, so
  // rounding opens no gap between children. A parent with Left 0, Top 10, Right 10, Bottom 0 gives
  // child 0 Left 0, Top 5, Right 5, Bottom 0.
  c[0].nodeMinMax = {r.Left, r.Bottom + h, r.Left + w, r.Bottom};
  c[1].nodeMinMax = {r.Left + w, r.Bottom + h, r.Right, r.Bottom};
  c[2].nodeMinMax = {r.Left + w, r.Top, r.Right, r.Bottom + h};
  c[3].nodeMinMax = {r.Left, r.Top, r.Left + w, r.Bottom + h};
  for (TQuadTreeNode& child : c) child.nodeObjects = new TList;
}

// ===== Registering objects =====

bool TM2dQuadTreeManager::Splittable(const TQuadTreeNode& aNode) const {
  const double w = std::fabs(aNode.nodeMinMax.Right - aNode.nodeMinMax.Left);
  const double h = std::fabs(aNode.nodeMinMax.Top - aNode.nodeMinMax.Bottom);
  if (!std::isfinite(w) || !std::isfinite(h)) return false;
  // With a minimum width of 0 the last test never refuses, so this one ends the splitting around
  // coincident points.
  if (w <= cFloatEqualEps && h <= cFloatEqualEps) return false;
  // With a minimum of 0.01, a square 10 wide can be halved ten times: 10/512 is about 0.0195 and
  // may split, 10/1024 is about 0.0098 and may not.
  return !(w < FMinNodeWidth || h < FMinNodeWidth);
}

// Expects a leaf with a list. Items are copied into every child they fit before the originals are
// freed, so the order matters, and one item may become up to four.
void TM2dQuadTreeManager::Split(TQuadTreeNode& aNode) {
  NewNodeChilds(aNode.nodeChilds, aNode.nodeMinMax);
  TChildBlock& block = *BlockOf(aNode.nodeChilds);
  TList& items = *aNode.nodeObjects;
  for (int32_t i = 0; i < items.Count(); ++i) {
    const auto& item = *static_cast<const TQtObject*>(items.List()[i]);
    for (TQuadTreeNode& child : block.nodes)
      if (Fits(item.qtMinMax, child.nodeMinMax)) child.nodeObjects->Add(NewHeapRecord(item));
  }
  // A child that may not split gets load 0 whatever it holds, so its count never forces a visit
  // from later insertions.
  for (int i = 0; i < 4; ++i) block.load[i] = Splittable(block.nodes[i]) ? CountOf(block.nodes[i]) : 0;
  block.loadMinWidth = FMinNodeWidth;
  FreeItems(aNode.nodeObjects);
  delete aNode.nodeObjects;
  aNode.nodeObjects = nullptr;
}

// Inserts at aNode and returns the node's load (see TChildBlock). A child is entered when
// the object fits it or a leaf below it may need to split; every other child would only be
// passed through unchanged, so skipping it gives the same tree as entering every node.
int32_t TM2dQuadTreeManager::InsertBox(TQuadTreeNode& aNode, const TFRect& aBox, const TQtObject& aItem) {
  if (aNode.nodeObjects == nullptr && aNode.nodeChilds == nullptr) aNode.nodeObjects = new TList;
  if (aNode.nodeChilds != nullptr) {
    // Internal nodes pass every object down, whatever their width: an object kept here would
    // be invisible to the queries, which read leaves only.
    if (aNode.nodeObjects == nullptr) aNode.nodeObjects = new TList;
    TChildBlock& block = *BlockOf(aNode.nodeChilds);
    // Exact comparison works because the width is stored as a plain copy. The loads don't depend
    // on FMaxNodeObjectCount, which is compared afresh below, so changing that setting needs no
    // recomputation.
    const bool fresh = block.loadMinWidth == FMinNodeWidth;
    int32_t load = 0;
    for (int i = 0; i < 4; ++i) {
      TQuadTreeNode& child = block.nodes[i];
      if (!fresh || block.load[i] > FMaxNodeObjectCount || Fits(aBox, child.nodeMinMax))
        block.load[i] = InsertBox(child, aBox, aItem);
      // Skipped children count too: their cached load still holds because nothing below them
      // changed.
      load = std::max(load, block.load[i]);
    }
    block.loadMinWidth = FMinNodeWidth;
    return load;
  }
  if (Fits(aBox, aNode.nodeMinMax)) aNode.nodeObjects->Add(NewHeapRecord(aItem));
  // Tested after storing, so a leaf too small to split still keeps the object.
  if (!Splittable(aNode)) return 0;
  const int32_t n = CountOf(aNode);
  // The n > 0 test keeps an empty leaf from splitting when the limit is negative.
  if (n > 0 && n > FMaxNodeObjectCount) {
    Split(aNode);
    const TChildBlock& block = *BlockOf(aNode.nodeChilds);
    // The split is one level deep, so a child may still be over-full. With a limit of 2 and three
    // points inside the lower-left quadrant, the loads become 3, 0, 0, 0 if that child may split;
    // returning 3 makes the ancestors enter here at the next insertion, wherever its object lies.
    return *std::max_element(block.load, block.load + 4);
  }
  return n;
}

void TM2dQuadTreeManager::AddObject_ByObjCXY(TQuadTreeNode& aQuadTreeRoot, const TFPoint& objCXY, void* pObj,
                                             int32_t aQtDummy1, int32_t aQtDummy2) {
  const TFRect box{objCXY.X, objCXY.Y, objCXY.X, objCXY.Y};
  InsertBox(aQuadTreeRoot, box, TQtObject{pObj, aQtDummy1, aQtDummy2, box});
}

void TM2dQuadTreeManager::AddObject_ByObjMinMax(TQuadTreeNode& aQuadTreeRoot, const TFRect& objMinMax, void* pObj,
                                                int32_t aQtDummy1, int32_t aQtDummy2) {
  InsertBox(aQuadTreeRoot, objMinMax, TQtObject{pObj, aQtDummy1, aQtDummy2, objMinMax});
}

// ===== Queries =====

bool TM2dQuadTreeManager::Get_TQuadTreeNodeList_IntersectMinMax(const TQuadTreeNode& aQuadTreeRoot,
                                                                const TFRect& aMinMax, TQuadTreeNodeList* aNodesLst) {
  if (aNodesLst == nullptr) return false;
  aNodesLst->Clear();
  CollectLeaves(aQuadTreeRoot, &aMinMax, *aNodesLst);
  return aNodesLst->Count() > 0;
}

bool TM2dQuadTreeManager::GetBottomNodesList(const TQuadTreeNode& aQuadTreeRoot, TQuadTreeNodeList* aNodesLst) {
  if (aNodesLst == nullptr) return false;
  aNodesLst->Clear();
  if (OnOutputLogInfo) OnOutputLogInfo(std::string("*** ") + cWordSet + " [ QuadTree Node List ]");
  CollectLeaves(aQuadTreeRoot, nullptr, *aNodesLst);
  if (OnOutputLogInfo) {
    OnOutputLogInfo("    NodeNum = " + std::to_string(aNodesLst->Count()));
    OnOutputLogInfo("  ");
  }
  return aNodesLst->Count() > 0;
}

void TM2dQuadTreeManager::GetNodeDepthAndNum(const TQuadTreeNode& aNode, int32_t& nodeDepth, int32_t& nodeNum,
                                             int32_t& objNum) {
  nodeDepth = nodeNum = objNum = 0;
  DepthAndNum(aNode, 1, nodeDepth, nodeNum, objNum);
}

bool TM2dQuadTreeManager::IsEmpty_TQuadTreeNode(const TQuadTreeNode& aNode) const {
  if (CountOf(aNode) > 0) return false;
  if (aNode.nodeChilds == nullptr) return true;
  return std::all_of(aNode.nodeChilds->begin(), aNode.nodeChilds->end(),
                     [&](const TQuadTreeNode& c) { return IsEmpty_TQuadTreeNode(c); });
}

// ===== Copies =====

void TM2dQuadTreeManager::Copy_TQuadTreeNode(const TQuadTreeNode& frQt, TQuadTreeNode& toQt) { CopyNode(frQt, toQt); }

void TM2dQuadTreeManager::Copy_TQuadTreeNode_NodeList(const TList* frNodeLst, TQuadTreeNodeCopies* toNodeLst) {
  if (frNodeLst == nullptr || toNodeLst == nullptr) return;
  // Count fixed before appending, since both arguments may be the same list and the loop would
  // otherwise chase its own additions.
  const int32_t n = frNodeLst->Count();
  for (int32_t i = 0; i < n; ++i) {
    const auto* src = static_cast<const TQuadTreeNode*>(frNodeLst->Get(i));
    if (src == nullptr) continue;
    auto* node = new TQuadTreeNode{};
    // Added before the copy is filled, so the list already owns the node if an allocation in
    // CopyNode throws.
    toNodeLst->Add(node);
    CopyNode(*src, *node);
  }
}

// ===== Release =====

void TM2dQuadTreeManager::Clear_TQuadTreeNode(TQuadTreeNode& aNode) { ClearNode(aNode); }

void TM2dQuadTreeManager::Release_PQuadTreeNodes(PQuadTreeNodes& pNodes) { ReleaseBlock(pNodes); }

void TM2dQuadTreeManager::Clear_TQuadTreeNodeList(TQuadTreeNodeCopies* aNodesLst) {
  if (aNodesLst == nullptr) return;
  for (int32_t i = 0; i < aNodesLst->Count(); ++i) {
    auto* node = static_cast<PQuadTreeNode>(aNodesLst->List()[i]);
    if (node == nullptr) continue;
    ClearNode(*node);
    delete node;
  }
  // Emptying the list keeps its destructor from freeing the same nodes again.
  aNodesLst->Clear();
}

void TM2dQuadTreeManager::Release_TQtObjectList(TQtObjectList*& qtObjLst, uint32_t) {
  FreeItems(qtObjLst);
  delete qtObjLst;
  qtObjLst = nullptr;
}

// ===== Path ordering's leaves =====

void TM2dQuadTreeManager::GetXYPathLeaves(const TList& xyList, int32_t MemberOffsetX, int32_t MemberOffsetY,
                                          const TFRect& aMinMax, std::vector<TXYPathLeaf>& aLeaves) {
  aLeaves.clear();
  TQuadTreeNode root;
  // The root holds raw owning pointers, so this guard frees the tree on every way out, exceptions
  // included. The results survive because they hold rectangles and the caller's record pointers,
  // not nodes.
  struct TRootGuard {
    TM2dQuadTreeManager& m;
    TQuadTreeNode& r;
    ~TRootGuard() { m.ReleaseQuadTreeRoot(r); }
  } guard{*this, root};
  InitialQuadTreeRoot(root, aMinMax, 5000, 0.01);
  for (int32_t i = 0; i < xyList.Count(); ++i) {
    const auto* rec = static_cast<const char*>(const_cast<TList&>(xyList).List()[i]);
    TFPoint xy;
    // The offsets count bytes from the start of the record; copying the bytes avoids any alignment
    // demand on them.
    std::memcpy(&xy.X, rec + MemberOffsetX, sizeof(double));
    std::memcpy(&xy.Y, rec + MemberOffsetY, sizeof(double));
    AddObject_ByObjCXY(root, xy, const_cast<char*>(rec), 0, 0);
  }
  TQuadTreeNodeList leaves;
  GetBottomNodesList(root, &leaves);
  aLeaves.resize(static_cast<size_t>(leaves.Count()));
  for (int32_t i = 0; i < leaves.Count(); ++i) {
    const auto& node = *static_cast<const TQuadTreeNode*>(leaves.List()[i]);
    TXYPathLeaf& leaf = aLeaves[static_cast<size_t>(i)];
    leaf.leafMinMax = node.nodeMinMax;
    // The list can't be null here, as CollectLeaves returns only leaves with items. A record on a
    // shared border is listed under several leaves, and one outside aMinMax under none.
    leaf.leafEntries.reserve(static_cast<size_t>(node.nodeObjects->Count()));
    for (int32_t k = 0; k < node.nodeObjects->Count(); ++k)
      leaf.leafEntries.push_back(static_cast<const TQtObject*>(node.nodeObjects->List()[k])->qtObj);
  }
}
