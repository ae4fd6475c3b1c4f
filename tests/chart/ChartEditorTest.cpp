// The chart editor window: the series list in drawing order, moving a series to the first place,
// visibility, title and colour of a series, the chart title and the axis ranges.
#include "platform/chart/ChartEditor.h"

#include "platform/chart/Series.h"
#include "platform/gui/Dialogs.h"
#include "tests/support/GuiTestHelpers.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <cmath>

namespace {

struct TEditorFixture : ::testing::Test {
  TComponent Owner{nullptr};
  TChart* Chart = new TChart(&Owner);
  std::vector<TFastLineSeries*> Series;
  std::vector<std::string> Shown;

  TEditorFixture() {
    for (const char* title : {"A", "B", "C"}) {
      Series.push_back(new TFastLineSeries(&Owner));
      Series.back()->SetTitle(title);
      Series.back()->SetParentChart(Chart);
    }
  }
  std::vector<std::string> Order() const {
    std::vector<std::string> order;
    for (int i = 0; i < Chart->SeriesCount(); ++i) order.push_back(Chart->Series(i)->Title());
    return order;
  }
};

}  // namespace

TEST_F(TEditorFixture, MovesTheSelectedSeriesToTheFirstPlaceUpAndDown) {
  TChartEditorForm form(nullptr, Chart);
  form.SeriesList->setCurrentRow(2);
  form.FirstButton->click();
  EXPECT_EQ(Order(), (std::vector<std::string>{"C", "A", "B"}));
  EXPECT_EQ(form.SeriesList->currentRow(), 0);
  EXPECT_EQ(form.SeriesList->item(0)->text(), "C");
  EXPECT_FALSE(form.UpButton->isEnabled());
  form.DownButton->click();
  EXPECT_EQ(Order(), (std::vector<std::string>{"A", "C", "B"}));
  form.UpButton->click();
  EXPECT_EQ(Order(), (std::vector<std::string>{"C", "A", "B"}));
}

TEST_F(TEditorFixture, EditsVisibilityTitleAndColourOfASeries) {
  TDialogSeams seams = DialogSeams();
  seams.ColorDialog = [](TColorDialogRequest& R) {
    R.Color = 0x0000FF;
    return true;
  };
  TDialogSeamsScope scope(std::move(seams));
  TChartEditorForm form(nullptr, Chart);
  form.SeriesList->item(1)->setCheckState(Qt::Unchecked);
  EXPECT_FALSE(Series[1]->Active());
  form.SeriesList->setCurrentRow(1);
  form.SeriesTitleEdit->clear();
  QTest::keyClicks(form.SeriesTitleEdit, "Hann");
  EXPECT_EQ(Series[1]->Title(), "Hann");
  EXPECT_EQ(form.SeriesList->item(1)->text(), "Hann");
  form.ColorButton->click();
  EXPECT_EQ(Series[1]->SeriesColor(), 0x0000FFu);
}

TEST_F(TEditorFixture, EditsTheTitleAndTheAxisRanges) {
  std::vector<std::string> messages;
  TDialogSeams seams = DialogSeams();
  seams.MessageBox = [&](const TMessageBoxRequest& R) {
    messages.push_back(R.Text);
    return static_cast<int>(mrOk);
  };
  TDialogSeamsScope scope(std::move(seams));
  TChartEditorForm form(nullptr, Chart);
  QTest::keyClicks(form.ChartTitleEdit, "Responses");
  EXPECT_EQ(Chart->Title().Text, "Responses");

  form.AutomaticBox[0]->setChecked(false);
  form.MinimumEdit[0]->setText("-120");
  form.MaximumEdit[0]->setText("10");
  Q_EMIT form.MaximumEdit[0]->editingFinished();
  EXPECT_FALSE(Chart->LeftAxis().Automatic());
  EXPECT_EQ(Chart->LeftAxis().Minimum(), -120);
  EXPECT_EQ(Chart->LeftAxis().Maximum(), 10);
  // A limit that cannot be used is refused in the message line, naming the edit and why, and the
  // axis stays; the next change that succeeds clears the line.
  struct TCase {
    QLineEdit* Edit;
    const char* Text;
    const char* Message;
  };
  const TCase cases[] = {
      {form.MinimumEdit[0], "20", "The minimum must be a number below the maximum"},
      {form.MaximumEdit[0], "1e400", "Left axis Maximum: 1e400 is not a finite number."},
      {form.MinimumEdit[0], "-1E999", "Left axis Minimum: -1E999 is not a finite number."},
      {form.MaximumEdit[0], "ten", "Left axis Maximum: ten is not a number."},
  };
  const QLabel* line = form.findChild<QLabel*>("MessageLine");
  ASSERT_NE(line, nullptr);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    c.Edit->setText(c.Text);
    Q_EMIT c.Edit->editingFinished();
    EXPECT_EQ(Chart->LeftAxis().Minimum(), -120);
    EXPECT_EQ(Chart->LeftAxis().Maximum(), 10);
    EXPECT_EQ(form.MinimumEdit[0]->text(), "-120");
    EXPECT_EQ(form.MaximumEdit[0]->text(), "10");
    EXPECT_EQ(line->text().toStdString(), c.Message);
    EXPECT_FALSE(line->isHidden());
    if (c.Text == std::string("1e400")) {
      form.findChild<QTabWidget*>()->setCurrentIndex(1);
      form.show();
      QApplication::processEvents();
      const std::string scale = std::to_string(static_cast<int>(std::lround(form.devicePixelRatioF() * 100)));
      SaveTestPicture(form.grab().toImage(), "chart_editor_refused_" + scale + ".png");
    }
  }
  EXPECT_EQ(messages, std::vector<std::string>{}) << "no message box";
  form.AutomaticBox[0]->setChecked(true);
  EXPECT_TRUE(Chart->LeftAxis().Automatic());
  EXPECT_TRUE(line->isHidden());
}

TEST_F(TEditorFixture, ExecuteOpensTheWindowModallyAndNeedsAChart) {
  TChartEditor editor(&Owner);
  EXPECT_THROW(editor.Execute(), Exception);
  TDialogSeams seams = DialogSeams();
  seams.ShowModal = [&](TForm& F) {
    Shown.push_back(F.Caption());
    dynamic_cast<TChartEditorForm&>(F).SeriesList->setCurrentRow(1);
    dynamic_cast<TChartEditorForm&>(F).FirstButton->click();
    return static_cast<int>(mrOk);
  };
  TDialogSeamsScope scope(std::move(seams));
  Chart->SetName("SpectrumChart");
  Chart->Title().Text = "Frequency spectrum";
  editor.SetChart(Chart);
  editor.Execute();
  // The caption is words from the chart's title, not the chart's object name.
  EXPECT_EQ(Shown, std::vector<std::string>{"Chart: Frequency spectrum"});
  EXPECT_EQ(Order(), (std::vector<std::string>{"B", "A", "C"}));
}

// A series without a title is listed with words, not as an object name.
TEST_F(TEditorFixture, ListsASeriesWithoutATitleByItsPlace) {
  Series[1]->SetTitle("");
  Series[1]->SetName("SpectrumSeries");
  TChartEditorForm form(nullptr, Chart);
  EXPECT_EQ(form.SeriesList->item(1)->text(), "Series 2");
  EXPECT_EQ(form.SeriesList->item(0)->text(), "A");
}

// The limits of an automatic axis read with one decimal more than its labels, not with every digit
// of the data's extremes; a value that rounds to zero shows no minus sign.
TEST_F(TEditorFixture, ShowsTheLimitsRoundedToTheAxisPrecision) {
  Series[0]->AddXY(0, -0.01497070313);
  Series[0]->AddXY(1, 0.9);
  Chart->resize(400, 300);
  Chart->ToImage();  // lays out the axes
  const std::vector<double>& ticks = Chart->LeftAxis().TickValues();
  ASSERT_GE(ticks.size(), 2u);
  const int labelDecimals = static_cast<int>(std::ceil(-std::log10(ticks[1] - ticks[0]) - 1e-9));
  TChartEditorForm form(nullptr, Chart);
  const QString lo = form.MinimumEdit[0]->text();
  ASSERT_TRUE(lo.contains('.')) << lo.toStdString();
  EXPECT_EQ(lo.size() - lo.indexOf('.') - 1, labelDecimals + 1) << lo.toStdString();
  EXPECT_NEAR(lo.toDouble(), Chart->LeftAxis().Min(), 0.5 * std::pow(10, -(labelDecimals + 1)));
  EXPECT_FALSE(lo.startsWith("-0.00")) << lo.toStdString();
  const QString hi = form.MaximumEdit[0]->text();
  EXPECT_NEAR(hi.toDouble(), Chart->LeftAxis().Max(), 0.5 * std::pow(10, -(labelDecimals + 1)));
  // Rendered as "chart_editor_<scale in percent>.png", the chart page in front.
  form.SetCaption(ChartEditorCaption(*Chart));
  form.findChild<QTabWidget*>()->setCurrentIndex(1);
  form.show();
  const std::string scale = std::to_string(static_cast<int>(std::lround(form.devicePixelRatioF() * 100)));
  EXPECT_FALSE(SaveTestPicture(form.grab().toImage(), "chart_editor_" + scale + ".png").empty());
}
