#pragma once
// `TList`, the platform's list of untyped pointers, and `EListError`, the error of every list index
// outside its bounds ("List index out of bounds (<i>)"). The list never owns what its items point to;
// descendants that own their items free them in their own Delete and Clear (and call their own Clear
// from their destructor, since this one cannot reach it).

#include "platform/vcl/SysUtils.h"

#include <string>
#include <vector>

class EListError : public Exception {
public:
  using Exception::Exception;
};

// Answers < 0, 0 or > 0 as Item1 sorts before, with or after Item2.
using TListSortCompare = int (*)(void* Item1, void* Item2);

class TList {
public:
  virtual ~TList() = default;

  int Count() const { return static_cast<int>(FList.size()); }
  // Raise EListError for an index outside 0..Count-1.
  void* Items(int Index) const;
  void SetItems(int Index, void* Item);
  void* operator[](int Index) const { return Items(Index); }

  // Appends and answers the new index.
  int Add(void* Item);
  // Index may be Count (append); beyond it raises EListError.
  void Insert(int Index, void* Item);
  // Removes the pointer only.
  void Delete(int Index);
  // Moves the pointer at CurIndex to NewIndex, the others closing up; EListError for a bad index.
  void Move(int CurIndex, int NewIndex);
  virtual void Clear();
  // Answers the first index holding Item, or -1.
  int IndexOf(void* Item) const;
  // Deletes the first occurrence of Item and answers its former index, or -1.
  int Remove(void* Item);
  // The platform's quicksort (middle pivot, Hoare partition): not stable. The scans stay inside the
  // list even for a comparison that is not a consistent order (NaN keys, for one).
  void Sort(TListSortCompare Compare);

  // Raises EListError "List index out of bounds (<Index>)".
  [[noreturn]] static void Error(int Index);

private:
  void CheckIndex(int Index) const;
  void QuickSort(int L, int R, TListSortCompare Compare);

  std::vector<void*> FList;
};
