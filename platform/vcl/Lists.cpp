/*
 * Implements TList over a std::vector of pointers. Indexed access checks bounds first, and
 * CheckIndex raises EListError through Error. Sort runs an in-place quicksort on the vector's
 * storage.
 */
#include "platform/vcl/Lists.h"

#include <algorithm>
#include <utility>

void TList::Error(int Index) { throw EListError("List index out of bounds (" + std::to_string(Index) + ")"); }

void TList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count()) Error(Index);
}

void* TList::Items(int Index) const {
  CheckIndex(Index);
  return FList[static_cast<size_t>(Index)];
}

void TList::SetItems(int Index, void* Item) {
  CheckIndex(Index);
  FList[static_cast<size_t>(Index)] = Item;
}

int TList::Add(void* Item) {
  FList.push_back(Item);
  return Count() - 1;
}

void TList::Insert(int Index, void* Item) {
  if (Index < 0 || Index > Count()) Error(Index);
  FList.insert(FList.begin() + Index, Item);
}

void TList::Delete(int Index) {
  CheckIndex(Index);
  FList.erase(FList.begin() + Index);
}

// The item is erased before it is reinserted, so NewIndex counts in the shortened list: Move(0, 2)
// on [a,b,c] gives [b,c,a].
void TList::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  void* item = FList[static_cast<size_t>(CurIndex)];
  FList.erase(FList.begin() + CurIndex);
  FList.insert(FList.begin() + NewIndex, item);
}

void TList::Clear() { FList.clear(); }

int TList::IndexOf(void* Item) const {
  const auto it = std::find(FList.begin(), FList.end(), Item);
  return it == FList.end() ? -1 : static_cast<int>(it - FList.begin());
}

int TList::Remove(void* Item) {
  const int index = IndexOf(Item);
  if (index >= 0) TList::Delete(index);
  return index;
}

void TList::Sort(TListSortCompare Compare) {
  if (Count() > 1) QuickSort(0, Count() - 1, Compare);
}

// Recurses on the left part and loops on the right part instead of recursing. The i < R and j > L
// guards keep both scans inside the range even when Compare never stops them.
void TList::QuickSort(int L, int R, TListSortCompare Compare) {
  void** a = FList.data();
  do {
    int i = L, j = R;
    void* pivot = a[(L + R) / 2];
    do {
      while (i < R && Compare(a[i], pivot) < 0) ++i;
      while (j > L && Compare(a[j], pivot) > 0) --j;
      if (i <= j) {
        std::swap(a[i], a[j]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (L < j) QuickSort(L, j, Compare);
    L = i;
  } while (L < R);
}
