/*
 * Tests the component framework's class metadata, its case-insensitive class registry, assignment
 * errors, component naming and ownership, the notifications between components, and owned
 * collections of items. Each helper type in the anonymous namespace is declared with ZUNDRA_CLASS
 * and defined with ZUNDRA_PUBLISH. This gives it a StaticClass record that the registry and
 * InheritsFrom use. Registry tests unregister what they register, so later tests start without
 * those names.
 */
#include "platform/vcl/Classes.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {
// Records every notification it receives.
class TWatcher : public TComponent {
  ZUNDRA_CLASS(TWatcher, TComponent)
public:
  using TComponent::TComponent;

  // Holds one (component, operation) pair per notification, in arrival order. Tests read the last
  // entry or the count.
  std::vector<std::pair<TComponent*, TOperation>> Seen;
  // Calls the base class first, so its own handling of the notification still happens before the
  // pair is recorded.
  void Notification(TComponent* AComponent, TOperation Operation) override {
    inherited::Notification(AComponent, Operation);
    Seen.emplace_back(AComponent, Operation);
  }
  // Matches by pointer only. An address reused by a later object would match as well.
  bool Removed(TComponent* c) const {
    return std::find(Seen.begin(), Seen.end(), std::make_pair(c, opRemove)) != Seen.end();
  }
};

class TNamedItem : public TCollectionItem {
  ZUNDRA_CLASS(TNamedItem, TCollectionItem)
public:
  using TCollectionItem::TCollectionItem;
  int Value = 0;
  // Copies Value from another TNamedItem. Any other source goes to the base class's Assign.
  void Assign(const TPersistent* Source) override {
    if (auto* s = dynamic_cast<const TNamedItem*>(Source))
      Value = s->Value;
    else
      inherited::Assign(Source);
  }
};

class TCountingCollection : public TCollection {
  ZUNDRA_CLASS(TCountingCollection, TCollection)
public:
  // Passes the item class, which is why Add and Insert below yield items that can be cast to
  // TNamedItem.
  TCountingCollection() : TCollection(&TNamedItem::StaticClass()) {}
  int Updates = 0;

protected:
  // Counts each Update call, so the test can see that Assign makes only one.
  void Update(TCollectionItem*) override { ++Updates; }
};

// Not the collection's item class, so joining a TCountingCollection raises EPropertyError.
class TOtherItem : public TCollectionItem {
  ZUNDRA_CLASS(TOtherItem, TCollectionItem)
public:
  using TCollectionItem::TCollectionItem;
};
}  // namespace

ZUNDRA_PUBLISH(TWatcher) {}
ZUNDRA_PUBLISH(TNamedItem) {}
ZUNDRA_PUBLISH(TCountingCollection) {}
ZUNDRA_PUBLISH(TOtherItem) {}

TEST(TObject, ClassNamesAndInheritance) {
  TWatcher w(nullptr);
  EXPECT_EQ(w.ClassName(), "TWatcher");
  EXPECT_TRUE(w.InheritsFrom<TComponent>());
  EXPECT_TRUE(w.InheritsFrom<TObject>());
  EXPECT_FALSE(w.InheritsFrom<TCollection>());
  EXPECT_EQ(TWatcher::StaticClass().Parent, &TComponent::StaticClass());
  EXPECT_EQ(TObject::StaticClass().Parent, nullptr);
}

// Registering the same class twice is accepted. Component classes get NewComponent, while
// collection items get NewItem instead. After unregistering, GetClass answers nullptr but
// FindClass raises.
TEST(ClassRegistry, LooksUpIgnoringCaseAndCreatesByName) {
  RegisterClass<TWatcher>();
  RegisterClass<TWatcher>();  // again: no harm
  EXPECT_EQ(GetClass("twatcher"), &TWatcher::StaticClass());
  EXPECT_EQ(FindClass("TWATCHER"), &TWatcher::StaticClass());
  TComponent owner(nullptr);
  TComponent* made = FindClass("TWatcher")->NewComponent(&owner);
  EXPECT_EQ(made->ClassName(), "TWatcher");
  EXPECT_EQ(made->Owner(), &owner);
  EXPECT_FALSE(TNamedItem::StaticClass().NewComponent);
  EXPECT_TRUE(TNamedItem::StaticClass().NewItem);

  UnRegisterClass(&TWatcher::StaticClass());
  EXPECT_EQ(GetClass("TWatcher"), nullptr);
  ExpectRaise<EClassNotFound>([&] { FindClass("TWatcher"); }, "Class TWatcher not found");
}

TEST(ClassRegistry, RefusesASecondClassUnderOneName) {
  // A separate class record with a taken name is refused even though its parent matches. It is
  // static so it outlives the call.
  static const TClassInfo impostor("TNamedItem", &TCollectionItem::StaticClass());
  RegisterClass<TNamedItem>();
  ExpectRaise<EFilerError>([&] { RegisterClass(&impostor); }, "A class named TNamedItem already exists");
  UnRegisterClass(&TNamedItem::StaticClass());
}

TEST(TPersistent, AssignErrorNamesBothClasses) {
  TWatcher w(nullptr);
  TNamedItem item(nullptr);
  struct Case {
    const TPersistent* source;
    const char* message;
  };
  // A null source is named "nil" in the message.
  for (const Case& c : {Case{&item, "Cannot assign a TNamedItem to a TWatcher"}, Case{nullptr, "Cannot assign a nil to a TWatcher"}}) {
    ExpectRaise<EConvertError>([&] { w.Assign(c.source); }, c.message);
  }
}

TEST(TComponent, NamesMustBeValidAndUniqueAmongSiblings) {
  TComponent owner(nullptr);
  auto* a = new TComponent(&owner);
  auto* b = new TComponent(&owner);
  a->SetName("Signal1");
  struct Case {
    const char* name;
    const char* message;
  };
  // Names that start with a digit or hold a space or a dot are refused. Uniqueness ignores case.
  // After each failure b's name stays empty.
  const Case cases[] = {{"1Signal", "'1Signal' is not a valid component name"},
                        {"Sig nal", "'Sig nal' is not a valid component name"},
                        {"Sig.nal", "'Sig.nal' is not a valid component name"},
                        {"SIGNAL1", "A component named SIGNAL1 already exists"}};
  for (const Case& c : cases) {
    ExpectRaise<EComponentError>([&] { b->SetName(c.name); }, c.message);
    EXPECT_EQ(b->Name(), "");
  }
  // A component may change the case of its own name.
  a->SetName("SIGNAL1");  // its own name in other case is fine
  b->SetName("_sig2");
  b->SetName("");  // empty names may repeat
  a->SetName("");
  EXPECT_EQ(owner.FindComponent("signal1"), nullptr);
  b->SetName("Signal1");
  EXPECT_EQ(owner.FindComponent("signal1"), b);
  EXPECT_EQ(owner.ComponentCount(), 2);
  EXPECT_EQ(b->ComponentIndex(), 1);
  // Index 2 is past the last of the owner's two components.
  EXPECT_THROW(owner.Components(2), EComponentError);
}

TEST(TComponent, OwnerDeletesAndSiblingsHearOfRemovals) {
  auto owner = std::make_unique<TComponent>(nullptr);
  auto* watcher = new TWatcher(owner.get());
  auto* child = new TComponent(owner.get());
  auto* grandchild = new TWatcher(child);
  // Siblings hear of each insertion, so the watcher's last entry is the child's opInsert.
  EXPECT_EQ(watcher->Seen.back(), std::make_pair(child, opInsert));
  delete child;  // deletes the grandchild too and leaves the owner
  EXPECT_TRUE(watcher->Removed(child));
  EXPECT_EQ(owner->ComponentCount(), 1);
  (void)grandchild;
  // Components added after SetDesigning(true) get csDesigning too.
  owner->SetDesigning(true);
  auto* late = new TComponent(owner.get());
  EXPECT_TRUE(late->ComponentState().Contains(csDesigning));
  owner.reset();  // ASan reports any leak or double delete
}

TEST(TComponent, FreeNotificationWorksBothWaysAcrossOwners) {
  auto a = std::make_unique<TWatcher>(nullptr);
  auto b = std::make_unique<TWatcher>(nullptr);
  a->FreeNotification(b.get());
  TComponent* bp = b.get();
  b.reset();
  EXPECT_TRUE(a->Removed(bp));
  auto c = std::make_unique<TWatcher>(nullptr);
  a->FreeNotification(c.get());
  TComponent* ap = a.get();
  // c never called FreeNotification, yet a's call linked the two both ways.
  a.reset();  // c asked nothing, yet hears of a: the link is mutual
  EXPECT_TRUE(c->Removed(ap));
  auto d = std::make_unique<TWatcher>(nullptr);
  c->FreeNotification(d.get());
  // Removing the link means d's destruction adds nothing to c's record.
  c->RemoveFreeNotification(d.get());
  const size_t heard = c->Seen.size();  // d may reuse a's address, so count instead of looking it up
  d.reset();
  EXPECT_EQ(c->Seen.size(), heard);
}

TEST(TComponent, LoadedClearsTheLoadingState) {
  TComponent c(nullptr);
  c.SetState(csLoading, true);
  c.Loaded();
  EXPECT_FALSE(c.ComponentState().Contains(csLoading));
}

TEST(TCollection, OwnsItsItemsAndAssignsThem) {
  TCountingCollection a;
  static_cast<TNamedItem*>(a.Add())->Value = 1;
  static_cast<TNamedItem*>(a.Add())->Value = 2;
  // Insert(0) puts the new item first, so the Values read 3,1,2. Deleting index 1 then leaves 3,2.
  TCollectionItem* third = a.Insert(0);
  static_cast<TNamedItem*>(third)->Value = 3;
  EXPECT_EQ(third->Index(), 0);
  EXPECT_EQ(a.FindItemID(third->ID()), third);
  EXPECT_EQ(third->GetOwner(), &a);
  delete a.Items(1);  // an item leaves its collection when deleted
  ASSERT_EQ(a.Count(), 2);
  EXPECT_EQ(static_cast<TNamedItem*>(a.Items(1))->Value, 2);
  EXPECT_THROW(a.Items(2), EComponentError);
  EXPECT_THROW(a.Delete(-1), EComponentError);

  TCountingCollection b;
  b.Add();
  const int before = b.Updates;
  // Replaces b's single item with copies of a's two in one Update. A source that is not a
  // collection raises EConvertError.
  b.Assign(&a);
  EXPECT_EQ(b.Updates, before + 1);  // one update for the whole assignment
  ASSERT_EQ(b.Count(), 2);
  EXPECT_EQ(static_cast<TNamedItem*>(b.Items(0))->Value, 3);
  EXPECT_THROW(b.Assign(&*std::make_unique<TWatcher>(nullptr)), EConvertError);

  TOtherItem stray(nullptr);
  EXPECT_THROW(stray.SetCollection(&a), EPropertyError);
  TNamedItem moved(nullptr);
  // SetCollection adds the item to a, and nullptr takes it out again before it is destroyed.
  moved.SetCollection(&a);
  EXPECT_EQ(a.Count(), 3);
  moved.SetCollection(nullptr);
  EXPECT_EQ(a.Count(), 2);
}
