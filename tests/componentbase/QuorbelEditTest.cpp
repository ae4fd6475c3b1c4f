// The value window offscreen: grid shapes, editing and the write-back, text on the clipboard, reshaping,
// the operations, files of every kind, the settings and the Chart menu entries.
#include "componentbase/QuorbelEdit.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Grids.h"
#include "platform/vcl/Settings.h"
#include "platform/vcl/Strings.h"
#include "tests/platform/TempFolder.h"
#include "tests/support/GuiTestHelpers.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace {

// Every test keeps its settings in a folder of its own (the tests run as parallel processes), and
// answers the dialogs it expects through the seams: input boxes from a table, file dialogs with a
// chosen file and filter entry, and a modal run with a script.
class ValueWindowTest : public ::testing::Test {
protected:
  // Declared before Config, since members are built in declaration order and Config reads the
  // folder's path.
  TempFolder Folder;
  // Points ZUNDRA_CONFIG_DIR at the test's own folder for the fixture's life, so the
  // TRegIniFile(DefaultRegistryPath) reads and writes in the settings tests touch only this test's
  // files.
  EnvOverride Config{"ZUNDRA_CONFIG_DIR", Folder.Path().c_str()};
  // Starts from DialogSeams(), so any seam that SetUp does not replace keeps what DialogSeams()
  // gave.
  TDialogSeams Seams = DialogSeams();
  std::map<std::string, std::string> Answers;  // input box caption -> text typed
  std::vector<std::string> Errors;             // messages of the error boxes
  // Empty means the file dialog is cancelled: the seam then returns false and nothing is loaded or
  // saved.
  std::string ChosenFile;
  // Handed back as the dialog's FilterIndex. In the tests below, 1 goes with .zundra files, 2 with
  // .vec, 3 with .txt and 4 with .tmx.
  int ChosenFilter = 1;
  // Runs inside the modal seam before the form is closed. When unset, a modal window is simply
  // closed.
  std::function<void(TQuorbelEditForm&)> ModalScript;
  // Held by pointer so the scope can be made in SetUp, after all the lambdas are filled in. As a
  // member it keeps the seams installed until the fixture goes.
  std::unique_ptr<TDialogSeamsScope> Scope;

  void SetUp() override {
    // A caption missing from Answers counts as a cancelled input box: false is returned and Value
    // is left untouched.
    Seams.InputQuery = [this](const TInputBoxRequest& R, std::string& Value) {
      const auto it = Answers.find(R.Caption);
      if (it == Answers.end()) return false;
      Value = it->second;
      return true;
    };
    // Every message box is recorded and answered with OK. Tests count Errors to see whether an
    // operation refused its input.
    Seams.MessageBox = [this](const TMessageBoxRequest& R) {
      Errors.push_back(R.Text);
      return static_cast<int>(mrOk);
    };
    // Fills in the name and filter as a user would and confirms. Save and load dialogs both get
    // the same ChosenFile, which lets the round-trip test reload what it saved.
    Seams.FileDialog = [this](TFileDialogRequest& R) {
      if (ChosenFile.empty()) return false;
      R.FileName = ChosenFile;
      R.FilterIndex = ChosenFilter;
      return true;
    };
    // The reference cast throws std::bad_cast if any other kind of form runs modally. close() then
    // ends the run as the user would, which is what sets off the write-back. mrOk is returned
    // whatever the script did.
    Seams.ShowModal = [this](TForm& Form) {
      if (ModalScript) ModalScript(dynamic_cast<TQuorbelEditForm&>(Form));
      Form.close();
      return static_cast<int>(mrOk);
    };
    // Installed only after all four seams are set.
    Scope = std::make_unique<TDialogSeamsScope>(Seams);
  }

  // A modeless window on Vec, owned by the test.
  std::unique_ptr<TQuorbelEditForm> Open(TVec& Vec) {
    // Both flags false gives a modeless window that is returned. The modal calls below pass true
    // as the first flag and get nullptr.
    std::unique_ptr<TQuorbelEditForm> form(ViewValues(&Vec, "Values", false, false));
    // With delete-on-close off, closing the window (as the write-back tests do) does not destroy
    // it, so the unique_ptr stays its only owner.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    return form;
  }
  // A modeless window on a matrix.
  std::unique_ptr<TQuorbelEditForm> OpenMatrix(TZundra& M) {
    // Made without a parent and filled by ShowValues, rather than through ViewValues. Unlike Open,
    // this leaves WA_DeleteOnClose as it is.
    auto form = std::make_unique<TQuorbelEditForm>(nullptr);
    form->ShowValues(&M, "Matrix", false, false);
    return form;
  }
};

// Col and Row are grid coordinates including the fixed row and column. (0, 0) is the corner that
// shows the size, and row 1 holds the first value.
std::string Cell(TQuorbelEditForm& F, int Col, int Row) { return F.StringGrid1->Cells(Col, Row); }

// Opens the editor of body cell (Col, Row) and types Text into it, without pressing Enter.
void TypeIntoCell(TQuorbelEditForm& F, int Col, int Row, const char* Text) {
  TStringGrid& grid = *F.StringGrid1;
  // The model indexes only body cells, so the fixed rows and columns are subtracted. For example,
  // grid cell (1, 2) of a vector is model row 1, column 0.
  const QModelIndex index = grid.model()->index(Row - grid.FixedRows(), Col - grid.FixedCols());
  grid.setCurrentIndex(index);
  grid.edit(index);
  // The editor that edit() opened is a QLineEdit living under the viewport.
  auto* editor = grid.viewport()->findChild<QLineEdit*>();
  // An ASSERT in a void helper returns only from the helper. The calling test goes on, but it is
  // marked failed.
  ASSERT_NE(editor, nullptr);
  // Selecting all makes the typed text replace the cell's formatted value instead of being
  // appended to it.
  editor->selectAll();
  QTest::keyClicks(editor, Text);
}

// DoubleCount counts doubles, so a complex matrix comes out as interleaved re, im pairs. For
// example, a 1x1 complex 3-4i gives {3, -4}.
std::vector<double> RealValues(const TZundra& M) {
  return std::vector<double>(M.Values(), M.Values() + M.DoubleCount());
}

std::string ReadFile(const std::string& Name) {
  // Opened binary so line endings are compared exactly as they were written.
  std::ifstream f(Name, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace

// ---- The grid ----

TEST_F(ValueWindowTest, GridShapeFollowsTheValues) {
  // The grid sizes include the fixed row and column, and each complex value takes two columns. So
  // a complex 2 x 2 matrix needs 1 + 2*2 = 5 grid columns.
  struct TCase {
    const char* Name;
    int Rows, Cols;
    bool Complex;
    int GridRows, GridCols, FixedRows, FixedCols;
    const char* Corner;
  };
  const TCase cases[] = {
      {"real vector of 3", 3, 1, false, 4, 2, 1, 1, "3x1"},
      {"complex vector of 3", 3, 1, true, 4, 3, 1, 1, "3x1"},
      {"empty (an empty matrix has no columns either)", 0, 1, false, 1, 1, 0, 0, "0x0"},
      {"one value", 1, 1, false, 2, 2, 1, 1, "1x1"},
      {"real 2 x 3 matrix", 2, 3, false, 3, 4, 1, 1, "2x3"},
      {"complex 2 x 2 matrix", 2, 2, true, 3, 5, 1, 1, "2x2"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh matrix and form for each case, so no case sees the shape of the one before.
    TZundra m;
    m.Size(c.Rows, c.Cols, c.Complex);
    auto form = OpenMatrix(m);
    EXPECT_EQ(form->StringGrid1->RowCount(), c.GridRows);
    EXPECT_EQ(form->StringGrid1->ColCount(), c.GridCols);
    EXPECT_EQ(form->StringGrid1->FixedRows(), c.FixedRows);
    EXPECT_EQ(form->StringGrid1->FixedCols(), c.FixedCols);
    // The corner reads Rows x Cols. In the empty case it reads 0x0 even though 0 x 1 was asked
    // for.
    EXPECT_EQ(Cell(*form, 0, 0), c.Corner);
  }
}

TEST_F(ValueWindowTest, ViewValuesShowsTheVectorInStringFormat) {
  TVec v;
  // Each pair is (re, im), giving a complex vector of three values.
  SetCplx(v, {{1, -2}, {0.5, 0}, {3.25, 4}});
  auto form = Open(v);
  EXPECT_EQ(form->Caption(), "Values");
  EXPECT_TRUE(form->IsVector());
  EXPECT_EQ(Cell(*form, 0, 0), "3x1");
  // Each complex value has a Re and an Im column, headed by its column index.
  EXPECT_EQ(Cell(*form, 1, 0), "0-Re");
  EXPECT_EQ(Cell(*form, 2, 0), "0-Im");
  // Row headers count from 0, so grid row 3 is value number 2.
  EXPECT_EQ(Cell(*form, 0, 3), "2");
  // Values appear with four decimals, the string format a fresh window uses.
  EXPECT_EQ(Cell(*form, 1, 1), "1.0000");
  EXPECT_EQ(Cell(*form, 2, 1), "-2.0000");
  EXPECT_EQ(Cell(*form, 2, 3), "4.0000");
  // Transp and Adjung belong to matrices; the part operations to complex values.
  EXPECT_FALSE(form->TranspAction->isEnabled());
  EXPECT_FALSE(form->AdjungAction->isEnabled());
  EXPECT_TRUE(form->MagAction->isEnabled());
  EXPECT_TRUE(form->CopyAsRealAction->isEnabled());
}

// ---- Editing and the write-back ----

TEST_F(ValueWindowTest, ModalCloseWritesTheEditsBackEvenWhileTheCellEditorIsOpen) {
  TVec v;
  SetReal(v, {1, 2, 3});
  ModalScript = [](TQuorbelEditForm& F) {
    F.EditableAction->trigger();
    TypeIntoCell(F, 1, 2, "7.5");  // still open when the window closes
  };
  // A modal call returns nullptr. The edit, still uncommitted when the script ends, has already
  // been written into v by then.
  EXPECT_EQ(ViewValues(&v, "", true, false), nullptr);
  ExpectReal(v, {1, 7.5, 3}, 0);
}

TEST_F(ValueWindowTest, OnlyAModalEditableWindowTouchesTheVector) {
  TVec v;
  SetReal(v, {1, 2, 3});
  ModalScript = [](TQuorbelEditForm& F) { TypeIntoCell(F, 1, 1, "9"); };  // Editable off
  // Modal but not editable: the typed 9 must not reach v.
  ViewValues(&v, "", true, false);
  ExpectReal(v, {1, 2, 3}, 0);

  // The second case is editable but modeless, and closing it must leave v as it was.
  auto form = Open(v);
  form->EditableAction->trigger();
  TypeIntoCell(*form, 1, 1, "9");
  form->close();
  ExpectReal(v, {1, 2, 3}, 0);
}

TEST_F(ValueWindowTest, ACellThatIsNoNumberRaisesAndKeepsTheValues) {
  TZundra m;
  m.SetIt(1, 2, false, {1, 2});
  auto form = OpenMatrix(m);
  form->EditableAction->trigger();
  // The bad text stays in the open editor. The error appears only when an action commits the edit.
  TypeIntoCell(*form, 2, 1, "1..2");
  // Transp reads the grid before it transposes. The bad cell raises first, so the 1 x 2 shape and
  // values stay (Rows is still 1).
  form->TranspAction->trigger();
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0], "'1..2' is not a valid floating point value");
  EXPECT_EQ(form->Zundra()->Rows(), 1);
  ExpectNear(RealValues(*form->Zundra()), {1, 2}, 0);
}

// ---- The clipboard ----

TEST_F(ValueWindowTest, CopyPutsDelimitedLinesOnTheClipboard) {
  TZundra m;
  m.SetIt(2, 2, false, {1, 2.5, -3, 4});
  auto form = OpenMatrix(m);
  form->CopyAction->trigger();
  // Columns are split by the delimiter (tab by default) and each row ends in CR LF. Numbers are
  // written in short form, not with the grid's four decimals.
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "1\t2.5\r\n-3\t4\r\n");
  // An edit still open is copied too.
  form->EditableAction->trigger();
  // Typed but not committed. Copy must read the open editor.
  TypeIntoCell(*form, 1, 1, "8");
  form->CopyAction->trigger();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "8\t2.5\r\n-3\t4\r\n");

  TZundra c;
  c.SetIt(1, 1, true, {3, -4});
  auto complexForm = OpenMatrix(c);
  // Real and imaginary parts go out as separate columns, so 3-4i becomes "3\t-4".
  complexForm->CopyAsRealAction->trigger();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "3\t-4\r\n");
}

TEST_F(ValueWindowTest, PasteReadsTabSeparatedText) {
  TVec v;
  // The window starts on a one-value vector, and paste replaces the shape as well as the values.
  SetReal(v, {1});
  auto form = Open(v);
  QApplication::clipboard()->setText("1\t2\t3\n4\t5\t6\n");
  ASSERT_TRUE(form->PasteAction->isEnabled());
  form->PasteAction->trigger();
  // Two lines of three fields give a 2 x 3 matrix, even though the window was opened on a vector.
  EXPECT_EQ(form->Zundra()->Rows(), 2);
  EXPECT_EQ(form->Zundra()->Cols(), 3);
  ExpectNear(RealValues(*form->Zundra()), {1, 2, 3, 4, 5, 6}, 0);
  EXPECT_EQ(Cell(*form, 0, 0), "2x3");
  // Grid cell (3, 2) is the last value, row 2 column 3, with its four decimals.
  EXPECT_EQ(Cell(*form, 3, 2), "6.0000");

  QApplication::clipboard()->setText("1\t2\n3\t4\n");
  // Each pair of fields becomes one complex value: "1\t2" gives 1+2i. Two lines therefore make a 2
  // x 1 complex matrix whose doubles are 1, 2, 3, 4.
  form->PasteAsComplexAction->trigger();
  ASSERT_TRUE(form->Zundra()->Complex());
  EXPECT_EQ(form->Zundra()->Cols(), 1);
  ExpectNear(RealValues(*form->Zundra()), {1, 2, 3, 4}, 0);

  // Odd rows cannot pair into complex values: an error, and the values stay.
  QApplication::clipboard()->setText("1\t2\t3\n");
  form->PasteAsComplexAction->trigger();
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0], "Odd number of values in a row: not complex");
  EXPECT_TRUE(form->Zundra()->Complex());
  // Rows is still 2, from the successful complex paste before.
  EXPECT_EQ(form->Zundra()->Rows(), 2);
}

// ---- Reshaping and operations ----

TEST_F(ValueWindowTest, SizeReshapesKeepingValuesAndZeroingNewCells) {
  TVec v;
  SetReal(v, {1, 2, 3});
  auto form = Open(v);
  // Answers are keyed by the input box caption. A vector asks only for a length, while a matrix
  // asks for rows and then cols.
  Answers["New vector length"] = "5";
  form->SizeAction->trigger();
  // Growing keeps the first values and fills the new cells with zero.
  ExpectNear(RealValues(*form->Zundra()), {1, 2, 3, 0, 0}, 0);
  EXPECT_EQ(Cell(*form, 0, 0), "5x1");
  Answers["New vector length"] = "2";
  form->SizeAction->trigger();
  // Shrinking drops the tail.
  ExpectNear(RealValues(*form->Zundra()), {1, 2}, 0);
  Answers["New vector length"] = "two";
  form->SizeAction->trigger();
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0], "'two' is not a valid integer value");
  // The refused input leaves the two values as they were.
  ExpectNear(RealValues(*form->Zundra()), {1, 2}, 0);

  TZundra m;
  m.SetIt(2, 2, false, {1, 2, 3, 4});
  auto matrixForm = OpenMatrix(m);
  Answers["New number of rows"] = "3";
  Answers["New number of cols"] = "3";
  matrixForm->SizeAction->trigger();
  // Each value keeps its row and column. Row by row, {1, 2; 3, 4} becomes {1, 2, 0; 3, 4, 0; 0, 0,
  // 0}.
  ExpectNear(RealValues(*matrixForm->Zundra()), {1, 2, 0, 3, 4, 0, 0, 0, 0}, 0);
}

TEST_F(ValueWindowTest, OperationsTransformTheValues) {
  TZundra m;
  // Interleaved re, im row by row: [[1+2i, 3+4i], [5+6i, -8i]].
  m.SetIt(2, 2, true, {1, 2, 3, 4, 5, 6, 0, -8});
  auto form = OpenMatrix(m);
  EXPECT_TRUE(form->TranspAction->isEnabled());
  form->AdjungAction->trigger();
  // [[1+2i, 3+4i], [5+6i, -8i]]^H = [[1-2i, 5-6i], [3-4i, 8i]]
  ExpectNear(RealValues(*form->Zundra()), {1, -2, 5, -6, 3, -4, 0, 8}, 0);
  form->TranspAction->trigger();
  // A plain transpose swaps the off-diagonal values back and keeps the signs, so only 3-4i and
  // 5-6i trade places.
  ExpectNear(RealValues(*form->Zundra()), {1, -2, 3, -4, 5, -6, 0, 8}, 0);
  form->MagAction->trigger();
  // Mag replaces each value by its magnitude and leaves the matrix real.
  ASSERT_FALSE(form->Zundra()->Complex());
  // |1-2i| = sqrt(5), |3-4i| = 5, |5-6i| = sqrt(61), |8i| = 8
  ExpectNear(RealValues(*form->Zundra()), {std::sqrt(5.0), 5, std::sqrt(61.0), 8}, 1e-14);
  // Once the values are real, Mag is turned off.
  EXPECT_FALSE(form->MagAction->isEnabled());

  TZundra c;
  c.SetIt(1, 2, true, {1, 2, 3, 4});
  auto parts = OpenMatrix(c);
  parts->ImagPartAction->trigger();
  // Imaginary parts are kept as real values: 1+2i and 3+4i give 2 and 4.
  ExpectNear(RealValues(*parts->Zundra()), {2, 4}, 0);
  parts->ZeroAction->trigger();
  // Zero sets every value to 0 and keeps the 1 x 2 shape.
  ExpectNear(RealValues(*parts->Zundra()), {0, 0}, 0);
}

// ---- Files ----

TEST_F(ValueWindowTest, SaveAndLoadRoundTripThroughEveryFileKind) {
  struct TCase {
    const char* File;
    int Filter;
    bool Complex;
  };
  // Vector files hold one column: the loaded matrix is Rows*Cols x 1 of the values row by row.
  const TCase cases[] = {{"m.zundra", 1, false}, {"mc.zundra", 1, true}, {"v.vec", 2, false},
                         {"vc.vec", 2, true},    {"t.txt", 3, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    TZundra m;
    // The values include ones without a short decimal form (0.1, 1/3) and ones near the range ends
    // (1e300, 1e-300), so the text kind is checked by tolerance and the binary kinds bit for bit.
    if (c.Complex)
      m.SetIt(2, 1, true, {0.1, -2, 1e-300, 7});
    else
      m.SetIt(2, 2, false, {0.1, -2.5, 1.0 / 3, 1e300});
    auto form = OpenMatrix(m);
    // The seam returns this name and filter to the save dialog here and to the load dialog below.
    ChosenFile = Folder.File(c.File);
    ChosenFilter = c.Filter;
    form->SaveAction->trigger();
    // Saving remembers the folder it saved into.
    EXPECT_EQ(form->LastSaveDir(), Folder.Path().string());

    auto back = OpenMatrix(*std::make_unique<TZundra>());
    // LoadAction gets the same ChosenFile and ChosenFilter through the file dialog seam.
    back->LoadAction->trigger();
    EXPECT_TRUE(Errors.empty());
    EXPECT_EQ(back->LastOpenDir(), Folder.Path().string());
    EXPECT_EQ(back->Zundra()->Complex(), c.Complex);
    // For example, a real 2 x 2 saved as .vec loads as 4 x 1, while the complex 2 x 1 stays 2
    // rows.
    EXPECT_EQ(back->Zundra()->Rows(), c.Filter == 2 ? m.Rows() * m.Cols() : m.Rows());
    // Text holds 15 significant digits; the binary files every bit.
    const double tol = c.Filter == 3 ? 1e-15 : 0;
    const std::vector<double> want = RealValues(m);
    const std::vector<double> got = RealValues(*back->Zundra());
    ASSERT_EQ(got.size(), want.size());
    // The tolerance is relative, scaled by |want|. With tol 0 this is exact equality.
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], tol * std::abs(want[i])) << "at " << i;
  }
}

TEST_F(ValueWindowTest, SaveWritesMatrixMarketAndTheEditInProgress) {
  TZundra m;
  m.SetIt(2, 1, false, {1, 2});
  auto form = OpenMatrix(m);
  form->EditableAction->trigger();
  // Typed over the second value and left uncommitted. The file must hold 5, not 2.
  TypeIntoCell(*form, 1, 2, "5");
  ChosenFile = Folder.File("m.tmx");
  // Filter entry 4 writes Matrix Market text.
  ChosenFilter = 4;
  form->SaveAction->trigger();
  const std::string text = ReadFile(ChosenFile);
  // rfind at position 0 is a starts-with test, so the header must be the file's first line,
  // trailing space included.
  EXPECT_EQ(text.rfind("%%MatrixMarket matrix array real general \n", 0), 0u) << text;
  // The size line "2 1" is followed by one value per line, with the typed 5 in place of 2.
  EXPECT_NE(text.find("2 1 \n1\n5\n"), std::string::npos) << text;
}

TEST_F(ValueWindowTest, AFailedLoadKeepsTheValues) {
  TVec v;
  SetReal(v, {4, 5});
  auto form = Open(v);
  ChosenFile = Folder.File("garbage.vec");
  // A text file that is not a vector stream, loaded through the .vec filter entry.
  std::ofstream(ChosenFile) << "not a vector stream";
  ChosenFilter = 2;
  form->LoadAction->trigger();
  ASSERT_EQ(Errors.size(), 1u);
  ExpectNear(RealValues(*form->Zundra()), {4, 5}, 0);
  // The grid still shows the old second value.
  EXPECT_EQ(Cell(*form, 1, 2), "5.0000");
}

// ---- Options and settings ----

TEST_F(ValueWindowTest, DelimiterTakesACharacterCodeAfterTheHash) {
  struct TCase {
    const char* Typed;
    const char* Delimiter;
    const char* Caption;
  };
  // "#" and a number give the character of that code, and other text is used as typed. "#x", "#0"
  // and an empty answer all fall back to tab, whose caption reads "#9".
  const TCase cases[] = {{"#44", ",", "Delimiter = #44"},
                         {"#x", "\t", "Delimiter = #9"},
                         {";", ";", "Delimiter = ;"},
                         {"#0", "\t", "Delimiter = #9"},
                         {"", "\t", "Delimiter = #9"}};
  TVec v;
  SetReal(v, {1, 2});
  auto form = Open(v);
  // One form serves all cases in order, so "#x" runs right after a comma was set. The fallback
  // gives tab, not the previous delimiter.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Typed);
    Answers["Set new delimiter"] = c.Typed;
    form->DelimiterAction->trigger();
    EXPECT_EQ(form->Delimiter(), c.Delimiter);
    EXPECT_EQ(form->DelimiterAction->text().toStdString(), c.Caption);
  }
}

TEST_F(ValueWindowTest, ColumnWidthAndStringFormatRefillTheGrid) {
  TVec v;
  SetReal(v, {1.23456});
  auto form = Open(v);
  Answers["String format selection"] = "0.0";
  form->StringFormatAction->trigger();
  // With format "0.0", 1.23456 is shown as 1.2.
  EXPECT_EQ(Cell(*form, 1, 1), "1.2");
  Answers["Column width selection"] = "90";
  form->ColumnWidthAction->trigger();
  // The new width is applied to the grid's column 0.
  EXPECT_EQ(form->StringGrid1->columnWidth(0), 90);
  Answers["Column width selection"] = "2";
  form->ColumnWidthAction->trigger();
  ASSERT_EQ(Errors.size(), 1u);
  // Widths below 4 are refused with an error, and the previous 90 is kept.
  EXPECT_EQ(Errors[0], "Column width < 4");
  EXPECT_EQ(form->ColumnWidth(), 90);
}

TEST_F(ValueWindowTest, SettingsAreStoredWhenTheWindowGoesAndReadWhenOneOpens) {
  TVec v;
  SetReal(v, {1});
  {
    // The form lives only within this block. Its destruction is what stores the settings read
    // below.
    auto form = Open(v);
    EXPECT_EQ(form->Delimiter(), "\t");  // nothing stored yet
    // 64 is the width a window starts with when nothing is stored.
    EXPECT_EQ(form->ColumnWidth(), 64);
    // Centred on the screen.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Two pixels of slack allow for rounding when the window is centred.
    EXPECT_NEAR(form->geometry().center().x(), screen.center().x(), 2);
    EXPECT_NEAR(form->geometry().center().y(), screen.center().y(), 2);
    EXPECT_FALSE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    Answers["String format selection"] = "0.00";
    form->StringFormatAction->trigger();
  }
  const TRegIniFile ini(DefaultRegistryPath);
  EXPECT_EQ(ini.ReadString("QuorbelEditor", "StringFormat", ""), "0.00");
  // The centred placement is stored under FormPosition as 4.
  EXPECT_EQ(ini.ReadInteger("QuorbelEditor", "FormPosition", 0), 4);

  // A stored width below 4 reads as 64; a stay-on-top window leaves its style to the next one.
  TRegIniFile(DefaultRegistryPath).WriteInteger("QuorbelEditor", "ColumnWidth", 2);
  { ViewValues(&v, "", true, true); }
  EXPECT_EQ(TRegIniFile(DefaultRegistryPath).ReadInteger("QuorbelEditor", "FormStyle", 0), 3);
  auto form = Open(v);
  // The stored 2 is below 4, so the window falls back to 64.
  EXPECT_EQ(form->ColumnWidth(), 64);
  // The format stored by the first window is read back.
  EXPECT_EQ(form->StringFormat(), "0.00");
  EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
}

// ---- The Chart menu ----

namespace {

// Counts TRowsItem objects alive at this moment, so the test can see that entries are destroyed
// with their form and when the menu is rebuilt.
int LiveItems = 0;
// Counts Execute calls, that is, triggers of the menu entry.
int Executed = 0;

// A Chart menu entry that is enabled only while the values have more than one column, and that
// counts how often it runs.
class TRowsItem : public TZundraEditTeeItem {
  ZUNDRA_CLASS(TRowsItem, TZundraEditTeeItem)
public:
  explicit TRowsItem(TQuorbelEditForm* Form) : TZundraEditTeeItem(Form) {
    Action()->setText("Series in rows");
    ++LiveItems;
  }
  ~TRowsItem() override { --LiveItems; }
  // After the reshape to a single column, this is what turns the entry off.
  void Update() override { Action()->setEnabled(Form()->Zundra()->Cols() > 1); }

protected:
  // Runs when the entry's menu action is triggered.
  void Execute() override { ++Executed; }
};

}  // namespace

// Published with no properties, as RegisterChartMenuItem needs a published class.
ZUNDRA_PUBLISH(TRowsItem) {}

TEST_F(ValueWindowTest, RegisteredItemsFillTheChartMenuOfEveryWindowShown) {
  TZundra m;
  m.SetIt(1, 2, false, {1, 2});
  auto plain = OpenMatrix(m);
  // With no registered items the Chart menu is hidden.
  EXPECT_FALSE(plain->ChartMenu->menuAction()->isVisible());

  RegisterChartMenuItem<TRowsItem>();
  // Unregisters even if an ASSERT leaves the test early, so later tests never see the item. The
  // test also unregisters itself at the end, and this runs once more after that.
  TScopeExit unregister([] { UnregisterChartMenuItem<TRowsItem>(); });
  ASSERT_EQ(TZundraEditTeeItems().size(), 1u);
  {
    // Opened after registering, so its Chart menu gets one entry, made by TRowsItem's constructor.
    auto form = OpenMatrix(m);
    EXPECT_TRUE(form->ChartMenu->menuAction()->isVisible());
    ASSERT_EQ(form->ChartItemCount(), 1);
    ASSERT_EQ(form->ChartMenu->actions().size(), 1);
    QAction* entry = form->ChartMenu->actions()[0];
    EXPECT_EQ(entry->text(), "Series in rows");
    EXPECT_TRUE(entry->isEnabled());
    entry->trigger();
    EXPECT_EQ(Executed, 1);
    // Showing again makes the entries anew; none is left behind.
    form->hide();
    form->show();
    // Hiding and showing rebuilds the entries. LiveItems stays at 1, so the old entry was
    // destroyed as the new one was made.
    EXPECT_EQ(LiveItems, 1);
    EXPECT_EQ(form->ChartMenu->actions().size(), 1);
    // One column: the entry's own rule disables it.
    Answers["New number of rows"] = "2";
    Answers["New number of cols"] = "1";
    form->SizeAction->trigger();
    EXPECT_FALSE(form->ChartMenu->actions()[0]->isEnabled());
  }
  // The block's form is gone, and its entry went with it.
  EXPECT_EQ(LiveItems, 0);
  UnregisterChartMenuItem<TRowsItem>();
  EXPECT_TRUE(TZundraEditTeeItems().empty());
}

// ---- Pictures ----

TEST_F(ValueWindowTest, WindowsRenderToPictures) {
  TVec v;
  SetReal(v, {0.5, -1.25, 3.75, 1e3, -0.001, 42});
  auto vector = Open(v);
  // The test checks only that SaveTestPicture returned a name that is not empty.
  EXPECT_FALSE(SaveTestPicture(vector->grab().toImage(), "value_window_vector.png").empty());
  TZundra m;
  m.SetIt(3, 3, true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
  auto matrix = OpenMatrix(m);
  EXPECT_FALSE(SaveTestPicture(matrix->grab().toImage(), "value_window_matrix.png").empty());
  // The menus are popped up so they are laid out and can be grabbed, and hidden again afterwards.
  matrix->EditMenu->popup(matrix->mapToGlobal(QPoint(0, 0)));
  matrix->OperationsMenu->popup(matrix->mapToGlobal(QPoint(200, 0)));
  EXPECT_FALSE(SaveTestPicture(matrix->EditMenu->grab().toImage(), "value_window_edit_menu.png").empty());
  EXPECT_FALSE(SaveTestPicture(matrix->OperationsMenu->grab().toImage(), "value_window_operations_menu.png").empty());
  matrix->EditMenu->hide();
  matrix->OperationsMenu->hide();
  TVec big;
  big.Size(500, false);
  // 500 values in a ramp give a vector far taller than the window.
  big.Ramp();
  auto tall = Open(big);
  EXPECT_FALSE(SaveTestPicture(tall->grab().toImage(), "value_window_long_vector.png").empty());
}

// Checks that Form, shown, holds its grid whole (defined below the test).
void ExpectShowsValuesAndHeader(TQuorbelEditForm& Form);

// The bispectrum editor's "Define spectral lines": a vector of frequency lines opens at a size that
// shows the header row, the row numbers and the values whole, with its title's words and a visible
// "Close"; Escape closes it too. Rendered as "value_window_lines_<scale in percent>.png".
TEST_F(ValueWindowTest, AVectorOfLinesOpensShowingItsValuesAndHeader) {
  TVec lines;
  lines.Size(30, false);
  // Thirty values with several digits, so the row header needs two digits and the columns need
  // room.
  for (int i = 0; i < 30; ++i) lines.SetValues(i, 1000.5 + 12.25 * i);
  bool shown = false;
  // The form is shown and events are processed inside the modal run, so its layout is done before
  // the checks look at sizes.
  ModalScript = [&](TQuorbelEditForm& Form) {  // modal, as the bispectrum editor opens it
    shown = true;
    Form.show();
    QApplication::processEvents();
    ExpectShowsValuesAndHeader(Form);
  };
  // The checks run inside the modal script. shown confirms that the script ran at all.
  ViewValues(&lines, "Define spectral lines", true, false);
  EXPECT_TRUE(shown);

  // Placed where an earlier run left it, near the right and lower edges of a smaller screen (a
  // larger scale): the window keeps its size and moves onto the screen.
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  TRegIniFile ini(DefaultRegistryPath);
  // The stored left and top put the window 20 pixels inside the screen's right and bottom edges.
  // The script's checks then require it to lie fully on the screen.
  ini.WriteInteger("QuorbelEditor", "FormPosition", 0);
  ini.WriteInteger("QuorbelEditor", "FormLeft", screen.right() - 20);
  ini.WriteInteger("QuorbelEditor", "FormTop", screen.bottom() - 20);
  // Reset so the second run proves its own script ran.
  shown = false;
  ViewValues(&lines, "Define spectral lines", true, false);
  EXPECT_TRUE(shown);
}

void ExpectShowsValuesAndHeader(TQuorbelEditForm& Form) {
  TQuorbelEditForm* form = &Form;
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // The whole window rectangle, from its position and size, must lie on the primary screen.
  EXPECT_TRUE(screen.contains(QRect(form->pos(), form->size()))) << "off the screen";
  const TStringGrid& grid = *form->StringGrid1;
  ASSERT_TRUE(grid.horizontalHeader()->isVisible());
  // The header row may not be squeezed below its preferred height.
  EXPECT_GE(grid.horizontalHeader()->height(), grid.horizontalHeader()->sizeHint().height());
  // The row header must be wide enough for two-digit row numbers.
  EXPECT_GE(grid.verticalHeader()->width(), grid.fontMetrics().horizontalAdvance("30"));
  for (int c = 0; c < grid.columnCount(); ++c)
    EXPECT_LE(grid.columnViewportPosition(c) + grid.columnWidth(c), grid.viewport()->width()) << "column " << c;
  // At least five rows of values must be visible.
  EXPECT_GE(grid.viewport()->height(), 5 * grid.DefaultRowHeight());
  EXPECT_GE(form->width(), form->fontMetrics().horizontalAdvance(form->windowTitle()));
  auto* close = form->findChild<QPushButton*>("CloseButton");
  ASSERT_NE(close, nullptr);
  EXPECT_TRUE(close->isVisible());
  // The scale in percent from the device pixel ratio: a ratio of 1.5 gives "150".
  const std::string scale = std::to_string(RoundToInt(form->devicePixelRatioF() * 100));
  EXPECT_FALSE(SaveTestPicture(form->grab().toImage(), "value_window_lines_" + scale + ".png").empty());
  QTest::keyClick(form, Qt::Key_Escape);
  // After Escape the window must be hidden.
  EXPECT_FALSE(form->isVisible());
}

// The window's shortcuts win over the grid's own key handling.
TEST_F(ValueWindowTest, ShortcutsReachTheWindowFromTheGrid) {
  TZundra m;
  m.SetIt(1, 2, false, {1, 2});
  auto form = OpenMatrix(m);
  QApplication::setActiveWindow(form.get());
  // The window must be active before the keys are sent, or the window's shortcuts would not fire.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  form->StringGrid1->setFocus();
  QApplication::clipboard()->clear();
  // Ctrl+C is sent to the focused grid, and the whole matrix lands on the clipboard.
  QTest::keyClick(form->StringGrid1, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "1\t2\r\n");
  QTest::keyClick(form->StringGrid1, Qt::Key_I, Qt::ControlModifier);
  ExpectNear(RealValues(*form->Zundra()), {0, 0}, 0);
}
