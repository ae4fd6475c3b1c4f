/*
 * Exercises the spin button, the position panel and the numeric edit with its number-format window
 * through real Qt input. Each fixture places a control in an offscreen host window, wires counters
 * to its events and drives it with QTest presses, drags, keys and focus changes. Boxes, Beeps and
 * ModalRun stand in for a user: shown messages are collected, beeps are counted and modal runs are
 * replaced by lambdas that act on the open form. Later tests stream edits, store settings under a
 * registry path, save pictures and place the controls in Qt layouts to check geometry and drawing.
 */
#include "componentbase/ZundraComCtrls.h"
#include "componentbase/ZundraStepEdit.h"
#include "platform/vcl/ComponentStream.h"
#include "platform/vcl/FloatText.h"
#include "platform/vcl/Settings.h"
#include "tests/componentbase/ControlsTestUtil.h"
#include "tests/support/GuiTestHelpers.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QClipboard>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <memory>
#include <string>

namespace {

// A top-level host for the controls, shown offscreen so that focus and mouse work.
struct THost {
  QWidget Window;
  // Making the window active is what lets setFocus give hasFocus() true, which the focus, key and
  // AutoSelect tests depend on.
  THost() {
    Window.resize(300, 120);
    Window.show();
    QApplication::setActiveWindow(&Window);
  }
};

// A mouse move to Pos with the left button held.
void Drag(QWidget* W, QPoint Pos) {
  // QTest's own mouse move carries no held buttons. The event is built by hand: NoButton as the
  // changed button and LeftButton in the held set, with the global position mapped from the
  // widget.
  QMouseEvent move(QEvent::MouseMove, QPointF(Pos), W->mapToGlobal(QPointF(Pos)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(W, &move);
}

// A Ctrl + double-click as the platform delivers it: press, release, double-click, release.
void CtrlDoubleClick(QWidget* W) {
  // The click supplies the first press and release, the double-click event follows, and the last
  // release ends the sequence, with Ctrl held on every event.
  QTest::mouseClick(W, Qt::LeftButton, Qt::ControlModifier);
  QTest::mouseDClick(W, Qt::LeftButton, Qt::ControlModifier);
  QTest::mouseRelease(W, Qt::LeftButton, Qt::ControlModifier);
}

}  // namespace

// ---- Spin buttons ----

class SpinButtonTest : public ControlsTest {
protected:
  // Members are initialised in declaration order, so host must come before spin, which is created
  // as a child of host.Window.
  THost host;
  TUDButton* spin = new TUDButton(nullptr, &host.Window);
  // ups and downs count the two click events; sender keeps the object passed by the most recent
  // one.
  int ups = 0, downs = 0;
  TObject* sender = nullptr;
  void SetUp() override {
    spin->setGeometry(10, 10, 20, 40);
    spin->show();
    // The comma expression counts the click and then records its sender in one statement.
    spin->OnUpClick = [this](TObject* S) { ++ups, sender = S; };
    spin->OnDownClick = [this](TObject* S) { ++downs, sender = S; };
  }
};

TEST_F(SpinButtonTest, HoldingRepeatsAfterTheFirstPauseWhileShownPressedAndTheReleaseStopsIt) {
  TTimerSpeedButton* up = spin->UpButton();
  // A press starts the repeat timer at the longer first interval and fires no click yet. Each QTRY
  // check polls for up to 5000 ms until the count is reached.
  QTest::mousePress(up, Qt::LeftButton);
  auto* timer = up->findChild<QTimer*>();
  ASSERT_NE(timer, nullptr);
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(timer->interval(), TTimerSpeedButton::FirstRepeatMs);
  EXPECT_EQ(ups, 0);
  QTRY_VERIFY_WITH_TIMEOUT(ups >= 1, 5000);
  // After the first tick the timer switches to the shorter repeat interval, and each tick fires
  // OnUpClick with the spin button as sender.
  EXPECT_EQ(timer->interval(), TTimerSpeedButton::RepeatMs);
  EXPECT_EQ(sender, spin);
  QTRY_VERIFY_WITH_TIMEOUT(ups >= 3, 5000);

  // Held outside the button it is shown released: the ticks click nothing until it is back.
  Drag(up, QPoint(-20, -20));
  // With the mouse outside, the button is no longer drawn down, and the timer ticks during the
  // wait fire no click.
  EXPECT_FALSE(up->isDown());
  const int outside = ups;
  // Three repeat periods give at least two ticks that would have clicked if the button were still
  // down.
  QTest::qWait(3 * TTimerSpeedButton::RepeatMs);
  EXPECT_EQ(ups, outside);
  // Back over the button, the held press resumes clicking without a new press.
  Drag(up, up->rect().center());
  QTRY_VERIFY_WITH_TIMEOUT(ups > outside, 5000);

  QTest::mouseRelease(up, Qt::LeftButton);  // over the button: one more click, as a release gives
  // The release stops the timer, so no tick fires during the following three periods.
  EXPECT_FALSE(timer->isActive());
  const int atRelease = ups;
  QTest::qWait(3 * TTimerSpeedButton::RepeatMs);
  EXPECT_EQ(ups, atRelease);
  EXPECT_EQ(downs, 0);
}

TEST_F(SpinButtonTest, AClickFiresOnceAndTheButtonsSplitTheHeight) {
  QTest::mouseClick(spin->UpButton(), Qt::LeftButton);
  QTest::mouseClick(spin->DownButton(), Qt::LeftButton);
  // A right-button click fires no event, so each count stays at one.
  QTest::mouseClick(spin->DownButton(), Qt::RightButton);
  EXPECT_EQ(ups, 1);
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(sender, spin);

  spin->resize(10, 25);  // narrower than 15 is widened
  EXPECT_EQ(spin->width(), 15);
  // A height of 25 is split into 12 rows for the up button (rows 0 to 11) and 14 rows for the down
  // button (rows 11 to 24).
  EXPECT_EQ(spin->UpButton()->geometry(), QRect(0, 0, 15, 12));
  EXPECT_EQ(spin->DownButton()->geometry(), QRect(0, 11, 15, 14));  // one pixel of overlap
}

TEST_F(SpinButtonTest, AFailingRepeatedClickStopsTheTimerAndIsShown) {
  // The handler throws on its first call. The test checks that no later tick calls it again and
  // that the exception text is shown once as a message.
  spin->OnUpClick = [this](TObject*) {
    ++ups;
    throw Exception("step failed");
  };
  QTest::mousePress(spin->UpButton(), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(ups >= 1, 5000);
  QTest::qWait(3 * TTimerSpeedButton::RepeatMs);
  // Three repeat periods without a second call show that the failed click stopped the repeat
  // timer.
  EXPECT_EQ(ups, 1);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "step failed");
  QTest::mouseRelease(spin->UpButton(), Qt::LeftButton);  // the release clicks once more, as always
}

TEST_F(SpinButtonTest, KeysClickTheFocusedButtonAndAPressFocusesTheFocusControl) {
  spin->SetTabStop(true);
  spin->setFocus();
  ASSERT_TRUE(spin->hasFocus());
  // The focused button starts as the up button and carries the focus-rectangle flag, so Space
  // clicks it.
  EXPECT_TRUE(spin->FocusedButton()->ButtonFlags().Contains(tbFocusRect));
  QTest::keyClick(spin, Qt::Key_Space);
  EXPECT_EQ(ups, 1);
  // The arrow keys click their own button and also move the focus there, taking the focus
  // rectangle from the up button.
  QTest::keyClick(spin, Qt::Key_Down);
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(spin->FocusedButton(), spin->DownButton());
  EXPECT_FALSE(spin->UpButton()->ButtonFlags().Contains(tbFocusRect));
  QTest::keyClick(spin, Qt::Key_Space);
  EXPECT_EQ(downs, 2);
  QTest::keyClick(spin, Qt::Key_Up);
  EXPECT_EQ(ups, 2);

  auto* target = new QLineEdit(&host.Window);
  target->show();
  // With a focus control set, a mouse press on a spin button moves the keyboard focus to that
  // control.
  spin->SetFocusControl(target);
  QTest::mouseClick(spin->DownButton(), Qt::LeftButton);
  EXPECT_TRUE(target->hasFocus());
  // Deleting the target clears FocusControl to nullptr, so the spin button keeps no pointer to the
  // deleted widget.
  delete target;
  EXPECT_EQ(spin->FocusControl(), nullptr);
}

TEST_F(SpinButtonTest, AGlyphOfTwoImagesShowsTheSecondWhileDisabled) {
  // The glyph is 10 by 5 pixels: a red left half and a green right half, read as two 5 by 5 images
  // once NumGlyphs is 2.
  QPixmap glyph(10, 5);
  glyph.fill(Qt::red);
  QPainter(&glyph).fillRect(5, 0, 5, 5, Qt::green);
  spin->SetUpGlyph(&glyph);
  spin->SetUpNumGlyphs(2);
  TTimerSpeedButton* up = spin->UpButton();
  const QPoint centre = up->rect().center();
  // Enabled, the button shows the first image (red). Disabled, it shows the second, whose
  // Qt::green matches clLime.
  EXPECT_TRUE(IsColor(up->grab().toImage(), centre.x(), centre.y(), clRed));
  up->setEnabled(false);
  EXPECT_TRUE(IsColor(up->grab().toImage(), centre.x(), centre.y(), clLime));
  spin->SetUpNumGlyphs(7);
  // A count of 7 is limited to 4 images.
  EXPECT_EQ(spin->UpNumGlyphs(), 4);
  spin->SetUpGlyph(nullptr);  // the library's arrow again, one image
  EXPECT_EQ(spin->UpNumGlyphs(), 1);
  EXPECT_FALSE(up->Glyph().isNull());
}

// ---- Position panel ----

class PositionPanelTest : public ControlsTest {
protected:
  THost host;
  TZundraPositionPanel* panel = new TZundraPositionPanel(nullptr, &host.Window);
  int changes = 0, sets = 0;
  void SetUp() override {
    panel->setGeometry(0, 0, 100, 15);
    panel->show();
    panel->OnChangePosition = [this](TObject*) { ++changes; };
    panel->OnSetPosition = [this](TObject*) { ++sets; };
  }
  // The setters clamp against the values already set. The bounds therefore go first, then the
  // position, and the span last, since the span is limited by the position.
  void Range(double Min, double Max, double Position, double Span) {
    panel->SetSliderMax(Max);
    panel->SetSliderMin(Min);
    panel->SetSliderPosition(Position);
    panel->SetSliderSpan(Span);
  }
};

TEST_F(PositionPanelTest, SettersKeepTheRangePositionAndSpanConsistent) {
  panel->SetSliderMax(-5);
  // A maximum below zero is raised to 0 here, and the minimum follows so that it does not exceed
  // it.
  EXPECT_EQ(panel->SliderMax(), 0);
  EXPECT_LE(panel->SliderMin(), 0);

  Range(0, 100, 0, 20);
  panel->SetSliderPosition(95);
  EXPECT_EQ(panel->SliderPosition(), 95);
  // A span of 20 from position 95 would pass the maximum of 100, so it is cut to 5.
  EXPECT_EQ(panel->SliderSpan(), 5);
  panel->SetSliderPosition(150);
  EXPECT_EQ(panel->SliderPosition(), 100);
  // A position past the maximum is clamped to 100, which leaves no room for any span.
  EXPECT_EQ(panel->SliderSpan(), 0);
  panel->SetSliderRange(50);
  EXPECT_EQ(panel->SliderMax(), 50);
  // Shrinking the range to 50 also pulls the position of 100 down to the new maximum.
  EXPECT_EQ(panel->SliderPosition(), 50);
  const int before = changes;
  panel->SetSliderPosition(10);
  // Each change of position fires OnChangePosition once.
  EXPECT_EQ(changes, before + 1);
  panel->SetSliderPosition(NAN);  // a NaN takes the lower end
  panel->SetSliderSpan(NAN);
  EXPECT_EQ(panel->SliderPosition(), 0);
  EXPECT_EQ(panel->SliderSpan(), 0);
}

TEST_F(PositionPanelTest, APressOffTheSliderMovesItThereAndTheReleaseReports) {
  // On a 100-pixel panel with range 50 to 150, one pixel is one unit. The slider covers pixels 0
  // to 10, so a press at pixel 25 lands off it and moves the position to 50 + 25 = 75.
  Range(50, 150, 50, 10);
  QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(25, 7));
  EXPECT_EQ(panel->SliderPosition(), 75);
  // OnSetPosition fires once, on the release.
  EXPECT_EQ(sets, 1);
}

TEST_F(PositionPanelTest, DraggingTheSliderMovesItByTheDistanceAlsoInANegativeRange) {
  panel->resize(200, 15);
  Range(-200, 0, -150, 50);  // pixel x stands for -200 + x; the slider covers pixels 50 to 100
  QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(60, 7));
  EXPECT_EQ(panel->SliderPosition(), -150) << "a press on the slider does not move it";
  Drag(panel, QPoint(80, 7));
  // A drag of 20 pixels at one unit per pixel moves the position by 20, from -150 to -130.
  EXPECT_EQ(panel->SliderPosition(), -130);
  QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(80, 7));
  EXPECT_EQ(sets, 1);
}

TEST_F(PositionPanelTest, CancelMouseIgnoresPressesAndDrags) {
  Range(0, 100, 0, 10);
  // With CancelMouse set, the press off the slider neither moves it nor reports it on release.
  panel->SetCancelMouse(true);
  QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(60, 7));
  EXPECT_EQ(panel->SliderPosition(), 0);
  EXPECT_EQ(sets, 0);
}

TEST_F(PositionPanelTest, TheSliderIsDrawnAtLeastSpanMinWideAndInsideTheRightEdge) {
  struct Case {
    double position, span;
    int spanMin;
    std::pair<int, int> pixels;
  };
  // With range 0 to 100 over 100 pixels, values equal pixels. A slider narrower than spanMin is
  // widened to spanMin, and one that would then pass the right edge is shifted left to end there.
  const Case cases[] = {
      {10, 30, 0, {10, 40}},
      {10, 2, 8, {10, 18}},  // 2 pixels wide drawn 8 wide
      {98, 2, 8, {92, 100}},  // at the right end: the last 8 pixels
  };
  for (const Case& c : cases) {
    Range(0, 100, c.position, c.span);
    panel->SetSliderSpanMin(c.spanMin);
    EXPECT_EQ(panel->SliderPixels(), c.pixels) << c.position;
  }
  // The image comes from the last case, so the navy slider covers pixels 92 to 100: pixel 95 is
  // inside it and pixel 50 is outside.
  QImage image = panel->grab().toImage();
  EXPECT_TRUE(IsColor(image, 95, 7, clNavy));
  EXPECT_FALSE(IsColor(image, 50, 7, clNavy));
}

TEST_F(PositionPanelTest, AnEmptyRangeOrWidthRaisesNothing) {
  // Range 0 to 0 and width 0 leave the pixel-to-value mapping with no extent. ValueAtPixel still
  // returns 0, and a click raises no message.
  Range(0, 0, 0, 0);
  panel->resize(0, 15);
  EXPECT_EQ(panel->ValueAtPixel(10), 0);
  QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(0, 0));
  panel->resize(100, 15);
  // With the width restored but the range still empty, PixelOfValue also returns 0, and painting
  // shows no message.
  EXPECT_EQ(panel->PixelOfValue(5), 0);
  EXPECT_NO_THROW(panel->grab());
  EXPECT_TRUE(Boxes.empty());
}

// ---- Numeric edit ----

class FloatEditTest : public ControlsTest {
protected:
  THost host;
  TZundraFloatEdit* edit = new TZundraFloatEdit(nullptr, &host.Window);
  int changes = 0;
  void SetUp() override {
    // The name is the section under which settings are stored, and it prefixes the edit's
    // messages.
    edit->SetName("Edit1");
    edit->move(10, 10);
    edit->show();
    edit->OnChange = [this](TObject*) { ++changes; };
  }
  std::string Text() const { return edit->text().toStdString(); }
};

// StepUp, a spin-button click and the Down key each change the text, so OnChange fires three
// times.
TEST_F(FloatEditTest, ANewEditShowsZeroAndStepsByATenth) {
  EXPECT_EQ(Text(), "0.00");
  EXPECT_EQ(edit->Increment(), "0.1");
  EXPECT_EQ(edit->MaxValue(), "0");
  EXPECT_EQ(edit->MinValue(), "0");
  edit->StepUp();
  EXPECT_EQ(Text(), "0.10");
  QTest::mouseClick(edit->SpinButton()->UpButton(), Qt::LeftButton);
  EXPECT_EQ(Text(), "0.20");
  QTest::keyClick(edit, Qt::Key_Down);
  EXPECT_EQ(Text(), "0.10");
  EXPECT_EQ(changes, 3);
}

TEST_F(FloatEditTest, TheSpinButtonSitsAtTheRightEdgeAndTheHeightKeepsTheTextReadable) {
  // The default width is 90, and a height below MinEditHeight is raised to it.
  EXPECT_EQ(edit->width(), 90);
  edit->resize(120, 5);
  EXPECT_EQ(edit->height(), edit->MinEditHeight());
  edit->resize(120, 40);
  const QRect spin = edit->SpinButton()->geometry();
  EXPECT_EQ(spin.width(), 15);
  // The 15-pixel spin button lies within 4 pixels of the right edge, inside a 2-pixel frame, and
  // nearly fills the height. The right text margin keeps the typed text from running under it.
  EXPECT_GE(spin.left(), 120 - 15 - 4);
  EXPECT_LE(spin.right(), 120 - 2) << "inside the frame";
  EXPECT_GE(spin.height(), 40 - 6);
  EXPECT_GE(edit->textMargins().right(), spin.width()) << "the text stays clear of the button";
}

TEST_F(FloatEditTest, LimitsApplyToEachPartWhileTheyDiffer) {
  struct Case {
    const char* min;
    const char* max;
    const char* value;
    const char* shown;
  };
  // Real and imaginary parts are clamped separately when the limits differ. For example, "-3+20i"
  // in 0 to 10 clamps -3 up to 0 and 20 down to the imaginary limit 0. A NaN is not at least the
  // minimum and becomes 0.
  const Case cases[] = {
      {"0", "10", "12", "10.00"},
      {"0", "10", "-3+20i", "0.00"},  // the limits' imaginary parts are 0
      {"0", "10", "NAN", "0.00"},     // not at least the minimum
      {"-1-1i", "1+1i", "3-0.5i", "1.00-0.50i"},
      {"5", "5", "12", "12.00"},  // equal limits: none
  };
  for (const Case& c : cases) {
    edit->SetValue("0");
    edit->SetMinValue(c.min);
    edit->SetMaxValue(c.max);
    edit->SetValue(c.value);
    EXPECT_EQ(Text(), c.shown) << c.value << " in " << c.min << ".." << c.max;
  }
}

TEST_F(FloatEditTest, ANewMaximumReShowsTheSmallerInTheComplexOrder) {
  edit->SetValue("-5");
  edit->SetMinValue("0");
  EXPECT_EQ(Text(), "-5.00");  // limits 0 and 0: none yet
  edit->SetMaxValue("3");
  // A new maximum re-shows the smaller of the value and the maximum in the order the comment
  // gives. The value -5 becomes 3, not the minimum 0.
  EXPECT_EQ(Text(), "3.00");  // |3| < |-5|
  // An unparsable maximum raises EConvertError and leaves the previous maximum in place.
  ExpectRaise<EConvertError>([&] { edit->SetMaxValue("x"); }, "'X' is not a valid floating point value");
  EXPECT_EQ(edit->MaxValue(), "3");
}

TEST_F(FloatEditTest, IncrementIsNeverZeroAndRoundsWithIntegerIncrement) {
  struct Case {
    bool integer;
    const char* typed;
    const char* kept;
  };
  // A zero increment becomes 1. With IntegerIncrement, 2.6 rounds to 3 and 2.5 to 2 (ties to
  // even), while 0.4 becomes 1 instead of the zero that rounding would give.
  const Case cases[] = {
      {false, "0", "1"}, {false, "0.25-2i", "0.25-2i"}, {true, "2.6", "3"}, {true, "0.4", "1"}, {true, "2.5", "2"},
  };
  for (const Case& c : cases) {
    edit->SetIntegerIncrement(c.integer);
    edit->SetIncrement(c.typed);
    EXPECT_EQ(edit->Increment(), c.kept) << c.typed;
  }
  edit->SetIntegerIncrement(false);
  edit->SetIncrement("2.6");
  edit->SetIntegerIncrement(true);  // applies at once
  EXPECT_EQ(edit->Increment(), "3");
}

TEST_F(FloatEditTest, ComplexValuesRoundTripThroughTheText) {
  edit->SetValue("1.5-2.25i");
  EXPECT_EQ(Text(), "1.50-2.25i");
  const TCplx z = edit->ReadComplexValue();
  EXPECT_EQ(z.Re, 1.5);
  EXPECT_EQ(z.Im, -2.25);
  edit->SetIncrement("1+1i");
  // Stepping adds the complex increment to both parts: 1.5-2.25i plus 1+1i gives 2.5-1.25i.
  edit->StepUp();
  EXPECT_EQ(Text(), "2.50-1.25i");
  edit->SetValue("2i");
  // A zero real part is left out of the text, and Position reads the real part, which is 0.
  EXPECT_EQ(Text(), "+2.00i");
  EXPECT_EQ(edit->Position(), 0);
  edit->SetPosition(2.5);
  EXPECT_EQ(edit->IntPosition(), 2);  // ties to even
  // Unparsable text leaves the value as it was, so the 2.5 from SetPosition stays shown.
  edit->SetValue("not a number");
  EXPECT_EQ(Text(), "2.50");
  edit->SetScientific(true);
  edit->SetPosition(1.0 / 3);
  // With Scientific on, the text is whatever CplxToStr gives for the value, not the fixed
  // two-decimal format.
  EXPECT_EQ(Text(), CplxToStr({1.0 / 3, 0}, 0));
}

TEST_F(FloatEditTest, OnChangeFiresOncePerNewTextOnly) {
  edit->SetValue("4");
  EXPECT_EQ(changes, 1);
  // Setting the same text again and stepping into a maximum equal to the shown 4 leave the text
  // unchanged, so no further OnChange fires.
  edit->SetValue("4.00");  // the same text
  edit->SetMinValue("0");
  edit->SetMaxValue("4");
  edit->StepUp();  // clamped to what is shown
  EXPECT_EQ(changes, 1);
  // A frozen display keeps the shown text and fires nothing when the value is set.
  edit->SetFreezeDisplay(true);
  edit->SetValue("1");
  EXPECT_EQ(Text(), "4.00");
  EXPECT_EQ(changes, 1);
}

TEST_F(FloatEditTest, TypingTakesOnlyNumberCharactersWithTheirExponent) {
  edit->setFocus();
  edit->setText("");
  // A character that cannot be part of a number is refused with a beep, and the characters before
  // it stay.
  QTest::keyClicks(edit, "1x");
  EXPECT_EQ(Text(), "1");
  EXPECT_EQ(Beeps, 1);
  QTest::keyClicks(edit, ".5-2i");
  EXPECT_EQ(Text(), "1.5-2i");
  EXPECT_EQ(Beeps, 1);
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(Text(), "1.5-2");

  // An exponent is typed as the edit shows one with Scientific: "e" or "E" with its sign.
  struct TCase {
    const char* Typed;
    double Value;
  };
  // An exponent of 400 overflows a double and reads back as HUGE_VAL. The beep count staying at 1
  // afterwards shows that all four were accepted.
  const TCase cases[] = {{"1e3", 1000}, {"2.5E-3", 0.0025}, {"-4e+2", -400}, {"1E400", HUGE_VAL}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Typed);
    edit->setText("");
    QTest::keyClicks(edit, c.Typed);
    EXPECT_EQ(Text(), c.Typed);
    EXPECT_DOUBLE_EQ(edit->Position(), c.Value);
  }
  EXPECT_EQ(Beeps, 1);
  edit->setText("1.5-2");

  // Enter reaches OnKeyDown and is then refused as a typed character; OnKeyPress may change one.
  int lastKey = 0;
  edit->OnKeyDown = [&](TObject*, int& Key, Qt::KeyboardModifiers) { lastKey = Key; };
  // OnKeyPress can replace a typed character before the edit checks it, so the typed 7 arrives as
  // 8.
  edit->OnKeyPress = [](TObject*, char& Key) {
    if (Key == '7') Key = '8';
  };
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(lastKey, Qt::Key_Return);
  // Enter passes through OnKeyDown first, then is refused as a typed character and beeps.
  EXPECT_EQ(Beeps, 2);
  QTest::keyClicks(edit, "7");
  EXPECT_EQ(Text(), "1.5-28");

  edit->SetReadOnly(true);
  // A read-only edit refuses StepUp with a beep and keeps its text.
  edit->StepUp();
  EXPECT_EQ(Beeps, 3);
  EXPECT_EQ(Text(), "1.5-28");
}

TEST_F(FloatEditTest, ACommaDecimalSeparatorIsTypedParsedAndShown) {
  DecimalSeparator = ',';
  // The scope guard restores the point separator even when an assertion ends the test early, so
  // later tests parse with '.' again.
  const TScopeExit back([] { DecimalSeparator = '.'; });
  edit->setFocus();
  edit->setText("");
  QTest::keyClicks(edit, "1,5.");
  EXPECT_EQ(Text(), "1,5");
  EXPECT_EQ(Beeps, 1);  // the point is not the separator now
  EXPECT_EQ(edit->Position(), 1.5);
  edit->StepUp();
  // Stepping 1.5 by 0.1 shows 1,60, with the comma as both the typed and the shown separator.
  EXPECT_EQ(Text(), "1,60");
  edit->SetValue("0,25-1,5i");
  EXPECT_EQ(edit->ReadComplexValue().Im, -1.5);
}

TEST_F(FloatEditTest, LeavingTheEditClampsAValueOutsideTheLimits) {
  auto* other = new QLineEdit(&host.Window);
  other->show();
  edit->SetMinValue("0");
  edit->SetMaxValue("10");
  int exits = 0;
  edit->OnExit = [&](TObject*) { ++exits; };
  for (const char* typed : {"5", "12"}) {
    edit->setFocus();
    edit->setText(typed);
    other->setFocus();
    // A value inside the limits keeps its text as typed on leaving. A value outside them is
    // clamped and re-shown, so 12 becomes "10.00". OnExit fires on each leave.
    EXPECT_EQ(Text(), std::string(typed) == "5" ? "5" : "10.00") << typed;
  }
  EXPECT_EQ(exits, 2);
}

TEST_F(FloatEditTest, CutAndPasteNeedEditorEnabledAndAWritableEdit) {
  QApplication::clipboard()->setText("7");
  // The assertion confirms that the offscreen platform holds clipboard text, so the paste checks
  // below mean something.
  ASSERT_EQ(QApplication::clipboard()->text(), "7");
  edit->setFocus();
  edit->selectAll();
  edit->SetEditorEnabled(false);
  // With the editor disabled, both paste and cut are ignored and the text stays "0.00".
  QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(Text(), "0.00");
  edit->SetEditorEnabled(true);
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Text(), "7");
}

TEST_F(FloatEditTest, SettingsAreStoredUnderTheEditsNameAndReadBack) {
  const std::string key = "\\Software\\Tests\\Edits";
  edit->SetRegistryPath(key);
  edit->SetStoreInRegistry(true);
  edit->SetValue("2.5+1i");
  edit->SetReFormat("0.000");
  edit->SetIncrement("0.5");
  edit->SetScientific(true);
  edit->SaveToRegistry();
  const TRegIniFile ini(key);
  // The stored value uses the formats: ReFormat "0.000" shows 2.5 as 2.500, and the default
  // imaginary format shows 1 as +1.00i.
  EXPECT_EQ(ini.ReadString("Edit1", "Value", ""), "2.500+1.00i");
  EXPECT_TRUE(ini.ReadBool("Edit1", "Scientific", false));
  EXPECT_EQ(ini.ReadString("Edit1", "ReFormat", ""), "0.000");
  EXPECT_EQ(ini.ReadString("Edit1", "ImFormat", ""), "+0.00#i;-0.00#i");
  EXPECT_EQ(ini.ReadString("Edit1", "Increment", ""), "0.5");

  TZundraFloatEdit copy(nullptr);
  copy.SetName("Edit1");
  copy.SetRegistryPath(key);
  // Loading reads nothing while StoreInRegistry is off, so the copy keeps its default value.
  copy.LoadFromRegistry();  // StoreInRegistry is off: nothing read
  EXPECT_EQ(copy.Value(), "0.00");
  copy.SetStoreInRegistry(true);
  copy.LoadFromRegistry();
  EXPECT_EQ(copy.Value(), "2.5+i") << "read in order: the value, then Scientific, then the formats re-show it";
  EXPECT_EQ(copy.ReFormat(), "0.000");
  EXPECT_EQ(copy.Increment(), "0.5");
  EXPECT_TRUE(copy.Scientific());

  edit->SetValue("9");
  delete edit;  // the destructor writes
  EXPECT_EQ(ini.ReadString("Edit1", "Value", ""), "9");
}

// ModalRun replaces the modal loop. The lambda acts on the open form while the step editor is
// active, then answers mrCancel.
TEST_F(FloatEditTest, CtrlDoubleClickOpensTheNumberFormatWindowAndCancelRestores) {
  edit->SetValue("1.5");
  TZundraStepEditForm* seen = nullptr;
  ModalRun = [&](TForm& F) {
    seen = dynamic_cast<TZundraStepEditForm*>(&F);
    EXPECT_TRUE(edit->StepEditorActive());
    EXPECT_EQ(F.Caption(), "Edit number properties");
    seen->RealPartEdit->setText("0.0000");
    EXPECT_EQ(Text(), "1.5000") << "a format change acts at once";
    // A zero increment confirmed with Enter becomes 1 in the edit, and the form shows the edit's
    // value in place of the typed one.
    seen->IncrementEdit->setText("0");
    QTest::keyClick(seen->IncrementEdit, Qt::Key_Return);
    EXPECT_EQ(edit->Increment(), "1");
    EXPECT_EQ(seen->IncrementEdit->text(), "1") << "the edit's increment replaces the typed text";
    seen->ScientificBox->setChecked(true);
    // Choosing Scientific disables the real-part format, which no longer applies.
    EXPECT_FALSE(seen->RealPartEdit->isEnabled());
    seen->CancelButton->click();
    return static_cast<int>(mrCancel);
  };
  CtrlDoubleClick(edit);
  ASSERT_NE(seen, nullptr);
  // Cancel restores every setting changed while the form was open: format, increment, Scientific
  // and the shown text.
  EXPECT_EQ(edit->ReFormat(), "0.00#;-0.00#");
  EXPECT_EQ(edit->Increment(), "0.1");
  EXPECT_FALSE(edit->Scientific());
  EXPECT_EQ(Text(), "1.50");
  EXPECT_FALSE(edit->StepEditorActive());
}

TEST_F(FloatEditTest, NumberFormatChangesActAtOnceAndOKKeepsThem) {
  edit->SetValue("2-1i");
  ModalRun = [&](TForm& F) {
    auto& form = dynamic_cast<TZundraStepEditForm&>(F);
    EXPECT_EQ(form.ImagPartEdit->text(), "+0.00#i;-0.00#i");
    EXPECT_TRUE(form.AutoSelectBox->isChecked());
    form.ImagPartEdit->setText("+0.0i;-0.0i");
    // The new imaginary format re-shows -1 as -1.0i at once, while the real part keeps two
    // decimals.
    EXPECT_EQ(Text(), "2.00-1.0i");
    form.AutoSelectBox->setChecked(false);
    EXPECT_FALSE(edit->AutoSelect());
    // The form is shown and made active so that the focus moves below take effect. Moving the
    // focus off the increment field applies it.
    form.show();  // as the modal run shows it
    QApplication::setActiveWindow(&form);
    form.IncrementEdit->setFocus();
    form.IncrementEdit->setText("0.5i");
    form.OKButton->setFocus();  // leaving the increment applies it
    EXPECT_EQ(edit->Increment(), "0.5i");
    form.OKButton->click();
    return static_cast<int>(mrOk);
  };
  edit->ShowStepEditor(true);
  EXPECT_EQ(edit->ImFormat(), "+0.0i;-0.0i");
  EXPECT_FALSE(edit->AutoSelect());
  edit->StepUp();
  // OK keeps the changes, so stepping by 0.5i turns -1.0i into -0.5i.
  EXPECT_EQ(Text(), "2.00-0.5i");
  EXPECT_FALSE(edit->StepEditorActive());
}

TEST_F(FloatEditTest, ASecondNumberFormatWindowIsRefusedWhileOneIsOpen) {
  // A non-modal open leaves the step editor active until the form is closed.
  edit->ShowStepEditor(false);
  ASSERT_TRUE(edit->StepEditorActive());
  CtrlDoubleClick(edit);
  ASSERT_EQ(Boxes.size(), 1u);
  // While it is active, a Ctrl double-click shows this message and ShowStepEditor raises it.
  EXPECT_EQ(Boxes[0], "Edit1: Editor is already active!");
  ExpectRaise([&] { edit->ShowStepEditor(true); }, "Edit1: Editor is already active!");

  // A modal run ended by a modal result, not by closing, still runs the close path.
  auto* form = dynamic_cast<TZundraStepEditForm*>(edit->Components(edit->ComponentCount() - 1));
  ASSERT_NE(form, nullptr);
  form->OKButton->click();
  EXPECT_FALSE(edit->StepEditorActive());
  // A modal run that returns mrOk without closing the form still ends the active state.
  ModalRun = [](TForm&) { return static_cast<int>(mrOk); };
  edit->ShowStepEditor(true);
  EXPECT_FALSE(edit->StepEditorActive());
}

TEST_F(FloatEditTest, AutoSelectSelectsTheTextWhenTheFocusArrivesByKey) {
  auto* other = new QLineEdit(&host.Window);
  other->show();
  edit->SetValue("12.5");
  for (bool autoSelect : {true, false}) {
    edit->SetAutoSelect(autoSelect);
    other->setFocus();
    // Only a focus change with Tab as its reason is checked. With AutoSelect the whole shown text
    // is selected, and without it nothing is.
    edit->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(edit->selectedText().toStdString(), autoSelect ? "12.50" : "") << autoSelect;
  }
}

TEST_F(FloatEditTest, AStreamedEditEndsWithItsStoredTextAndReadsItsSettingsWhenLoaded) {
  {
    // The block ends the ini's lifetime before anything is streamed, and it stores an increment
    // that Loaded should read back.
    TRegIniFile ini("\\Software\\Tests\\Loaded");
    ini.WriteString("Edit1", "Increment", "0.25");
  }
  edit->SetReFormat("0.0");
  edit->SetMaxValue("10");
  edit->SetMinValue("-10");
  edit->SetIncrement("0.5");
  edit->SetValue("3.5");
  edit->SetReadOnly(true);
  TMemoryStream stream;
  // The first stream is written with storage off. The second is written with storage on, so only
  // the second has a reason to read the registry when loaded.
  WriteComponent(stream, *edit);
  edit->SetRegistryPath("\\Software\\Tests\\Loaded");
  edit->SetStoreInRegistry(true);
  TMemoryStream withSettings;
  WriteComponent(withSettings, *edit);
  edit->SetStoreInRegistry(false);

  stream.SetPosition(0);
  std::unique_ptr<TComponent> read(ReadComponent(stream, nullptr));
  auto* copy = dynamic_cast<TZundraFloatEdit*>(read.get());
  ASSERT_NE(copy, nullptr);
  // Value is read last from the stream, so the copy ends with the stored text whatever the
  // position properties set before it.
  EXPECT_EQ(copy->Value(), "3.5");  // Position and IntPosition come first, Value last
  EXPECT_EQ(copy->ReFormat(), "0.0");
  EXPECT_EQ(copy->MaxValue(), "10");
  EXPECT_EQ(copy->MinValue(), "-10");
  EXPECT_EQ(copy->Increment(), "0.5");
  EXPECT_TRUE(copy->ReadOnly());

  withSettings.SetPosition(0);
  std::unique_ptr<TComponent> stored(ReadComponent(withSettings, nullptr));
  auto* loaded = dynamic_cast<TZundraFloatEdit*>(stored.get());
  ASSERT_NE(loaded, nullptr);
  loaded->SetName("Edit1");  // the stream carries no root name
  // Loaded reads the stored settings, and the stored increment 0.25 replaces the streamed 0.5.
  loaded->Loaded();
  EXPECT_EQ(loaded->Increment(), "0.25");
  // Storage is turned off before the copy is destroyed, since the edit's destructor writes its
  // settings while storage is on.
  loaded->SetStoreInRegistry(false);
}

TEST(FloatEditClasses, TheControlsAreRegisteredForStreamingByName) {
  // Lookup by class name ignores case, so the lowercase panel name also finds its class.
  EXPECT_EQ(GetClass("TZundraFloatEdit"), &TZundraFloatEdit::StaticClass());
  EXPECT_EQ(GetClass("tzundrapositionpanel"), &TZundraPositionPanel::StaticClass());
}

// ---- Pictures ----

TEST(ControlsPicture, EditSpinButtonPanelAndNumberFormatWindow) {
  QWidget host;
  host.resize(260, 70);
  host.setAutoFillBackground(true);
  auto* edit = new TZundraFloatEdit(nullptr, &host);
  edit->move(10, 10);
  edit->SetValue("-12.5+3i");
  edit->resize(130, edit->height());
  auto* plain = new TZundraFloatEdit(nullptr, &host);
  plain->move(150, 10);
  auto* panel = new TZundraPositionPanel(nullptr, &host);
  panel->setGeometry(10, 45, 240, 15);
  panel->SetSliderPosition(30);
  panel->SetSliderSpan(20);
  panel->SetCaption("30 [%]");
  host.show();
  const QImage controls = host.grab().toImage();
  SaveTestPicture(controls, "controls.png");
  // The spin button sits inside the edit's frame, and the panel's slider is drawn where it should be.
  const QRect spin = edit->SpinButton()->geometry().translated(edit->pos());
  EXPECT_TRUE(edit->rect().contains(edit->SpinButton()->geometry()));
  EXPECT_GT(spin.height(), 10);
  const qreal scale = controls.devicePixelRatio();  // the picture's pixels (QT_SCALE_FACTOR 2: twice as many)
  // The slider covers 30% to 50% of the 240-pixel panel. Pixel 10 + 84 = 94 is inside it, two rows
  // into the panel, scaled to the picture's device pixels.
  EXPECT_TRUE(IsColor(controls, static_cast<int>((10 + 240 * 35 / 100) * scale), static_cast<int>((45 + 2) * scale), clNavy));

  TZundraStepEditForm form(nullptr);
  // LoadFromEdit fills the form's fields from the edit. Clearing the edit afterwards leaves the
  // form with no pointer to it when the form is destroyed.
  form.SetEdit(edit);
  form.LoadFromEdit();
  form.show();
  SaveTestPicture(form.grab().toImage(), "number_format_window.png");
  form.SetEdit(nullptr);
}

// ---- In Qt layouts ----

// A row of controls as a window lays them out: a label and an edit squeezed to the layout's height,
// a spin button and a slider panel with a caption below.
struct TLaidOut {
  QWidget Window;
  // The controls are created without a parent and become children of Window through the layouts
  // installed on it.
  TZundraFloatEdit* Edit = new TZundraFloatEdit(nullptr);
  TUDButton* Spin = new TUDButton(nullptr);
  TZundraPositionPanel* Panel = new TZundraPositionPanel(nullptr);
  TLaidOut() {
    auto* column = new QVBoxLayout(&Window);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Gain:"));
    // A stretch of 1 gives the edit the row's spare width, so it grows past 150 pixels.
    row->addWidget(Edit, 1);
    row->addWidget(Spin);
    column->addLayout(row);
    column->addWidget(Panel);
    // The stretch below keeps the panel at its hint height at the top instead of growing it.
    column->addStretch(1);
    Panel->SetSliderPosition(85);
    Panel->SetSliderSpan(15);
    Panel->SetCaption("Range: gjpqy");
    Window.resize(320, 140);
    Window.show();
    // Processing events lets the layout set the geometry before any test reads it.
    QApplication::processEvents();
  }
};

// The edit's spin button follows the width the layout gives (also below the edit's minimum
// height, which the layout no longer gives), and the text stays clear of it.
TEST(ControlsInLayouts, TheEditsSpinButtonSitsAtTheRightEdge) {
  TLaidOut w;
  const QRect spin = w.Edit->SpinButton()->geometry();
  EXPECT_GT(w.Edit->width(), 150);
  EXPECT_GE(w.Edit->height(), w.Edit->MinEditHeight());
  EXPECT_GE(spin.left(), w.Edit->width() - spin.width() - 4);
  EXPECT_LE(spin.right(), w.Edit->width() - 2) << "inside the frame";
  EXPECT_GE(spin.height(), w.Edit->height() - 6);
  EXPECT_GE(w.Edit->textMargins().right(), spin.width());
  // A resize below the minimum height still moves the button with the right edge.
  w.Edit->resize(200, 8);
  EXPECT_GE(w.Edit->SpinButton()->geometry().left(), 200 - spin.width() - 4);
  SaveTestPicture(w.Window.grab().toImage(), "controls_in_layout.png");
}

// Layouts keep the spin button at its own size and the panel at its caption's height, stretched
// sideways only.
TEST(ControlsInLayouts, SpinButtonAndPanelGiveSizeHints) {
  TLaidOut w;
  // The layout keeps the spin button at its own size of 20 by 25.
  EXPECT_EQ(w.Spin->size(), QSize(20, 25));
  EXPECT_EQ(w.Panel->height(), w.Panel->sizeHint().height());
  EXPECT_GE(w.Panel->height(), w.Panel->fontMetrics().height());
  EXPECT_GT(w.Panel->width(), 250);
}

// The caption is centred on its line height, so descenders ("g", "j", "p", "q", "y") stay inside
// the panel's frame: no ink of the text on the first or last row.
TEST(ControlsInLayouts, ThePanelsCaptionKeepsItsDescendersInside) {
  TLaidOut w;
  const QImage image = w.Panel->grab().toImage();
  // Only pixels left of the slider are scanned (its left edge at 85%, less 2 pixels), so the
  // slider's dark fill is not taken for caption ink.
  const int sliderLeft = w.Panel->width() * 85 / 100 - 2;
  int top = -1, bottom = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < sliderLeft; ++x)
      if (image.pixelColor(x, y).lightness() < 100) {
        if (top < 0) top = y;
        bottom = y;
      }
  ASSERT_GE(top, 0) << "the caption is drawn";
  const double scale = image.devicePixelRatio();
  // At least one logical row stays free above the caption's ink and below it, in device pixels.
  EXPECT_GE(top, scale);
  EXPECT_LE(bottom, image.height() - 1 - scale);
  // Ink taller than 1.15 cap heights shows that the descenders are drawn and not clipped.
  EXPECT_GT(bottom - top, 1.15 * QFontMetricsF(w.Panel->font()).capHeight() * scale) << "descenders drawn";
}
