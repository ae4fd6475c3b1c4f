// The template line list offscreen: lines in step with the store and the combo box of names, the
// events around selection, adding, deleting and moving lines, the template operations, and free
// notification of what it is bound to.
#include "components/WavorasRecords.h"
#include "components/ZundraGridView.h"
#include "platform/gui/Dialogs.h"
#include "tests/support/GuiTestHelpers.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <vector>

namespace {

// Records of one number each, streamed as Int32 count and the Doubles.
class TNumberList : public TRecordList<double> {
  ZUNDRA_CLASS(TNumberList, TStreamedList)
public:
  TNumberList() = default;
  void SaveToStream(TStream& S) override {
    const int32_t n = Count();
    S.WriteBuffer(&n, sizeof n);
    for (int i = 0; i < n; ++i) S.WriteBuffer(&Items(i), sizeof(double));
  }
  void LoadFromStream(TStream& S) override {
    Clear();
    int32_t n = 0;
    S.ReadBuffer(&n, sizeof n);
    for (int i = 0; i < n; ++i) {
      double x = 0;
      S.ReadBuffer(&x, sizeof x);
      Add(x);
    }
  }
};

class TNumberStore : public TStreamTemplates {
  ZUNDRA_CLASS(TNumberStore, TStreamTemplates)
public:
  explicit TNumberStore(TComponent* AOwner) : TStreamTemplates(AOwner) { SetTemplate(&List); }
  ~TNumberStore() override { SetTemplate(nullptr); }
  TNumberList List;
};

// The component that owns a store, as an analyzer owns its bands.
class TStoreHolder : public TComponent {
  ZUNDRA_CLASS(TStoreHolder, TComponent)
public:
  explicit TStoreHolder(TComponent* AOwner) : TComponent(AOwner) {}
  TNumberStore Store{this};
};

std::vector<double> Records(const TNumberList& L) {
  std::vector<double> r;
  for (int i = 0; i < L.Count(); ++i) r.push_back(L.Items(i));
  return r;
}

}  // namespace

ZUNDRA_PUBLISH(TNumberList) {}
ZUNDRA_PUBLISH(TNumberStore) {}
ZUNDRA_PUBLISH(TStoreHolder) {}

namespace {

// A window in small: a combo box of names, the line list, and one "edit" that shows the selected
// record. The events log what fired, as "define <i>" and "show <i>".
class GridViewTest : public ::testing::Test {
protected:
  QWidget Window;
  QComboBox* Combo = new QComboBox(&Window);
  TStoreHolder* Holder = new TStoreHolder(nullptr);
  TNumberStore& Store = Holder->Store;
  std::unique_ptr<TZundraGridView> View = std::make_unique<TZundraGridView>(nullptr, &Window);
  double Edit = 0;
  std::vector<std::string> Log;
  std::unique_ptr<TDialogSeamsScope> Seams;
  std::string Typed;

  void SetUp() override {
    auto* layout = new QVBoxLayout(&Window);
    layout->addWidget(Combo);
    layout->addWidget(View.get());
    View->setHeaderLabels({"#", "Value"});
    View->SetComboBox(Combo);
    View->SetST(&Store);
    View->OnZundraLineDefinition = [this](TObject*, int Line, TListItem*) {
      Log.push_back("define " + std::to_string(Line));
      Store.List.Items(Line) = Edit;
    };
    View->OnZundraUpdateEdits = [this](TObject*, int Line, TListItem* Item) {
      Log.push_back("show " + std::to_string(Line));
      Edit = Store.List.Items(Line);
      View->ZundraLineHeader(Item, true, {std::to_string(static_cast<int>(Edit))});
    };
    View->OnZundraDataIsDirty = [this](TObject*) { Log.push_back("dirty"); };
    TDialogSeams seams = DialogSeams();
    seams.InputQuery = [this](const TInputBoxRequest&, std::string& Value) {
      if (Typed.empty()) return false;
      Value = Typed;
      return true;
    };
    Seams = std::make_unique<TDialogSeamsScope>(seams);
    Window.resize(300, 260);
    Window.show();
  }
  void TearDown() override {
    View.reset();
    delete Holder;
  }

  // Templates "A" (records 1, 2, 3) and "B" (records 10, 20), the combo box listing them, "A" shown.
  void TwoTemplates() {
    Store.AddTemplate("A");
    for (double x : {1.0, 2.0, 3.0}) Store.List.Add(x);
    Store.AddTemplate("B");
    for (double x : {10.0, 20.0}) Store.List.Add(x);
    Combo->addItems({"A", "B"});
    Combo->setCurrentIndex(0);
    View->DoComboChange(Combo);
    Log.clear();
  }
  int Lines() const { return View->topLevelItemCount(); }
  std::string Caption(int Line) const { return View->topLevelItem(Line)->text(0).toStdString(); }
  void ClickLine(int Line) {
    const QRect r = View->visualItemRect(View->topLevelItem(Line));
    QTest::mouseClick(View->viewport(), Qt::LeftButton, {}, r.center());
  }
};

}  // namespace

TEST_F(GridViewTest, AddingALineWithoutATemplateNameRaisesAndAddsNothing) {
  ExpectRaise([&] { View->ZundraAddNewLine(); }, "Define template name first.");
  EXPECT_EQ(Lines(), 0);
  EXPECT_EQ(Store.List.Count(), 0);
  EXPECT_TRUE(Log.empty());
}

TEST_F(GridViewTest, TheLinesFollowTheTemplateChosenInTheComboBox) {
  TwoTemplates();
  ASSERT_EQ(Lines(), 3);
  EXPECT_EQ(Caption(2), "3");
  EXPECT_EQ(View->SelectedIndex(), 0);
  EXPECT_EQ(View->topLevelItem(0)->checkState(0), Qt::Checked);
  // An edit of template A's first record, then B chosen by the user and A again.
  Store.List.Items(0) = 99;
  Combo->setFocus();
  QTest::keyClick(Combo, Qt::Key_Down);
  EXPECT_EQ(Store.TemplateIndex(), 1);
  ASSERT_EQ(Lines(), 2);
  EXPECT_EQ(View->topLevelItem(1)->text(1), "20");
  EXPECT_EQ(Log.back(), "dirty");
  QTest::keyClick(Combo, Qt::Key_Up);
  EXPECT_EQ(Store.TemplateIndex(), 0);
  ExpectNear(Records(Store.List), {99, 2, 3}, 0);
  EXPECT_EQ(Edit, 99);  // the first line is selected and shown
}

// Each event is fired through a copy: a handler that removes itself runs to its end on what it
// captured. Called directly, the handler was destroyed while it ran (AddressSanitizer reports the
// read of its capture).
TEST_F(GridViewTest, AHandlerThatRemovesItselfRunsToItsEnd) {
  TwoTemplates();
  const std::string tail(64, '*');  // held by the handler, outside any small-object buffer
  std::vector<std::string> ran;
  View->OnZundraLineDefinition = [this, &ran, tail](TObject*, int, TListItem*) {
    View->OnZundraLineDefinition = nullptr;
    ran.push_back("define " + tail);
  };
  View->OnZundraUpdateEdits = [this, &ran, tail](TObject*, int, TListItem*) {
    View->OnZundraUpdateEdits = nullptr;
    ran.push_back("show " + tail);
  };
  View->OnZundraDataIsDirty = [this, &ran, tail](TObject*) {
    View->OnZundraDataIsDirty = nullptr;
    ran.push_back("dirty " + tail);
  };
  ClickLine(1);
  View->DoComboChange(Combo);
  EXPECT_EQ(ran, (std::vector<std::string>{"define " + tail, "show " + tail, "dirty " + tail}));
}

TEST_F(GridViewTest, MovingTheSelectionStoresTheOldLineThenShowsTheNewOne) {
  TwoTemplates();
  Edit = 7;
  ClickLine(2);
  EXPECT_EQ(Log, (std::vector<std::string>{"define 0", "show 2"}));
  ExpectNear(Records(Store.List), {7, 2, 3}, 0);
  EXPECT_EQ(Edit, 3);
  // With the flag cleared nothing fires.
  bool saved = true;
  View->ZundraDisableUpdate(saved);
  ClickLine(1);
  View->ZundraRestoreUpdate(saved);
  EXPECT_EQ(Log.size(), 2u);
  EXPECT_TRUE(View->UpdatesEnabled());
}

TEST_F(GridViewTest, AddedLinesAreDefinedNumberedAndSelected) {
  TwoTemplates();
  Store.List.Add(0);  // the window appends the record, the list fills it from the edits
  Edit = 4;
  View->ZundraAddNewLine();
  ASSERT_EQ(Lines(), 4);
  EXPECT_EQ(Caption(3), "4");
  EXPECT_EQ(View->SelectedIndex(), 3);
  EXPECT_EQ(View->currentItem(), View->topLevelItem(3));
  EXPECT_EQ(Log.front(), "define 3");
  EXPECT_EQ(Store.List.Items(3), 4);
}

TEST_F(GridViewTest, DeletingLinesDeletesTheirRecords) {
  TwoTemplates();
  ClickLine(2);
  View->ZundraDeleteLine();  // the last of three: the new last line is selected
  ExpectNear(Records(Store.List), {1, 2}, 0);
  ASSERT_EQ(Lines(), 2);
  EXPECT_EQ(View->SelectedIndex(), 1);
  EXPECT_TRUE(View->UpdatesEnabled());
  ClickLine(0);
  View->ZundraDeleteLine();  // the first: the line now at its place is selected and renumbered
  ExpectNear(Records(Store.List), {2}, 0);
  EXPECT_EQ(Caption(0), "1");
  EXPECT_EQ(View->SelectedIndex(), 0);
  View->ZundraDeleteLine();
  EXPECT_EQ(Lines(), 0);
  EXPECT_EQ(Store.List.Count(), 0);
  ExpectRaise([&] { View->ZundraDeleteLine(); }, "Nothing to Delete");
}

TEST_F(GridViewTest, DraggingLineThreeOntoLineOneMovesItsRecord) {
  TwoTemplates();
  ClickLine(2);
  const QRect target = View->visualItemRect(View->topLevelItem(0));
  View->DragDrop(View.get(), target.center().x(), target.center().y());
  ExpectNear(Records(Store.List), {3, 1, 2}, 0);
  ASSERT_EQ(Lines(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Caption(i), std::to_string(i + 1));
  EXPECT_EQ(View->SelectedIndex(), 0);
  EXPECT_EQ(View->topLevelItem(0)->text(1), "3");
  // A drop below the last line lands on no line: nothing moves.
  View->DragDrop(View.get(), 5, View->viewport()->height() - 2);
  ExpectNear(Records(Store.List), {3, 1, 2}, 0);
}

TEST_F(GridViewTest, SaveAsCopiesUnderANewNameOnly) {
  TwoTemplates();
  Typed = "A";  // the current name: nothing happens
  View->ZundraSaveAsTemplate();
  EXPECT_EQ(Combo->count(), 2);
  Typed = "b";  // another template's name, ignoring case
  ExpectRaise([&] { View->ZundraSaveAsTemplate(); }, "Name already exists!");
  EXPECT_EQ(Combo->count(), 2);
  EXPECT_EQ(Store.Templates()->Count(), 2);
  Typed = "C";
  View->ZundraSaveAsTemplate();
  ASSERT_EQ(Combo->count(), 3);
  EXPECT_EQ(Combo->currentText(), "C");
  EXPECT_EQ(Store.TemplateIndex(), 2);
  EXPECT_EQ(Store.TemplateName(), "C");
  ExpectNear(Records(Store.List), {1, 2, 3}, 0);
  EXPECT_EQ(Lines(), 3);
}

TEST_F(GridViewTest, NewAndDeletedTemplatesKeepComboBoxAndStoreInStep) {
  TwoTemplates();
  Typed = "Fresh";
  View->ZundraNewTemplate();
  EXPECT_EQ(Combo->currentText(), "Fresh");
  EXPECT_EQ(Store.TemplateName(), "Fresh");
  EXPECT_EQ(Lines(), 0);
  ExpectRaise([&] { View->ZundraNewTemplate(); }, "Name already exists!");

  // Deleting the current template shows another; deleting the last one leaves nothing.
  View->ZundraDeleteTemplate();
  EXPECT_EQ(Combo->count(), 2);
  EXPECT_EQ(Store.Templates()->Count(), 2);
  EXPECT_EQ(Combo->currentText(), "A");
  EXPECT_EQ(Store.TemplateName(), "A");
  EXPECT_EQ(Lines(), 3);
  EXPECT_TRUE(View->UpdatesEnabled());
  View->ZundraDeleteTemplate();
  EXPECT_EQ(Combo->currentText(), "B");
  EXPECT_EQ(Lines(), 2);
  View->ZundraDeleteTemplate();
  EXPECT_EQ(Combo->count(), 0);
  EXPECT_EQ(Store.Templates()->Count(), 0);
  EXPECT_EQ(Lines(), 0);
}

TEST_F(GridViewTest, UpdateDisplayShowsTheSelectedLineLast) {
  TwoTemplates();
  ClickLine(1);
  Log.clear();
  View->UpdateDisplay();
  EXPECT_EQ(Log, (std::vector<std::string>{"show 0", "show 2", "show 1"}));
  EXPECT_EQ(Edit, 2);
}

TEST_F(GridViewTest, ForgetsAComboBoxAndAStoreThatGo) {
  TwoTemplates();
  delete Combo;
  EXPECT_EQ(View->ComboBox(), nullptr);
  ExpectRaise([&] { View->ZundraSaveAsTemplate(); }, "ComboBox = nil");
  delete Holder;
  Holder = nullptr;
  EXPECT_EQ(View->ST(), nullptr);
  ExpectRaise([&] { View->ZundraDeleteLine(); }, "ST = nil");
  Combo = nullptr;
}

TEST_F(GridViewTest, RegisteredByClassName) {
  EXPECT_EQ(GetClass("tzundragridview"), &TZundraGridView::StaticClass());
  EXPECT_TRUE(IsPublishedProp(*View, "OnZundraUpdateEdits"));
}

TEST_F(GridViewTest, RendersToAPicture) {
  TwoTemplates();
  ClickLine(1);
  View->topLevelItem(2)->setCheckState(0, Qt::Unchecked);
  EXPECT_FALSE(SaveTestPicture(Window.grab().toImage(), "template_line_list.png").empty());
}

TEST_F(GridViewTest, DestroyingTheListFiresNothing) {
  TwoTemplates();
  ClickLine(1);
  Log.clear();
  View.reset();
  EXPECT_TRUE(Log.empty());
  ExpectNear(Records(Store.List), {1, 2, 3}, 0);
}
