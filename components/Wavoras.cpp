/*
 * Implements the base of the analysis components and their containers. An analysis reads either
 * one input signal or, when multi-channel, a collection of signal items, and recomputes on demand.
 * MakeDirty marks an analysis dirty and, when it is continuous, also its inputs and side input;
 * Pull then asks each input to pull before Update runs the input check, the events and
 * InternalUpdate. Input items hook their input's OnNotifyUpdate to their collection's handler and
 * clear the hook again when replaced or destroyed. TAnalysisList owns its analyses as components,
 * creates and deletes them as Count changes, and streams itself followed by each item.
 */
#include "components/Wavoras.h"

#include "core/ScalarMath.h"
#include "platform/vcl/ComponentStream.h"

#include <algorithm>
#include <memory>

int SignalTextColumnWidth = 25;

namespace {

// The classes the unit registers by name.
std::vector<TClass> WavorasClasses() {
  // The same list serves registration and unregistration, so both handle the same classes in the
  // same order.
  return {&TSignal::StaticClass(),           &TSignalList::StaticClass(),
          &TSpectrum::StaticClass(),         &TSpectrumItem::StaticClass(),
          &TSignalItem::StaticClass(),       &TSpectrumCollection::StaticClass(),
          &TSignalCollection::StaticClass()};
  }

// A minimal component stream: header (4 + 1 bytes at least), "TPF0", class and name short strings,
// two list ends. A count needing more bytes than are left cannot be right.
constexpr int64_t MinItemStreamSize = 12;

}  // namespace

// ---- TAnalysis ----

ZUNDRA_PUBLISH(TAnalysis) {
  P.Prop("Active", &TAnalysis::Active, &TAnalysis::SetActive).Default(true);
  P.Prop("Continuous", &TAnalysis::Continuous, &TAnalysis::SetContinuous).Default(true);
  P.Prop("OnBeforeUpdate", &TAnalysis::OnBeforeUpdate);
  P.Prop("OnAfterUpdate", &TAnalysis::OnAfterUpdate);
  P.Prop("OnParameterUpdate", &TAnalysis::OnParameterUpdate);
  P.Prop("OnDisplayUpdate", &TAnalysis::OnDisplayUpdate);
}

TAnalysis::TAnalysis(TComponent* AOwner) : TZundraComponent(AOwner) {}

TAnalysis::~TAnalysis() {
  // The collection and its items are owned and deleted; FInput is only referenced and is just
  // cleared.
  delete FInputs;
  FInputs = nullptr;
  FInput = nullptr;
}

void TAnalysis::SetMultiChannel(bool Value) {
  if (Value == MultiChannel()) return;
  if (Value) {
    // Turning multi-channel on starts with an empty collection; turning it off discards every
    // item.
    FInputs = new TSignalCollection(this);
  } else {
    delete FInputs;
    FInputs = nullptr;
  }
}

void TAnalysis::SetInput(TSignal* Value) {
  if (Value == FInput || BlockAssign()) return;
  FInput = Value;
  // FreeNotification makes Notification clear FInput when the signal is destroyed.
  if (Value) Value->FreeNotification(this);
}

void TAnalysis::SetInputs(TSignalCollection* Value) {
  if (BlockAssign()) return;
  if (!FInputs) ERaise("MultiChannel = False!");
  // The items of Value are copied into this analysis's own collection; the pointer is not adopted.
  FInputs->Assign(Value);
}

void TAnalysis::MakeDirty() {
  // The early return stops the marking at analyses already dirty, so inputs shared by several
  // analyses, or reached twice, are visited once.
  if (FDirty) return;
  FDirty = true;
  if (!FContinuous) return;
  if (FInputs) {
    for (int i = 0; i < FInputs->Count(); ++i)
      if (TSignal* input = FInputs->Items(i)->Input()) input->MakeDirty();
  } else if (FInput) {
    FInput->MakeDirty();
  }
  if (TSignal* side = SideInput()) side->MakeDirty();
}

bool TAnalysis::Pull() {
  // Clearing the flag first gets past MakeDirty's guard, so every Pull propagates the dirty state
  // to the inputs again.
  FDirty = false;
  MakeDirty();
  return InternalPull();
}

bool TAnalysis::InternalPull() {
  // A clean or inactive analysis reports success without updating.
  if (!FDirty || !FActive) return true;
  if (FContinuous) {
    // Every input is asked, also after one answered false.
    bool all = true;
    if (FInputs) {
      for (int i = 0; i < FInputs->Count(); ++i)
        if (TSignal* input = FInputs->Items(i)->Input()) all = input->InternalPull() && all;
    } else if (FInput) {
      all = FInput->InternalPull();
    }
    if (TSignal* side = SideInput()) all = side->InternalPull() && all;
    if (!all) return false;
  }
  return Update();
}

bool TAnalysis::PullUntilEnd() {
  while (Pull()) {
  }
  // Returns false whenever the loop ends; an exception from a Pull passes through instead.
  return false;
}

void TAnalysis::CheckInputs() const {
  if (!FUsesInputs) return;
  if (FInputs) {
    for (int i = 0; i < FInputs->Count(); ++i)
      if (!FInputs->Items(i)->Input()) ERaise("Inputs[" + std::to_string(i) + "] = nil!");
  } else if (!FInput) {
    ERaise("Input = nil!");
  }
}

bool TAnalysis::Update() {
  try {
    // The inputs are checked before any event, so a missing input fires no OnBeforeUpdate.
    CheckInputs();
    Fire(OnBeforeUpdate, this);
    BeforeInternalUpdate();
    const bool result = InternalUpdate();
    Fire(OnAfterUpdate, this);
    if (EditorActive()) Fire(OnDisplayUpdate, this);
    ++FUpdateCount;
    if (!FSuspendNotifyUpdate) Fire(OnNotifyUpdate, this);
    // The dirty flag is cleared only on success; after an exception it stays set and the update
    // count is unchanged.
    FDirty = false;
    return result;
  } catch (const Exception& e) {
    // A named component says which one failed; an unnamed one passes the reason on as it is.
    ERaise(Name().empty() ? e.Message() : Name() + ": " + e.Message());
  }
}

// Unlike Update, this fires even while FSuspendNotifyUpdate is set.
void TAnalysis::UpdateNotify() { Fire(OnNotifyUpdate, this); }

void TAnalysis::ParamUpdate(TObject* Sender) {
  // The internal update comes first, so handlers of OnParameterUpdate see the new state.
  InternalParamUpdate(Sender);
  Fire(OnParameterUpdate, Sender);
}

void TAnalysis::Assign(const TPersistent* Source) {
  // A mismatch raises before anything is copied.
  if (const auto* source = dynamic_cast<const TAnalysis*>(Source); source && source->MultiChannel() != MultiChannel())
    ERaise("MultiChannel <> TAnalysis(Source).MultiChannel!");
  inherited::Assign(Source);
}

void TAnalysis::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent && AComponent != this) {
    // The component is being destroyed: only its address may be used.
    if (FInputs)
      for (int i = 0; i < FInputs->Count(); ++i) {
        TSignalItem* item = FInputs->Items(i);
        // Items are matched by address alone and reset.
        if (item->Input() && static_cast<TComponent*>(item->Input()) == AComponent) item->Reset();
      }
    if (FInput && static_cast<TComponent*>(FInput) == AComponent) FInput = nullptr;
  }
  inherited::Notification(AComponent, Operation);
}

// ---- Input items ----

template <class TInputClass>
void TInputItemBase<TInputClass>::SetInput(TInputClass* Value) {
  // The old input's notify handler is cleared whatever it was.
  if (FInput) FInput->OnNotifyUpdate = nullptr;
  FInput = Value;
  if (!Value) return;
  TNotifyEvent handler = CollectionHandler();
  if (handler)
    Value->OnNotifyUpdate = TInputNotifyHook{this, std::move(handler)};
  else
    Value->OnNotifyUpdate = nullptr;
  if (TCollection* c = Collection())
    if (auto* owner = dynamic_cast<TComponent*>(c->GetOwner())) owner->FreeNotification(Value);
}

template <class TInputClass>
TInputItemBase<TInputClass>::~TInputItemBase() {
  if (!FInput) return;
  const auto* hook = FInput->OnNotifyUpdate.template target<TInputNotifyHook>();
  // An input that another item has hooked since keeps that hook.
  if (hook && hook->Item == this) FInput->OnNotifyUpdate = nullptr;
}

// Explicit instantiation makes these member definitions available for both item types.
template class TInputItemBase<TSignal>;
template class TInputItemBase<TSpectrum>;

namespace {
template <class TCollectionClass>
TCollection* CheckedCollection(TCollection* Collection) {
  // The check runs in the mem-initializer, before the base is built. Both a null collection and
  // one of the wrong class get this message.
  if (!dynamic_cast<TCollectionClass*>(Collection)) ERaise("Collection = nil!");
  return Collection;
}
}  // namespace

ZUNDRA_PUBLISH(TSignalItem) { P.Prop("Input", &TSignalItem::Input, &TSignalItem::SetInput); }

TSignalItem::TSignalItem(TCollection* Collection)
    : TInputItemBase<TSignal>(CheckedCollection<TSignalCollection>(Collection)) {
  // The cast relies on the check above. The item takes the handler the collection holds at
  // creation time.
  OnSetInput = static_cast<TSignalCollection*>(Collection)->OnSetInput();
}

void TSignalItem::Assign(const TPersistent* Source) {
  if (const auto* source = dynamic_cast<const TSignalItem*>(Source))
    SetInput(source->Input());
  else
    inherited::Assign(Source);
}

TNotifyEvent TSignalItem::CollectionHandler() const {
  return static_cast<TSignalCollection*>(Collection())->OnSetInput();
}

ZUNDRA_PUBLISH(TSpectrumItem) { P.Prop("Input", &TSpectrumItem::Input, &TSpectrumItem::SetInput); }

TSpectrumItem::TSpectrumItem(TCollection* Collection)
    : TInputItemBase<TSpectrum>(CheckedCollection<TSpectrumCollection>(Collection)) {
  OnSetInput = static_cast<TSpectrumCollection*>(Collection)->OnSetInput();
}

void TSpectrumItem::Assign(const TPersistent* Source) {
  if (const auto* source = dynamic_cast<const TSpectrumItem*>(Source))
    SetInput(source->Input());
  else
    inherited::Assign(Source);
}

TNotifyEvent TSpectrumItem::CollectionHandler() const {
  return static_cast<TSpectrumCollection*>(Collection())->OnSetInput();
}

// ---- Collections ----

ZUNDRA_PUBLISH(TSignalCollection) {}

TSignalCollection::TSignalCollection(TComponent* AOwner)
    : TCollection(&TSignalItem::StaticClass()), FOwner(AOwner) {}

TSignalItem* TSignalCollection::Add() { return static_cast<TSignalItem*>(TCollection::Add()); }

TSignalItem* TSignalCollection::Items(int Index) const {
  return static_cast<TSignalItem*>(TCollection::Items(Index));
}

void TSignalCollection::SetItems(int Index, const TSignalItem* Value) { TCollection::SetItems(Index, Value); }

void TSignalCollection::SetOnSetInput(TNotifyEvent Handler) {
  FOnSetInput = std::move(Handler);
  // Existing items get the new handler here; items created later take it in their constructors.
  for (int i = 0; i < Count(); ++i) Items(i)->OnSetInput = FOnSetInput;
}

ZUNDRA_PUBLISH(TSpectrumCollection) {}

TSpectrumCollection::TSpectrumCollection(TComponent* AOwner)
    : TCollection(&TSpectrumItem::StaticClass()), FOwner(AOwner) {}

TSpectrumItem* TSpectrumCollection::Add() { return static_cast<TSpectrumItem*>(TCollection::Add()); }

TSpectrumItem* TSpectrumCollection::Items(int Index) const {
  return static_cast<TSpectrumItem*>(TCollection::Items(Index));
}

void TSpectrumCollection::SetItems(int Index, const TSpectrumItem* Value) { TCollection::SetItems(Index, Value); }

void TSpectrumCollection::SetOnSetInput(TNotifyEvent Handler) {
  FOnSetInput = std::move(Handler);
  for (int i = 0; i < Count(); ++i) Items(i)->OnSetInput = FOnSetInput;
}

// ---- TAnalysisList ----

ZUNDRA_PUBLISH(TAnalysisList) {
  P.Prop("Count", &TAnalysisList::Count, &TAnalysisList::SetCount);
  P.Prop("PropagateInputs", &TAnalysisList::PropagateInputs, &TAnalysisList::SetPropagateInputs);
}

// Reserving only sets capacity; the list starts empty.
TAnalysisList::TAnalysisList(TComponent* AOwner) : TZundraComponent(AOwner) { FItems.reserve(10); }

TAnalysisList::~TAnalysisList() { Clear(); }

int TAnalysisList::Add(TAnalysis* Item) {
  NilCheck(Item, "Item = nil!");
  // A second entry would be destroyed twice.
  if (std::find(FItems.begin(), FItems.end(), Item) != FItems.end()) ERaise("Item is already in the list");
  // The list becomes the owner, so the component is destroyed with it unless it already was its
  // owner.
  if (Item->Owner() != this) InsertComponent(Item);
  FItems.push_back(Item);
  return Count() - 1;
}

TAnalysis* TAnalysisList::Item(int Index) const {
  // An index outside 0..Count-1 goes to the list's index error.
  if (Index < 0 || Index >= Count()) TList::Error(Index);
  return FItems[static_cast<size_t>(Index)];
}

void TAnalysisList::SetCount(int Value) {
  if (Value < 0) ERaise("Count < 0");
  // Each new item needs at least MinItemStreamSize bytes. For example, with 120 bytes left at most
  // 10 more items may be requested, and 11 raise EReadError.
  if (FLoading && Value > Count() &&
      (Value - Count()) > (FLoading->Size() - FLoading->Position()) / MinItemStreamSize)
    throw EReadError("Invalid stream format");
  while (Count() < Value) {
    std::unique_ptr<TAnalysis> item(AddItem());
    // A null item from AddItem means this list cannot create items.
    if (!item) throw ENoOperation();
    Add(item.get());
    // The unique_ptr frees the item if Add raises; it is released only once the list holds it.
    item.release();
  }
  while (Count() > Value) Delete(Value);
}

void TAnalysisList::Delete(int Index) {
  if (Index >= Count()) ERaise("Index >= AList.Count");
  if (Index < 0) ERaise("Index < 0");
  TAnalysis* item = FItems[static_cast<size_t>(Index)];
  // The entry is erased before deletion so that Notification, run while the item is destroyed,
  // finds nothing to erase.
  FItems.erase(FItems.begin() + Index);
  delete item;
}

void TAnalysisList::Clear() {
  // Deleting at index 0, Count times, empties the list from the front.
  for (int n = Count(); n > 0; --n) Delete(0);
}

void TAnalysisList::Propagate() {
  for (int i = 1; i < Count(); ++i) {
    // Item 0 is the template and is never changed. Assign, which also raises on a multi-channel
    // mismatch, is used when PropagateInputs is set, and AssignTemplate otherwise.
    if (FPropagateInputs)
      FItems[static_cast<size_t>(i)]->Assign(FItems[0]);
    else
      FItems[static_cast<size_t>(i)]->AssignTemplate(FItems[0]);
  }
}

bool TAnalysisList::Pull() {
  // Index-based: an item's handler may change the list.
  for (int i = 0; i < Count(); ++i)
    if (!FItems[static_cast<size_t>(i)]->Pull()) return false;
  return true;
}

bool TAnalysisList::Update() {
  for (int i = 0; i < Count(); ++i)
    if (!FItems[static_cast<size_t>(i)]->Update()) return false;
  return true;
}

void TAnalysisList::MakeDirty() {
  for (int i = 0; i < Count(); ++i) FItems[static_cast<size_t>(i)]->MakeDirty();
}

void TAnalysisList::SetBlockAssign(bool Value) {
  for (TAnalysis* item : FItems) item->SetBlockAssign(Value);
}

void TAnalysisList::SaveToStream(TStream& Stream) {
  inherited::SaveToStream(Stream);
  // LoadFromStream reads in this order: the list's properties first, then each item by index.
  for (int i = 0; i < Count(); ++i) FItems[static_cast<size_t>(i)]->SaveToStream(Stream);
}

void TAnalysisList::LoadFromStream(TStream& Stream) {
  // The items are part of the list's state: a failure in any of them puts the whole list back.
  AllOrNothing([&] {
    // During the list's own load, SetCount (reached through the Count property) can bound the
    // number of new items by the bytes left. The pointer is cleared on both paths.
    FLoading = &Stream;
    try {
      inherited::LoadFromStream(Stream);
    } catch (...) {
      FLoading = nullptr;
      throw;
    }
    FLoading = nullptr;
    // The items are read after Count has created them.
    for (int i = 0; i < Count(); ++i) FItems[static_cast<size_t>(i)]->LoadFromStream(Stream);
  });
}

void TAnalysisList::ResetToDefaults() {
  inherited::ResetToDefaults();
  for (TAnalysis* item : FItems) item->ResetToDefaults();
}

void TAnalysisList::Notification(TComponent* AComponent, TOperation Operation) {
  // An item destroyed from outside leaves the list (only its address is used).
  if (Operation == opRemove) {
    auto it = std::find_if(FItems.begin(), FItems.end(),
                      [&](TAnalysis* item) { return static_cast<TComponent*>(item) == AComponent; });
    // The entry is only erased, not deleted, because the item is already being destroyed.
    if (it != FItems.end()) FItems.erase(it);
  }
  inherited::Notification(AComponent, Operation);
}

// ---- TSignalList ----

ZUNDRA_PUBLISH(TSignalList) {}

// Items cannot be replaced through the list.
void TSignalList::SetItems(int, TSignal*) { throw ENoOperation(); }

// ---- Start-up registration (platform/vcl/UnitRegistration.h) ----

// Registers the framework's classes for streaming by name at start-up and takes them out at exit,
// in the same order.
void RegisterWavorasUnit() { RegisterClasses(WavorasClasses()); }

// Removes the same classes RegisterWavorasUnit added.
void UnRegisterWavorasUnit() { UnRegisterClasses(WavorasClasses()); }
