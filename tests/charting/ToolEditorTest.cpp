// The editor windows of the mark tools and the axis scale tool, opened by class name and driven
// with QTest; their pages are rendered to pictures in the build folder.
#include "charting/AxisScaleToolEdit.h"
#include "charting/SignalMarkToolEdit.h"
#include "charting/SpectrumMarkToolEdit.h"
#include "platform/chart/Gallery.h"
#include "platform/chart/Series.h"
#include "platform/gui/Dialogs.h"
#include "tests/support/GuiTestHelpers.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Clicks a check box on its indicator (a box wider than its text takes clicks only there).
void ClickBox(QCheckBox* Box) { QTest::mouseClick(Box, Qt::LeftButton, {}, QPoint(6, Box->height() / 2)); }

// A check box and the setting it names.
struct TBoxSetting {
  // Shown in the failure message, so a failing check names the box it concerns.
  std::string Name;
  QCheckBox* Box;
  // Reads the current value from the tool or axis, so it must be called after each click, not
  // captured once.
  std::function<bool()> Setting;
};

// Clicks each box in turn: its own setting follows it, every other setting stays.
void ExpectEachBoxEditsItsOwnSetting(const std::vector<TBoxSetting>& Boxes) {
  for (const TBoxSetting& clicked : Boxes) {
    SCOPED_TRACE(clicked.Name);
    std::vector<bool> before;
    // Takes a snapshot of every setting before the click, so the loop below can check that nothing
    // else changed.
    for (const TBoxSetting& b : Boxes) before.push_back(b.Setting());
    ClickBox(clicked.Box);
    // The setting must now equal the box's new checked state, whichever way the click flipped it.
    EXPECT_EQ(clicked.Setting(), clicked.Box->isChecked());
    // Only the clicked entry may differ from its snapshot; e.g. before {true, false} and a click
    // on the second box, the expected values are {true, true}.
    for (size_t j = 0; j < Boxes.size(); ++j)
      EXPECT_EQ(Boxes[j].Setting(), before[j] != (&Boxes[j] == &clicked)) << Boxes[j].Name;
  }
}

// Renders every page of an editor to "<Name>_<page>.png".
void SavePages(TForm& Editor, QTabWidget* Pages, const std::string& Name) {
  // Sized to its contents first, so the grabbed pictures show the whole window.
  Editor.adjustSize();
  // Without a tab widget the loop runs once and the file name gets no page suffix.
  for (int i = 0; i < (Pages ? Pages->count() : 1); ++i) {
    if (Pages) Pages->setCurrentIndex(i);
    const std::string page = Pages ? "_" + Pages->tabText(i).toStdString() : "";
    // A non-empty result is taken to mean the picture was written.
    EXPECT_FALSE(SaveTestPicture(Editor.grab().toImage(), Name + page + ".png").empty());
  }
}

// Two spectra, each in its own series, a stem series for the marks and a spectrum mark tool.
struct TSpectrumEditorFixture : ::testing::Test {
  // Declared first so it is constructed before the components below that are created with it as
  // owner.
  TComponent Owner{nullptr};
  TSpectrumChart* Chart = new TSpectrumChart(&Owner);
  TSpectrum* A = new TSpectrum(&Owner);
  TSpectrum* B = new TSpectrum(&Owner);
  TLineSeries* LineA = new TLineSeries(&Owner);
  TLineSeries* LineB = new TLineSeries(&Owner);
  TPointSeries* Marks = new TPointSeries(&Owner);
  TSpectrumMarkTool* Tool = new TSpectrumMarkTool(&Owner);
  // Declared after Owner, so members are destroyed in reverse order and the editor is destroyed
  // before Owner.
  std::unique_ptr<TForm> Editor;

  void SetUp() override {
    MakePlain(*Chart, 600, 300);
    // A peaks at bin 30 and B at bin 70, far enough apart that a found peak shows which spectrum
    // was searched.
    for (auto [s, line, peak, title] : {std::tuple{A, LineA, 30, "Spectrum A"}, std::tuple{B, LineB, 70, "Spectrum B"}}) {
      s->SetUsesInputs(false);
      s->SetLength(100);
      s->SetSamplingFrequency(200);
      // A triangle eight bins wide on each side with a floor of 0.01; for A, bin 34 gets 1 - 4/8 =
      // 0.5, and bin 40 gets the floor.
      for (int i = 0; i < 100; ++i) s->Amplt()->SetValues(i, std::max(0.01, 1 - std::abs(i - peak) / 8.0));
      line->SetTitle(title);
      line->SetParentChart(Chart);
      Chart->Spectrums()->Add()->SetInput(s);
      // Updated after it is bound to the chart's spectrum list.
      s->Update();
    }
    Marks->SetTitle("Marks");
    Marks->SetParentChart(Chart);
    Tool->SetParentChart(Chart);
    Tool->SetSeries(LineA);
    Tool->SetMarkSeries(Marks);
    // The editor is picked from the tool's class; a null result stops the test here through the
    // ASSERT.
    Editor.reset(CreateChartItemEditor(Tool, nullptr));
    ASSERT_NE(Editor, nullptr);
    Editor->show();
  }
  // A reference dynamic_cast throws std::bad_cast if the editor is of another class.
  TSpectrumMarkToolEditor& Window() { return dynamic_cast<TSpectrumMarkToolEditor&>(*Editor); }
};

}  // namespace

TEST_F(TSpectrumEditorFixture, OpensByClassNameShowingTheTool) {
  EXPECT_EQ(Window().Caption(), "Spectrum mark tool");
  EXPECT_EQ(Window().SpectrumTool(), Tool);
  // The boxes list the chart's series in the order they were added: LineA, LineB, then Marks.
  ASSERT_EQ(Window().SeriesBox->count(), 3);
  EXPECT_EQ(Window().SeriesBox->itemText(1), "Spectrum B");
  EXPECT_EQ(Window().SeriesBox->currentIndex(), 0);
  // Index 2 is Marks, the series set as the tool's mark series.
  EXPECT_EQ(Window().MarkSeriesBox->currentIndex(), 2);
  EXPECT_EQ(Window().MarkModeBox->currentText(), "Single peak");
  EXPECT_EQ(Window().MarkTypeBox->currentText(), "Amplitude");
  EXPECT_EQ(Window().FreqFormatEdit->text(), "0.00#");
  EXPECT_TRUE(Window().CursorActiveBox->isChecked());
  EXPECT_TRUE(Window().DoubleClickClearBox->isChecked());
  EXPECT_TRUE(Window().LabelHeadersBox->isChecked());
  EXPECT_FALSE(Window().PeakFilterBox->isChecked());
  EXPECT_FALSE(Window().PeakZoomBandBox->isChecked());
  std::vector<std::string> pages;
  for (int i = 0; i < Window().Pages->count(); ++i) pages.push_back(Window().Pages->tabText(i).toStdString());
  EXPECT_EQ(pages, (std::vector<std::string>{"Configuration", "Display", "Interface"}));
}

// A window a user can close without a window manager: a visible "Close" button, and Escape, also
// while it runs modally; its title is words.
TEST_F(TSpectrumEditorFixture, ClosesWithItsButtonOrEscape) {
  EXPECT_EQ(Window().Caption(), "Spectrum mark tool");
  // Found by object name, so the button must keep that name.
  auto* close = Window().findChild<QPushButton*>("CloseButton");
  ASSERT_NE(close, nullptr);
  EXPECT_TRUE(close->isVisible());
  EXPECT_EQ(close->text(), "Close");
  close->click();
  EXPECT_FALSE(Window().isVisible());
  Window().show();
  QTest::keyClick(Window().SeriesBox, Qt::Key_Escape);  // from a control of the window, too
  EXPECT_FALSE(Window().isVisible());
  // Real modal dialogs for this scope, so ShowModal below runs a modal loop that only the timed
  // Escape ends.
  TDialogSeamsScope modal(QtDialogSeams());
  // A zero-delay timer fires only once the modal loop processes events, so the key press lands
  // inside it.
  QTimer::singleShot(0, &Window(), [this] { QTest::keyClick(&Window(), Qt::Key_Escape); });
  EXPECT_EQ(Window().ShowModal(), mrCancel);
}

TEST_F(TSpectrumEditorFixture, EachCheckBoxEditsTheSettingItNames) {
  const std::vector<TBoxSetting> boxes{
      {"Cursor active", Window().CursorActiveBox, [this] { return Tool->CursorActive(); }},
      {"Label headers", Window().LabelHeadersBox, [this] { return Tool->LabelHeaders(); }},
      {"Clear peaks on double click", Window().DoubleClickClearBox, [this] { return Tool->DoubleClickClear(); }},
      {"Digital filter clicked peaks", Window().PeakFilterBox, [this] { return Tool->PeakFilterMode(); }},
      {"Peak search band follows zoom", Window().PeakZoomBandBox, [this] { return Tool->PeakZoomBand(); }},
  };
  // Each page is checked on its own, and only boxes visible on it are clicked, since a click on a
  // hidden widget tests nothing.
  for (int page = 0; page < Window().Pages->count(); ++page) {
    Window().Pages->setCurrentIndex(page);
    std::vector<TBoxSetting> shown;
    for (const TBoxSetting& b : boxes)
      if (b.Box->isVisible()) shown.push_back(b);
    ExpectEachBoxEditsItsOwnSetting(shown);
  }
  ClickBox(Window().DisplayCoordinatesBox);  // no effect
}

TEST_F(TSpectrumEditorFixture, BoxesEditsAndButtonsWriteTheToolAtOnce) {
  // In this box index 2 stands for mmSideBand; the writes below are checked at once, with no OK or
  // apply step.
  Window().MarkModeBox->setCurrentIndex(2);
  EXPECT_EQ(Tool->MarkMode(), mmSideBand);
  Window().MarkTypeBox->setCurrentIndex(2);
  EXPECT_EQ(Tool->MarkType(), mtAmpltPhase);
  Window().Pages->setCurrentIndex(1);
  // Cleared first, so the typed text is the whole format.
  Window().AmpltFormatEdit->clear();
  QTest::keyClicks(Window().AmpltFormatEdit, "0.0");
  EXPECT_EQ(Tool->AmpltFormat(), "0.0");
  // Removes the last character of the phase format, which is expected to read "0.00" afterwards.
  QTest::keyClick(Window().PhaseFormatEdit, Qt::Key_Backspace);
  EXPECT_EQ(Tool->PhaseFormat(), "0.00");
  // Typed at the end of "0.00#", which gives "0.00##".
  QTest::keyClicks(Window().FreqFormatEdit, "#");
  EXPECT_EQ(Tool->FreqFormat(), "0.00##");
  Window().Pages->setCurrentIndex(0);
  Window().MarkSeriesBox->setCurrentIndex(1);
  EXPECT_EQ(Tool->MarkSeries(), LineB);
  // Set back to Marks, so the Clear button below acts on a mark series again.
  Window().MarkSeriesBox->setCurrentIndex(2);
  // The mark goes into A, the spectrum bound through LineA, so Clear must empty A's list.
  A->Marks().Add({30, 1, 0, 0});
  QTest::mouseClick(Window().ClearButton, Qt::LeftButton);
  EXPECT_EQ(A->Marks().Count(), 0);
}

TEST_F(TSpectrumEditorFixture, AnotherSpectrumSeriesMovesTheToolAndItsPreviews) {
  Chart->show();
  // Rendered once so the axes have positions before CalcPosValue is used below.
  Chart->ToImage();
  Window().SeriesBox->setCurrentIndex(1);
  EXPECT_EQ(Tool->Series(), LineB);
  EXPECT_EQ(Tool->BoundSpectrum(), B);
  const int y = Chart->ChartRect().center().y();
  // Bin 65 lies inside B's triangle (70 - 5), so the cursor's single peak search should land on
  // 70.
  QTest::mouseMove(Chart, QPoint(Chart->BottomAxis().CalcPosValue(65), y));
  EXPECT_EQ(Marks->XValues().Data(), (std::vector<double>{70}));  // B's peak, not A's
}

TEST_F(TSpectrumEditorFixture, FilterPeaksWithoutABoundSpectrumDoesNothing) {
  // Removing the only input bound through LineA leaves the tool with no spectrum to filter.
  Chart->Spectrums()->Items(0)->SetInput(nullptr);
  QTest::mouseClick(Window().FilterButton, Qt::LeftButton);  // a failure would show a message box
  EXPECT_EQ(Tool->BoundSpectrum(), nullptr);
}

TEST_F(TSpectrumEditorFixture, PagesRenderToPictures) { SavePages(Window(), Window().Pages, "spectrum_mark_tool_editor"); }

namespace {

struct TSignalEditorFixture : ::testing::Test {
  TComponent Owner{nullptr};
  TSignalChart* Chart = new TSignalChart(&Owner);
  TLineSeries* Line = new TLineSeries(&Owner);
  TPointSeries* Marks = new TPointSeries(&Owner);
  TSignalMarkTool* Tool = new TSignalMarkTool(&Owner);
  std::unique_ptr<TForm> Editor;

  void SetUp() override {
    Line->SetParentChart(Chart);
    Marks->SetParentChart(Chart);
    Tool->SetParentChart(Chart);
    Tool->SetSeries(Line);
    Tool->SetMarkSeries(Marks);
    // Both settings are set away from the values tested in the Spectrum fixture, so the editor
    // must read them from the tool.
    Tool->SetDoubleClickClear(false);
    Tool->SetMarkMode(tmZeroCrossing);
    Editor.reset(CreateChartItemEditor(Tool, nullptr));
    ASSERT_NE(Editor, nullptr);
    Editor->show();
  }
  TSignalMarkToolEditor& Window() { return dynamic_cast<TSignalMarkToolEditor&>(*Editor); }
};

}  // namespace

TEST_F(TSignalEditorFixture, ShowsTheToolAndEachBoxEditsItsOwnSetting) {
  EXPECT_EQ(Window().Caption(), "Signal mark tool");
  EXPECT_FALSE(Window().DoubleClickClearBox->isChecked());
  EXPECT_EQ(Window().MarkModeBox->currentText(), "Zero crossing");
  EXPECT_EQ(Window().SeriesBox->currentIndex(), 0);
  // Index 1 is Marks; the chart holds only Line and Marks.
  EXPECT_EQ(Window().MarkSeriesBox->currentIndex(), 1);
  ExpectEachBoxEditsItsOwnSetting({
      {"Cursor active", Window().CursorActiveBox, [this] { return Tool->CursorActive(); }},
      {"Clear peaks on double click", Window().DoubleClickClearBox, [this] { return Tool->DoubleClickClear(); }},
  });
  // "Limit peak search band on zoom" names no setting of a signal tool: it edits none.
  Window().Pages->setCurrentIndex(1);
  EXPECT_FALSE(Window().ZoomBandBox->isEnabled());
  const bool before = Tool->DoubleClickClear();
  // A disabled box must take the click without changing any tool setting.
  ClickBox(Window().ZoomBandBox);
  EXPECT_EQ(Tool->DoubleClickClear(), before);
  // Typed after the existing "0.00#".
  QTest::keyClicks(Window().TimeFormatEdit, "0");
  EXPECT_EQ(Tool->TimeFormat(), "0.00#0");
  Window().MarkModeBox->setCurrentIndex(1);
  EXPECT_EQ(Tool->MarkMode(), tmMinimum);
}

TEST_F(TSignalEditorFixture, PagesRenderToPictures) { SavePages(Window(), Window().Pages, "signal_mark_tool_editor"); }

namespace {

struct TAxisEditorFixture : ::testing::Test {
  TComponent Owner{nullptr};
  TChart* Chart = new TChart(&Owner);
  TAxisScaleTool* Tool = new TAxisScaleTool(&Owner);
  std::unique_ptr<TForm> Editor;

  // Not in SetUp: each test sets up the tool first, and the editor reads it as it opens.
  void Open() {
    Editor.reset(CreateChartItemEditor(Tool, nullptr));
    ASSERT_NE(Editor, nullptr);
    Editor->show();
  }
  TAxisScaleToolEditor& Window() { return dynamic_cast<TAxisScaleToolEditor&>(*Editor); }
};

}  // namespace

TEST_F(TAxisEditorFixture, ShowsTheToolAndItsAxisAndWritesThemAtOnce) {
  Tool->SetParentChart(Chart);
  Tool->SetAxis(&Chart->LeftAxis());
  Tool->SetAxisScaleMode(amPeakHold);
  Tool->SetUpperMargin(15);
  // The axis is changed directly, so the editor's box must reflect the axis and not only the tool.
  Chart->LeftAxis().SetAutomaticMaximum(false);
  Open();
  EXPECT_EQ(Window().AxisBox->currentText(), "Left");
  EXPECT_EQ(Window().ScaleModeBox->currentText(), "Peak hold");
  EXPECT_EQ(Window().UpperMarginEdit->value(), 15);
  EXPECT_EQ(Window().UpperMarginEdit->maximum(), 1000);
  EXPECT_TRUE(Window().AutomaticMinimumBox->isChecked());
  EXPECT_FALSE(Window().AutomaticMaximumBox->isChecked());
  ExpectEachBoxEditsItsOwnSetting({
      {"Automatic minimum", Window().AutomaticMinimumBox, [this] { return Chart->LeftAxis().AutomaticMinimum(); }},
      {"Automatic maximum", Window().AutomaticMaximumBox, [this] { return Chart->LeftAxis().AutomaticMaximum(); }},
      {"Data is frequency spectrum", Window().DataIsSpectrumBox, [this] { return Tool->DataIsSpectrum(); }},
  });
  // Index 2 maps to amAuto here; without an axis, in the next test, the same choice is not
  // written.
  Window().ScaleModeBox->setCurrentIndex(2);
  EXPECT_EQ(Tool->AxisScaleMode(), amAuto);
  Window().LowerMarginEdit->clear();
  QTest::keyClicks(Window().LowerMarginEdit, "25");
  EXPECT_EQ(Tool->LowerMargin(), 25);
  Window().AxisBox->setCurrentIndex(1);
  EXPECT_EQ(Tool->Axis(), &Chart->BottomAxis());
  Tool->SetAxisScaleMode(amPeakHold);
  // Rendered while in peak hold, so a maximum can be recorded before Reset clears it.
  Chart->ToImage();
  QTest::mouseClick(Window().ResetButton, Qt::LeftButton);
  // Reset puts the held maximum back to the most negative finite double, so any value seen
  // afterwards replaces it.
  EXPECT_EQ(Tool->HeldMaximum(), -1.797693134862315e308);
  Editor->adjustSize();
  SaveTestPicture(Editor->grab().toImage(), "axis_scale_tool_editor.png");
}

TEST_F(TAxisEditorFixture, WithoutAnAxisOnlyTheMarginsAreWritten) {
  Tool->SetParentChart(Chart);
  Open();
  // With no axis the axis box has no current item.
  EXPECT_EQ(Window().AxisBox->currentIndex(), -1);
  Window().ScaleModeBox->setCurrentIndex(2);
  // With no axis the chosen mode is not written: the tool stays at amNone.
  EXPECT_EQ(Tool->AxisScaleMode(), amNone);
  ClickBox(Window().DataIsSpectrumBox);
  // The spectrum flag is not written either without an axis, while the margin below is.
  EXPECT_FALSE(Tool->DataIsSpectrum());
  Window().UpperMarginEdit->setValue(30);
  EXPECT_EQ(Tool->UpperMargin(), 30);
}
