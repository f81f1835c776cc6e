// The sort engine and the item freeing that both sources of the data manager use: the
// containers (UtyDataManager.cpp) and the sorts and sort lists (UtySorting.cpp). Not part of
// the face; nothing outside this folder includes it.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "UtyDataManager.h"

namespace UtyDataDetail {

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

inline void FreeAllItems(TList* list) {
  if (list == nullptr) return;
  list->FreeOwnedAndClear([](void* aItem) { FreeHeapRecord(aItem); });  // borrowed items are skipped
}

}  // namespace UtyDataDetail
