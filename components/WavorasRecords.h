#pragma once
// TRecordList<R>, the base of the record lists kept in templates: a TStreamedList of records of
// type R that owns the copies Add makes and not the records AddPointer is lent. A descendant gives
// the stream format and its class declaration (ZUNDRA_CLASS with TStreamedList as the parent).

#include "components/WavorasStores.h"
#include "core/ScalarMath.h"

#include <memory>
#include <unordered_set>

template <class R>
class TRecordList : public TStreamedList {
public:
  // Copies that ClearPointers dropped from the list are still freed here.
  ~TRecordList() override {
    Clear();
    for (const R* rec : FOwned) delete rec;
  }

  // Appends an owned copy of Rec; answers its index.
  int Add(const R& Rec) {
    auto copy = std::make_unique<R>(Rec);
    const int index = TList::Add(copy.get());
    FOwned.insert(copy.release());
    return index;
  }
  // Appends Rec itself (not owned); raises "Rec = nil".
  int AddPointer(R* Rec) {
    if (!Rec) ERaise("Rec = nil");
    return TList::Add(Rec);
  }
  // Removes record Index, freeing it when owned (EListError for a bad index).
  void Delete(int Index) override {
    auto* rec = static_cast<R*>(TList::Items(Index));
    TList::Delete(Index);
    if (FOwned.erase(rec) > 0) delete rec;
  }
  // Record Index (EListError "List index out of bounds (i)" for a bad index).
  R& Items(int Index) { return *static_cast<R*>(TList::Items(Index)); }
  const R& Items(int Index) const { return *static_cast<const R*>(TList::Items(Index)); }
  // Raises "Operation not supported".
  void SetItems(int, const R&) { ERaise("Operation not supported"); }

protected:
  TRecordList() = default;

private:
  std::unordered_set<const R*> FOwned;
};
