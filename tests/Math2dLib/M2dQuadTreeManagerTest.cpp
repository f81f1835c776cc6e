/*
 * Builds quad trees through the shared TM2dQuadTreeManager and compares their leaves, as lists of
 * object ids, with hand-worked results, a brute-force search and a plain reference tree. Each test
 * owns its root through TTree, adds points or boxes, and reads the ids back from the leaves. The
 * manager is one instance for all tests, and its minimum node width and log callback live there
 * rather than in a root. Creating a tree therefore sets the width for trees built earlier too, so
 * the order of construction and SetMinNodeWidth calls matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "M2dQuadTreeManager.h"

namespace {

TM2dQuadTreeManager& QT() { return *TM2dQuadTreeManager::Instance(); }

// Object ids are stored in qtDummy1; qtObj is not used by these tests.
std::vector<int32_t> ObjectsOf(const TQuadTreeNode& aNode) {
  // A node without a list yields an empty vector, the same as one with an empty list. Ids keep
  // list order, which the exact comparisons below depend on.
  std::vector<int32_t> ids;
  if (aNode.nodeObjects != nullptr)
    for (int32_t i = 0; i < aNode.nodeObjects->Count(); ++i)
      ids.push_back(static_cast<const TQtObject*>(aNode.nodeObjects->Get(i))->qtDummy1);
  return ids;
}

// Leaves holding objects, depth first, each as its object ids.
std::vector<std::vector<int32_t>> LeafObjects(const TQuadTreeNode& aRoot) {
  TQuadTreeNodeList leaves;
  QT().GetBottomNodesList(aRoot, &leaves);
  std::vector<std::vector<int32_t>> out;
  // The list only points at nodes of the tree, so the ids are copied out here. The result stays
  // usable after the tree has changed or been released.
  for (int32_t i = 0; i < leaves.Count(); ++i) out.push_back(ObjectsOf(*static_cast<PQuadTreeNode>(leaves.Get(i))));
  return out;
}

// Ties a root to a scope: the constructor initialises it and the destructor releases it. The two
// Add forms pass a null object pointer and carry the id alone.
struct TTree {
  TQuadTreeNode root;
  TTree(const TFRect& r, int32_t aMax, double aMinW) { QT().InitialQuadTreeRoot(root, r, aMax, aMinW); }
  ~TTree() { QT().ReleaseQuadTreeRoot(root); }
  void Add(double x, double y, int32_t id) { QT().AddObject_ByObjCXY(root, {x, y}, nullptr, id, 0); }
  void AddBox(const TFRect& b, int32_t id) { QT().AddObject_ByObjMinMax(root, b, nullptr, id, 0); }
};

// The order is Left, Top, Right, Bottom with y pointing up, so Top is the larger y.
const TFRect kUnit{0, 1, 1, 0};

// An insertion splits a node at most one level. With a limit of 2 the third point splits the root,
// and the child that receives all three waits for the next insertion, wherever that one lands.
TEST(QuadTree, SplitsOnceAtTheThresholdAndAgainAtTheNextInsertion) {
  TTree t(kUnit, 2, 0);
  int32_t depth, leaves, objs;
  QT().GetNodeDepthAndNum(t.root, depth, leaves, objs);
  EXPECT_EQ(std::tuple(depth, leaves, objs), std::tuple(1, 1, 0));

  t.Add(0.1, 0.1, 1);
  t.Add(0.2, 0.1, 2);
  EXPECT_EQ(t.root.nodeChilds, nullptr);  // two objects: at the limit, no split
  t.Add(0.1, 0.2, 3);
  ASSERT_NE(t.root.nodeChilds, nullptr);
  EXPECT_EQ(t.root.nodeObjects, nullptr);
  EXPECT_EQ(ObjectsOf((*t.root.nodeChilds)[0]), (std::vector<int32_t>{1, 2, 3}));  // over-full, not split yet
  EXPECT_EQ((*t.root.nodeChilds)[0].nodeChilds, nullptr);
  QT().GetNodeDepthAndNum(t.root, depth, leaves, objs);
  // Depth counts the root as level 1, and the leaf count includes empty leaves: here four
  // children, of which one holds the three objects.
  EXPECT_EQ(std::tuple(depth, leaves, objs), std::tuple(2, 4, 3));

  // An object in the upper-right quadrant still makes the over-full lower-left child split.
  t.Add(0.9, 0.9, 4);
  ASSERT_NE((*t.root.nodeChilds)[0].nodeChilds, nullptr);
  EXPECT_EQ(ObjectsOf((*(*t.root.nodeChilds)[0].nodeChilds)[0]), (std::vector<int32_t>{1, 2, 3}));
  QT().GetNodeDepthAndNum(t.root, depth, leaves, objs);
  // Splitting one of the four leaves replaces it by four, giving 3 + 4 = 7 leaves on three levels.
  EXPECT_EQ(std::tuple(depth, leaves, objs), std::tuple(3, 7, 4));
}

TEST(QuadTree, BoxesGoToEveryChildTheyMeetAndNarrowRootsNeverSplit) {
  TTree t(kUnit, 1, 0);
  t.AddBox({0.4, 0.6, 0.6, 0.4}, 1);  // straddles the centre
  t.Add(0.9, 0.1, 2);
  ASSERT_NE(t.root.nodeChilds, nullptr);
  // Children run lower-left, lower-right, upper-right, upper-left. The box covers the centre (0.5,
  // 0.5) and so lands in all four, while the point (0.9, 0.1) joins only the second.
  EXPECT_EQ(LeafObjects(t.root), (std::vector<std::vector<int32_t>>{{1}, {1, 2}, {1}, {1}}));
  const TQtObject& item = *static_cast<const TQtObject*>((*t.root.nodeChilds)[1].nodeObjects->Get(1));
  EXPECT_EQ(item.qtCXY(), (TFPoint{0.9, 0.1}));

  TTree wide(kUnit, 1, 2.0);  // MinNodeWidth above the root's width
  for (int i = 0; i < 20; ++i) wide.Add(i / 20.0, i / 20.0, i);
  EXPECT_EQ(wide.root.nodeChilds, nullptr);
  EXPECT_EQ(ObjectsOf(wide.root).size(), 20u);
}

TEST(QuadTree, WindowQueriesReturnTheLeavesNearTheWindow) {
  TTree t({0, 100, 100, 0}, 4, 1);
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> u(0, 100), s(0, 3);
  std::vector<TFRect> boxes;
  for (int32_t i = 0; i < 2000; ++i) {
    const double x = u(rng), y = u(rng);
    boxes.push_back({x, y + s(rng), x + s(rng), y});
    t.AddBox(boxes.back(), i);
  }
  TQuadTreeNodeList found;
  for (int q = 0; q < 200; ++q) {
    // Every third window has no extent, so point queries are covered as well.
    const double x = u(rng), y = u(rng), w = q % 3 == 0 ? 0 : 10;
    const TFRect window{x, y + w, x + w, y};
    // One object may sit in several leaves, so sets remove the repeats. They also supply the
    // sorted ranges that std::includes requires.
    std::set<int32_t> fromTree, meeting;
    QT().Get_TQuadTreeNodeList_IntersectMinMax(t.root, window, &found);
    for (int32_t i = 0; i < found.Count(); ++i)
      for (int32_t id : ObjectsOf(*static_cast<PQuadTreeNode>(found.Get(i)))) fromTree.insert(id);
    for (int32_t i = 0; i < 2000; ++i) {
      const TFRect& b = boxes[static_cast<size_t>(i)];
      if (b.Right >= window.Left && b.Left <= window.Right && b.Top >= window.Bottom && b.Bottom <= window.Top)
        meeting.insert(i);
    }
    // The query works by whole leaves, so it may return objects outside the window. What must hold
    // is that no object meeting the window is missing.
    EXPECT_TRUE(std::includes(fromTree.begin(), fromTree.end(), meeting.begin(), meeting.end())) << q;
  }
  EXPECT_FALSE(QT().Get_TQuadTreeNodeList_IntersectMinMax(t.root, {200, 300, 300, 200}, &found));
  // A query that finds nothing also empties the list, so results of an earlier query do not
  // linger.
  EXPECT_EQ(found.Count(), 0);
  EXPECT_FALSE(QT().Get_TQuadTreeNodeList_IntersectMinMax(t.root, kUnit, nullptr));

  std::vector<std::string> log;
  // The callback refers to the local log while the manager outlives this test. It is therefore
  // removed before the ASSERT below, which can leave the function early.
  QT().OnOutputLogInfo = [&](const std::string& s) { log.push_back(s); };
  EXPECT_TRUE(QT().GetBottomNodesList(t.root, &found));
  QT().OnOutputLogInfo = nullptr;
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], "*** Set [ QuadTree Node List ]");
  EXPECT_EQ(log[1], "    NodeNum = " + std::to_string(found.Count()));
  EXPECT_EQ(log[2], "  ");
}

// The tree as the insertion rule reads literally: every insertion visits every node.
// The manager skips nodes where nothing can change; the two must build the same leaves.
struct TRefNode {
  TFRect r;
  std::vector<std::pair<TFRect, int32_t>> objs;
  // Null marks a leaf. Once set, objs stays empty and the objects live in the leaves below.
  std::unique_ptr<std::array<TRefNode, 4>> kids;
};
// Edges count as inside, so an object on a shared edge fits both neighbours. A NaN coordinate
// makes a comparison false and fits nowhere.
bool RefFits(const TFRect& b, const TFRect& n) {
  return b.Right >= n.Left && b.Left <= n.Right && b.Top >= n.Bottom && b.Bottom <= n.Top;
}
// The 1e-10 test stops the halving when aMinW is 0. It needs both sides to be tiny, whereas one
// side below aMinW is enough to refuse a split.
bool RefSplittable(const TFRect& r, double aMinW) {
  const double w = std::fabs(r.Right - r.Left), h = std::fabs(r.Top - r.Bottom);
  return std::isfinite(w) && std::isfinite(h) && !(w <= 1e-10 && h <= 1e-10) && !(w < aMinW || h < aMinW);
}
// Children are visited without asking whether the box fits them. A leaf that does not take the
// object still reaches the split test, which is how an over-full leaf splits on an unrelated
// insertion.
void RefInsert(TRefNode& n, const TFRect& b, int32_t id, int32_t aMax, double aMinW) {
  if (n.kids) {
    for (TRefNode& k : *n.kids) RefInsert(k, b, id, aMax, aMinW);
    return;
  }
  if (RefFits(b, n.r)) n.objs.push_back({b, id});
  // The emptiness test matters for a negative limit: 0 objects already exceed -1, and an empty
  // leaf would split without it.
  if (!RefSplittable(n.r, aMinW) || n.objs.empty() || static_cast<int32_t>(n.objs.size()) <= aMax) return;
  n.kids = std::make_unique<std::array<TRefNode, 4>>();
  const double w = std::fabs(n.r.Right - n.r.Left) / 2, h = std::fabs(n.r.Top - n.r.Bottom) / 2;
  const TFRect& r = n.r;
  (*n.kids)[0].r = {r.Left, r.Bottom + h, r.Left + w, r.Bottom};
  (*n.kids)[1].r = {r.Left + w, r.Bottom + h, r.Right, r.Bottom};
  (*n.kids)[2].r = {r.Left + w, r.Top, r.Right, r.Bottom + h};
  (*n.kids)[3].r = {r.Left, r.Top, r.Left + w, r.Bottom + h};
  // Objects are put straight into the children instead of going through RefInsert, so no child
  // splits in the same insertion. Keeping their order makes the leaf lists comparable element by
  // element.
  for (auto& o : n.objs)
    for (TRefNode& k : *n.kids)
      if (RefFits(o.first, k.r)) k.objs.push_back(o);
  n.objs.clear();
}
void RefLeaves(const TRefNode& n, std::vector<std::vector<int32_t>>& out) {
  if (n.kids) {
    for (const TRefNode& k : *n.kids) RefLeaves(k, out);
  } else if (!n.objs.empty()) {
    out.emplace_back();
    for (auto& o : n.objs) out.back().push_back(o.second);
  }
}

TEST(QuadTree, SkippingUntouchedNodesBuildsTheLiteralTree) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> u(0, 10), s(0, 0.2);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const int32_t maxObjs = 2 + round * 3;
    TTree t({0, 10, 10, 0}, maxObjs, 0.05);
    TRefNode ref;
    ref.r = {0, 10, 10, 0};
    double minW = 0.05;
    for (int32_t i = 0; i < 600; ++i) {
      // Raising the width to 0.5 stops splits below the 0.625 level but leaves deeper nodes
      // standing. Lowering it to 0.001 lets leaves that had stopped at about 0.039 split again.
      if (i == 300) {  // settings changed mid-way, as another tree's initialisation would
        minW = round == 1 ? 0.5 : 0.001;
        QT().SetMinNodeWidth(minW);
      }
      TFRect b;
      const double x = u(rng), y = u(rng);
      if (i % 3 == 0) b = {x, y + s(rng), x + s(rng), y};
      else if (i % 7 == 0) b = {2.5, 2.5, 2.5, 2.5};  // a cluster of coincident centres
      else b = {x, y, x, y};
      // Boxes without extent go through the centre form of insertion, so both entry points are
      // held against the same reference.
      if (b.Left == b.Right && b.Top == b.Bottom) t.Add(b.Left, b.Top, i);
      else t.AddBox(b, i);
      RefInsert(ref, b, i, maxObjs, minW);
    }
    std::vector<std::vector<int32_t>> want;
    RefLeaves(ref, want);
    EXPECT_EQ(LeafObjects(t.root), want);
  }
}

TEST(QuadTree, CoincidentPointsAndZeroMinimumWidthEndInBoundedDepth) {
  TTree t(kUnit, 8, 0);
  // All points fall into the same quadrant, so each insertion past the limit adds one level until
  // the node is too small to split.
  for (int32_t i = 0; i < 10000; ++i) t.Add(0.3, 0.3, i);
  int32_t depth, leaves, objs;
  QT().GetNodeDepthAndNum(t.root, depth, leaves, objs);
  EXPECT_LE(depth, 40);  // halving 1 down to 1e-10 takes 34 levels
  const auto leafObjs = LeafObjects(t.root);
  ASSERT_EQ(leafObjs.size(), 1u);
  EXPECT_EQ(leafObjs[0].size(), 10000u);

  // A NaN centre fits nowhere; an empty tree with a negative limit does not split.
  TTree odd(kUnit, -1, 0);
  odd.Add(std::nan(""), 0.5, 1);
  EXPECT_EQ(odd.root.nodeChilds, nullptr);
  EXPECT_TRUE(QT().IsEmpty_TQuadTreeNode(odd.root));
}

TEST(QuadTree, ObjectsReachingNarrowInternalNodesStayVisible) {
  TTree t(kUnit, 1, 0);
  for (int32_t i = 0; i < 6; ++i) t.Add(0.01 * i, 0.01 * i, i);  // splits deep near the origin
  // A limit of 1 deepens the tree by about a level per insertion, which leaves a chain of internal
  // nodes near the origin.
  QT().SetMinNodeWidth(0.6);  // now every internal node but the root is narrower than this
  t.Add(0.02, 0.03, 99);
  TQuadTreeNodeList found;
  ASSERT_TRUE(QT().Get_TQuadTreeNodeList_IntersectMinMax(t.root, {0.02, 0.03, 0.02, 0.03}, &found));
  bool seen = false;
  for (int32_t i = 0; i < found.Count(); ++i)
    for (int32_t id : ObjectsOf(*static_cast<PQuadTreeNode>(found.Get(i)))) seen |= id == 99;
  EXPECT_TRUE(seen);
}

TEST(QuadTree, CopiesAreDeepAndIndependent) {
  // The target is created before the inner block so that it outlives the source tree. Its own
  // limit of 0 plays no part in the copy.
  auto copy = std::make_unique<TTree>(kUnit, 0, 0);
  std::vector<std::vector<int32_t>> before;
  {
    TTree t(kUnit, 2, 0.01);
    for (int32_t i = 0; i < 50; ++i) t.Add((i % 7) / 7.0, (i % 11) / 11.0, i);
    before = LeafObjects(t.root);
    // An internal node left with no list at all (as right after its split) still copies
    // its subtree.
    ASSERT_NE(t.root.nodeChilds, nullptr);
    ASSERT_EQ(ObjectsOf(t.root).size(), 0u);
    // The list was just found to be empty, so deleting it loses no object.
    delete t.root.nodeObjects;
    t.root.nodeObjects = nullptr;
    QT().Copy_TQuadTreeNode(t.root, copy->root);
    EXPECT_EQ(LeafObjects(copy->root), before);
    // The centre point touches all four quadrants, so a subtree shared with the copy would show up
    // in the final comparison.
    t.Add(0.5, 0.5, 1000);  // changes the original only

    TQuadTreeNodeList leaves;
    QT().GetBottomNodesList(t.root, &leaves);
    TQuadTreeNodeCopies copies;
    QT().Copy_TQuadTreeNode_NodeList(&leaves, &copies);
    ASSERT_EQ(copies.Count(), leaves.Count());
    EXPECT_EQ(ObjectsOf(*static_cast<PQuadTreeNode>(copies.Get(0))),
              ObjectsOf(*static_cast<PQuadTreeNode>(leaves.Get(0))));
    QT().Clear_TQuadTreeNodeList(&copies);
    EXPECT_EQ(copies.Count(), 0);
    QT().Copy_TQuadTreeNode_NodeList(&leaves, &copies);  // freed by the list's destructor
  }
  EXPECT_EQ(LeafObjects(copy->root), before);  // the source is gone
  // Copying a node onto itself doubles its items.
  int32_t d, n, o;
  QT().GetNodeDepthAndNum(copy->root, d, n, o);
  QT().Copy_TQuadTreeNode(copy->root, copy->root);
  int32_t d2, n2, o2;
  QT().GetNodeDepthAndNum(copy->root, d2, n2, o2);
  // Depth and leaf count stay the same while the object count doubles: copying appends items to
  // the existing leaves and does not run the split rule.
  EXPECT_EQ(std::tuple(d2, n2, o2), std::tuple(d, n, 2 * o));

  TQtObjectList* items = new TList;
  items->Add(NewHeapRecord(TQtObject{}));
  QT().Release_TQtObjectList(items, 0);
  EXPECT_EQ(items, nullptr);
  PQuadTreeNodes block = nullptr;
  QT().NewNodeChilds(block, kUnit);
  // Child 2 is the upper-right quarter, from (0.5, 0.5) to (1, 1).
  EXPECT_EQ((*block)[2].nodeMinMax, (TFRect{0.5, 1, 1, 0.5}));
  QT().Release_PQuadTreeNodes(block);
  EXPECT_EQ(block, nullptr);
}

}  // namespace
