/*
 * Tests for the stem series' editor. The fixture attaches a stem series with a Y origin of 2.6 to
 * a chart, builds its editor through CreateChartItemEditor and adds it to a tab widget. The tests
 * then drive the editor's controls and check that the series changes at once. The colour dialog
 * and the modal pen editor are replaced through the dialog seams, so no real window waits for
 * input.
 */
#include "charting/SignalDiscreteSeriesEdit.h"
#include "platform/chart/ChartEditors.h"
#include "platform/chart/Gallery.h"
#include "platform/gui/Dialogs.h"
#include "tests/support/GuiTestHelpers.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace {

// Editor is declared after Tabs, so it is destroyed first, while the tab widget it sits in still
// exists.
struct TEditorFixture : ::testing::Test {
  TComponent Owner{nullptr};
  TChart* Chart = new TChart(&Owner);
  TSignalDiscreteSeries* Series = new TSignalDiscreteSeries(&Owner);
  QTabWidget Tabs;
  std::unique_ptr<TForm> Editor;

  void SetUp() override {
    Series->SetParentChart(Chart);
    // A non-whole origin lets the test check that the integer spin box shows it rounded, 2.6 to 3.
    Series->SetYOrigin(2.6);
    Editor.reset(CreateChartItemEditor(Series, nullptr, &Tabs));
    ASSERT_NE(Editor, nullptr);
    Tabs.addTab(Editor.get(), "Series");
    Tabs.show();
    Editor->show();
  }
  // The static_cast assumes the editor created for this series is a TSignalDiscreteSeriesEditor;
  // nothing checks this.
  TSignalDiscreteSeriesEditor& Window() { return static_cast<TSignalDiscreteSeriesEditor&>(*Editor); }
};

}  // namespace

TEST_F(TEditorFixture, OpensByClassNameShowingTheSeries) {
  EXPECT_EQ(Window().Series(), Series);
  EXPECT_FALSE(Window().UseOriginBox->isChecked());
  EXPECT_EQ(Window().OriginEdit->value(), 3);  // YOrigin rounded
  EXPECT_FALSE(Window().OriginEdit->isEnabled());
  EXPECT_TRUE(Window().ColorButton->isEnabled());
  ASSERT_NE(Window().PointerPage(), nullptr);
  // The fixture adds only the "Series" tab, so the second tab, "Point", comes from the editor.
  EXPECT_EQ(Tabs.count(), 2);
  EXPECT_EQ(Tabs.tabText(1), "Point");
}

TEST_F(TEditorFixture, ControlsWriteTheSeriesAtOnce) {
  QTest::mouseClick(Window().UseOriginBox, Qt::LeftButton);
  EXPECT_TRUE(Series->UseYOrigin());
  EXPECT_TRUE(Window().OriginEdit->isEnabled());
  Window().OriginEdit->setValue(7);
  EXPECT_EQ(Series->YOrigin(), 7);
  QTest::mouseClick(Window().ColorEachBox, Qt::LeftButton);
  EXPECT_TRUE(Series->ColorEachPoint());
  EXPECT_FALSE(Window().ColorButton->isEnabled());
  // The second click turns ColorEachPoint off again, so the colour button is enabled before it is
  // clicked.
  QTest::mouseClick(Window().ColorEachBox, Qt::LeftButton);
  TDialogSeams seams = DialogSeams();
  seams.ColorDialog = [](TColorDialogRequest& R) {
    R.Color = clNavy;
    return true;
  };
  TDialogSeamsScope scope(seams);
  QTest::mouseClick(Window().ColorButton, Qt::LeftButton);
  EXPECT_EQ(Series->SeriesColor(), clNavy);
}

TEST_F(TEditorFixture, LinesEditsTheStemPenOnOkOnly) {
  TDialogSeams seams = DialogSeams();
  int answer = mrOk;
  // The replacement sets width 3 and a dotted style, then returns answer, so one handler serves
  // both the OK and the Cancel case.
  seams.ShowModal = [&](TForm& Form) {
    auto& pen = dynamic_cast<TChartPenEditor&>(Form);
    pen.WidthEdit->setValue(3);
    pen.StyleBox->setCurrentIndex(psDot);
    return answer;
  };
  TDialogSeamsScope scope(seams);
  QTest::mouseClick(Window().LinesButton, Qt::LeftButton);
  EXPECT_EQ(Series->LinePen().Width, 3);
  EXPECT_EQ(Series->LinePen().Style, psDot);
  answer = mrCancel;
  // The width goes back to 1 first, so a cancelled dialog that leaked its width 3 would show.
  Series->LinePen().Width = 1;
  QTest::mouseClick(Window().LinesButton, Qt::LeftButton);
  EXPECT_EQ(Series->LinePen().Width, 1);
}

TEST_F(TEditorFixture, ThePointerPageEditsTheMarkers) {
  TSeriesPointerEditor& page = *Window().PointerPage();
  page.WidthEdit->setValue(6);
  page.VisibleBox->setChecked(false);
  EXPECT_EQ(Series->Pointer().HorizSize, 6);
  EXPECT_FALSE(Series->Pointer().Visible);
}

// Pictures of the stem series' editor and the pen editor, left in the build folder for a look.
TEST_F(TEditorFixture, EditorWindowsRenderToPictures) {
  Tabs.adjustSize();
  EXPECT_FALSE(SaveTestPicture(Tabs.grab().toImage(), "stem_series_editor.png").empty());
  TChartPenEditor pen(nullptr);
  pen.show();
  pen.adjustSize();
  EXPECT_FALSE(SaveTestPicture(pen.grab().toImage(), "chart_pen_editor.png").empty());
}
