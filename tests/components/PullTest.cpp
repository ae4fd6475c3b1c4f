/*
 * Tests how chains of logging signal stages pull and update each other, and how mixers and stage
 * lists manage their inputs, items and streams. TStage records each step as a string in a shared
 * log. It can be set to answer true or false, or to raise. PullTest builds Src → Mid → Sink under
 * one owning form and records every notification. MixerTest adds a two-input mixer over Src and
 * Sink. ListTest adds a list of three stages that use no inputs. Each test reads the log, Dirty
 * flags, update counts or exception messages to check the order of calls and the state left
 * behind.
 */
#include "components/Wavoras.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A signal stage that logs what it does; the pull tests wire chains of them.
class TStage : public TSignal {
  ZUNDRA_CLASS(TStage, TSignal)
public:
  explicit TStage(TComponent* AOwner) : TSignal(AOwner) {}

  // The same vector is shared by every stage of a fixture, so one log shows the order of steps
  // across the whole chain. A null pointer turns logging off.
  std::vector<std::string>* Log = nullptr;
  bool Answer = true;   // what InternalUpdate answers
  // Post-decrement with 3 answers true, true, true, then false and leaves -1. From the fifth call
  // on, the branch is skipped and Answer decides again.
  int AnswerTrueFor = -1;  // >= 0: answer true this many times, then false
  std::string Fail;     // non-empty: InternalUpdate raises this message
  int Updates = 0;
  int Level() const { return FLevel; }
  void SetLevel(int Value) { FLevel = Value; }

  // The name is logged and the count raised before Fail is checked, so a stage that raises still
  // shows in Updates() and in its Updates count.
  bool InternalUpdate() override {
    Note("update " + Name());
    ++Updates;
    if (!Fail.empty()) ERaise(Fail);
    if (AnswerTrueFor >= 0) return AnswerTrueFor-- > 0;
    return Answer;
  }
  void BeforeInternalUpdate() override { Note("before " + Name()); }
  void InternalParamUpdate(TObject*) override { Note("param " + Name()); }
  void Note(const std::string& S) {
    if (Log) Log->push_back(S);
  }

private:
  // Starts at 3 to match the Default(3) published for Level.
  int FLevel = 3;
};

// Publishing Input and Level makes them stream. StreamsItselfAndThenEveryItem reads Level 9 back
// from a copy.
ZUNDRA_PUBLISH(TStage) {
  P.Prop("Input", &TAnalysis::Input, &TAnalysis::SetInput);
  P.Prop("Level", &TStage::Level, &TStage::SetLevel).Default(3);
}

// A multi-input stage.
class TMixer : public TStage {
  ZUNDRA_CLASS(TMixer, TStage)
public:
  // MultiChannel is on from construction. Because of that, Assign from a single-channel stage
  // raises.
  explicit TMixer(TComponent* AOwner) : TStage(AOwner) { SetMultiChannel(true); }
};
ZUNDRA_PUBLISH(TMixer) { P.Prop("Inputs", &TAnalysis::Inputs, &TAnalysis::SetInputs); }

// A list of stages.
class TStageList : public TAnalysisList {
  ZUNDRA_CLASS(TStageList, TAnalysisList)
public:
  explicit TStageList(TComponent* AOwner) : TAnalysisList(AOwner) {}
  // SetCount makes new items through this override, each owned by the list. The base TAnalysisList
  // raises ENoOperation instead (BaseListMakesNoItems).
  TAnalysis* AddItem() override { return new TStage(this); }
};
ZUNDRA_PUBLISH(TStageList) {}

class PullTest : public ::testing::Test {
protected:
  // Members initialise in declaration order, so form and log must come before src, mid and sink:
  // Make uses both. The stages are owned by form.
  TComponent form{nullptr};
  std::vector<std::string> log;
  TStage* src = Make("Src");
  TStage* mid = Make("Mid");
  TStage* sink = Make("Sink");
  std::vector<std::string> notified;

  TStage* Make(const std::string& Name) {
    auto* s = new TStage(&form);
    s->SetName(Name);
    s->Log = &log;
    // Every notification checks that the stage itself is the sender and records its name. notified
    // therefore shows how many notifications came and in what order.
    s->OnNotifyUpdate = [this, s](TObject* Sender) {
      EXPECT_EQ(Sender, s);
      notified.push_back(s->Name());
    };
    return s;
  }
  void SetUp() override {
    form.SetName("Form1");
    // Src is the head of the chain. Without this it would fail like the sink does in
    // MissingInputFailsWithTheNameAndLeavesTheComponentDirty.
    src->SetUsesInputs(false);
    mid->SetInput(src);
    sink->SetInput(mid);
  }
  // Keeps only "update " lines and strips their 7-character prefix, so "update Mid" becomes "Mid".
  std::vector<std::string> Updates() const {
    std::vector<std::string> r;
    for (const auto& s : log)
      if (s.rfind("update ", 0) == 0) r.push_back(s.substr(7));
    return r;
  }
};

TEST_F(PullTest, ChainUpdatesUpstreamFirstAndNotifiesEachOnce) {
  EXPECT_TRUE(sink->Pull());
  EXPECT_EQ(Updates(), (std::vector<std::string>{"Src", "Mid", "Sink"}));
  EXPECT_EQ(notified, (std::vector<std::string>{"Src", "Mid", "Sink"}));
  EXPECT_FALSE(src->Dirty());
  EXPECT_FALSE(sink->Dirty());

  // A second pull on the now clean chain recomputes all of it again.
  log.clear();
  EXPECT_TRUE(sink->Pull());
  EXPECT_EQ(Updates(), (std::vector<std::string>{"Src", "Mid", "Sink"}));
}

// With Continuous off, the sink updates from the data it already has and does not pull Mid or Src.
TEST_F(PullTest, NotContinuousUpdatesFromCurrentDataOnly) {
  ASSERT_TRUE(sink->Pull());
  log.clear();
  sink->SetContinuous(false);
  EXPECT_TRUE(sink->Pull());
  EXPECT_EQ(Updates(), (std::vector<std::string>{"Sink"}));
  EXPECT_FALSE(mid->Dirty());
}

// Mid is already dirty, so marking stops there and Src is never reached.
TEST_F(PullTest, MakeDirtyStopsAtAComponentAlreadyDirty) {
  ASSERT_TRUE(sink->Pull());
  mid->SetDirty(true);  // src stays clean behind it
  sink->MakeDirty();
  EXPECT_TRUE(sink->Dirty());
  EXPECT_FALSE(src->Dirty());
}

TEST_F(PullTest, InactiveComponentsAreSkipped) {
  sink->SetActive(false);
  EXPECT_TRUE(sink->Pull());
  EXPECT_TRUE(Updates().empty());

  sink->SetActive(true);
  ASSERT_TRUE(sink->Pull());
  log.clear();
  // An inactive Mid neither updates nor pulls Src, yet the sink still computes.
  mid->SetActive(false);  // the sink computes on stale data; mid does not pull its input
  EXPECT_TRUE(sink->Pull());
  EXPECT_EQ(Updates(), (std::vector<std::string>{"Sink"}));
}

// Src's fourth update answers false, which ends that pull before Mid and Sink run. That gives Src
// 4 updates and Sink 3.
TEST_F(PullTest, EndOfDataTravelsDownAndStopsPullUntilEnd) {
  src->AnswerTrueFor = 3;
  EXPECT_FALSE(sink->PullUntilEnd());
  EXPECT_EQ(src->Updates, 4);
  EXPECT_EQ(sink->Updates, 3);  // the last pull ends before the sink
}

TEST_F(PullTest, FalseFromInternalUpdateStillClearsDirty) {
  sink->Answer = false;
  EXPECT_FALSE(sink->Pull());
  EXPECT_FALSE(sink->Dirty());
}

// With the editor inactive, OnNotify follows OnAfter and OnDisplay is skipped. With the editor
// active and notification suspended, OnDisplay runs instead.
TEST_F(PullTest, UpdateRunsItsStepsInOrder) {
  sink->OnBeforeUpdate = [&](TObject*) { log.push_back("OnBefore"); };
  sink->OnAfterUpdate = [&](TObject*) { log.push_back("OnAfter"); };
  sink->OnDisplayUpdate = [&](TObject*) { log.push_back("OnDisplay"); };
  sink->OnNotifyUpdate = [&](TObject*) { log.push_back("OnNotify"); };
  sink->Update();
  EXPECT_EQ(log, (std::vector<std::string>{"OnBefore", "before Sink", "update Sink", "OnAfter", "OnNotify"}));

  log.clear();
  sink->SetEditorActive(true);
  sink->SetSuspendNotifyUpdate(true);
  sink->Update();
  EXPECT_EQ(log, (std::vector<std::string>{"OnBefore", "before Sink", "update Sink", "OnAfter", "OnDisplay"}));
  log.clear();
  sink->UpdateNotify();  // fires whatever SuspendNotifyUpdate says
  EXPECT_EQ(log, (std::vector<std::string>{"OnNotify"}));
}

// The missing input is detected before InternalUpdate. Updates stays 0 and the sink stays dirty
// until it stops using inputs.
TEST_F(PullTest, MissingInputFailsWithTheNameAndLeavesTheComponentDirty) {
  sink->SetInput(nullptr);
  EXPECT_EQ(MessageOf([&] { sink->Pull(); }), "Sink: Input = nil!");
  EXPECT_TRUE(sink->Dirty());
  EXPECT_EQ(sink->Updates, 0);

  sink->SetUsesInputs(false);
  EXPECT_TRUE(sink->Pull());
  EXPECT_EQ(sink->Updates, 1);
}

// The message carries only the failing stage's name: "Src: boom", not one prefix per stage on the
// way down. An exception from an event handler gets the same single prefix.
TEST_F(PullTest, FailuresAreWrappedOnceByTheComponentThatFailed) {
  src->Fail = "boom";
  EXPECT_EQ(MessageOf([&] { sink->Pull(); }), "Src: boom");
  EXPECT_TRUE(src->Dirty());
  EXPECT_TRUE(sink->Dirty());
  sink->OnAfterUpdate = [](TObject*) { throw EConvertError("bad value"); };
  EXPECT_EQ(MessageOf([&] { sink->Update(); }), "Sink: bad value");
}

TEST_F(PullTest, ParamUpdatePassesTheSenderOn) {
  TObject* seen = nullptr;
  sink->OnParameterUpdate = [&](TObject* Sender) { seen = Sender; };
  sink->ParamUpdate(mid);
  EXPECT_EQ(log, (std::vector<std::string>{"param Sink"}));
  EXPECT_EQ(seen, mid);
}

TEST_F(PullTest, DestroyedInputIsForgotten) {
  delete mid;
  EXPECT_EQ(sink->Input(), nullptr);
  EXPECT_EQ(MessageOf([&] { sink->Pull(); }), "Sink: Input = nil!");
}

TEST_F(PullTest, BlockAssignFreezesTheInput) {
  sink->SetBlockAssign(true);
  sink->SetInput(src);
  EXPECT_EQ(sink->Input(), mid);
}

class MixerTest : public PullTest {
protected:
  TMixer* mix = nullptr;
  void SetUp() override {
    PullTest::SetUp();
    // Mid is not an input of the mixer, only Src and Sink are.
    mix = new TMixer(&form);
    mix->SetName("Mix");
    mix->Log = &log;
    mix->Inputs()->Add()->SetInput(src);
    mix->Inputs()->Add()->SetInput(sink);
  }
};

// Both inputs are pulled even though Src answered false. The mixer then answers false without
// running its own InternalUpdate.
TEST_F(MixerTest, PullsEveryInputEvenAfterAFalseAndThenAnswersFalse) {
  src->Answer = false;  // the first input ends; the second input is still pulled
  sink->SetInput(nullptr);
  sink->SetUsesInputs(false);
  EXPECT_FALSE(mix->Pull());
  EXPECT_EQ(Updates(), (std::vector<std::string>{"Src", "Sink"}));
  EXPECT_EQ(mix->Updates, 0);
}

// The mixer's own flag is cleared first, so MakeDirty is not stopped at an already dirty mixer.
TEST_F(MixerTest, MakeDirtyMarksEveryInput) {
  ASSERT_TRUE(mix->Pull());
  EXPECT_FALSE(src->Dirty());
  mix->SetDirty(false);
  mix->MakeDirty();
  EXPECT_TRUE(src->Dirty());
  EXPECT_TRUE(sink->Dirty());
}

TEST_F(MixerTest, ItemInputsTakeTheCollectionsHandlerAndGiveItBack) {
  // Items take the collection's handler: none here, so the inputs' own listeners are gone.
  EXPECT_FALSE(static_cast<bool>(src->OnNotifyUpdate));
  int hits = 0;
  TMixer other(&form);
  other.Inputs()->SetOnSetInput([&](TObject* Sender) {
    EXPECT_EQ(Sender, mid);
    ++hits;
  });
  TSignalItem* item = other.Inputs()->Add();
  item->SetInput(mid);  // replaces the chart-style handler that mid had
  mid->SetUsesInputs(false);
  mid->Update();
  EXPECT_EQ(hits, 1);
  // The item's handler replaced the fixture's listener on Mid, so Mid's update reached hits and
  // not notified.
  EXPECT_TRUE(notified.empty());

  item->SetInput(nullptr);  // unhooks the previous input
  EXPECT_FALSE(static_cast<bool>(mid->OnNotifyUpdate));

  item->SetInput(mid);
  delete item;  // an item that dies takes its handler out
  EXPECT_FALSE(static_cast<bool>(mid->OnNotifyUpdate));

  TSignalItem* second = other.Inputs()->Add();
  second->SetInput(mid);
  mid->OnNotifyUpdate = [](TObject*) {};  // someone else listens now
  // An item being deleted leaves alone a handler that someone else has set since.
  delete second;
  EXPECT_TRUE(static_cast<bool>(mid->OnNotifyUpdate));
}

TEST_F(MixerTest, SurvivesTheDestructionOfAnInput) {
  delete sink;
  EXPECT_EQ(mix->Inputs()->Items(1)->Input(), nullptr);
  // Items are indexed from 0, so the destroyed Sink is Inputs[1]. The mixer stays dirty after the
  // failure.
  EXPECT_EQ(MessageOf([&] { mix->Update(); }), "Mix: Inputs[1] = nil!");
  EXPECT_TRUE(mix->Dirty());
}

TEST_F(MixerTest, AssignBetweenSingleAndMultiChannelRaises) {
  EXPECT_EQ(MessageOf([&] { mix->Assign(sink); }), "MultiChannel <> TAnalysis(Source).MultiChannel!");
}

// A null collection and a collection of the other kind are refused with the same message, and
// neither collection gains an item.
TEST(InputCollections, ItemsNeedTheirOwnCollectionClass) {
  TSpectrumCollection spectra(nullptr);
  TSignalCollection signals(nullptr);
  EXPECT_EQ(MessageOf([&] { TSignalItem item(&spectra); }), "Collection = nil!");
  EXPECT_EQ(MessageOf([&] { TSignalItem item(nullptr); }), "Collection = nil!");
  EXPECT_EQ(MessageOf([&] { TSpectrumItem item(&signals); }), "Collection = nil!");
  EXPECT_EQ(spectra.Count(), 0);
  EXPECT_EQ(signals.Count(), 0);
  EXPECT_THROW(signals.Add()->Assign(spectra.Add()), EConvertError);
}

// Both collections hand the handler to the items they hold and to those added later (the charts
// set it after the items exist).
template <class TInputs>
void ExpectItemsCarryTheCollectionsHandler() {
  // The first item exists before the handler is set, which tests the hand-over to items already
  // held.
  TInputs inputs(nullptr);
  auto* first = inputs.Add();
  inputs.SetOnSetInput([](TObject*) {});
  EXPECT_TRUE(static_cast<bool>(first->OnSetInput));
  EXPECT_TRUE(static_cast<bool>(inputs.Add()->OnSetInput));
  inputs.SetOnSetInput(nullptr);
  EXPECT_FALSE(static_cast<bool>(first->OnSetInput));
}

TEST(InputCollections, ItemsCarryTheCollectionsHandler) {
  {
    SCOPED_TRACE("TSignalCollection");
    ExpectItemsCarryTheCollectionsHandler<TSignalCollection>();
  }
  {
    SCOPED_TRACE("TSpectrumCollection");
    ExpectItemsCarryTheCollectionsHandler<TSpectrumCollection>();
  }
}

TEST(Wavoras, ClassesAreRegisteredForStreaming) {
  for (const char* name : {"TSignal", "TSignalList", "TSpectrum", "TSpectrumItem", "TSignalItem",
                           "TSpectrumCollection", "TSignalCollection"})
    EXPECT_NE(GetClass(name), nullptr) << name;
  EXPECT_EQ(SignalTextColumnWidth, 25);
  EXPECT_EQ(ENoOperation().Message(), "Operation not supported!");
}

TEST(Wavoras, SignalStreamBeginsWithItsClassName) {
  TSignal s(nullptr);
  TMemoryStream m;
  s.SaveToStream(m);
  // The 15 bytes are a 32-bit little-endian length of 7, the 7 characters of "TSignal", and then
  // the four bytes TPF0.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.Memory()), 15),
            std::string("\x07\x00\x00\x00TSignalTPF0", 15));
}

class ListTest : public PullTest {
protected:
  TStageList* list = nullptr;
  void SetUp() override {
    PullTest::SetUp();
    list = new TStageList(&form);
    list->SetName("List");
    // Named and logged so Updates() shows the items. They use no inputs, so each one updates
    // alone.
    list->SetCount(3);
    for (int i = 0; i < 3; ++i) {
      auto* s = static_cast<TStage*>(list->Item(i));
      s->SetName("Item" + std::to_string(i));
      s->Log = &log;
      s->SetUsesInputs(false);
    }
  }
  TStage* At(int i) { return static_cast<TStage*>(list->Item(i)); }
};

// Item2 never runs in either call once Item1 answers false. An empty list answers true to both
// Update and Pull.
TEST_F(ListTest, PullAndUpdateStopAtTheFirstFalse) {
  At(1)->Answer = false;
  EXPECT_FALSE(list->Pull());
  EXPECT_EQ(Updates(), (std::vector<std::string>{"Item0", "Item1"}));
  log.clear();
  EXPECT_FALSE(list->Update());
  EXPECT_EQ(Updates(), (std::vector<std::string>{"Item0", "Item1"}));
  TStageList empty(nullptr);
  EXPECT_TRUE(empty.Update());
  EXPECT_TRUE(empty.Pull());
}

TEST_F(ListTest, CountGrowsWithOwnedItemsAndShrinksFromTheTail) {
  TStage* head = At(0);
  // Shrinking deletes from the tail, so the first item survives as the same object.
  list->SetCount(1);
  EXPECT_EQ(list->Count(), 1);
  EXPECT_EQ(At(0), head);
  list->SetCount(0);
  EXPECT_EQ(list->ComponentCount(), 0);

  TSignalList signals(nullptr);
  signals.SetCount(2);
  EXPECT_EQ(signals.Items(1)->Owner(), &signals);
  EXPECT_THROW(signals.SetItems(0, signals.Items(1)), ENoOperation);
  EXPECT_EQ(MessageOf([&] { signals.SetCount(-1); }), "Count < 0");
}

TEST_F(ListTest, DeleteChecksBothEnds) {
  // Index 3 equals Count and is already out of range. Neither rejected call removes an item.
  EXPECT_EQ(MessageOf([&] { list->Delete(3); }), "Index >= AList.Count");
  EXPECT_EQ(MessageOf([&] { list->Delete(-1); }), "Index < 0");
  EXPECT_EQ(list->Count(), 3);
  delete At(1);  // destroyed from outside: the list lets it go
  EXPECT_EQ(list->Count(), 2);
}

TEST(AnalysisList, BaseListMakesNoItems) {
  TAnalysisList list(nullptr);
  EXPECT_THROW(list.SetCount(1), ENoOperation);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(MessageOf([&] { list.Add(nullptr); }), "Item = nil!");
  auto* item = new TStage(nullptr);
  EXPECT_EQ(list.Add(item), 0);
  EXPECT_EQ(item->Owner(), &list);
  EXPECT_EQ(MessageOf([&] { list.Add(item); }), "Item is already in the list");
  EXPECT_EQ(list.Count(), 1);
}

// Propagate copies Item0's settings, here Level 7, onto the other items. It does not copy Name or
// BlockAssign, and copies Input only when PropagateInputs is set.
TEST_F(ListTest, PropagateCopiesSettingsAndInputsOnlyWhenAsked) {
  At(0)->SetLevel(7);
  At(0)->SetInput(src);
  list->Propagate();
  EXPECT_EQ(At(2)->Level(), 7);
  EXPECT_EQ(At(2)->Input(), nullptr);
  EXPECT_FALSE(At(0)->BlockAssign());
  EXPECT_FALSE(At(2)->BlockAssign());
  EXPECT_EQ(At(2)->Name(), "Item2");

  list->SetPropagateInputs(true);
  list->Propagate();
  EXPECT_EQ(At(1)->Input(), src);
  EXPECT_EQ(At(2)->Input(), src);
}

TEST_F(ListTest, BlockAssignGoesToTheItems) {
  list->SetBlockAssign(true);
  EXPECT_TRUE(At(2)->BlockAssign());
  EXPECT_FALSE(list->BlockAssign());
}

// The stream position must reach the end, so every item written is also read back. Item names do
// not come back: the copy's first item has an empty name.
TEST_F(ListTest, StreamsItselfAndThenEveryItem) {
  At(1)->SetLevel(9);
  At(2)->SetActive(false);
  list->SetPropagateInputs(true);
  TMemoryStream m;
  list->SaveToStream(m);
  m.SetPosition(0);
  TStageList copy(nullptr);
  copy.LoadFromStream(m);
  EXPECT_EQ(m.Position(), m.Size());
  ASSERT_EQ(copy.Count(), 3);
  EXPECT_TRUE(copy.PropagateInputs());
  EXPECT_EQ(static_cast<TStage*>(copy.Item(1))->Level(), 9);
  EXPECT_FALSE(copy.Item(2)->Active());
  EXPECT_EQ(copy.Item(0)->Name(), "");
}

TEST(AnalysisList, ACountBeyondTheStreamIsADamagedStream) {
  TStageList list(nullptr);
  list.SetCount(100);
  TMemoryStream m;
  // The qualified call writes only the list's own header, with Count 100 and no items. Loading
  // therefore runs out of stream, and the copy stays empty.
  static_cast<TZundraComponent&>(list).TZundraComponent::SaveToStream(m);  // the header alone
  m.SetPosition(0);
  TStageList copy(nullptr);
  EXPECT_THROW(copy.LoadFromStream(m), EReadError);
  EXPECT_EQ(copy.Count(), 0);
}
