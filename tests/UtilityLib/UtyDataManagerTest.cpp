// The data manager's containers: chains of heap nodes, lists of heap records and the moves
// between them. Ownership mistakes show up as leaks or overruns in the sanitizer run.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "UtyDataManager.h"

namespace {

const TUtyDataManager& DM() { return *TUtyDataManager::Instance(); }

struct TNode {
  TNode* prior;
  TNode* next;
  int32_t id;
  double f;
};
constexpr int32_t kNode = sizeof(TNode);
constexpr int32_t kIdOff = offsetof(TNode, id);
constexpr int32_t kFOff = offsetof(TNode, f);

TNode Rec(int32_t id, double f = 0) {
  // Stale links in the source record must never reach the chain.
  return {reinterpret_cast<TNode*>(0x10), reinterpret_cast<TNode*>(0x20), id, f};
}

// A chain that releases its nodes at the end of the test.
struct TChain {
  TNode* head = nullptr;
  TNode* tail = nullptr;
  TChain() = default;
  explicit TChain(std::initializer_list<int32_t> ids) {
    for (int32_t id : ids) Add(id);
  }
  ~TChain() { DM().ReleaseData_LinkList(kNode, head, tail); }
  void Add(int32_t id, double f = 0) {
    const TNode r = Rec(id, f);
    DM().AddData_LinkList(&r, kNode, head, tail);
  }
  TNode* At(int32_t i) const {
    TNode* p = head;
    while (i-- > 0) p = p->next;
    return p;
  }
  // Ids in order, after checking every link: head and tail ends, prior mirrors next.
  std::vector<int32_t> Ids() const {
    std::vector<int32_t> ids;
    EXPECT_EQ(head == nullptr, tail == nullptr);
    if (head != nullptr) {
      EXPECT_EQ(head->prior, nullptr);
    }
    const TNode* last = nullptr;
    for (const TNode* p = head; p != nullptr; p = p->next) {
      EXPECT_EQ(p->prior, last);
      ids.push_back(p->id);
      last = p;
    }
    EXPECT_EQ(last, tail);
    return ids;
  }
};

// A list owning heap copies of records.
struct TRecords {
  TList list;
  TRecords() = default;
  explicit TRecords(std::initializer_list<int32_t> ids) {
    for (int32_t id : ids) {
      const TNode r = Rec(id);
      DM().AddData(&list, &r, kNode);
    }
  }
  ~TRecords() { DM().ReleaseData(&list, kNode); }
  std::vector<int32_t> Ids() const {
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < list.Count(); ++i) ids.push_back(static_cast<const TNode*>(list[i])->id);
    return ids;
  }
};

using V = std::vector<int32_t>;

TEST(DataManagerChain, AddAndInsert) {
  TChain c;
  TNode r = Rec(1);
  DM().InsertData_LinkList(&r, static_cast<TNode*>(nullptr), kNode, c.head, c.tail);  // empty: appends
  EXPECT_EQ(c.Ids(), (V{1}));
  r = Rec(0);
  DM().InsertData_LinkList(&r, c.head, kNode, c.head, c.tail);  // before the only node: new head
  EXPECT_EQ(c.Ids(), (V{0, 1}));
  c.Add(3);
  r = Rec(2);
  DM().InsertData_LinkList(&r, c.tail, kNode, c.head, c.tail);  // before the tail
  EXPECT_EQ(c.Ids(), (V{0, 1, 2, 3}));
  r = Rec(5);
  DM().InsertData_LinkList(&r, c.At(1), kNode, c.head, c.tail);  // before a middle node
  EXPECT_EQ(c.Ids(), (V{0, 5, 1, 2, 3}));
  TNode stranger = Rec(9);
  DM().InsertData_LinkList(&r, &stranger, kNode, c.head, c.tail);  // not in the chain: nothing
  EXPECT_EQ(c.Ids(), (V{0, 5, 1, 2, 3}));
  DM().AddData_LinkList(static_cast<const void*>(nullptr), kNode, c.head, c.tail);
  EXPECT_EQ(c.Ids(), (V{0, 5, 1, 2, 3}));

  // The node is a copy: changing the source afterwards changes nothing.
  r = Rec(7, 1.5);
  c.Add(7, 1.5);
  r.id = 8;
  EXPECT_EQ(c.tail->id, 7);
  EXPECT_EQ(c.tail->f, 1.5);

  // A head without a tail is a broken pair and left alone.
  TNode* head = c.head;
  TNode* noTail = nullptr;
  DM().AddData_LinkList(&r, kNode, head, noTail);
  EXPECT_EQ(noTail, nullptr);
  EXPECT_EQ(c.Ids(), (V{0, 5, 1, 2, 3, 7}));
  EXPECT_EQ(DM().GetDataCount_LinkList(c.head), 6);
  EXPECT_FALSE(DM().IsEmpty_LinkList(c.head));
}

TEST(DataManagerChain, Delete) {
  TChain c{0, 1, 2, 3, 4};
  TNode stranger = Rec(9);
  EXPECT_FALSE(DM().DeleteData_LinkList(&stranger, kNode, true, c.head, c.tail));
  EXPECT_EQ(c.Ids(), (V{0, 1, 2, 3, 4}));
  EXPECT_FALSE(DM().DeleteData_LinkList(static_cast<TNode*>(nullptr), kNode, true, c.head, c.tail));
  EXPECT_TRUE(DM().DeleteData_LinkList(c.At(2), kNode, true, c.head, c.tail));
  EXPECT_EQ(c.Ids(), (V{0, 1, 3, 4}));
  EXPECT_TRUE(DM().DeleteData_LinkList(c.At(1), kNode, false, c.head, c.tail));
  EXPECT_EQ(c.Ids(), (V{0, 3, 4}));
  EXPECT_TRUE(DM().DeleteData_LinkList(c.head, kNode, false, c.head, c.tail));
  EXPECT_EQ(c.Ids(), (V{3, 4}));
  EXPECT_TRUE(DM().DeleteData_LinkList(c.tail, kNode, false, c.head, c.tail));
  EXPECT_EQ(c.Ids(), (V{3}));
  EXPECT_FALSE(DM().DeleteData_LinkList(&stranger, kNode, false, c.head, c.tail));  // one node, another one
  EXPECT_TRUE(DM().DeleteData_LinkList(c.head, kNode, false, c.head, c.tail));      // the only node
  EXPECT_EQ(c.head, nullptr);
  EXPECT_EQ(c.tail, nullptr);
  EXPECT_TRUE(DM().IsEmpty_LinkList(c.head));
}

TEST(DataManagerChain, ReverseSwapAndSort) {
  TChain c;
  const double fs[] = {2.5, -1.0, 7.0, 0.0, -1.0};
  for (int32_t i = 0; i < 5; ++i) c.Add(i, fs[i]);
  DM().ReverseData_LinkList(c.head, c.tail);
  EXPECT_EQ(c.Ids(), (V{4, 3, 2, 1, 0}));

  TNode* a = c.At(0);
  TNode* b = c.At(3);
  DM().SwapData_LinkList(a, b, kNode);  // payloads change places, nodes stay
  EXPECT_EQ(c.At(0), a);
  EXPECT_EQ(c.Ids(), (V{1, 3, 2, 4, 0}));
  EXPECT_EQ(a->f, -1.0);

  DM().IncSortDataByFloatMember_LinkList(kFOff, c.head, c.tail);
  EXPECT_EQ(c.Ids(), (V{4, 1, 3, 0, 2}));  // the two -1.0 keys in the quicksort's tie order
  DM().DecSortDataByIntMember_LinkList(kIdOff, c.head, c.tail);
  EXPECT_EQ(c.Ids(), (V{4, 3, 2, 1, 0}));
  DM().IncSortDataByIntMember_LinkList(kIdOff, c.head, c.tail);
  EXPECT_EQ(c.Ids(), (V{0, 1, 2, 3, 4}));
  DM().DecSortDataByFloatMember_LinkList(kFOff, c.head, c.tail);
  EXPECT_EQ(c.head->f, 7.0);
  EXPECT_EQ(c.tail->f, -1.0);

  int32_t err = 99;
  TChain sorted{1, 3, 2};
  EXPECT_FALSE(DM().IsDataSortedIncByIntMember_LinkList(sorted.head, kIdOff, err));
  EXPECT_EQ(err, 2);
  EXPECT_TRUE(DM().IsDataSortedDecByIntMember_LinkList(TChain{3, 3, 1}.head, kIdOff, err));
  EXPECT_EQ(err, -1);
  err = 99;
  TChain empty;
  EXPECT_TRUE(DM().IsDataSortedIncByIntMember_LinkList(empty.head, kIdOff, err));
  EXPECT_EQ(err, 99);  // an empty chain leaves errId alone
  DM().IncSortDataByIntMember_LinkList(kIdOff, empty.head, empty.tail);
  EXPECT_EQ(empty.head, nullptr);
}

// Operations that make or free records refuse a non-positive size (and chain nodes a size
// that cannot hold the links), after their nil checks, changing nothing.
TEST(DataManagerChain, DataSizeAssertions) {
  TChain c{1, 2};
  TRecords l{1};
  const TNode r = Rec(5);
  const int32_t tooSmallForLinks = sizeof(BaseObject) - 1;
  struct Case { const char* name; std::function<void()> op; };
  const Case cases[] = {
      {"AddData_LinkList 0", [&] { DM().AddData_LinkList(&r, 0, c.head, c.tail); }},
      {"AddData_LinkList below the links", [&] { DM().AddData_LinkList(&r, tooSmallForLinks, c.head, c.tail); }},
      {"InsertData_LinkList", [&] { DM().InsertData_LinkList(&r, c.head, 0, c.head, c.tail); }},
      {"DeleteData_LinkList", [&] { DM().DeleteData_LinkList(c.head, 0, false, c.head, c.tail); }},
      {"ReleaseData_LinkList", [&] { DM().ReleaseData_LinkList(-4, c.head, c.tail); }},
      {"AddData", [&] { DM().AddData(&l.list, &r, 0); }},
      {"InsertData", [&] { DM().InsertData(&l.list, &r, 0, 0); }},
      {"CopyData_LinkList", [&] { DM().CopyData_LinkList(c.head, c.tail, &l.list, 0); }},
      {"CopyData", [&] { DM().CopyData(&l.list, tooSmallForLinks, c.head, c.tail); }},
      {"AppendData", [&] { DM().AppendData(&l.list, 0, c.head, c.tail); }},
      {"AppendData_LinkList00", [&] { DM().AppendData_LinkList00(c.head, c.tail, 0, c.head, c.tail); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    try {
      k.op();
      ADD_FAILURE() << "no assertion";
    } catch (const EAssertionFailed& e) {
      EXPECT_STREQ(e.what(), "TUtyDataManager dataSize must > 0");
    }
    EXPECT_EQ(c.Ids(), (V{1, 2}));
    EXPECT_EQ(l.Ids(), (V{1}));
  }
  // The nil checks come first.
  TNode* none = nullptr;
  TNode* noneTail = nullptr;
  EXPECT_NO_THROW(DM().AddData_LinkList(static_cast<const void*>(nullptr), 0, c.head, c.tail));
  EXPECT_NO_THROW(DM().ReleaseData_LinkList(0, none, noneTail));
  EXPECT_NO_THROW(DM().AddData(nullptr, &r, 0));
  EXPECT_NO_THROW(DM().InsertData(&l.list, &r, 5, 0));  // index check first: does nothing
}

TEST(DataManagerList, RecordsAreOwnedCopies) {
  TRecords l{0, 1, 2};
  const TNode r = Rec(9);
  DM().AddData(nullptr, &r, kNode);
  DM().AddData(&l.list, nullptr, kNode);
  DM().InsertData(&l.list, &r, 3, kNode);  // at count: nothing
  DM().InsertData(&l.list, &r, -1, kNode);
  EXPECT_EQ(l.Ids(), (V{0, 1, 2}));
  DM().InsertData(&l.list, &r, 1, kNode);
  EXPECT_EQ(l.Ids(), (V{0, 9, 1, 2}));
  EXPECT_NE(l.list[1], &r);

  TRecords e;
  EXPECT_THROW(DM().InsertData(&e.list, &r, 1, kNode), EListError);  // nothing allocated
  EXPECT_EQ(e.list.Count(), 0);
  DM().InsertData(&e.list, &r, 0, kNode);
  EXPECT_EQ(e.Ids(), (V{9}));

  DM().DeleteData(&l.list, 1, kNode);
  DM().DeleteData(&l.list, 7, kNode);
  EXPECT_EQ(l.Ids(), (V{0, 1, 2}));

  // Borrowed records are dropped, never freed, by the deleting and releasing calls.
  TNode outside[2] = {Rec(5), Rec(6)};
  TRecords mixed{4};
  mixed.list.AddBorrowed(&outside[0]);
  mixed.list.AddBorrowed(&outside[1]);
  DM().DeleteData(&mixed.list, 1, kNode);
  EXPECT_EQ(mixed.Ids(), (V{4, 6}));
  DM().ReverseData(&mixed.list);
  EXPECT_TRUE(mixed.list.IsBorrowed(0));
  EXPECT_EQ(outside[0].id, 5);
  DM().ReverseData(&l.list);
  EXPECT_EQ(l.Ids(), (V{2, 1, 0}));
  DM().SwapData(&l.list, 0, 2);
  EXPECT_EQ(l.Ids(), (V{0, 1, 2}));
  EXPECT_EQ(DM().GetDataCount(&l.list), 3);
  EXPECT_EQ(DM().GetDataCount(nullptr), 0);
  EXPECT_TRUE(DM().IsEmpty(nullptr));

  TRecords r6{0, 1, 2, 3, 4, 5};
  DM().ReverseData01(&r6.list, 1, 4);
  EXPECT_EQ(r6.Ids(), (V{0, 4, 3, 2, 1, 5}));
  DM().ReverseData01(&r6.list, 4, 1);
  EXPECT_EQ(r6.Ids(), (V{0, 4, 3, 2, 1, 5}));
  EXPECT_THROW(DM().ReverseData01(&r6.list, 2, 6), EListError);  // the list's index error
  EXPECT_EQ(r6.Ids(), (V{0, 4, 3, 2, 1, 5}));

  // ClearData forgets the entries without freeing them: the caller still holds them.
  std::vector<void*> held(l.list.List(), l.list.List() + l.list.Count());
  DM().ClearData(&l.list);
  EXPECT_TRUE(DM().IsEmpty(&l.list));
  for (void* p : held) std::free(p);
}

TEST(DataManagerList, MovingBetweenForms) {
  // A list's own records linked into a chain, in list order.
  {
    TRecords l{4, 5, 6};
    std::vector<void*> recs(l.list.List(), l.list.List() + 3);
    TChain c;
    DM().Convert_TListToLinkList(&l.list, c.head, c.tail);
    EXPECT_EQ(c.Ids(), (V{4, 5, 6}));
    EXPECT_EQ(static_cast<void*>(c.head), recs[0]);
    DM().ClearData(&l.list);  // the chain owns them now
    TList empty;
    TNode* h = c.head;
    TNode* t = c.tail;
    DM().Convert_TListToLinkList(&empty, h, t);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(t, nullptr);
  }
  TChain c{1, 2};
  TRecords empty;
  DM().CopyData(&empty.list, kNode, c.head, c.tail);  // empty source: chain as it was
  EXPECT_EQ(c.Ids(), (V{1, 2}));
  TRecords src{7, 8, 9};
  DM().CopyData(&src.list, kNode, c.head, c.tail);
  EXPECT_EQ(c.Ids(), (V{7, 8, 9}));
  DM().AppendData(&src.list, kNode, c.head, c.tail);
  EXPECT_EQ(c.Ids(), (V{7, 8, 9, 7, 8, 9}));
  EXPECT_NE(static_cast<void*>(c.head), src.list[0]);

  TRecords tar{5};
  DM().CopyData_LinkList(c.head, c.tail, &tar.list, kNode);
  EXPECT_EQ(tar.Ids(), (V{7, 8, 9, 7, 8, 9}));
  DM().AppendData_LinkList(c.head, c.At(1), &tar.list, kNode);  // up to the given tail
  EXPECT_EQ(tar.Ids(), (V{7, 8, 9, 7, 8, 9, 7, 8}));

  TChain self{1, 2};
  DM().AppendData_LinkList00(self.head, self.tail, kNode, self.head, self.tail);  // ends
  EXPECT_EQ(self.Ids(), (V{1, 2, 1, 2}));
  TChain other{3};
  DM().AppendData_LinkList00(self.head, self.tail, kNode, other.head, other.tail);
  EXPECT_EQ(other.Ids(), (V{3, 1, 2, 1, 2}));
}

TEST(DataManagerList, SwapVariable) {
  struct T3 { uint8_t b[3]; };
  T3 x{{1, 2, 3}}, y{{7, 8, 9}};
  DM().SwapVariable(&x, &y, sizeof(T3));
  EXPECT_EQ(std::memcmp(x.b, "\x07\x08\x09", 3), 0);
  EXPECT_EQ(std::memcmp(y.b, "\x01\x02\x03", 3), 0);
  double a = 1.5, b = -2.0;
  DM().SwapVariable_ASM(&a, &b, sizeof(double));
  EXPECT_EQ(a, -2.0);
  EXPECT_EQ(b, 1.5);
  DM().SwapVariable(&a, &b, 0);
  EXPECT_EQ(a, -2.0);
}

}  // namespace
