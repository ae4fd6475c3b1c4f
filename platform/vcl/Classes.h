#pragma once
// The object model that components stand on: `TObject` with class names and a registry to create
// classes by name, `TPersistent` with assignment and extra stream data, `TComponent` with owner,
// name and free notification, and `TCollection` with its items.
//
// Declaring a class (header, first line of the class body; the macro leaves the access at public,
// and an explicit public: after it shows so):
//   class TSignal : public TAnalysis {
//     ZUNDRA_CLASS(TSignal, TAnalysis)
//   public:
//     ...
//   };
// and listing its published properties once, in its source file (the body may be empty):
//   ZUNDRA_PUBLISH(TSignal) {
//     P.Prop("Length", &TSignal::Length, &TSignal::SetLength);
//     P.Prop("Window", &TSignal::Window, &TSignal::SetWindow).Default(wtHanning);
//     P.Prop("OnBeforeUpdate", &TSignal::OnBeforeUpdate);
//   }
// The class can then be registered for creation by name with RegisterClass<TSignal>().

#include "platform/vcl/SysUtils.h"
#include "platform/vcl/TypInfo.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TFiler;
class TStream;

// Raised by the filer machinery outside plain stream reads: class look-up and registration.
// (The stream's own read errors are EReadError, Streams.h.)
class EFilerError : public Exception {
public:
  using Exception::Exception;
};
// "Class X not found".
class EClassNotFound : public EFilerError {
public:
  using EFilerError::EFilerError;
};
// Invalid or duplicate component names.
class EComponentError : public Exception {
public:
  using Exception::Exception;
};

// Class declaration helpers; see the header comment.
#define ZUNDRA_CLASS(Type, Parent)                                   \
public:                                                              \
  using inherited = Parent;                                          \
  static const TClassInfo& StaticClass();                            \
  TClass ClassType() const override { return &StaticClass(); }       \
  static void Publish(TPublisher<Type>& P);

#define ZUNDRA_PUBLISH(Type)                                                   \
  const TClassInfo& Type::StaticClass() {                                      \
    static const TClassInfo info = MakeClassInfo<Type>(#Type);                 \
    return info;                                                               \
  }                                                                            \
  void Type::Publish([[maybe_unused]] TPublisher<Type>& P)

// The root of the class tree.
class TObject {
public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;

  static const TClassInfo& StaticClass();
  static void Publish(TPublisher<TObject>& P);
  virtual TClass ClassType() const { return &StaticClass(); }
  // The declared class name ("TSignal").
  virtual const std::string& ClassName() const { return ClassType()->Name; }
  bool InheritsFrom(TClass AClass) const { return ClassType()->InheritsFrom(AClass); }
  template <class C>
  bool InheritsFrom() const { return InheritsFrom(&C::StaticClass()); }
};

// The class registry: classes that streams and editor look-ups create by name. Look-up ignores case.
// Registering a second class under a registered name raises EFilerError "A class named X already
// exists"; registering the same class again does nothing.
void RegisterClass(TClass AClass);
template <class C>
void RegisterClass() { RegisterClass(&C::StaticClass()); }
void UnRegisterClass(TClass AClass);
// RegisterClass and UnRegisterClass of each, in order.
void RegisterClasses(std::span<const TClass> Classes);
void UnRegisterClasses(std::span<const TClass> Classes);
// nullptr when no class of that name is registered.
TClass GetClass(std::string_view ClassName);
// Raises EClassNotFound "Class X not found".
TClass FindClass(std::string_view ClassName);
// Every registered class, by name ignoring case: what a check over all streamable classes walks.
std::vector<TClass> RegisteredClasses();

// Objects that can be assigned to each other and carry extra data in component streams.
class TPersistent : public TObject {
  ZUNDRA_CLASS(TPersistent, TObject)
public:
  // Copies Source into this object. The base asks Source (AssignTo) and raises EConvertError
  // "Cannot assign a X to a Y" when neither side knows how.
  virtual void Assign(const TPersistent* Source);
  // Data beyond the published properties (binary and value properties), defined on the filer.
  virtual void DefineProperties(TFiler& Filer);
  // The object that contains this one (a collection's owner component, an item's collection).
  virtual TPersistent* GetOwner() const { return nullptr; }

protected:
  virtual void AssignTo(TPersistent* Dest) const;
  [[noreturn]] void AssignError(const TPersistent* Source) const;
};

enum TOperation { opInsert, opRemove };

enum TComponentStateItem { csLoading, csReading, csWriting, csDestroying, csDesigning };
enum TComponentStyleItem { csInheritable, csCheckPropAvail, csSubComponent };

// A small bit set over the state enumerations (the subset of TSet that components need).
template <class E>
class TStateSet {
public:
  bool Contains(E e) const { return (FBits >> static_cast<unsigned>(e)) & 1u; }
  TStateSet& Include(E e) {
    FBits |= 1u << static_cast<unsigned>(e);
    return *this;
  }
  TStateSet& Exclude(E e) {
    FBits &= ~(1u << static_cast<unsigned>(e));
    return *this;
  }
  bool Empty() const { return FBits == 0; }

private:
  uint32_t FBits = 0;
};
using TComponentState = TStateSet<TComponentStateItem>;
using TComponentStyle = TStateSet<TComponentStyleItem>;

// A named, owned object. The owner deletes the components it owns when it is deleted; deleting a
// component removes it from its owner. Names are valid identifiers (or empty) and unique among
// the owner's components, compared ignoring case.
class TComponent : public TPersistent {
  ZUNDRA_CLASS(TComponent, TPersistent)
public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;

  TComponent* Owner() const { return FOwner; }
  TPersistent* GetOwner() const override { return FOwner; }
  const std::string& Name() const { return FName; }
  // Raises EComponentError "'X' is not a valid component name" or "A component named X already exists".
  virtual void SetName(const std::string& NewName);
  int Tag() const { return FTag; }
  void SetTag(int Value) { FTag = Value; }

  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  // Raises EComponentError "List index out of bounds (i)" for a bad index.
  TComponent* Components(int Index) const;
  int ComponentIndex() const;
  // The owned component of that name (ignoring case), or nullptr.
  TComponent* FindComponent(std::string_view AName) const;
  // Takes over ownership of AComponent (removing it from its previous owner).
  void InsertComponent(TComponent* AComponent);
  // Gives up ownership; the caller owns AComponent afterwards.
  void RemoveComponent(TComponent* AComponent);
  void DestroyComponents();

  const TComponentState& ComponentState() const { return FComponentState; }
  const TComponentStyle& ComponentStyle() const { return FComponentStyle; }
  // Marks a component that its owner streams inline as part of itself.
  void SetSubComponent(bool Value);
  // The design state of the IDE, for this component and those it owns.
  void SetDesigning(bool Value, bool SetChildren = true);
  // Sets csDestroying here and in the owned components.
  void Destroying();

  // Asks AComponent to call our Notification(AComponent, opRemove) when it is deleted (and the
  // other way round: the link is mutual, like the platform's).
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

  // Called when a component is inserted into or removed from the owner (the owner passes the
  // notice on to every component it owns) and when a component we asked for free notification
  // of is deleted. During deletion AComponent is only good for comparing addresses.
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  // Called after the component has been read from a stream and its references resolved.
  virtual void Loaded();

  // Used by the stream reader around a read.
  void SetState(TComponentStateItem Item, bool On);

protected:
  virtual void ValidateRename(TComponent* AComponent, const std::string& CurName,
                              const std::string& NewName);

private:
  void Insert(TComponent* AComponent);
  void Remove(TComponent* AComponent);
  void RemoveNotification(TComponent* AComponent);

  TComponent* FOwner = nullptr;
  std::string FName;
  int FTag = 0;
  std::vector<TComponent*> FComponents;
  std::vector<TComponent*> FFreeNotifies;
  TComponentState FComponentState;
  TComponentStyle FComponentStyle;
};

// Identifier rules for component names: a letter or underscore, then letters, digits, underscores.
bool IsValidIdent(std::string_view Ident);

class TCollection;

// An element of a collection; deleting it removes it from the collection.
class TCollectionItem : public TPersistent {
  ZUNDRA_CLASS(TCollectionItem, TPersistent)
public:
  explicit TCollectionItem(TCollection* Collection);
  ~TCollectionItem() override;

  TCollection* Collection() const { return FCollection; }
  // Moves the item to another collection (nullptr: none).
  void SetCollection(TCollection* Value);
  TPersistent* GetOwner() const override;
  int ID() const { return FID; }
  int Index() const;
  void SetIndex(int Value);
  virtual std::string DisplayName() const { return ClassName(); }

protected:
  // Tells the collection that this item (or all items) changed.
  void Changed(bool AllItems);

private:
  friend class TCollection;
  TCollection* FCollection = nullptr;
  int FID = 0;
};

// A list of items of one class, streamed as a property of its owner. Owns its items.
class TCollection : public TPersistent {
  ZUNDRA_CLASS(TCollection, TPersistent)
public:
  explicit TCollection(TClass ItemClass);
  ~TCollection() override;

  TClass ItemClass() const { return FItemClass; }
  int Count() const { return static_cast<int>(FItems.size()); }
  // Raises EComponentError "List index out of bounds (i)" for a bad index.
  TCollectionItem* Items(int Index) const;
  // Assigns Value to the item at Index.
  void SetItems(int Index, const TCollectionItem* Value);
  // A new item of ItemClass at the end.
  TCollectionItem* Add();
  TCollectionItem* Insert(int Index);
  void Delete(int Index);
  void Clear();
  TCollectionItem* FindItemID(int ID) const;
  // Items from another collection: cleared, then one assigned copy per source item.
  void Assign(const TPersistent* Source) override;
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }

protected:
  // Called after a change (Item nullptr: any number of items); the base does nothing.
  virtual void Update(TCollectionItem* Item);
  void Changed();

private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem* Item);
  void RemoveItem(TCollectionItem* Item);
  void CheckIndex(int Index) const;

  TClass FItemClass;
  std::vector<TCollectionItem*> FItems;
  int FNextID = 0;
  int FUpdateCount = 0;
};

// A collection that knows its owner (GetOwner), so that it streams as that owner's property.
class TOwnedCollection : public TCollection {
  ZUNDRA_CLASS(TOwnedCollection, TCollection)
public:
  TOwnedCollection(TPersistent* AOwner, TClass ItemClass);
  TPersistent* GetOwner() const override { return FOwner; }

private:
  TPersistent* FOwner;
};

// Builds the class description of T (used by ZUNDRA_PUBLISH).
template <class T>
TClassInfo MakeClassInfo(const char* Name) {
  TClassInfo info(Name, &T::inherited::StaticClass());
  TPublisher<T> publisher(info.OwnProps);
  T::Publish(publisher);
  info.Finish();
  if constexpr (!std::is_abstract_v<T>) {
    if constexpr (std::is_base_of_v<TCollectionItem, T> && std::is_constructible_v<T, TCollection*>)
      info.NewItem = [](TCollection* c) -> TCollectionItem* { return new T(c); };
    else if constexpr (std::is_base_of_v<TComponent, T> && std::is_constructible_v<T, TComponent*>)
      info.NewComponent = [](TComponent* owner) -> TComponent* { return new T(owner); };
    else if constexpr (std::is_default_constructible_v<T>)
      info.NewObject = []() -> TObject* { return new T(); };
  }
  return info;
}
