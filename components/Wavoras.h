#pragma once
// Unit Wavoras, the framework of the signal components: `TAnalysis` with the pull protocol, the
// input collections, the owned component lists, and (WavorasStores.h) the mark lists and template
// stores.
//
// The pull protocol: `Pull` clears and re-marks the component dirty; `MakeDirty` marks it and, while
// `Continuous`, its upstream chain up to the first component already dirty; `InternalPull` answers
// true at once for a component that is clean or inactive, otherwise (while `Continuous`) asks its
// inputs' `InternalPull` first and then runs `Update`. `Update` checks the inputs (while
// `UsesInputs`), fires `OnBeforeUpdate`, runs `BeforeInternalUpdate` and `InternalUpdate` (whose
// answer it returns: false is the end of data and travels down to the caller of `Pull`), fires
// `OnAfterUpdate`, `OnDisplayUpdate` (while an editor is open) and `OnNotifyUpdate` (unless
// suspended), and clears `Dirty`. A failure leaves the component dirty and comes out as an
// Exception "Name: message".
//
// Choices of this port:
// - When an input is destroyed, the items that referenced it forget it without touching the dying
//   component (its handler slot is going away with it).
// - A collection item that dies unhooks the handler it installed on its input's `OnNotifyUpdate`
//   (and only that one: a handler someone installed after it stays).
// - `TAnalysisList.Delete` raises "Index < 0" for a negative index; lists whose `AddItem` makes no
//   item raise `ENoOperation` when they are asked to grow, and `Add` refuses nil with "Item = nil!"
//   and an item it holds already with "Item is already in the list".
//   A negative `Count` raises "Count < 0"; while a list is read from a stream, a `Count` that the
//   rest of the stream cannot hold is a damaged stream (EReadError "Invalid stream format").
// - `SetInputs` on a component without `Inputs` (MultiChannel off) raises "MultiChannel = False!".
// - `TSignal` and `TSpectrum` are declared here as the classes the framework streams and links;
//   their samples, timing and measures come with the time signal and spectrum components.

#include "components/WavorasStores.h"
#include "componentbase/ZundraBaseComp.h"

#include <string>
#include <vector>

// "Operation not supported!"
class ENoOperation : public Exception {
public:
  ENoOperation() : Exception("Operation not supported!") {}
};

// Column width of the text listings of signals and spectra.
extern int SignalTextColumnWidth;

class TSignal;
class TSpectrum;
class TSignalCollection;

class TAnalysis : public TZundraComponent {
  ZUNDRA_CLASS(TAnalysis, TZundraComponent)

  explicit TAnalysis(TComponent* AOwner);
  ~TAnalysis() override;

  bool Dirty() const { return FDirty; }
  void SetDirty(bool Value) { FDirty = Value; }
  // An inactive component is skipped by the pull and counts as computed.
  bool Active() const { return FActive; }
  void SetActive(bool Value) { FActive = Value; }
  // While set, a pull first pulls the inputs and MakeDirty travels upstream.
  bool Continuous() const { return FContinuous; }
  void SetContinuous(bool Value) { FContinuous = Value; }
  // While set, Update insists on the input references.
  bool UsesInputs() const { return FUsesInputs; }
  void SetUsesInputs(bool Value) { FUsesInputs = Value; }
  bool SuspendNotifyUpdate() const { return FSuspendNotifyUpdate; }
  void SetSuspendNotifyUpdate(bool Value) { FSuspendNotifyUpdate = Value; }

  // Selects the collection Inputs (created on the change to true, freed on the change to false)
  // instead of the single Input.
  bool MultiChannel() const { return FInputs != nullptr; }
  void SetMultiChannel(bool Value);
  // The single upstream component, not owned. Setting it does nothing while BlockAssign is set.
  TSignal* Input() const { return FInput; }
  void SetInput(TSignal* Value);
  // nullptr unless MultiChannel.
  TSignalCollection* Inputs() const { return FInputs; }
  // Copies the items' input references; nothing while BlockAssign is set.
  void SetInputs(TSignalCollection* Value);

  TNotifyEvent OnBeforeUpdate;
  TNotifyEvent OnAfterUpdate;
  TNotifyEvent OnParameterUpdate;
  TNotifyEvent OnDisplayUpdate;
  // The one listener slot of charts and collections (a slot, not a list).
  TNotifyEvent OnNotifyUpdate;

  // The pull step; see the header comment.
  virtual bool InternalPull();
  // The component's own computation; the base answers true.
  virtual bool InternalUpdate() { return true; }
  // Reaction to a parameter change; the base does nothing.
  virtual void InternalParamUpdate(TObject* Sender) { (void)Sender; }
  // Preparation before InternalUpdate (signals and spectra copy timing from the input here).
  virtual void BeforeInternalUpdate() {}
  // Fires OnNotifyUpdate, whatever SuspendNotifyUpdate says.
  virtual void UpdateNotify();
  // Clears and re-marks Dirty, then InternalPull. False: the end of data.
  virtual bool Pull();
  // Marks this component and, while Continuous, its upstream chain up to one already dirty.
  virtual void MakeDirty();
  // Pulls until the end of data; answers false.
  virtual bool PullUntilEnd();
  // The update sequence; raises "Name: message" on failure, leaving the component dirty.
  bool Update() override;

  // InternalParamUpdate, then OnParameterUpdate with the given Sender.
  void ParamUpdate(TObject* Sender);

  // Raises "MultiChannel <> TAnalysis(Source).MultiChannel!" between components that differ in it.
  void Assign(const TPersistent* Source) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  void CheckInputs() const;
  void RunUpdate();

  bool FDirty = true;
  bool FActive = true;
  bool FContinuous = true;
  bool FUsesInputs = true;
  bool FSuspendNotifyUpdate = false;
  TSignal* FInput = nullptr;
  TSignalCollection* FInputs = nullptr;
};

// A time signal. The samples, timing values and listings come with the time signal component.
class TSignal : public TAnalysis {
  ZUNDRA_CLASS(TSignal, TAnalysis)
  explicit TSignal(TComponent* AOwner) : TAnalysis(AOwner) {}
};

// A spectrum. The spectral data and measures come with the spectrum component.
class TSpectrum : public TAnalysis {
  ZUNDRA_CLASS(TSpectrum, TAnalysis)
  explicit TSpectrum(TComponent* AOwner) : TAnalysis(AOwner) {}
};

// What an item installs in its input's OnNotifyUpdate: the collection's handler, tagged with the
// item so that the item can take it out again when it dies.
struct TInputNotifyHook {
  const void* Item;
  TNotifyEvent Handler;
  void operator()(TObject* Sender) const { Handler(Sender); }
};

// An item of an input collection: one input reference. Taking an input installs the collection's
// OnSetInput handler in the input's OnNotifyUpdate slot and unhooks the previous input.
template <class TInputClass>
class TInputItemBase : public TCollectionItem {
public:
  TInputClass* Input() const { return FInput; }
  void SetInput(TInputClass* Value);
  // Forgets the input without touching its OnNotifyUpdate.
  void Reset() { FInput = nullptr; }
  // Carried for the item; nothing reads it.
  TNotifyEvent OnSetInput;

protected:
  explicit TInputItemBase(TCollection* Collection) : TCollectionItem(Collection) {}
  ~TInputItemBase() override;
  // The handler that the owning collection hands its inputs.
  virtual TNotifyEvent CollectionHandler() const = 0;

private:
  TInputClass* FInput = nullptr;
};

class TSignalItem : public TInputItemBase<TSignal> {
  ZUNDRA_CLASS(TSignalItem, TCollectionItem)
  // Raises "Collection = nil!" unless Collection is a TSignalCollection.
  explicit TSignalItem(TCollection* Collection);
  // From another TSignalItem: its input; anything else is the assignment error.
  void Assign(const TPersistent* Source) override;

protected:
  TNotifyEvent CollectionHandler() const override;
};

class TSpectrumItem : public TInputItemBase<TSpectrum> {
  ZUNDRA_CLASS(TSpectrumItem, TCollectionItem)
  // Raises "Collection = nil!" unless Collection is a TSpectrumCollection.
  explicit TSpectrumItem(TCollection* Collection);
  void Assign(const TPersistent* Source) override;

protected:
  TNotifyEvent CollectionHandler() const override;
};

// The inputs of a multi-input component, streamed as a property of their owner.
class TSignalCollection : public TCollection {
  ZUNDRA_CLASS(TSignalCollection, TCollection)
  explicit TSignalCollection(TComponent* AOwner);

  TPersistent* GetOwner() const override { return FOwner; }
  TSignalItem* Add();
  TSignalItem* Items(int Index) const;
  // Assigns Value to item Index.
  void SetItems(int Index, const TSignalItem* Value);
  const TNotifyEvent& OnSetInput() const { return FOnSetInput; }
  // Stores the handler and copies it into every item's OnSetInput.
  void SetOnSetInput(TNotifyEvent Handler);

private:
  TComponent* FOwner;
  TNotifyEvent FOnSetInput;
};

class TSpectrumCollection : public TCollection {
  ZUNDRA_CLASS(TSpectrumCollection, TCollection)
  explicit TSpectrumCollection(TComponent* AOwner);

  TPersistent* GetOwner() const override { return FOwner; }
  TSpectrumItem* Add();
  TSpectrumItem* Items(int Index) const;
  void SetItems(int Index, const TSpectrumItem* Value);
  const TNotifyEvent& OnSetInput() const { return FOnSetInput; }
  // Stores the handler (the items keep theirs).
  void SetOnSetInput(TNotifyEvent Handler) { FOnSetInput = std::move(Handler); }

private:
  TComponent* FOwner;
  TNotifyEvent FOnSetInput;
};

// A list of analysis components that it owns, updated and pulled as one. Streams itself (Count,
// PropagateInputs) and then every item in index order.
class TAnalysisList : public TZundraComponent {
  ZUNDRA_CLASS(TAnalysisList, TZundraComponent)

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
  void LoadFromStream(TStream& Stream) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  std::vector<TAnalysis*> FItems;
  bool FPropagateInputs = false;
  TStream* FLoading = nullptr;  // the stream being read, for the count check
};

// A list of TSignal items.
class TSignalList : public TAnalysisList {
  ZUNDRA_CLASS(TSignalList, TAnalysisList)
  explicit TSignalList(TComponent* AOwner) : TAnalysisList(AOwner) {}

  TSignal* Items(int Index) const { return static_cast<TSignal*>(Item(Index)); }
  // Raises ENoOperation: items are made by the list.
  void SetItems(int Index, TSignal* Value);
  TSignal* operator[](int Index) const { return Items(Index); }
  TAnalysis* AddItem() override { return new TSignal(this); }
};
