#pragma once
// Unit ZundraComCtrls: the small controls of the editor windows.
//   TTimerSpeedButton      a flat button that keeps clicking while it is held    (ZundraSpinQt.cpp)
//   TUDButton              the spin button: an up and a down TTimerSpeedButton  (ZundraSpinQt.cpp)
//   TZundraPositionPanel   a panel with a slider over a range, caption on top   (ZundraPositionPanelQt.cpp)
//   TZundraFloatEdit       the complex-valued numeric edit with its spin button (ZundraFloatEditQt.cpp)
// Each control is a Qt widget and a component at once, as the forms are (Forms.h): it is owned by
// the form it sits on and found among the form's components. Every event handler runs guarded
// (Gui.h): an exception from a handler is shown and the control stays usable.
//
// Choices:
// - Events are our own TNotifyEvent members; Qt's own signals are not part of the contract. A
//   programmatic change fires exactly the events listed at the setter: TZundraFloatEdit's OnChange
//   fires once for each change of the text, whoever makes it, and not when the text stays the same.
// - Key codes in OnKeyDown are Qt key codes (Qt::Key_Return for Enter); setting Key to 0 drops the
//   key. OnKeyPress sees the typed character; setting it to 0 drops it.
// - The repeat timer checks that the button is still shown pressed; Qt shows a held button released
//   while the mouse is outside it, which is the platform's "pressed with the mouse captured".
// - TZundraPositionPanel keeps its drag anchor as "no drag" or a range value, so a range below zero
//   drags like any other. A panel of width 0 or a range of 0 maps every pixel to SliderMin and draws
//   the slider from the left edge. A NaN position or span takes the lower end of its range.
// - TZundraFloatEdit writes its settings in its destructor; a settings store that cannot be written
//   there is ignored (a destructor cannot raise). SaveToRegistry called directly raises as usual.
// - The spin glyphs are small arrows drawn by the library; UpGlyph/DownGlyph replace them.

#include "core/ScalarMath.h"
#include "platform/gui/Graphics.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Sets.h"
#include "platform/vcl/UnitRegistration.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QTimer;

// Key events of the controls (see the header comment).
using TKeyEvent = std::function<void(TObject* Sender, int& Key, Qt::KeyboardModifiers Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;

enum TTimerButtonFlag { tbFocusRect, tbAllowTimer };
using TTimerButtonFlags = TSet<TTimerButtonFlag>;

// ---- TTimerSpeedButton ----

// A flat button showing a glyph. With tbAllowTimer it clicks again 400 ms after the press and then
// every 100 ms while it is held; the release over the button clicks as usual and stops the timer.
// An exception from a repeated click stops the timer and goes to the application's handler.
class TTimerSpeedButton : public QAbstractButton, public TComponent {
  ZUNDRA_CLASS(TTimerSpeedButton, TComponent)
public:
  explicit TTimerSpeedButton(TComponent* AOwner, QWidget* Parent = nullptr);
  ~TTimerSpeedButton() override;

  static constexpr int FirstRepeatMs = 400;
  static constexpr int RepeatMs = 100;

  // tbFocusRect: a focus rectangle is drawn 3 pixels inside the edges; tbAllowTimer: auto-repeat.
  TTimerButtonFlags ButtonFlags() const { return FButtonFlags; }
  void SetButtonFlags(TTimerButtonFlags Value);
  // The glyph: NumGlyphs images side by side (1 to 4: up, disabled, down, held); the first shows,
  // the second while the button is disabled.
  const QPixmap& Glyph() const { return FGlyph; }
  void SetGlyph(const QPixmap& Value);
  int NumGlyphs() const { return FNumGlyphs; }
  // Values outside 1 to 4 are taken as the nearer end.
  void SetNumGlyphs(int Value);

  // One click: fires OnClick.
  virtual void Click();

  TNotifyEvent OnClick;
  // The mouse press, before the repeat timer starts.
  std::function<void(TTimerSpeedButton* Sender, Qt::MouseButton Button)> OnMouseDown;

protected:
  bool event(QEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  QSize sizeHint() const override;

private:
  void TimerExpired();

  TTimerButtonFlags FButtonFlags;
  QTimer* FRepeatTimer = nullptr;  // created on first need, a child of the button
  QPixmap FGlyph;
  int FNumGlyphs = 1;
};

// ---- TUDButton ----

// The spin button: an up button over a down button (auto-repeat), firing OnUpClick and OnDownClick
// with the spin button as Sender. Space clicks the focused button; the arrow keys focus and click
// the up or down button. A press gives the focus to FocusControl when that can take it.
//
// Published: TabStop (False), UpNumGlyphs (1), DownNumGlyphs (1), Enabled, Visible, OnUpClick,
// OnDownClick.
class TUDButton : public QWidget, public TComponent {
  ZUNDRA_CLASS(TUDButton, TComponent)
public:
  explicit TUDButton(TComponent* AOwner, QWidget* Parent = nullptr);

  // nullptr restores the library's arrow glyph with one image.
  void SetUpGlyph(const QPixmap* Bitmap);
  void SetDownGlyph(const QPixmap* Bitmap);
  int UpNumGlyphs() const;
  void SetUpNumGlyphs(int Value);
  int DownNumGlyphs() const;
  void SetDownNumGlyphs(int Value);
  // The control that takes the focus when a button is pressed; cleared when it is deleted.
  QWidget* FocusControl() const { return FFocusControl; }
  void SetFocusControl(QWidget* Value) { FFocusControl = Value; }
  bool TabStop() const;
  void SetTabStop(bool Value);
  bool Enabled() const { return isEnabled(); }
  void SetEnabled(bool Value) { setEnabled(Value); }
  bool Visible() const { return isVisibleTo(parentWidget()); }
  void SetVisible(bool Value) { setVisible(Value); }

  TTimerSpeedButton* UpButton() const { return FUpButton; }
  TTimerSpeedButton* DownButton() const { return FDownButton; }
  // The button that Space clicks (the up button at first).
  TTimerSpeedButton* FocusedButton() const { return FFocusedButton; }

  TNotifyEvent OnUpClick;
  TNotifyEvent OnDownClick;

  // Layouts keep the spin button at its own size (20 x 25), never below 15 x 10.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  bool event(QEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;

private:
  // The buttons' places for a size W x H; W is at least 15.
  void AdjustButtons(int& W, int& H);
  void ButtonClick(TTimerSpeedButton* Sender);
  void ButtonMouseDown(TTimerSpeedButton* Sender, Qt::MouseButton Button);
  void MoveFocusTo(TTimerSpeedButton* Button);
  void SetFocusRect(bool Value);

  TTimerSpeedButton* FUpButton;
  TTimerSpeedButton* FDownButton;
  TTimerSpeedButton* FFocusedButton;
  QPointer<QWidget> FFocusControl;
};

// ---- TZundraPositionPanel ----

// A panel with a slider: the slider covers SliderPosition .. SliderPosition + SliderSpan of the range
// SliderMin .. SliderMax, drawn over the client width; the caption is drawn over both. A press off
// the slider moves its left end there, a drag on it moves it by the distance dragged; the release
// fires OnSetPosition. Nothing of the mouse acts while CancelMouse is set.
//
// Published, in this order, none with a declared default: CancelMouse (False), SliderSpan (100),
// SliderSpanMin (0), SliderPosition (0), SliderMax (100), SliderMin (0), SliderRange (100),
// SliderColor (clNavy), SliderBevelInner (bvNone), SliderBevelWidth (1), SliderBevelOuter (bvRaised),
// OnChangePosition, OnSetPosition; also Caption ("").
class TZundraPositionPanel : public QWidget, public TComponent {
  ZUNDRA_CLASS(TZundraPositionPanel, TComponent)
public:
  explicit TZundraPositionPanel(TComponent* AOwner, QWidget* Parent = nullptr);

  bool CancelMouse() const { return FCancelMouse; }
  void SetCancelMouse(bool Value) { FCancelMouse = Value; }
  // Clamped into 0 .. max(0, SliderMax - SliderPosition).
  double SliderSpan() const { return FSliderSpan; }
  void SetSliderSpan(double Value);
  // The smallest drawn width of the slider in pixels.
  int SliderSpanMin() const { return FSliderSpanMin; }
  void SetSliderSpanMin(int Value) { FSliderSpanMin = Value; }
  // Clamped into SliderMin .. SliderMax, the span re-clamped; fires OnChangePosition.
  double SliderPosition() const { return FSliderPosition; }
  void SetSliderPosition(double Value);
  // Never below 0; SliderMin follows down, then the position and the span are re-clamped.
  double SliderMax() const { return FSliderMax; }
  void SetSliderMax(double Value);
  // SliderMax follows up, then the position and the span are re-clamped.
  double SliderMin() const { return FSliderMin; }
  void SetSliderMin(double Value);
  // SliderMax - SliderMin; writing it sets SliderMax to SliderMin + Value.
  double SliderRange() const { return FSliderRange; }
  void SetSliderRange(double Value);
  TColor SliderColor() const { return FSliderColor; }
  void SetSliderColor(TColor Value);
  TBevelCut SliderBevelInner() const { return FSliderBevelInner; }
  void SetSliderBevelInner(TBevelCut Value);
  TBevelCut SliderBevelOuter() const { return FSliderBevelOuter; }
  void SetSliderBevelOuter(TBevelCut Value);
  // At least 1; smaller values become 1.
  int SliderBevelWidth() const { return FSliderBevelWidth; }
  void SetSliderBevelWidth(int Value);
  std::string Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);

  // The range value at pixel X of the client width, and the pixel of range value V (truncated).
  double ValueAtPixel(int X) const;
  int PixelOfValue(double V) const;
  // The slider's left and right pixel as drawn (SliderSpanMin applied).
  std::pair<int, int> SliderPixels() const;

  TNotifyEvent OnChangePosition;
  TNotifyEvent OnSetPosition;

  // Layouts stretch the panel sideways; its height shows the caption's line (at least 15 pixels).
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  bool event(QEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;

private:
  void ClampAll();

  bool FCancelMouse = false;
  double FSliderSpan = 100;
  int FSliderSpanMin = 0;
  double FSliderPosition = 0;
  double FSliderMax = 100;
  double FSliderMin = 0;
  double FSliderRange = 100;
  TColor FSliderColor = clNavy;
  TBevelCut FSliderBevelInner = bvNone;
  int FSliderBevelWidth = 1;
  TBevelCut FSliderBevelOuter = bvRaised;
  std::string FCaption;
  std::optional<double> FDragAnchor;  // the range value where a drag on the slider began
  double FDragStart = 0;              // SliderPosition at that moment
};

// ---- TZundraFloatEdit ----

// The numeric edit: its text is a complex value (a real one when the imaginary part is 0). The
// spin button and the up and down arrow keys step it by Increment; MaxValue and MinValue limit each
// part while they differ; ReFormat and ImFormat (or full precision with Scientific) format it;
// Ctrl + double-click opens the number-format window (ZundraStepEdit.h). With StoreInRegistry the
// settings live in the settings store, key RegistryPath, section Name: "Value", "Scientific",
// "ReFormat", "ImFormat", "Increment".
//
// Published, in this order: RegistryPath, StoreInRegistry, IntegerIncrement, Position, IntPosition,
// Scientific, ReFormat, ImFormat, TabStop, AutoSelect (True), EditorEnabled (True), Enabled,
// Increment, MaxLength, MaxValue, MinValue, ReadOnly, Value, Visible, OnChange, OnEnter, OnExit.
class TZundraFloatEdit : public QLineEdit, public TComponent {
  ZUNDRA_CLASS(TZundraFloatEdit, TComponent)
public:
  // A new edit shows "0.00" with Increment 0.1 and both limits 0 (no limit).
  explicit TZundraFloatEdit(TComponent* AOwner, QWidget* Parent = nullptr);
  // Writes the settings (SaveToRegistry) when StoreInRegistry is set.
  ~TZundraFloatEdit() override;

  // The text's value: C_ZERO for an empty text, else StrToCplx of it (EConvertError when it is
  // not a number).
  TCplx ReadComplexValue() const;
  // Shows ClampValue(V) through the formats (CplxToStr with Scientific); nothing while
  // FreezeDisplay is set. Fires OnChange when the text changes.
  void ShowComplexValue(const TCplx& V);
  // V with each part limited by the same part of MinValue and MaxValue (a NaN part becomes the
  // minimum); V itself while the two limits are equal.
  TCplx ClampValue(const TCplx& V) const;

  // The text. Writing parses and shows the value; an empty or unreadable text changes nothing.
  std::string Value() const;
  void SetValue(const std::string& S);
  // The real part of the value; writing shows X + 0i.
  double Position() const;
  void SetPosition(double X);
  // Position rounded to the nearest integer (ties to even, saturating).
  int IntPosition() const;
  void SetIntPosition(int N);
  // The limits as text (CplxToStr). Writing parses (EConvertError passes on) and re-shows the
  // value limited by the new maximum (CMin) or minimum (CMax) in the complex order.
  std::string MaxValue() const;
  void SetMaxValue(const std::string& S);
  std::string MinValue() const;
  void SetMinValue(const std::string& S);
  // The step as text. Writing parses (EConvertError passes on), rounds both parts with
  // IntegerIncrement, and takes 1 instead of 0.
  std::string Increment() const;
  void SetIncrement(const std::string& S);
  TCplx IncrementValue() const { return FIncrement; }
  bool IntegerIncrement() const { return FIntegerIncrement; }
  // Stores the flag and sets Increment again from its own text.
  void SetIntegerIncrement(bool Value);
  // Number formats of the two parts (FormatFloat); writing re-shows the value.
  std::string ReFormat() const { return FReFormat; }
  void SetReFormat(const std::string& Value);
  std::string ImFormat() const { return FImFormat; }
  void SetImFormat(const std::string& Value);
  // Full precision (CplxToStr) instead of the formats; takes effect at the next showing.
  bool Scientific() const { return FScientific; }
  void SetScientific(bool Value) { FScientific = Value; }
  // Cut and paste (keys, context menu, middle button, drops) reach the edit only while set and
  // the edit is not read-only.
  bool EditorEnabled() const { return FEditorEnabled; }
  void SetEditorEnabled(bool Value);
  // The whole text is selected when the focus arrives (not while the left button is down).
  bool AutoSelect() const { return FAutoSelect; }
  void SetAutoSelect(bool Value) { FAutoSelect = Value; }
  const std::string& RegistryPath() const { return FRegistryPath; }
  void SetRegistryPath(const std::string& Value) { FRegistryPath = Value; }
  bool StoreInRegistry() const { return FStoreInRegistry; }
  void SetStoreInRegistry(bool Value) { FStoreInRegistry = Value; }
  // The number-format window of this edit is open.
  bool StepEditorActive() const { return FStepEditorActive; }
  void SetStepEditorActive(bool Value) { FStepEditorActive = Value; }
  // The text was typed (or pasted) since a value was last shown: editing is under way, and the text
  // may be a prefix of the number meant ("1e40" on the way to "1e400"). A spin step or a value set by
  // code is a finished value and ends it.
  bool Typing() const { return isModified(); }
  // While set, ShowComplexValue changes nothing.
  bool FreezeDisplay() const { return FFreezeDisplay; }
  void SetFreezeDisplay(bool Value) { FFreezeDisplay = Value; }
  bool ReadOnly() const { return isReadOnly(); }
  void SetReadOnly(bool Value);
  bool TabStop() const;
  void SetTabStop(bool Value);
  bool Enabled() const { return isEnabled(); }
  void SetEnabled(bool Value) { setEnabled(Value); }
  bool Visible() const { return isVisibleTo(parentWidget()); }
  void SetVisible(bool Value) { setVisible(Value); }
  int MaxLength() const { return maxLength(); }
  void SetMaxLength(int Value) { setMaxLength(Value); }

  // The typed characters the edit takes: '+', '-', the digits, 'i', the exponent letters 'e' and 'E',
  // DecimalSeparator and the control characters except carriage return.
  virtual bool AcceptsChar(char Key) const;
  // The value plus (minus) Increment; a read-only edit beeps instead.
  virtual void StepUp();
  virtual void StepDown();

  // Opens the number-format window, modal or modeless. Raises "<Name>: Editor is already active!"
  // while one is open.
  void ShowStepEditor(bool Modal);
  // Reads "Value", "Scientific", "ReFormat", "ImFormat" and "Increment" (each defaulting to the
  // current setting) when StoreInRegistry is set and RegistryPath is not empty.
  void LoadFromRegistry();
  // Writes the five values under the same conditions, and not while designing.
  void SaveToRegistry();
  void Loaded() override;

  // The smallest height that shows the text: the font's height, a quarter of the smaller of it and
  // the system font's height, and the frame.
  int MinEditHeight() const;
  TUDButton* SpinButton() const { return FSpinButton; }

  TNotifyEvent OnChange;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyEvent OnKeyDown;
  TKeyPressEvent OnKeyPress;

protected:
  bool event(QEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  // A resize places the spin button at the right edge, also below MinEditHeight (where the height
  // then becomes MinEditHeight); a layout gives the edit at least MinEditHeight.
  void resizeEvent(QResizeEvent* Event) override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  void contextMenuEvent(QContextMenuEvent* Event) override;
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;

private:
  bool CutPasteAllowed() const { return FEditorEnabled && !isReadOnly(); }
  void PlaceSpinButton();
  // Handles the character of a key press; answers false when it was dropped.
  bool KeyPress(QKeyEvent* Event);

  TUDButton* FSpinButton;
  std::string FReFormat;
  std::string FImFormat;
  TCplx FMaxValue = C_ZERO;
  TCplx FMinValue = C_ZERO;
  TCplx FIncrement{0.1, 0.0};
  bool FIntegerIncrement = false;
  bool FScientific = false;
  bool FEditorEnabled = true;
  bool FAutoSelect = true;
  std::string FRegistryPath;
  bool FStoreInRegistry = false;
  bool FStepEditorActive = false;
  bool FFreezeDisplay = false;
  Qt::KeyboardModifiers FPressShift;  // recorded at each mouse press
  bool FPressDouble = false;          // that press was the second of a double-click
};

// Why an edit named Name cannot take Value, read from the text Text: "<Name>: <Text> is not a finite
// number." for a NaN or an infinity; for a Whole edit, "<Name>: <Text> is not a whole number." for a
// value with a fraction ("1.5", "2.5E-3"; an exponent that gives a whole number is taken: "1e2" is
// 100). Empty when the value can be taken. Every numeric edit of the editor and demo windows refuses
// by this one rule.
std::string EditValueRefusal(const std::string& Name, const std::string& Text, double Value, bool Whole);

// Registers TZundraFloatEdit and TZundraPositionPanel by name at start-up
// (platform/vcl/UnitRegistration.h).
ZUNDRA_REGISTERING_UNIT(ZundraFloatEdit)
