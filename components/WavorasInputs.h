#pragma once
// The input items and collections of multi-input components: each item holds one input reference
// and hooks its collection's handler into that input's OnNotifyUpdate.
//
// Choices: a collection item that dies unhooks the handler it installed on its input's
// `OnNotifyUpdate` (and only that one: a handler someone installed after it stays).

#include "components/WavorasSignal.h"
#include "components/WavorasSpectrum.h"

#include "platform/vcl/Classes.h"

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

// A signal input of a multi-input component. Published: Input.
class TSignalItem : public TInputItemBase<TSignal> {
  ZUNDRA_CLASS(TSignalItem, TCollectionItem)
public:
  // Raises "Collection = nil!" unless Collection is a TSignalCollection.
  explicit TSignalItem(TCollection* Collection);
  // From another TSignalItem: its input; anything else is the assignment error.
  void Assign(const TPersistent* Source) override;

protected:
  TNotifyEvent CollectionHandler() const override;
};

// A spectrum input of a multi-input component. Published: Input.
class TSpectrumItem : public TInputItemBase<TSpectrum> {
  ZUNDRA_CLASS(TSpectrumItem, TCollectionItem)
public:
  // Raises "Collection = nil!" unless Collection is a TSpectrumCollection.
  explicit TSpectrumItem(TCollection* Collection);
  void Assign(const TPersistent* Source) override;

protected:
  TNotifyEvent CollectionHandler() const override;
};

// The inputs of a multi-input component, streamed as a property of their owner.
class TSignalCollection : public TCollection {
  ZUNDRA_CLASS(TSignalCollection, TCollection)
public:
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
public:
  explicit TSpectrumCollection(TComponent* AOwner);

  TPersistent* GetOwner() const override { return FOwner; }
  TSpectrumItem* Add();
  TSpectrumItem* Items(int Index) const;
  void SetItems(int Index, const TSpectrumItem* Value);
  const TNotifyEvent& OnSetInput() const { return FOnSetInput; }
  // Stores the handler and copies it into every item's OnSetInput.
  void SetOnSetInput(TNotifyEvent Handler);

private:
  TComponent* FOwner;
  TNotifyEvent FOnSetInput;
};
