// The data manager's sorts: every container form must give the order of the one quicksort
// (middle pivot, Hoare partition, not stable), including the order of ties. The reference
// below is that algorithm written out with plain recursion on both sides.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <random>
#include <tuple>
#include <vector>

#include <pthread.h>

#include "UtyDataManager.h"

namespace {

const TUtyDataManager& DM() { return *TUtyDataManager::Instance(); }

struct TRec {
  int32_t iKey;
  double fKey;
  int32_t id;
};
constexpr int32_t kIntOff = offsetof(TRec, iKey);
constexpr int32_t kFloatOff = offsetof(TRec, fKey);

// Literal quicksort over items ordered by `less(key[a], key[b])`.
template <class K, class Less>
void ReferenceSort(std::vector<int32_t>& items, const std::vector<K>& key, int32_t lo, int32_t hi, Less less) {
  const K p = key[items[(lo + hi) / 2]];
  int32_t i = lo, j = hi;
  do {
    while (less(key[items[i]], p)) ++i;
    while (less(p, key[items[j]])) --j;
    if (i <= j) std::swap(items[i++], items[j--]);
  } while (i <= j);
  if (lo < j) ReferenceSort(items, key, lo, j, less);
  if (i < hi) ReferenceSort(items, key, i, hi, less);
}

// Ids of the records of `list` in list order.
std::vector<int32_t> Ids(const TList& list) {
  std::vector<int32_t> ids;
  for (int32_t i = 0; i < list.Count(); ++i) ids.push_back(static_cast<const TRec*>(list[i])->id);
  return ids;
}

// A list owning one heap copy of each record.
struct TRecList {
  TList list;
  explicit TRecList(const std::vector<TRec>& recs) {
    for (const TRec& r : recs) DM().AddData(&list, &r, sizeof r);
  }
  ~TRecList() { DM().ReleaseData(&list, sizeof(TRec)); }
};

std::vector<TRec> Records(const std::vector<int32_t>& keys) {
  std::vector<TRec> recs;
  for (size_t i = 0; i < keys.size(); ++i)
    recs.push_back({keys[i], keys[i] * 0.5, static_cast<int32_t>(i)});
  return recs;
}

std::vector<int32_t> Iota(size_t n) {
  std::vector<int32_t> v(n);
  std::iota(v.begin(), v.end(), 0);
  return v;
}

// McIlroy's adversary run against the reference sort: keys that drive the middle-pivot
// quicksort into its worst case.
std::vector<int32_t> AdversarialKeys(int32_t n) {
  const int32_t gas = n;
  std::vector<int32_t> val(static_cast<size_t>(n), gas);
  int32_t solid = 0, candidate = 0;
  auto freeze = [&](int32_t x) { val[x] = solid++; };
  auto cmp = [&](int32_t x, int32_t y) {
    if (val[x] == gas && val[y] == gas) freeze(x == candidate ? x : y);
    if (val[x] == gas)
      candidate = x;
    else if (val[y] == gas)
      candidate = y;
    return val[x] - val[y];
  };
  std::vector<int32_t> items = Iota(static_cast<size_t>(n));
  auto sort = [&](auto& self, int32_t lo, int32_t hi) -> void {
    const int32_t pivot = items[(lo + hi) / 2];
    int32_t i = lo, j = hi;
    do {
      while (cmp(items[i], pivot) < 0) ++i;
      while (cmp(pivot, items[j]) < 0) --j;
      if (i <= j) std::swap(items[i++], items[j--]);
    } while (i <= j);
    if (lo < j) self(self, lo, j);
    if (i < hi) self(self, i, hi);
  };
  sort(sort, 0, n - 1);
  return val;
}

// Keys that make the middle element of every range the range's maximum, built without
// recursion: each partition then moves only that maximum to the end, so a sort that recursed
// into both parts would nest once per key. The partition is replayed on labels (the key's
// original index), handing out the largest value still free to the label at the middle.
std::vector<int32_t> MaxAtMiddleKeys(int32_t n) {
  std::vector<int32_t> labels = Iota(static_cast<size_t>(n)), keys(static_cast<size_t>(n));
  for (int32_t hi = n - 1; hi >= 0; --hi) {
    const auto mid = static_cast<size_t>(hi / 2);
    keys[static_cast<size_t>(labels[mid])] = hi;
    std::swap(labels[mid], labels[static_cast<size_t>(hi)]);
  }
  return keys;
}

// Runs aWork on a thread with a stack of aStackBytes.
template <class Work>
void RunOnSmallStack(size_t aStackBytes, Work aWork) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, aStackBytes), 0);
  pthread_t thread;
  auto trampoline = [](void* w) -> void* {
    (*static_cast<Work*>(w))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, trampoline, &aWork), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

struct KeySet { const char* name; std::vector<int32_t> keys; };

std::vector<KeySet> KeySets() {
  std::mt19937 rng(20261221);
  auto random = [&](int n, int range) {
    std::vector<int32_t> k(static_cast<size_t>(n));
    for (auto& v : k) v = static_cast<int32_t>(rng() % static_cast<unsigned>(range)) - range / 2;
    return k;
  };
  std::vector<int32_t> ascending = Iota(1000), descending = Iota(1000), organ;
  std::reverse(descending.begin(), descending.end());
  for (int i = 0; i < 500; ++i) organ.push_back(i);
  for (int i = 500; i > 0; --i) organ.push_back(i);
  return {
      {"many ties", random(3000, 7)},
      {"few ties", random(3000, 1000000)},
      {"all equal", std::vector<int32_t>(500, 4)},
      {"ascending", ascending},
      {"descending", descending},
      {"organ pipe", organ},
      {"two", {2, 1}},
      {"adversarial", AdversarialKeys(3000)},
  };
}

TEST(DataManagerSort, TieOrderIsTheQuicksortsNotAStableOne) {
  // Pivot 1 (entry 1): the first exchange sends "a" to the end, past "b".
  TRecList l({{1, 1, 0}, {1, 1, 1}, {0, 0, 2}});
  DM().IncSortDataByIntMember(&l.list, kIntOff);
  EXPECT_EQ(Ids(l.list), (std::vector<int32_t>{2, 1, 0}));
}

TEST(DataManagerSort, EveryFormGivesTheReferenceOrder) {
  for (const KeySet& ks : KeySets()) {
    SCOPED_TRACE(ks.name);
    const auto n = static_cast<int32_t>(ks.keys.size());
    std::vector<double> fkeys(ks.keys.begin(), ks.keys.end());
    for (double& f : fkeys) f *= 0.5;
    for (bool inc : {true, false}) {
      SCOPED_TRACE(inc ? "ascending" : "descending");
      std::vector<int32_t> expected = Iota(ks.keys.size());
      if (inc)
        ReferenceSort(expected, ks.keys, 0, n - 1, std::less<>());
      else
        ReferenceSort(expected, ks.keys, 0, n - 1, std::greater<>());
      std::vector<int32_t> sortedKeys;
      for (int32_t id : expected) sortedKeys.push_back(ks.keys[static_cast<size_t>(id)]);
      ASSERT_TRUE(inc ? std::is_sorted(sortedKeys.begin(), sortedKeys.end())
                      : std::is_sorted(sortedKeys.rbegin(), sortedKeys.rend()));

      TRecList byInt(Records(ks.keys)), byFloat(Records(ks.keys));
      if (inc) {
        DM().IncSortDataByIntMember(&byInt.list, kIntOff);
        DM().IncSortDataByFloatMember(&byFloat.list, kFloatOff);
      } else {
        DM().DecSortDataByIntMember(&byInt.list, kIntOff);
        DM().DecSortDataByFloatMember(&byFloat.list, kFloatOff);
      }
      EXPECT_EQ(Ids(byInt.list), expected);
      EXPECT_EQ(Ids(byFloat.list), expected);

      // Chains of the same records.
      struct TNode { TNode* prior; TNode* next; int32_t key; int32_t id; };
      TNode* head = nullptr;
      TNode* tail = nullptr;
      for (int32_t i = 0; i < n; ++i) {
        const TNode node{nullptr, nullptr, ks.keys[static_cast<size_t>(i)], i};
        DM().AddData_LinkList(&node, sizeof node, head, tail);
      }
      constexpr int32_t keyOff = offsetof(TNode, key);
      inc ? DM().IncSortDataByIntMember_LinkList(keyOff, head, tail)
          : DM().DecSortDataByIntMember_LinkList(keyOff, head, tail);
      std::vector<int32_t> chainIds;
      for (TNode* p = head; p != nullptr; p = p->next) chainIds.push_back(p->id);
      EXPECT_EQ(chainIds, expected);
      EXPECT_EQ(head->prior, nullptr);
      EXPECT_EQ(tail->next, nullptr);
      DM().ReleaseData_LinkList(sizeof(TNode), head, tail);

      // Arrays carry no identity: compare the values.
      TDynIntegers ia = ks.keys;
      TDynFloats fa = fkeys;
      inc ? DM().IncSortData_IntegerArray(ia) : DM().DecSortData_IntegerArray(ia);
      inc ? DM().IncSortData_TFloatArray(fa) : DM().DecSortData_TFloatArray(fa);
      EXPECT_EQ(ia, sortedKeys);
      for (size_t i = 0; i < fa.size(); ++i) ASSERT_EQ(fa[i], sortedKeys[i] * 0.5) << i;

      // Sort-list items by each of their three keys; pObj carries the id.
      for (int form = 0; form < 3; ++form) {
        SCOPED_TRACE(form);
        TIntSortList sl;
        for (int32_t i = 0; i < n; ++i) {
          PIntSortItem it = DM().Add_TIntSortList(&sl, ks.keys[static_cast<size_t>(i)], IntToSlot(i));
          it->isInt1 = it->isInt;
          it->isFloat1 = it->isInt * 0.5;
        }
        if (form == 0) inc ? DM().IncSort_TIntSortList_isInt(&sl) : DM().DecSort_TIntSortList_isInt(&sl);
        if (form == 1) inc ? DM().IncSort_TIntSortList_isInt1(&sl) : DM().DecSort_TIntSortList_isInt1(&sl);
        if (form == 2) inc ? DM().IncSort_TIntSortList_isFloat1(&sl) : DM().DecSort_TIntSortList_isFloat1(&sl);
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < sl.Count(); ++i) ids.push_back(SlotToInt(static_cast<PIntSortItem>(sl[i])->pObj));
        EXPECT_EQ(ids, expected);
      }
    }
  }
}

// The sort recurses only into the smaller part: on keys that split off one element per
// partition it needs a few frames, where recursing into both parts would need one per key.
// A 128 KiB stack holds the former and not 8,000 nested calls.
TEST(DataManagerSort, WorstCaseSplitsStayWithinASmallStack) {
  const std::vector<int32_t> keys = MaxAtMiddleKeys(8000);
  std::vector<int32_t> sortedKeys(keys);
  std::sort(sortedKeys.begin(), sortedKeys.end());
  ASSERT_EQ(sortedKeys, Iota(keys.size()));  // a permutation of 0..n-1

  TDynIntegers array = keys;
  TRecList list(Records(keys));
  RunOnSmallStack(128 * 1024, [&] {
    DM().IncSortData_IntegerArray(array);
    DM().IncSortDataByIntMember(&list.list, kIntOff);  // through the (key, slot) pairs
  });
  EXPECT_EQ(array, sortedKeys);
  std::vector<int32_t> byList;
  for (int32_t i = 0; i < list.list.Count(); ++i) byList.push_back(static_cast<const TRec*>(list.list[i])->iKey);
  EXPECT_EQ(byList, sortedKeys);
}

TEST(DataManagerSort, FloatSortListAndPointerSort) {
  TFloatSortList fl;
  const double keys[] = {3.5, -1.0, 2.0, -1.0};
  for (int i = 0; i < 4; ++i) DM().Add_TFloatSortList(&fl, keys[i], reinterpret_cast<void*>(intptr_t{i}));
  DM().IncSort_TFloatSortList(&fl);
  std::vector<double> got;
  for (int32_t i = 0; i < fl.Count(); ++i) got.push_back(static_cast<PFloatSortItem>(fl[i])->fsFloat);
  EXPECT_EQ(got, (std::vector<double>{-1.0, -1.0, 2.0, 3.5}));
  DM().DecSort_TFloatSortList(&fl);
  EXPECT_EQ(static_cast<PFloatSortItem>(fl[0])->fsFloat, 3.5);

  // Integer lists sort by the signed value in the slot.
  TIntList il;
  for (int32_t v : {5, -7, 0, 3, -7}) il.Add(IntToSlot(v));
  DM().IncSort_TIntList(&il);
  std::vector<int32_t> ints;
  for (int32_t i = 0; i < il.Count(); ++i) ints.push_back(SlotToInt(il[i]));
  EXPECT_EQ(ints, (std::vector<int32_t>{-7, -7, 0, 3, 5}));
  DM().DecSortTListPointer(&il);
  EXPECT_EQ(SlotToInt(il[0]), 5);
}

TEST(DataManagerSort, Ranges) {
  const std::vector<int32_t> keys = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
  auto sortedArray = [&](const int32_t* st, const int32_t* en) {
    TDynIntegers a = keys;
    DM().IncSortData_IntegerArray(a, st, en);
    return a;
  };
  const int32_t two = 2, five = 5, minus = -4, big = 99;
  EXPECT_EQ(sortedArray(&two, &five), (TDynIntegers{9, 8, 4, 5, 6, 7, 3, 2, 1, 0}));
  EXPECT_EQ(sortedArray(&minus, &two), (TDynIntegers{7, 8, 9, 6, 5, 4, 3, 2, 1, 0}));  // start clamped
  EXPECT_EQ(sortedArray(&five, &big), (TDynIntegers{9, 8, 7, 6, 5, 0, 1, 2, 3, 4}));  // end clamped
  EXPECT_EQ(sortedArray(&five, &two), keys);  // a reversed range sorts nothing
  EXPECT_EQ(sortedArray(&big, nullptr), keys);  // start clamped to the last entry

  TDynFloats f = {3, 2, 1};
  DM().DecSortData_TFloatArray(f, &five, &two);
  EXPECT_EQ(f, (TDynFloats{3, 2, 1}));
  TDynFloats one = {1};
  DM().IncSortData_TFloatArray(one);
  EXPECT_EQ(one, (TDynFloats{1}));

  // Float-keyed lists clamp the end; integer-keyed and pointer sorts raise the list's index
  // error and leave the list as it was.
  TRecList fl(Records(keys));
  DM().IncSortDataByFloatMember(&fl.list, kFloatOff, &five, &big);
  EXPECT_EQ(Ids(fl.list), (std::vector<int32_t>{0, 1, 2, 3, 4, 9, 8, 7, 6, 5}));
  TRecList il(Records(keys));
  EXPECT_THROW(DM().IncSortDataByIntMember(&il.list, kIntOff, &five, &big), EListError);
  EXPECT_EQ(Ids(il.list), Iota(10));
  DM().IncSortDataByIntMember(&il.list, kIntOff, &five, &two);
  EXPECT_EQ(Ids(il.list), Iota(10));
  TList pl;
  pl.Add(IntToSlot(2));
  pl.Add(IntToSlot(1));
  EXPECT_THROW(DM().IncSortTListPointer(&pl, nullptr, &big), EListError);
  DM().IncSortTListPointer(nullptr);  // nil list: nothing
}

// Member-1 groups are closed where a neighbour is farther than the tolerance from its
// predecessor; inside a group member 2 decides.
TEST(DataManagerSort, TwoMemberGroups) {
  struct TPair { double m1, m2; int32_t id; };
  constexpr int32_t o1 = offsetof(TPair, m1), o2 = offsetof(TPair, m2);
  auto run = [&](std::vector<TPair> pairs, bool inc, const int32_t* st = nullptr, const int32_t* en = nullptr) {
    TList l;
    for (const TPair& p : pairs) DM().AddData(&l, &p, sizeof p);
    if (inc)
      DM().IncSortDataBy2FloatMembers(&l, o1, o2, 0.06, st, en);
    else
      DM().DecSortDataBy2FloatMembers(&l, o1, o2, 0.06, st, en);
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < l.Count(); ++i) ids.push_back(static_cast<TPair*>(l[i])->id);
    DM().ReleaseData(&l, sizeof(TPair));
    return ids;
  };
  using V = std::vector<int32_t>;
  // 0, 0.05, 0.1: each within 0.06 of its predecessor, so one group although 0.1 - 0 > 0.06.
  EXPECT_EQ(run({{0.1, 1, 0}, {0.0, 3, 1}, {0.05, 2, 2}}, true), (V{0, 2, 1}));
  // A gap of 0.5 splits two groups.
  EXPECT_EQ(run({{0.55, 1, 0}, {0.0, 3, 1}, {0.5, 2, 2}, {0.02, 0, 3}}, true), (V{3, 1, 0, 2}));
  EXPECT_EQ(run({{0.55, 1, 0}, {0.0, 3, 1}, {0.5, 2, 2}, {0.02, 0, 3}}, false), (V{2, 0, 1, 3}));
  // A reversed range is exchanged, not ignored.
  const int32_t one = 1, three = 3;
  EXPECT_EQ(run({{9, 0, 0}, {3, 0, 1}, {2, 0, 2}, {1, 0, 3}}, true, &three, &one), (V{0, 3, 2, 1}));
}

TEST(DataManagerSort, XYRowsAndTags) {
  TXYSortList l;
  // Rows by the first Y of each row (tolerance 0.1): 0.0 / 0.08 / 0.15 -> 0.15 starts a new
  // row although it is within 0.1 of 0.08.
  const TFPoint pts[] = {{5, 0.15}, {3, 0.0}, {1, 0.08}, {2, 2.0}, {0, 0.2}, {4, 2.05}};
  for (int i = 0; i < 6; ++i) {
    PXYSortItem it = DM().Add_TXYSortList(&l, pts[i], reinterpret_cast<void*>(intptr_t{i}));
    EXPECT_EQ(it->xsInt, 0);  // new items are zero-filled
  }
  DM().IncSort_TXYSortList_IncY_IncX(&l, 0.1);
  std::vector<std::tuple<double, double, int32_t>> got;
  for (int32_t i = 0; i < l.Count(); ++i) {
    const auto* it = static_cast<const TXYSortItem*>(l[i]);
    got.emplace_back(it->xsXY.X, it->xsXY.Y, it->xsInt);
  }
  const std::vector<std::tuple<double, double, int32_t>> expected = {
      {1, 0.08, 1}, {3, 0.0, 1}, {0, 0.2, 2}, {5, 0.15, 2}, {2, 2.0, 3}, {4, 2.05, 3}};
  EXPECT_EQ(got, expected);

  DM().Delete_TXYSortList1(&l, 2);
  ASSERT_EQ(l.Count(), 4);
  EXPECT_EQ(static_cast<const TXYSortItem*>(l[2])->xsXY.X, 2);

  // The rectangle's edges belong to it; the others keep their order.
  TFRect box;
  box.Left = 1, box.Right = 2, box.Bottom = 0.08, box.Top = 2.0;
  DM().Delete_TXYSortList(&l, box);
  ASSERT_EQ(l.Count(), 2);
  EXPECT_EQ(static_cast<const TXYSortItem*>(l[0])->xsXY.X, 3);
  EXPECT_EQ(static_cast<const TXYSortItem*>(l[1])->xsXY.X, 4);

  EXPECT_EQ(DM().Add_TXYSortList(nullptr, {}, nullptr), nullptr);
  DM().Clear_TXYSortList(&l);
  EXPECT_EQ(l.Count(), 0);
}

TEST(DataManagerSort, IsDataSortedAndQuickFind) {
  struct Case { const char* name; std::vector<int32_t> keys; bool inc; int32_t errId; };
  const Case cases[] = {
      {"1 3 2 ascending", {1, 3, 2}, true, 2},
      {"ties are sorted", {1, 1, 2}, true, -1},
      {"empty", {}, true, -1},
      {"3 1 2 descending", {3, 1, 2}, false, 2},
      {"descending", {3, 3, 1}, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRecList l(Records(c.keys));
    int32_t err = 99;
    const bool r = c.inc ? DM().IsDataSortedIncByIntMember(&l.list, kIntOff, err)
                         : DM().IsDataSortedDecByIntMember(&l.list, kIntOff, err);
    EXPECT_EQ(r, c.errId < 0);
    EXPECT_EQ(err, c.errId);
  }
  int32_t err = 99;
  EXPECT_TRUE(DM().IsDataSortedIncByIntMember(nullptr, 0, err));
  EXPECT_EQ(err, -1);

  TList empty;
  int32_t id = 99;
  EXPECT_FALSE(DM().QuickFindAtIncSortedList(&empty, nullptr, false, id));
  EXPECT_EQ(id, -1);

  // Every entry of a sorted list is found at its index; absent values are not.
  TList l;
  for (int32_t v : {40, 10, 30, 20, 50, 0, 60}) l.Add(IntToSlot(v));
  EXPECT_TRUE(DM().QuickFindAtIncSortedList(&l, IntToSlot(30), false, id));  // sorts first
  EXPECT_EQ(id, 3);
  for (int32_t i = 0; i < l.Count(); ++i) {
    EXPECT_TRUE(DM().QuickFindAtIncSortedList(&l, IntToSlot(i * 10), true, id));
    EXPECT_EQ(id, i);
    EXPECT_FALSE(DM().QuickFindAtIncSortedList(&l, IntToSlot(i * 10 + 5), true, id));
    EXPECT_EQ(id, -1);
  }
  EXPECT_FALSE(DM().QuickFindAtIncSortedList(&l, IntToSlot(-5), true, id));
}

}  // namespace
