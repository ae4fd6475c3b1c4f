// The quick viewer: ShowVector and ShowMatrix open the one viewer window modally (through the
// ShowModal seam, which looks at the window instead of waiting on it).
#include "charting/QuorbelTee.h"
#include "componentbase/QuorbelEdit.h"
#include "platform/gui/Grids.h"
#include "platform/chart/Series.h"
#include "platform/gui/Dialogs.h"
#include "platform/vcl/Settings.h"
#include "tests/platform/TempFolder.h"
#include "tests/support/GuiTestHelpers.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

// Seams whose ShowModal runs Look on the form and counts the modal runs.
struct ModalSpy {
  int Runs = 0;
  std::function<void(TViewerForm&)> Look = [](TViewerForm&) {};
  TDialogSeamsScope Scope{Seams()};

  TDialogSeams Seams() {
    TDialogSeams s = DialogSeams();
    s.ShowModal = [this](TForm& Form) {
      ++Runs;
      auto* viewer = dynamic_cast<TViewerForm*>(&Form);
      EXPECT_NE(viewer, nullptr);
      if (viewer) Look(*viewer);
      return static_cast<int>(mrOk);
    };
    return s;
  }
};

}  // namespace

TEST(ShowVector, PlotsTheValuesOverTheirIndex) {
  ModalSpy spy;
  TVec v;
  SetReal(v, {3, 1, 4, 1, 5});
  spy.Look = [](TViewerForm& w) {
    EXPECT_EQ(w.Caption(), "Vector values");
    TChart* c = w.Chart();
    ASSERT_EQ(c->SeriesCount(), 1);
    auto* s = dynamic_cast<TFastLineSeries*>(c->Series(0));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Points(*s), (TPoints{{0, 3}, {1, 1}, {2, 4}, {3, 1}, {4, 5}}));
    EXPECT_FALSE(c->Legend().Visible);
    EXPECT_TRUE(c->Title().Text.empty());
    EXPECT_FALSE(c->BottomAxis().OtherSide());
    EXPECT_FALSE(c->BottomAxis().Automatic());
    EXPECT_EQ(c->BottomAxis().Minimum(), 0);
    EXPECT_EQ(c->BottomAxis().Maximum(), 4);
    EXPECT_EQ(c->BottomAxis().Increment(), 1);
    EXPECT_EQ(c->BottomAxis().Title().Caption, "Index");
    EXPECT_TRUE(c->LeftAxis().Automatic());
    EXPECT_EQ(c->LeftAxis().Title().Caption, "Value");
    EXPECT_EQ(c->Color(), clWhite);
    EXPECT_EQ(c->BevelOuter(), bvNone);
    EXPECT_FALSE(c->View3D());
    EXPECT_EQ(c->Zoom().Brush.Style, bsFDiagonal);
    EXPECT_EQ(c->Zoom().Brush.Color, clSilver);
    EXPECT_EQ(c->Zoom().Pen.Color, clBlack);
    SaveTestPicture(w.grab().toImage(), "viewer_vector.png");
  };
  ShowVector(&v, "", false);
  EXPECT_EQ(spy.Runs, 1);
}

// A complex vector is shown by its magnitudes (|3 + 4i| = 5, |-5 + 12i| = 13).
TEST(ShowVector, ShowsTheMagnitudesOfAComplexVector) {
  ModalSpy spy;
  TVec v;
  SetCplx(v, {{3, 4}, {0, -2}, {-5, 12}});
  spy.Look = [](TViewerForm& w) {
    EXPECT_EQ(w.Caption(), "Spectrum");
    TChart* c = w.Chart();
    ASSERT_EQ(c->SeriesCount(), 1);
    EXPECT_EQ(Points(*c->Series(0)), (TPoints{{0, 5}, {1, 2}, {2, 13}}));
    EXPECT_EQ(c->LeftAxis().Title().Caption, "Magnitude");
  };
  ShowVector(&v, "Spectrum", false);
  EXPECT_EQ(spy.Runs, 1);
  EXPECT_TRUE(v.Complex());
  EXPECT_EQ(v.Length(), 3);
}

TEST(ShowMatrix, ShowsAGridWithItsPaletteInTheLegend) {
  ModalSpy spy;
  TZundra a;
  a.SetIt(4, 6, false, {0, 1, 2,  3,  4,  5,  1, 2, 3,  4,  5,  6,  2, 3, 4,  5,  6,  7,
                        3, 4, 5, 6, 7, 8});
  TZundraGridSeries* shown = nullptr;
  spy.Look = [&](TViewerForm& w) {
    EXPECT_EQ(w.Caption(), "Matrix values");
    TChart* c = w.Chart();
    ASSERT_EQ(c->SeriesCount(), 1);
    auto* s = dynamic_cast<TZundraGridSeries*>(c->Series(0));
    ASSERT_NE(s, nullptr);
    shown = s;
    EXPECT_EQ(s->Matrix(), &a);
    EXPECT_EQ(c->Title().Text, "Value");
    EXPECT_TRUE(c->Legend().Visible);
    EXPECT_TRUE(c->BottomAxis().OtherSide());
    for (TChartAxis* axis : {&c->BottomAxis(), &c->LeftAxis()}) {
      EXPECT_EQ(axis->Title().Caption, "Index");
      EXPECT_EQ(axis->Increment(), 1);
      EXPECT_FALSE(axis->Automatic());
      EXPECT_EQ(axis->Minimum(), -0.5);  // the whole edge cells
    }
    EXPECT_EQ(c->BottomAxis().Maximum(), 5.5);
    EXPECT_EQ(c->LeftAxis().Maximum(), 3.5);
    const QImage picture = w.grab().toImage();
    SaveTestPicture(picture, "viewer_matrix.png");
    ASSERT_FALSE(c->BottomAxis().TickValues().empty());
    EXPECT_EQ(c->BottomAxis().TickValues().front(), 0);  // rows and columns, no fractions
    EXPECT_EQ(s->LegendItemCount(), 10);
    EXPECT_EQ(s->LegendItemText(0), "8");
    // Matrix row 0 at the top: its first value, the smallest, is navy.
    EXPECT_TRUE(IsColor(picture, s->CalcXPosValue(0.25), s->CalcYPosValue(2.75), clNavy));
    EXPECT_TRUE(IsColor(picture, s->CalcXPosValue(4.75), s->CalcYPosValue(0.25), clWhite));
  };
  ShowMatrix(&a, "");
  EXPECT_EQ(spy.Runs, 1);
  // After the modal run the series no longer refers to the caller's matrix.
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->Matrix(), nullptr);
}

// A complex matrix is shown by its magnitudes under the title "Magnitude".
TEST(ShowMatrix, ShowsTheMagnitudesOfAComplexMatrix) {
  ModalSpy spy;
  TZundra a;
  a.SetIt(1, 2, true, {3, 4, 6, -8});
  spy.Look = [](TViewerForm& w) {
    EXPECT_EQ(w.Caption(), "Bicoherence");
    TChart* c = w.Chart();
    EXPECT_EQ(c->Title().Text, "Magnitude");
    auto* s = dynamic_cast<TZundraGridSeries*>(c->Series(0));
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->Matrix(), nullptr);
    EXPECT_FALSE(s->Matrix()->Complex());
    EXPECT_EQ(s->Matrix()->Values(0, 0), 5);
    EXPECT_EQ(s->Matrix()->Values(0, 1), 10);
  };
  ShowMatrix(&a, "Bicoherence");
  EXPECT_EQ(spy.Runs, 1);
  EXPECT_TRUE(a.Complex());
}

// One window serves every call; each call replaces the series and sets the chart up for its kind.
TEST(ViewerWindow, IsOneWindowWhoseChartEachCallSetsUpAgain) {
  ModalSpy spy;
  TZundra a;
  a.SetIt(2, 2, false, {1, 2, 3, 4});
  TVec v;
  SetReal(v, {0.1, 0.2, 0.3});
  TViewerForm* first = nullptr;
  spy.Look = [&](TViewerForm& w) {
    first = &w;
    w.Chart()->ToImage();
    w.Chart()->ZoomRect(QRect(100, 100, 80, 80));  // the user zooms in
    EXPECT_TRUE(w.Chart()->Zoomed());
  };
  ShowMatrix(&a, "A");
  spy.Look = [&](TViewerForm& w) {
    EXPECT_EQ(&w, first);
    TChart* c = w.Chart();
    ASSERT_EQ(c->SeriesCount(), 1);
    EXPECT_NE(dynamic_cast<TFastLineSeries*>(c->Series(0)), nullptr);
    EXPECT_TRUE(c->Title().Text.empty());
    EXPECT_FALSE(c->Legend().Visible);
    EXPECT_FALSE(c->BottomAxis().OtherSide());
    EXPECT_TRUE(c->LeftAxis().Automatic());
    EXPECT_EQ(c->LeftAxis().Increment(), 0);  // not the matrix' index step
    EXPECT_EQ(c->BottomAxis().Maximum(), 2);
    EXPECT_FALSE(c->Zoomed());
  };
  ShowVector(&v, "", false);
  EXPECT_EQ(spy.Runs, 2);
  EXPECT_EQ(ViewerWindow(), first);
}

TEST(ViewerWindow, TakesItsPlacementFromTheSettings) {
  TempFolder dir;
  EnvOverride config("ZUNDRA_CONFIG_DIR", dir.Path().c_str());
  delete ViewerWindow();  // the next call makes it anew and reads the settings
  {
    TRegIniFile ini(DefaultRegistryPath);
    ini.WriteInteger("DrawIt", "Left", 40);
    ini.WriteInteger("DrawIt", "Top", 30);
    ini.WriteInteger("DrawIt", "Width", 520);
  }
  TViewerForm* w = ViewerWindow();
  EXPECT_EQ(w->geometry().left(), 40);
  EXPECT_EQ(w->geometry().top(), 30);
  EXPECT_EQ(w->width(), 520);
  EXPECT_EQ(w->height(), 420);  // no stored height: the window's own
  EXPECT_EQ(w->Chart()->width(), 520);
}

// Empty values open the viewer on an empty chart.
TEST(ViewerWindow, EmptyValuesShowAnEmptyChart) {
  ModalSpy spy;
  spy.Look = [](TViewerForm& w) {
    EXPECT_EQ(w.Chart()->SeriesCount(), 1);
    EXPECT_FALSE(w.grab().toImage().isNull());
  };
  TVec v;
  ShowVector(&v, "", true);
  TZundra a;
  ShowMatrix(&a, "");
  EXPECT_EQ(spy.Runs, 2);
}

TEST(ViewerWindow, NilArgumentsRaiseBeforeAnyWindowOpens) {
  ModalSpy spy;
  EXPECT_EQ(MessageOf([] { ShowVector(nullptr, "", false); }), "Vec = nil");
  EXPECT_EQ(MessageOf([] { ShowMatrix(nullptr, ""); }), "A = nil");
  EXPECT_EQ(spy.Runs, 0);
}

// ---- The value window's Chart menu entries ----

namespace {

// What the viewer showed: the line's points, or the grid's values and shape.
struct Shown {
  TPoints Line;
  int Rows = -1, Cols = -1;
  std::vector<double> Grid;
};

// A value window on M (modeless, its settings in a folder of the test's own) and the viewer runs
// its Chart menu entries lead to.
class ChartMenuTest : public ::testing::Test {
protected:
  TempFolder Folder;
  EnvOverride Config{"ZUNDRA_CONFIG_DIR", Folder.Path().c_str()};
  ModalSpy Spy;
  std::vector<Shown> Views;

  void SetUp() override {
    Spy.Look = [this](TViewerForm& w) {
      Shown s;
      TChartSeries* series = w.Chart()->Series(0);
      if (auto* grid = dynamic_cast<TZundraGridSeries*>(series)) {
        s.Rows = grid->Matrix()->Rows();
        s.Cols = grid->Matrix()->Cols();
        s.Grid.assign(grid->Matrix()->Values(), grid->Matrix()->Values() + s.Rows * s.Cols);
      } else {
        s.Line = Points(*series);
      }
      Views.push_back(s);
    };
  }
  std::unique_ptr<TQuorbelEditForm> Open(TZundra& M) {
    auto form = std::make_unique<TQuorbelEditForm>(nullptr);
    form->ShowValues(&M, "Values", false, false);
    return form;
  }
  // The entry with the given caption, its enabled state brought up to date.
  static QAction* Entry(TQuorbelEditForm& Form, const std::string& Caption) {
    Form.UpdateActions();
    for (int i = 0; i < Form.ChartItemCount(); ++i)
      if (Form.ChartItems(i)->Action()->text().toStdString() == Caption) return Form.ChartItems(i)->Action();
    ADD_FAILURE() << "no entry " << Caption;
    return nullptr;
  }
};

}  // namespace

TEST_F(ChartMenuTest, BothEntriesAreRegisteredInOrder) {
  TZundra m;
  m.SetIt(2, 2, false, {1, 2, 3, 4});
  auto form = Open(m);
  ASSERT_EQ(form->ChartItemCount(), 2);
  EXPECT_EQ(form->ChartItems(0)->Action()->text(), "Series in rows");
  EXPECT_EQ(form->ChartItems(1)->Action()->text(), "Series in cols");
  EXPECT_TRUE(form->ChartMenu->menuAction()->isVisible());
}

// One row or column becomes a line over its index; several become a grid, the columns transposed
// so that each column is a grid row.
TEST_F(ChartMenuTest, EntriesPlotRowsAndColumns) {
  struct TCase {
    const char* Name;
    int Rows, Cols;
    std::vector<double> Values;
    const char* Entry;
    bool Enabled;
    Shown Expected;
  };
  const std::vector<TCase> cases = {
      {"rows of 2x3", 2, 3, {1, 2, 3, 4, 5, 6}, "Series in rows", true, {{}, 2, 3, {1, 2, 3, 4, 5, 6}}},
      {"cols of 2x3", 2, 3, {1, 2, 3, 4, 5, 6}, "Series in cols", true, {{}, 3, 2, {1, 4, 2, 5, 3, 6}}},
      {"rows of 1x3", 1, 3, {7, 8, 9}, "Series in rows", true, {{{0, 7}, {1, 8}, {2, 9}}, -1, -1, {}}},
      {"cols of 1x3", 1, 3, {7, 8, 9}, "Series in cols", false, {}},
      {"cols of 3x1", 3, 1, {7, 8, 9}, "Series in cols", true, {{{0, 7}, {1, 8}, {2, 9}}, -1, -1, {}}},
      {"rows of 3x1", 3, 1, {7, 8, 9}, "Series in rows", false, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Views.clear();
    TZundra m;
    m.SetIt(c.Rows, c.Cols, false, std::span<const double>(c.Values));
    auto form = Open(m);
    QAction* entry = Entry(*form, c.Entry);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->isEnabled(), c.Enabled);
    if (!c.Enabled) continue;
    entry->trigger();
    ASSERT_EQ(Views.size(), 1u);
    EXPECT_EQ(Views[0].Line, c.Expected.Line);
    EXPECT_EQ(Views[0].Rows, c.Expected.Rows);
    EXPECT_EQ(Views[0].Cols, c.Expected.Cols);
    EXPECT_EQ(Views[0].Grid, c.Expected.Grid);
  }
}

// A vector's window (one column) plots it as a line with "Series in cols"; while the window is
// editable the values come from the grid, typed changes included.
TEST_F(ChartMenuTest, AnEditableVectorWindowPlotsWhatTheGridHolds) {
  TVec v;
  SetReal(v, {1, 2, 3});
  std::unique_ptr<TQuorbelEditForm> form(ViewValues(&v, "Values", false, false));
  form->setAttribute(Qt::WA_DeleteOnClose, false);
  EXPECT_FALSE(Entry(*form, "Series in rows")->isEnabled());
  form->SetEditable(true);
  form->StringGrid1->SetCells(1, 2, "20");  // row 1 of the values
  Entry(*form, "Series in cols")->trigger();
  ASSERT_EQ(Views.size(), 1u);
  EXPECT_EQ(Views[0].Line, (TPoints{{0, 1}, {1, 20}, {2, 3}}));
  EXPECT_EQ(v.Values()[1], 2);  // a modeless window leaves the vector alone
}

// "Define spectral lines" (the bispectrum window's value window on its frequency lines: one narrow
// column) opens wide enough for its whole menu bar, "Chart" included, with no "»" that hides a
// menu. Rendered as "value_window_menu_<scale in percent>.png".
TEST_F(ChartMenuTest, AValueWindowOfOneColumnShowsItsWholeMenuBar) {
  TVec lines;
  lines.Size(128, false);
  for (int i = 0; i < 128; ++i) lines.SetValues(i, 2.0 * i);
  std::unique_ptr<TQuorbelEditForm> form(ViewValues(&lines, "Define spectral lines", false, false));
  ASSERT_TRUE(form->isVisible());
  QApplication::processEvents();
  QMenuBar& bar = *form->MainMenu;
  ASSERT_TRUE(form->ChartMenu->menuAction()->isVisible());
  for (QAction* menu : bar.actions()) {
    if (!menu->isVisible()) continue;
    SCOPED_TRACE(menu->text().toStdString());
    const QRect at = bar.actionGeometry(menu);
    EXPECT_FALSE(at.isEmpty());
    EXPECT_TRUE(bar.rect().contains(at));
  }
  auto* more = bar.findChild<QToolButton*>("qt_menubar_ext_button");
  EXPECT_TRUE(!more || !more->isVisible());
  const std::string scale = std::to_string(std::lround(form->devicePixelRatioF() * 100));
  SaveTestPicture(form->grab().toImage(), "value_window_menu_" + scale + ".png");
  form->close();
}
