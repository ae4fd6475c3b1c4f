#pragma once
// Unit Wavoras, the framework of the signal components. An umbrella over one header per family:
//   WavorasAnalysis.h  TAnalysis and the pull protocol
//   WavorasSignal.h    TSignal (the time signal)
//   WavorasSpectrum.h  TSpectrum, its phase enumerations, CopySpectrum
//   WavorasInputs.h    the input items and collections
//   WavorasStores.h    the mark lists and template stores
// and, here, the owned component lists.
//
// Choices:
// - `TAnalysisList.Delete` raises "Index < 0" for a negative index; lists whose `AddItem` makes no
//   item raise `ENoOperation` when they are asked to grow, and `Add` refuses nil with "Item = nil!"
//   and an item it holds already with "Item is already in the list".
//   A negative `Count` raises "Count < 0"; while a list is read from a stream, a `Count` that the
//   rest of the stream cannot hold is a damaged stream (EReadError "Invalid stream format").

#include "components/WavorasAnalysis.h"
#include "components/WavorasInputs.h"
#include "components/WavorasSignal.h"
#include "components/WavorasSpectrum.h"
#include "components/WavorasStores.h"
#include "platform/vcl/UnitRegistration.h"

#include <vector>

// A list of analysis components that it owns, updated and pulled as one. Streams itself (Count,
// PropagateInputs) and then every item in index order.
//
// Published, after TComponent's: Count, PropagateInputs (both always stored).
class TAnalysisList : public TZundraComponent {
  ZUNDRA_CLASS(TAnalysisList, TZundraComponent)
public:
  explicit TAnalysisList(TComponent* AOwner);
  ~TAnalysisList() override;

  // Appends Item and takes it over; answers its index.
  int Add(TAnalysis* Item);
  int Count() const { return static_cast<int>(FItems.size()); }
  // Grows with AddItem, shrinks by deleting the tail.
  void SetCount(int Value);
  // Assign (true) or AssignTemplate (false) in Propagate.
  bool PropagateInputs() const { return FPropagateInputs; }
  void SetPropagateInputs(bool Value) { FPropagateInputs = Value; }
  TAnalysis* Item(int Index) const;

  // A new item owned by the list; the base makes none (nullptr).
  virtual TAnalysis* AddItem() { return nullptr; }
  // Destroys and removes item Index: "Index >= AList.Count", "Index < 0".
  virtual void Delete(int Index);
  virtual void Clear();
  // Items 1.. take the settings (and, with PropagateInputs, the inputs) of item 0.
  virtual void Propagate();
  // The AND of the items' Pull, short-circuited.
  virtual bool Pull();
  virtual void MakeDirty();
  // The AND of the items' Update, short-circuited; true for an empty list.
  bool Update() override;
  // Passes the flag to every item; the list's own flag stays.
  void SetBlockAssign(bool Value) override;
  void SaveToStream(TStream& Stream) override;
  // The list, then every item; all or nothing (a failed item puts the whole list back).
  void LoadFromStream(TStream& Stream) override;
  // The list's properties and every item's.
  void ResetToDefaults() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  std::vector<TAnalysis*> FItems;
  bool FPropagateInputs = false;
  TStream* FLoading = nullptr;  // the stream being read, for the count check
};

// A list of TSignal items.
class TSignalList : public TAnalysisList {
  ZUNDRA_CLASS(TSignalList, TAnalysisList)
public:
  explicit TSignalList(TComponent* AOwner) : TAnalysisList(AOwner) {}

  TSignal* Items(int Index) const { return static_cast<TSignal*>(Item(Index)); }
  // Raises ENoOperation: items are made by the list.
  void SetItems(int Index, TSignal* Value);
  TSignal* operator[](int Index) const { return Items(Index); }
  TAnalysis* AddItem() override { return new TSignal(this); }
};

// Registers TSignal, TSignalList, TSpectrum, TSpectrumItem, TSignalItem, TSpectrumCollection and
// TSignalCollection by name at start-up (platform/vcl/UnitRegistration.h).
ZUNDRA_REGISTERING_UNIT(Wavoras)
