// The frame every demo shares, as a user meets it: numeric edits of the tool bar act when editing
// is finished and say in the message line why a value was not used; the description takes the
// height its text needs; the tool-bar buttons are buttons. Pictures at scale 1 and 2 go to the
// build folder.
#include "tests/demo/DemoTestSupport.h"

#include "componentbase/ZundraComCtrls.h"
#include "core/ScalarMath.h"
#include "components/SpectrumAnalyzer.h"
#include "demo/CZTDemo.h"
#include "demo/PeakMarkingBasic.h"
#include "demo/RichEdit.h"
#include "platform/chart/ChartEditor.h"
#include "platform/gui/Dialogs.h"
#include "tests/support/GuiTestHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

namespace {

// Renders Window as "<Name>_<scale in percent>.png" (the scale the test runs with, QT_SCALE_FACTOR).
void Picture(QWidget& Window, const std::string& Name) {
  QApplication::processEvents();
  const std::string scale = std::to_string(RoundToInt(Window.devicePixelRatioF() * 100));
  SaveTestPicture(Window.grab().toImage(), Name + "_" + scale + ".png");
}

class TDemoFrameTest : public TDemoTest {
protected:
  template <class F>
  F& Open(const std::string& ClassName, QSize Size) {
    F& form = OpenDemo<F>(ClassName);
    Main->resize(Size);
    Main->show();
    QApplication::processEvents();
    return form;
  }
  // Types Keys at the end of Edit's text as a user does (after Backspaces that clear it).
  static void Type(TZundraFloatEdit& Edit, const QString& Keys) {
    Edit.end(false);
    while (!Edit.text().isEmpty()) QTest::keyClick(&Edit, Qt::Key_Backspace);
    QTest::keyClicks(&Edit, Keys);
  }
  static void Leave(TZundraFloatEdit& Edit) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&Edit, &out);
  }
};

// A stand-in demo with one edit whose handler refuses values below 10, as a component would.
class TRefusingDemo : public TDemoForm {
public:
  explicit TRefusingDemo(TComponent* AOwner) : TDemoForm(AOwner) {
    Edit = AddFloatEdit("CountEdit", "Count:", {20, 1, 0, 1000, true}, [this] {
      if (Edit->Position() < 10) ERaise("Analyzer: N < 10");
      Applied.push_back(Edit->IntPosition());
    });
  }
  TZundraFloatEdit* Edit;
  std::vector<int> Applied;
};

}  // namespace

// Clearing "Lines" to type a new value computes nothing and opens no box; the typed value acts on
// Return, a spin step at once; a value outside the limits is not used and the message line says so;
// leaving the edit then shows the value in force again.
TEST_F(TDemoFrameTest, ToolBarEditsActWhenEditingIsFinished) {
  auto& form = Open<TCZTDemoForm>("TCZTDemoForm", {1000, 700});
  TSpectrumCZT& czt = *form.SpectrumAnalyzer->CZT();
  TZundraFloatEdit& lines = *form.CZTLinesEdit;
  ASSERT_NEAR(czt.FrequencyStep(), 1000.0 / 500, 1e-12);
  ASSERT_TRUE(form.MessageLine->isHidden());

  Type(lines, "50");
  EXPECT_NEAR(czt.FrequencyStep(), 1000.0 / 500, 1e-12);  // nothing while typing: not 5, not 0
  EXPECT_EQ(Messages, std::vector<std::string>{});
  QTest::keyClick(&lines, Qt::Key_Return);
  EXPECT_NEAR(czt.FrequencyStep(), 1000.0 / 50, 1e-12);
  EXPECT_NEAR(form.SpectrumChart->Series(0)->Count(), 50, 1);

  lines.StepUp();  // a spin step is a finished value
  EXPECT_NEAR(czt.FrequencyStep(), 1000.0 / 55, 1e-12);

  Type(lines, "");
  QTest::keyClick(&lines, Qt::Key_Return);
  EXPECT_NEAR(czt.FrequencyStep(), 1000.0 / 55, 1e-12);
  EXPECT_EQ(form.MessageLine->text().toStdString(), "Lines needs a number. Lines stays 55.");
  EXPECT_FALSE(form.MessageLine->isHidden());
  Type(lines, "0");
  QTest::keyClick(&lines, Qt::Key_Return);
  EXPECT_NEAR(czt.FrequencyStep(), 1000.0 / 55, 1e-12);
  EXPECT_EQ(form.MessageLine->text().toStdString(), "Lines must lie between 1 and 100000. Lines stays 55.");
  EXPECT_EQ(lines.text(), "0");  // still there to be corrected
  Leave(lines);
  EXPECT_EQ(lines.text(), "55");
  EXPECT_NEAR(czt.FrequencyStep(), 1000.0 / 55, 1e-12);

  Type(lines, "80");
  Leave(lines);  // leaving applies a typed value too
  EXPECT_NEAR(czt.FrequencyStep(), 1000.0 / 80, 1e-12);
  EXPECT_TRUE(form.MessageLine->isHidden());
  EXPECT_EQ(Messages, std::vector<std::string>{});
  Picture(*Main, "demo_frame_czt");
}

// A value the demo's handler refuses shows its reason in the message line, not in a box, and the
// edit goes back to the value in force when it is left.
TEST_F(TDemoFrameTest, ARefusedValueIsExplainedInTheMessageLine) {
  TRefusingDemo demo(nullptr);
  demo.resize(700, 400);
  demo.show();
  Type(*demo.Edit, "5");
  QTest::keyClick(demo.Edit, Qt::Key_Return);
  EXPECT_EQ(demo.Applied, std::vector<int>{});
  EXPECT_EQ(Messages, std::vector<std::string>{});
  EXPECT_EQ(demo.MessageLine->text().toStdString(), "Count: 5 cannot be used (Analyzer: N < 10). Count stays 20.");
  Leave(*demo.Edit);
  EXPECT_EQ(demo.Edit->text(), "20");
  demo.Edit->SetIntPosition(30);  // a value set by code acts at once
  EXPECT_EQ(demo.Applied, std::vector<int>{30});
  EXPECT_TRUE(demo.MessageLine->isHidden());
  Type(*demo.Edit, "abc");
  QTest::keyClick(demo.Edit, Qt::Key_Return);
  Picture(demo, "demo_frame_message");
}

// A number is typed with its exponent ("1e2" is 100, not 12); one that is not finite is refused in the
// message line, also where the edit's limits would have caught it.
TEST_F(TDemoFrameTest, ANumberTakesItsExponentAndOneThatIsNotFiniteIsRefused) {
  TRefusingDemo demo(nullptr);
  demo.resize(700, 400);
  demo.show();
  Type(*demo.Edit, "1e2");
  QTest::keyClick(demo.Edit, Qt::Key_Return);
  EXPECT_EQ(demo.Applied, std::vector<int>{100});
  EXPECT_TRUE(demo.MessageLine->isHidden());
  for (const char* text : {"1e400", "-1E999"}) {
    Type(*demo.Edit, text);
    QTest::keyClick(demo.Edit, Qt::Key_Return);
    EXPECT_EQ(demo.Applied, std::vector<int>{100});
    EXPECT_EQ(demo.MessageLine->text().toStdString(),
              std::string("Count: ") + text + " is not a finite number. Count stays 1e2.");
  }
  EXPECT_EQ(Messages, std::vector<std::string>{});
}

// The tool bar's integer edits follow the rule of every whole-number edit: an exponent that gives
// a whole number is taken, anything else is refused in the message line naming the edit, with the
// value in force kept. A range set in the chart editor afterwards is a new view: it clears the line.
TEST_F(TDemoFrameTest, IntegerEditsTakeWholeNumbersOnlyAndTheChartEditorClearsTheLine) {
  auto& form = Open<TCZTDemoForm>("TCZTDemoForm", {1000, 700});
  TSpectrumCZT& czt = *form.SpectrumAnalyzer->CZT();
  TZundraFloatEdit& lines = *form.CZTLinesEdit;
  struct TCase {
    const char* Text;
    int Lines;            // in force afterwards
    const char* Message;  // nullptr: none
  };
  const TCase cases[] = {
      {"1e2", 100, nullptr},
      {"1.5", 100, "Lines: 1.5 is not a whole number. Lines stays 1e2."},
      {"2.5E-3", 100, "Lines: 2.5E-3 is not a whole number. Lines stays 1e2."},
      {"1e400", 100, "Lines: 1e400 is not a finite number. Lines stays 1e2."},
      {"2.5e1", 25, nullptr},
      {"12.5", 25, "Lines: 12.5 is not a whole number. Lines stays 2.5e1."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    Type(lines, c.Text);
    QTest::keyClick(&lines, Qt::Key_Return);
    EXPECT_NEAR(czt.FrequencyStep(), 1000.0 / c.Lines, 1e-12);
    const std::string message = c.Message ? c.Message : "";
    EXPECT_EQ(form.MessageLine->text().toStdString(), message);
    EXPECT_EQ(form.MessageLine->isHidden(), message.empty());
  }
  Picture(*Main, "demo_frame_whole_number");
  TDialogSeams seams = DialogSeams();
  seams.ShowModal = [](TForm& F) {
    auto& editor = dynamic_cast<TChartEditorForm&>(F);
    editor.AutomaticBox[1]->setChecked(false);
    editor.MinimumEdit[1]->setText("100");
    editor.MaximumEdit[1]->setText("300");
    Q_EMIT editor.MaximumEdit[1]->editingFinished();
    return int(mrOk);
  };
  {
    TDialogSeamsScope scope(std::move(seams));
    form.ChartEditButton->click();
  }
  EXPECT_EQ(form.SpectrumChart->BottomAxis().Max(), 300);
  EXPECT_TRUE(form.MessageLine->isHidden()) << form.MessageLine->text().toStdString();
  EXPECT_EQ(Messages, std::vector<std::string>{});
}

// Peak marking: a message the left axis gave when it went automatic goes with the next view the
// tool bar's check box chooses.
TEST_F(TDemoFrameTest, ACheckBoxOfTheToolBarClearsTheMessageOfTheViewBefore) {
  auto& form = Open<TPeakMarkingBasicForm>("TPeakMarkingBasicForm", {1000, 700});
  {
    TChartEditorForm editor(nullptr, form.SpectrumChart);
    editor.AutomaticBox[0]->setChecked(false);
    editor.MinimumEdit[0]->setText("-0.1");
    editor.MaximumEdit[0]->setText("1.2");
    Q_EMIT editor.MaximumEdit[0]->editingFinished();
  }
  form.PhaseBox->click();  // the phase: the range set for the amplitude goes, and the line says so
  QApplication::processEvents();
  ASSERT_NE(form.MessageLine->text().toStdString().find("The left axis is automatic again"), std::string::npos);
  Picture(*Main, "demo_frame_axis_message");
  form.PhaseBox->click();  // the amplitude again, on an automatic axis: nothing to say
  QApplication::processEvents();
  EXPECT_TRUE(form.MessageLine->isHidden()) << form.MessageLine->text().toStdString();
  EXPECT_EQ(Messages, std::vector<std::string>{});
}

// A message belongs to the view it was given in: choosing another view clears it.
TEST_F(TDemoFrameTest, ANewViewClearsTheMessageLine) {
  struct TViewDemo : TRefusingDemo {
    using TRefusingDemo::TRefusingDemo;
    using TDemoForm::AddComboBox;
  } demo(nullptr);
  int views = 0;
  QComboBox* view = demo.AddComboBox("ViewBox", "View:", {"Spectrum", "Phase"}, [&] { ++views; });
  demo.resize(700, 400);
  demo.show();
  Type(*demo.Edit, "5");
  QTest::keyClick(demo.Edit, Qt::Key_Return);
  Leave(*demo.Edit);
  ASSERT_FALSE(demo.MessageLine->isHidden());
  view->setCurrentIndex(1);
  EXPECT_EQ(views, 1);
  EXPECT_TRUE(demo.MessageLine->isHidden());
  EXPECT_EQ(demo.MessageLine->text().toStdString(), "");
}

// Peak marking's description (a bullet list) shows whole above the chart, within two fifths of the
// window, and a splitter lets the user change the share.
TEST_F(TDemoFrameTest, TheDescriptionTakesTheHeightItsTextNeeds) {
  auto& form = Open<TPeakMarkingBasicForm>("TPeakMarkingBasicForm", {1100, 800});
  ASSERT_NE(form.DescriptionSplitter, nullptr);
  EXPECT_EQ(form.RichEdit1->verticalScrollBar()->maximum(), 0) << "the text is cut";
  EXPECT_LE(form.RichEdit1->height(), 0.4 * form.DescriptionSplitter->height() + 1);
  EXPECT_GT(form.SpectrumChart->height(), form.RichEdit1->height());
  Picture(*Main, "demo_frame_description");

  Main->resize(900, 450);  // little room: the description keeps to its share and scrolls
  QApplication::processEvents();
  EXPECT_LE(form.RichEdit1->height(), 0.4 * form.DescriptionSplitter->height() + 1);
  EXPECT_GT(form.RichEdit1->verticalScrollBar()->maximum(), 0);

  form.DescriptionSplitter->setSizes({300, 100});  // as a drag of the splitter does
  Q_EMIT form.DescriptionSplitter->splitterMoved(300, 1);
  Main->resize(900, 460);
  QApplication::processEvents();
  EXPECT_GT(form.RichEdit1->height(), 0.4 * form.DescriptionSplitter->height() + 1);  // the user's share stays
}

// The tool-bar buttons are drawn as buttons of the platform's style, with their captions as words.
TEST_F(TDemoFrameTest, ToolBarButtonsAreButtons) {
  auto& form = Open<TPeakMarkingBasicForm>("TPeakMarkingBasicForm", {1000, 700});
  EXPECT_EQ(form.SpectrumEditButton->text(), "Spectrum");
  for (QToolButton* b : form.BottomPanel->findChildren<QToolButton*>()) {
    SCOPED_TRACE(b->text().toStdString());
    EXPECT_FALSE(b->autoRaise());
    EXPECT_EQ(b->text(), b->text().trimmed());
  }
}

// A message coming and going moves nothing: the tool bar's edits stay under the mouse and the charts
// keep their height, also for a message longer than the window is wide (it is cut short, whole in
// its hint) and in a window at its least size. Pictures with and without the message.
TEST_F(TDemoFrameTest, TheToolBarStaysPutWhenAMessageComesAndGoes) {
  auto& form = Open<TCZTDemoForm>("TCZTDemoForm", {1000, 700});
  TZundraFloatEdit& lines = *form.CZTLinesEdit;
  const auto where = [&] { return lines.mapTo(Main.get(), QPoint(0, 0)); };
  const QPoint before = where();
  const int charts = form.SpectrumChart->height();
  const int width = Main->minimumSizeHint().width();
  Picture(*Main, "demo_frame_no_message");
  Type(lines, "0");
  QTest::keyClick(&lines, Qt::Key_Return);
  ASSERT_FALSE(form.MessageLine->isHidden());
  QApplication::processEvents();
  EXPECT_EQ(where(), before);
  EXPECT_EQ(form.SpectrumChart->height(), charts);
  Picture(*Main, "demo_frame_message_shown");
  Leave(lines);
  Type(lines, "80");
  QTest::keyClick(&lines, Qt::Key_Return);
  ASSERT_TRUE(form.MessageLine->isHidden());
  QApplication::processEvents();
  EXPECT_EQ(where(), before);
  EXPECT_EQ(form.SpectrumChart->height(), charts);

  Main->resize(Main->minimumSizeHint());
  QApplication::processEvents();
  const QPoint least = where();
  const int leastHeight = Main->height();
  Type(lines, "1000000000000000000000000000000000000000000000000000000000000000000000000000000000000");
  QTest::keyClick(&lines, Qt::Key_Return);
  QApplication::processEvents();
  ASSERT_FALSE(form.MessageLine->isHidden());
  EXPECT_EQ(where(), least);
  EXPECT_EQ(Main->height(), leastHeight);
  EXPECT_EQ(Main->minimumSizeHint().width(), width);  // a long message does not widen the window
  EXPECT_EQ(form.MessageLine->toolTip(), form.MessageLine->text());
  Picture(*Main, "demo_frame_long_message");
}
