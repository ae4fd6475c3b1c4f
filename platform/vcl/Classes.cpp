/*
 * Keeps one process-wide registry of classes, looked up by name without regard to case, and builds
 * the base object layer on top of it: persistent assignment by double dispatch, owned component
 * trees, and item collections. A component's owner pointer and its owner's FComponents list are
 * kept in step by Insert and Remove. Free-notification links are kept in both directions.
 * Destroying a component marks its tree as destroying, drops those links, deletes the components
 * it owns and then leaves its owner, in that order. Collections number their items with rising IDs
 * and batch Update calls through an update counter.
 */
#include "platform/vcl/Classes.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

// ---- TObject and the class registry ----

const TClassInfo& TObject::StaticClass() {
  // Built once, on the first call (a function-local static is initialised once, thread-safely),
  // and Finish runs before the info is handed out.
  static const TClassInfo info = [] {
    TClassInfo i("TObject", nullptr);
    i.Finish();
    return i;
  }();
  return info;
}

void TObject::Publish(TPublisher<TObject>&) {}

namespace {
std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// Keys are lower-cased names, so "TObject" and "tobject" find the same entry. The mutex guards
// every access.
struct TRegistry {
  std::mutex Lock;
  std::map<std::string, TClass> Classes;  // by lower-case name
};

TRegistry& Registry() {
  static TRegistry r;
  return r;
}

[[noreturn]] void IndexError(int Index) {
  throw EComponentError("List index out of bounds (" + std::to_string(Index) + ")");
}
}  // namespace

void RegisterClass(TClass AClass) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.Lock);
  auto [it, added] = r.Classes.emplace(Lower(AClass->Name), AClass);
  // emplace never replaces an entry. Registering the same class again is a no-op, while a
  // different class whose name differs only in case raises.
  if (!added && it->second != AClass) throw EFilerError("A class named " + AClass->Name + " already exists");
}

void UnRegisterClass(TClass AClass) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.Lock);
  auto it = r.Classes.find(Lower(AClass->Name));
  // Removes the entry only when it is this very class, so unregistering cannot drop another class
  // of the same name.
  if (it != r.Classes.end() && it->second == AClass) r.Classes.erase(it);
}

void RegisterClasses(std::span<const TClass> Classes) {
  for (TClass c : Classes) RegisterClass(c);
}

void UnRegisterClasses(std::span<const TClass> Classes) {
  for (TClass c : Classes) UnRegisterClass(c);
}

TClass GetClass(std::string_view ClassName) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.Lock);
  auto it = r.Classes.find(Lower(ClassName));
  return it == r.Classes.end() ? nullptr : it->second;
}

TClass FindClass(std::string_view ClassName) {
  TClass c = GetClass(ClassName);
  if (!c) throw EClassNotFound("Class " + std::string(ClassName) + " not found");
  return c;
}

std::vector<TClass> RegisteredClasses() {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.Lock);
  std::vector<TClass> classes;
  classes.reserve(r.Classes.size());
  for (const auto& entry : r.Classes) classes.push_back(entry.second);
  return classes;
}

// ---- TPersistent ----

ZUNDRA_PUBLISH(TPersistent) {}

// Double dispatch: the source's AssignTo decides, and the base AssignTo raises naming both
// classes, so a copy happens only where a subclass overrides one side. A null source raises with
// "nil".
void TPersistent::Assign(const TPersistent* Source) {
  if (Source)
    Source->AssignTo(this);
  else
    AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* Dest) const { Dest->AssignError(this); }

void TPersistent::AssignError(const TPersistent* Source) const {
  const std::string source = Source ? Source->ClassName() : std::string("nil");
  throw EConvertError("Cannot assign a " + source + " to a " + ClassName());
}

void TPersistent::DefineProperties(TFiler&) {}

// ---- TComponent ----

// Name is written in the component header, not as a property.
ZUNDRA_PUBLISH(TComponent) {
  P.Prop("Name", &TComponent::Name, &TComponent::SetName).Stored(false);
  P.Prop("Tag", &TComponent::Tag, &TComponent::SetTag).Default(0);
}

// Needs an ASCII letter or underscore first, then letters, digits or underscores: "_a1" passes,
// while "1a" and the empty string fail.
bool IsValidIdent(std::string_view Ident) {
  if (Ident.empty()) return false;
  auto alpha = [](unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!alpha(static_cast<unsigned char>(Ident[0]))) return false;
  return std::all_of(Ident.begin() + 1, Ident.end(), [&](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return alpha(c) || (c >= '0' && c <= '9');
  });
}

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  // Destroying runs first, so the whole owned tree carries csDestroying while the notifications
  // and deletions below run.
  Destroying();
  // Pop before notifying, so that an override that skips the base Notification cannot loop.
  while (!FFreeNotifies.empty()) {
    TComponent* other = FFreeNotifies.back();
    FFreeNotifies.pop_back();
    // Drops the other side's link to this before notifying it.
    other->RemoveNotification(this);
    other->Notification(this, opRemove);
  }
  DestroyComponents();
  if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::SetName(const std::string& NewName) {
  if (FName == NewName) return;
  if (!NewName.empty() && !IsValidIdent(NewName))
    throw EComponentError("'" + NewName + "' is not a valid component name");
  if (FOwner)
    FOwner->ValidateRename(this, FName, NewName);
  else
    ValidateRename(nullptr, FName, NewName);
  FName = NewName;
}

void TComponent::ValidateRename(TComponent* AComponent, const std::string& CurName,
                                const std::string& NewName) {
  // The check applies only to a child of this. A rename that only changes case is let through,
  // since FindComponent would find the component itself.
  if (AComponent && !SameText(CurName, NewName) && AComponent->FOwner == this && FindComponent(NewName))
    throw EComponentError("A component named " + NewName + " already exists");
}

TComponent* TComponent::Components(int Index) const {
  if (Index < 0 || Index >= ComponentCount()) IndexError(Index);
  return FComponents[static_cast<size_t>(Index)];
}

int TComponent::ComponentIndex() const {
  if (!FOwner) return -1;
  auto it = std::find(FOwner->FComponents.begin(), FOwner->FComponents.end(), this);
  return static_cast<int>(it - FOwner->FComponents.begin());
}

TComponent* TComponent::FindComponent(std::string_view AName) const {
  if (AName.empty()) return nullptr;
  for (TComponent* c : FComponents)
    if (SameText(c->FName, AName)) return c;
  return nullptr;
}

void TComponent::InsertComponent(TComponent* AComponent) {
  if (AComponent->FOwner == this) return;
  // Validating before any change means a clashing name leaves the component with its old owner.
  ValidateRename(AComponent, "", AComponent->FName);
  if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
  Insert(AComponent);
  if (FComponentState.Contains(csDesigning)) AComponent->SetDesigning(true);
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  if (AComponent->FOwner != this) return;
  // The owner is notified before removal, so handlers still see the component in the list.
  Notification(AComponent, opRemove);
  Remove(AComponent);
}

void TComponent::Insert(TComponent* AComponent) {
  FComponents.push_back(AComponent);
  AComponent->FOwner = this;
}

void TComponent::Remove(TComponent* AComponent) {
  auto it = std::find(FComponents.begin(), FComponents.end(), AComponent);
  if (it != FComponents.end()) FComponents.erase(it);
  AComponent->FOwner = nullptr;
}

void TComponent::DestroyComponents() {
  while (!FComponents.empty()) {
    TComponent* c = FComponents.back();
    // Removing first clears the child's FOwner, so its destructor does not try to leave this owner
    // again.
    RemoveComponent(c);
    delete c;
  }
}

void TComponent::Destroying() {
  // The flag makes the call idempotent, so the recursion stops at subtrees already marked.
  if (FComponentState.Contains(csDestroying)) return;
  FComponentState.Include(csDestroying);
  for (TComponent* c : FComponents) c->Destroying();
}

void TComponent::SetSubComponent(bool Value) {
  if (Value)
    FComponentStyle.Include(csSubComponent);
  else
    FComponentStyle.Exclude(csSubComponent);
}

void TComponent::SetDesigning(bool Value, bool SetChildren) {
  SetState(csDesigning, Value);
  if (SetChildren)
    for (TComponent* c : FComponents) c->SetDesigning(Value, true);
}

void TComponent::SetState(TComponentStateItem Item, bool On) {
  if (On)
    FComponentState.Include(Item);
  else
    FComponentState.Exclude(Item);
}

void TComponent::FreeNotification(TComponent* AComponent) {
  if (!AComponent || AComponent == this) return;
  // The duplicate check ends the mutual recursion: the call on AComponent adds the reverse link,
  // and its call back here finds this link already present.
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) != FFreeNotifies.end()) return;
  FFreeNotifies.push_back(AComponent);
  AComponent->FreeNotification(this);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  RemoveNotification(AComponent);
  AComponent->RemoveNotification(this);
}

void TComponent::RemoveNotification(TComponent* AComponent) {
  auto it = std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent);
  if (it != FFreeNotifies.end()) FFreeNotifies.erase(it);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  // Drops both free-notification links to a departing component, so neither side keeps a pointer
  // to it.
  if (Operation == opRemove && AComponent) RemoveFreeNotification(AComponent);
  // A handler may delete components; walk down and re-clamp like the platform does.
  int i = ComponentCount() - 1;
  while (i >= 0) {
    FComponents[static_cast<size_t>(i)]->Notification(AComponent, Operation);
    --i;
    // For example, with five children and i = 4, a handler deletes two. After --i, i = 3 is past
    // the new count of 3 and is clamped to 2.
    if (i >= ComponentCount()) i = ComponentCount() - 1;
  }
}

void TComponent::Loaded() { FComponentState.Exclude(csLoading); }

// ---- TCollectionItem ----

ZUNDRA_PUBLISH(TCollectionItem) {}

TCollectionItem::TCollectionItem(TCollection* Collection) {
  if (Collection) Collection->InsertItem(this);
}

TCollectionItem::~TCollectionItem() {
  if (FCollection) FCollection->RemoveItem(this);
}

void TCollectionItem::SetCollection(TCollection* Value) {
  if (Value == FCollection) return;
  // Only items inheriting from the collection's ItemClass may join. Leaving happens before
  // joining, so the item is never in two lists.
  if (Value && !InheritsFrom(Value->ItemClass())) throw EPropertyError("Invalid property value");
  if (FCollection) FCollection->RemoveItem(this);
  if (Value) Value->InsertItem(this);
}

TPersistent* TCollectionItem::GetOwner() const { return FCollection; }

int TCollectionItem::Index() const {
  if (!FCollection) return -1;
  const auto& items = FCollection->FItems;
  return static_cast<int>(std::find(items.begin(), items.end(), this) - items.begin());
}

void TCollectionItem::SetIndex(int Value) {
  const int cur = Index();
  if (cur < 0 || cur == Value) return;
  // Value is checked against the current count, which includes this item. The item is then erased
  // and reinserted, and Changed(true) asks for an update of all items.
  FCollection->CheckIndex(Value);
  auto& items = FCollection->FItems;
  items.erase(items.begin() + cur);
  items.insert(items.begin() + Value, this);
  Changed(true);
}

void TCollectionItem::Changed(bool AllItems) {
  // No update is sent while the collection's counter is above zero. AllItems sends nullptr,
  // meaning all items; otherwise the update names this item.
  if (FCollection && FCollection->FUpdateCount == 0) FCollection->Update(AllItems ? nullptr : this);
}

// ---- TCollection ----

ZUNDRA_PUBLISH(TCollection) {}

TCollection::TCollection(TClass ItemClass) : FItemClass(ItemClass) {}

TCollection::~TCollection() {
  FUpdateCount = 1;  // no Update calls on the way out
  Clear();
}

void TCollection::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count()) IndexError(Index);
}

TCollectionItem* TCollection::Items(int Index) const {
  CheckIndex(Index);
  return FItems[static_cast<size_t>(Index)];
}

void TCollection::SetItems(int Index, const TCollectionItem* Value) { Items(Index)->Assign(Value); }

TCollectionItem* TCollection::Add() {
  if (!FItemClass || !FItemClass->NewItem)
    throw EFilerError("Cannot create an item of class " + (FItemClass ? FItemClass->Name : std::string("nil")));
  return FItemClass->NewItem(this);
}

TCollectionItem* TCollection::Insert(int Index) {
  // Index may equal Count, to append. The new item is added at the end and SetIndex moves it; the
  // count has grown by one, so Index stays valid there.
  if (Index < 0 || Index > Count()) IndexError(Index);
  TCollectionItem* item = Add();
  item->SetIndex(Index);
  return item;
}

void TCollection::Delete(int Index) { delete Items(Index); }

void TCollection::Clear() {
  if (FItems.empty()) return;
  BeginUpdate();
  while (!FItems.empty()) delete FItems.back();
  EndUpdate();
}

TCollectionItem* TCollection::FindItemID(int ID) const {
  for (TCollectionItem* item : FItems)
    if (item->FID == ID) return item;
  return nullptr;
}

void TCollection::Assign(const TPersistent* Source) {
  const auto* source = dynamic_cast<const TCollection*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  // Assigning a collection to itself returns at once, since Clear would destroy the very items to
  // be copied.
  if (source == this) return;
  BeginUpdate();
  try {
    Clear();
    for (TCollectionItem* item : source->FItems) Add()->Assign(item);
  } catch (...) {
    // EndUpdate also runs on the failure path, so a raising item copy cannot leave the counter
    // stuck above zero.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TCollection::BeginUpdate() { ++FUpdateCount; }

void TCollection::EndUpdate() {
  // The > 0 test makes an unmatched EndUpdate harmless. Reaching 0 sends one Update(nullptr) for
  // the whole batch.
  if (FUpdateCount > 0 && --FUpdateCount == 0) Changed();
}

void TCollection::Update(TCollectionItem*) {}

void TCollection::Changed() {
  if (FUpdateCount == 0) Update(nullptr);
}

void TCollection::InsertItem(TCollectionItem* Item) {
  FItems.push_back(Item);
  Item->FCollection = this;
  // IDs only rise and are never reused within a collection, unlike indexes, which shift as items
  // move.
  Item->FID = FNextID++;
  Changed();
}

void TCollection::RemoveItem(TCollectionItem* Item) {
  auto it = std::find(FItems.begin(), FItems.end(), Item);
  if (it != FItems.end()) FItems.erase(it);
  Item->FCollection = nullptr;
  Changed();
}

// ---- TOwnedCollection ----

ZUNDRA_PUBLISH(TOwnedCollection) {}

TOwnedCollection::TOwnedCollection(TPersistent* AOwner, TClass ItemClass)
    : TCollection(ItemClass), FOwner(AOwner) {}
