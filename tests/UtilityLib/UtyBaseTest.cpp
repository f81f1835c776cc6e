#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "UtyBase.h"

namespace {

struct TSampleManager : TAbstractManager, TCountedSingleton<TSampleManager> {
  TSampleManager() : TAbstractManager("TSampleManager") {}
};

TEST(ManagerBase, CountedSingleton) {
  ASSERT_EQ(TSampleManager::Instance(), nullptr);
  TSampleManager* a = TSampleManager::Create();
  TSampleManager* b = TSampleManager::Create();
  EXPECT_EQ(a, b);
  EXPECT_EQ(TSampleManager::RefCount(), 2);
  EXPECT_EQ(a->UnitFileName(), "TSampleManager");
  TSampleManager::Free();
  EXPECT_EQ(TSampleManager::Instance(), a) << "still held once";
  TSampleManager::Free();
  EXPECT_EQ(TSampleManager::RefCount(), 0);
  EXPECT_EQ(TSampleManager::Instance(), nullptr);
  TSampleManager::Free();  // one free too many is harmless
  EXPECT_EQ(TSampleManager::RefCount(), 0);
  const auto& names = UnitNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), "TSampleManager"), 1);
}

TEST(Rounding, HalfToEvenAndSaturating) {
  struct Case { double v; int32_t round, trunc; };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {0.5, 0, 0},   {1.5, 2, 1},   {2.5, 2, 2},   {-25.5, -26, -25}, {-0.5, 0, 0},
      {1e300, INT32_MAX, INT32_MAX}, {-1e300, INT32_MIN, INT32_MIN}, {inf, INT32_MAX, INT32_MAX},
      {-inf, INT32_MIN, INT32_MIN},  {std::nan(""), 0, 0},  {2147483646.6, INT32_MAX, 2147483646},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(Round(c.v), c.round);
    EXPECT_EQ(Trunc(c.v), c.trunc);
  }
}

TEST(List, OrderAndIndexErrors) {
  TList list;
  int a = 1, b = 2, c = 3;
  list.Add(&a);
  list.Add(&c);
  list.Insert(1, &b);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list[1], &b);
  list.Delete(0);
  EXPECT_EQ(list[0], &b);
  EXPECT_EQ(list.IndexOf(&c), 1);
  list.Put(0, &a);
  EXPECT_EQ(list.Get(0), &a);
  EXPECT_THROW(list.Get(2), EListError);
  EXPECT_THROW(list.Get(-1), EListError);
  EXPECT_THROW(list.Delete(5), EListError);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

// Ownership travels with the item through every way of moving or removing it; the freeing
// clear frees exactly the items the list owns.
TEST(List, BorrowedMarksFollowTheItems) {
  int a = 1, b = 2, c = 3;
  TList list;
  list.AddBorrowed(&a);
  list.Add(&b);
  list.AddBorrowed(&c);
  list.Exchange(0, 1);  // b, a, c
  std::reverse(list.List(), list.List() + list.Count());  // c, a, b: reordered behind its back
  EXPECT_TRUE(list.IsBorrowed(0));
  EXPECT_TRUE(list.IsBorrowed(1));
  EXPECT_FALSE(list.IsBorrowed(2));

  list.Delete(0);  // c leaves with its mark
  list.Add(&c);    // back as an item the list does not borrow
  EXPECT_FALSE(list.IsBorrowed(2));
  list.Put(0, &b);  // a replaced: its mark goes
  EXPECT_FALSE(list.IsBorrowed(0));
  EXPECT_FALSE(list.HoldsBorrowedItems());

  // A pointer held twice, once borrowed: one instance is the list's.
  list.Clear();
  list.AddBorrowed(&a);
  list.Add(&a);
  list.Put(1, &b);  // the owned instance replaced; the borrowed one stays
  EXPECT_TRUE(list.IsBorrowed(0));
  list.Add(&a);
  list.AddBorrowed(&c);
  list.SetCount(2);  // a (borrowed), b: the mark of c goes with it
  list.Add(&c);
  list.Add(&a);
  std::vector<void*> freed;
  list.FreeOwnedAndClear([&](void* p) { freed.push_back(p); });
  EXPECT_EQ(freed, (std::vector<void*>{&b, &c, &a}));
  EXPECT_EQ(list.Count(), 0);
  EXPECT_FALSE(list.HoldsBorrowedItems());
}

TEST(CursorHolder, GuardRestoresOnEveryExit) {
  Screen().SetCursor(7);
  try {
    TCursorGuard busy;
    EXPECT_EQ(Screen().Cursor(), crHourGlass);
    throw std::runtime_error("leave");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(Screen().Cursor(), 7);
}

}  // namespace
