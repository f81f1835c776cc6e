#include "UtyBase.h"

#include <algorithm>

void TList::Insert(int32_t aIndex, void* aItem) {
  if (aIndex < 0 || aIndex > Count()) ThrowIndexError(aIndex);
  FItems.insert(FItems.begin() + aIndex, aItem);
}

void TList::Delete(int32_t aIndex) {
  CheckIndex(aIndex);
  ReleaseBorrowMark(FItems[static_cast<size_t>(aIndex)]);
  FItems.erase(FItems.begin() + aIndex);
}

void TList::Put(int32_t aIndex, void* aItem) {
  CheckIndex(aIndex);
  void* const old = FItems[static_cast<size_t>(aIndex)];
  FItems[static_cast<size_t>(aIndex)] = aItem;
  if (old == aItem || !FBorrowed.contains(old)) return;
  // The old item may still be held in other slots: keep at most one mark per instance.
  const auto held = static_cast<size_t>(std::count(FItems.begin(), FItems.end(), old));
  while (FBorrowed.count(old) > held) ReleaseBorrowMark(old);
}

void TList::Exchange(int32_t aIndex1, int32_t aIndex2) {
  CheckIndex(aIndex1);
  CheckIndex(aIndex2);
  std::swap(FItems[static_cast<size_t>(aIndex1)], FItems[static_cast<size_t>(aIndex2)]);
}

int32_t TList::IndexOf(const void* aItem) const {
  const auto it = std::find(FItems.begin(), FItems.end(), aItem);
  return it == FItems.end() ? -1 : static_cast<int32_t>(it - FItems.begin());
}

void TList::SetCount(int32_t aCount) {
  if (aCount < 0) ThrowIndexError(aCount);
  FItems.resize(static_cast<size_t>(aCount), nullptr);
  if (FBorrowed.empty()) return;
  // Callers compact through List() before shrinking, so the removed slots may repeat kept
  // items: keep the marks of the items still held, at most one per instance.
  std::unordered_multiset<const void*> kept;
  for (void* item : FItems) {
    const auto it = FBorrowed.find(item);
    if (it == FBorrowed.end()) continue;
    FBorrowed.erase(it);
    kept.insert(item);
  }
  FBorrowed.swap(kept);
}

void TList::ThrowIndexError(int32_t aIndex) {
  throw EListError("List index out of bounds (" + std::to_string(aIndex) + ")");
}

std::vector<std::string>& UnitNames() {
  static std::vector<std::string> names;
  return names;
}

TAbstractManager::TAbstractManager(std::string aUnitFileName) : FUnitFileName(std::move(aUnitFileName)) {
  auto& names = UnitNames();
  if (std::find(names.begin(), names.end(), FUnitFileName) == names.end()) names.push_back(FUnitFileName);
}

TScreen& Screen() {
  static TScreen screen;
  return screen;
}
