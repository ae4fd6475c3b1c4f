// TZundraFloatEdit of unit ZundraComCtrls.
#include "componentbase/ZundraComCtrls.h"

#include "componentbase/ZundraStepEdit.h"
#include "platform/gui/Gui.h"
#include "platform/vcl/FloatText.h"
#include "platform/vcl/Settings.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace {

// Both parts the same double, NaN matching NaN: a clamped value that is "the same" as the shown one.
bool SameValue(const TCplx& A, const TCplx& B) {
  // Plain == would call two NaN parts different. With both limits Equal, ClampValue returns a NaN
  // unchanged, and this keeps focusOutEvent from calling SetValue for it again.
  auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
  return same(A.Re, B.Re) && same(A.Im, B.Im);
}

// Limits X from below by Lo (a NaN becomes Lo), then from above by Hi.
double Limit(double X, double Lo, double Hi) {
  // Written as !(X >= Lo) rather than X < Lo, because every comparison with NaN is false.
  // Limit(NaN, 0, 5) gives 0 and Limit(7, 0, 5) gives 5. With Lo above Hi, Hi wins: Limit(1, 5, 3)
  // gives 3.
  if (!(X >= Lo)) X = Lo;
  if (X > Hi) X = Hi;
  return X;
}

// Only SetValue catches an Exception raised while parsing. The constructor, SetMaxValue,
// SetMinValue and SetIncrement let it pass to their callers.
TCplx ParseCplx(const std::string& S) {
  TCplx z = C_ZERO;
  StrToCplx(S, z);
  return z;
}

// The character a key press types, or 0 for keys that type none (arrows, Delete, ...). Ctrl with a
// letter types its control character (Ctrl+V: 22), whatever text the platform reports.
char TypedChar(const QKeyEvent& E) {
  // Key_A to Key_Z are consecutive codes, so Ctrl+A gives 1 and Ctrl+V gives 'V' - 'A' + 1 = 22.
  // These control characters pass AcceptsChar because they are below 32, so edit shortcuts are not
  // beeped away.
  if ((E.modifiers() & Qt::ControlModifier) && E.key() >= Qt::Key_A && E.key() <= Qt::Key_Z)
    return static_cast<char>(E.key() - Qt::Key_A + 1);
  const QString text = E.text();
  // A key with no text, with several characters, or typing DEL goes on to Qt unfiltered.
  if (text.size() != 1 || text[0] == QChar(0x7F)) return 0;
  const char16_t c = text[0].unicode();
  // Cutting to the low byte could let a foreign character pass as a digit: U+0131 would become
  // 0x31, the digit 1.
  return c < 0x80 ? static_cast<char>(c) : '\x7F';  // any other character: refused below
}

}  // namespace

ZUNDRA_PUBLISH(TZundraFloatEdit) {
  P.Prop("RegistryPath", &TZundraFloatEdit::RegistryPath, &TZundraFloatEdit::SetRegistryPath);
  P.Prop("StoreInRegistry", &TZundraFloatEdit::StoreInRegistry, &TZundraFloatEdit::SetStoreInRegistry);
  P.Prop("IntegerIncrement", &TZundraFloatEdit::IntegerIncrement, &TZundraFloatEdit::SetIntegerIncrement);
  P.Prop("Position", &TZundraFloatEdit::Position, &TZundraFloatEdit::SetPosition);
  P.Prop("IntPosition", &TZundraFloatEdit::IntPosition, &TZundraFloatEdit::SetIntPosition);
  P.Prop("Scientific", &TZundraFloatEdit::Scientific, &TZundraFloatEdit::SetScientific);
  P.Prop("ReFormat", &TZundraFloatEdit::ReFormat, &TZundraFloatEdit::SetReFormat);
  P.Prop("ImFormat", &TZundraFloatEdit::ImFormat, &TZundraFloatEdit::SetImFormat);
  P.Prop("TabStop", &TZundraFloatEdit::TabStop, &TZundraFloatEdit::SetTabStop).Default(true);
  P.Prop("AutoSelect", &TZundraFloatEdit::AutoSelect, &TZundraFloatEdit::SetAutoSelect).Default(true);
  P.Prop("EditorEnabled", &TZundraFloatEdit::EditorEnabled, &TZundraFloatEdit::SetEditorEnabled).Default(true);
  P.Prop("Enabled", &TZundraFloatEdit::Enabled, &TZundraFloatEdit::SetEnabled).Default(true);
  P.Prop("Increment", &TZundraFloatEdit::Increment, &TZundraFloatEdit::SetIncrement);
  P.Prop("MaxLength", &TZundraFloatEdit::MaxLength, &TZundraFloatEdit::SetMaxLength).Default(32767);
  P.Prop("MaxValue", &TZundraFloatEdit::MaxValue, &TZundraFloatEdit::SetMaxValue);
  P.Prop("MinValue", &TZundraFloatEdit::MinValue, &TZundraFloatEdit::SetMinValue);
  P.Prop("ReadOnly", &TZundraFloatEdit::ReadOnly, &TZundraFloatEdit::SetReadOnly).Default(false);
  P.Prop("Value", &TZundraFloatEdit::Value, &TZundraFloatEdit::SetValue);
  P.Prop("Visible", &TZundraFloatEdit::Visible, &TZundraFloatEdit::SetVisible).Default(true);
  P.Prop("OnChange", &TZundraFloatEdit::OnChange);
  P.Prop("OnEnter", &TZundraFloatEdit::OnEnter);
  P.Prop("OnExit", &TZundraFloatEdit::OnExit);
}

// The constructor sets the formats before the first ShowComplexValue, so even the first text uses
// them.
TZundraFloatEdit::TZundraFloatEdit(TComponent* AOwner, QWidget* Parent) : QLineEdit(Parent), TComponent(AOwner) {
  FSpinButton = new TUDButton(this, this);
  FSpinButton->resize(15, 17);
  FSpinButton->SetFocusControl(this);
  // The arrow buttons reuse StepUp and StepDown, so they beep on a read-only edit just as the
  // arrow keys do.
  FSpinButton->OnUpClick = [this](TObject*) { StepUp(); };
  FSpinButton->OnDownClick = [this](TObject*) { StepDown(); };
  FSpinButton->show();
  // OnChange follows every text change, whether typed or written by ShowComplexValue through a
  // setter.
  QObject::connect(this, &QLineEdit::textChanged, Guarded([this] {
                     Fire(OnChange, this);
                   }));
  FReFormat = "0.00#;-0.00#";
  FImFormat = "+0.00#i;-0.00#i";
  ShowComplexValue({1.0, 1.0});
  SetMaxValue(CplxToStr(C_ZERO, 0));  // re-shows the smaller of 1+1i and 0: a new edit shows "0.00"
  // With both limits zero they are Equal, so ClampValue passes every value through unclamped until
  // one limit differs.
  SetMinValue(CplxToStr(C_ZERO, 0));
  // Set directly rather than through SetIncrement, whose zero check this nonzero step does not
  // need.
  FIncrement = {0.1, 0.0};
  FRegistryPath = DefaultRegistryPath;
  // The height never starts below MinEditHeight; the 90-pixel width includes the spin button.
  resize(90, std::max(sizeHint().height(), MinEditHeight()));
  PlaceSpinButton();  // a widget not yet shown hears of its size only when it is shown
}

TZundraFloatEdit::~TZundraFloatEdit() {
  FSpinButton = nullptr;  // the spin button goes with the owned components
  try {
    // Writes only when StoreInRegistry is set, a path is given and the component is not being
    // designed.
    SaveToRegistry();
  } catch (...) {
    // A destructor cannot raise: settings that cannot be written now are lost, the rest goes on.
  }
}

// ---- The value ----

TCplx TZundraFloatEdit::ReadComplexValue() const {
  const std::string s = text().toStdString();
  // Empty text reads as zero without reaching the parser. Clearing the field and stepping up shows
  // 0 plus the increment, e.g. 0.1.
  return s.empty() ? C_ZERO : ParseCplx(s);
}

void TZundraFloatEdit::ShowComplexValue(const TCplx& V) {
  // While frozen, every setter that re-shows updates its field but leaves the text as it is,
  // unclamped and unformatted.
  if (FFreezeDisplay) return;
  const TCplx c = ClampValue(V);
  const std::string s = FScientific ? CplxToStr(c, 0) : FormatCplx(c, FReFormat, FImFormat);
  setText(QString::fromStdString(s));  // textChanged, and so OnChange, fires only for a new text
}

TCplx TZundraFloatEdit::ClampValue(const TCplx& V) const {
  // Equal limits mean no range at all, not a single permitted value: with both at 0, the value 5
  // stays 5.
  if (Equal(FMaxValue, FMinValue)) return V;
  // Each part is clamped on its own. With limits 0+0i and 5+5i, the value 7-3i becomes 5+0i.
  return {Limit(V.Re, FMinValue.Re, FMaxValue.Re), Limit(V.Im, FMinValue.Im, FMaxValue.Im)};
}

// The raw text, so it can hold typed digits not yet clamped or reformatted.
std::string TZundraFloatEdit::Value() const { return text().toStdString(); }

void TZundraFloatEdit::SetValue(const std::string& S) {
  // An empty string keeps the current text rather than clearing it.
  if (S.empty()) return;
  TCplx z;
  try {
    z = ParseCplx(S);
  } catch (const Exception&) {
    return;  // an unreadable text leaves the shown one
  }
  ShowComplexValue(z);
}

// Only the real part; the imaginary part is ignored.
double TZundraFloatEdit::Position() const { return ReadComplexValue().Re; }

void TZundraFloatEdit::SetPosition(double X) { ShowComplexValue({X, 0.0}); }

int TZundraFloatEdit::IntPosition() const { return RoundToInt(Position()); }

void TZundraFloatEdit::SetIntPosition(int N) { SetPosition(N); }

std::string TZundraFloatEdit::MaxValue() const { return CplxToStr(FMaxValue, 0); }

void TZundraFloatEdit::SetMaxValue(const std::string& S) {
  // If parsing raises, FMaxValue keeps its old value because the assignment never happens.
  FMaxValue = ParseCplx(S);
  TCplx shown;
  // The shown value is combined with the new maximum through CMin. ShowComplexValue then clamps
  // again against both limits, unless they are Equal.
  CMin(ReadComplexValue(), FMaxValue, shown);
  ShowComplexValue(shown);
}

std::string TZundraFloatEdit::MinValue() const { return CplxToStr(FMinValue, 0); }

void TZundraFloatEdit::SetMinValue(const std::string& S) {
  // The minimum is set without touching FMaxValue, so a minimum above the maximum is kept as
  // given.
  FMinValue = ParseCplx(S);
  TCplx shown;
  CMax(ReadComplexValue(), FMinValue, shown);
  ShowComplexValue(shown);
}

std::string TZundraFloatEdit::Increment() const { return CplxToStr(FIncrement, 0); }

void TZundraFloatEdit::SetIncrement(const std::string& S) {
  TCplx z = ParseCplx(S);
  // nearbyint under the default rounding mode turns 2.5 into 2 and 3.5 into 4.
  if (FIntegerIncrement) z = {std::nearbyint(z.Re), std::nearbyint(z.Im)};  // ties to even
  // An increment of zero, or one rounded to zero such as 0.4 with IntegerIncrement, becomes C_ONE,
  // so the step is never zero.
  FIncrement = Equal(z, C_ZERO) ? C_ONE : z;
}

void TZundraFloatEdit::SetIntegerIncrement(bool Value) {
  FIntegerIncrement = Value;
  // Passes the current increment through its text again, so turning IntegerIncrement on rounds it
  // at once. For example, 0.1 rounds to 0 and then becomes 1.
  SetIncrement(Increment());
}

void TZundraFloatEdit::SetReFormat(const std::string& Value) {
  FReFormat = Value;
  // The value re-read is the shown text, so digits the old format dropped are not brought back.
  ShowComplexValue(ReadComplexValue());
}

void TZundraFloatEdit::SetImFormat(const std::string& Value) {
  FImFormat = Value;
  ShowComplexValue(ReadComplexValue());
}

void TZundraFloatEdit::SetEditorEnabled(bool Value) { FEditorEnabled = Value; }

void TZundraFloatEdit::SetReadOnly(bool Value) { setReadOnly(Value); }

bool TZundraFloatEdit::TabStop() const { return (focusPolicy() & Qt::TabFocus) != 0; }

// Without TabStop the edit still takes focus by mouse click, but no longer by Tab.
void TZundraFloatEdit::SetTabStop(bool Value) { setFocusPolicy(Value ? Qt::StrongFocus : Qt::ClickFocus); }

// ---- Stepping and typing ----

bool TZundraFloatEdit::AcceptsChar(char Key) const {
  // Control characters below 32 pass, so Backspace (8) and Ctrl shortcuts reach Qt. Enter (13) is
  // refused, so KeyPress ignores it and it goes on to the parent.
  const auto k = static_cast<unsigned char>(Key);
  // "e" and "E" start an exponent: the edit shows one itself with Scientific, and "1e3" typed must
  // not become "13".
  return Key == '+' || Key == '-' || (Key >= '0' && Key <= '9') || Key == 'i' || Key == 'e' || Key == 'E' ||
         Key == DecimalSeparator || (k < 32 && k != 13);
}

void TZundraFloatEdit::StepUp() {
  // Read-only beeps instead of stepping, for the spin button and the arrow keys alike.
  if (isReadOnly()) {
    Beep();
    return;
  }
  // The whole complex increment is added and then clamped: 4.95 + 0.1 with limits 0 and 5 shows 5.
  ShowComplexValue(CAdd(ReadComplexValue(), FIncrement));
}

void TZundraFloatEdit::StepDown() {
  if (isReadOnly()) {
    Beep();
    return;
  }
  ShowComplexValue(CSub(ReadComplexValue(), FIncrement));
}

bool TZundraFloatEdit::event(QEvent* Event) {
  bool handled = true;
  // handled starts true, so if the lambda does not run to its end, the event is reported as
  // handled.
  RunGuarded([&] { handled = QLineEdit::event(Event); });
  return handled;
}

void TZundraFloatEdit::keyPressEvent(QKeyEvent* Event) {
  // Key down: the arrows step, then OnKeyDown sees every key.
  int key = Event->key();
  // The arrows step before OnKeyDown, so its handler already sees the stepped text.
  if (key == Qt::Key_Up) StepUp();
  if (key == Qt::Key_Down) StepDown();
  Fire(OnKeyDown, this, key, Event->modifiers());
  // key is checked again after OnKeyDown; a key of 0 goes no further.
  if (key == 0) return;
  // The same CutPasteAllowed gate applies to the context menu, middle click and drag-and-drop
  // below.
  if ((Event->matches(QKeySequence::Cut) || Event->matches(QKeySequence::Paste)) && !CutPasteAllowed()) return;
  // KeyPress returns false when it refused the key or already delivered a replacement, so Qt must
  // not see it again.
  if (!KeyPress(Event)) return;
  if (key == Qt::Key_Up || key == Qt::Key_Down) return;  // stepped; Qt would move the cursor
  QLineEdit::keyPressEvent(Event);
}

bool TZundraFloatEdit::KeyPress(QKeyEvent* Event) {
  char c = TypedChar(*Event);
  if (c == 0) return true;
  if (!AcceptsChar(c)) {
    Beep();
    Event->ignore();  // dropped here; a dialog still sees Enter and Escape
    return false;
  }
  // Without an OnKeyPress handler, an accepted key goes to Qt unchanged.
  if (!OnKeyPress) return true;
  const char typed = c;
  // The handler may change c: setting it to 0 swallows the key, and any other value is typed
  // instead of the original.
  Fire(OnKeyPress, this, c);
  if (c == 0) return false;
  if (c != typed) {
    // The replacement goes to QLineEdit as a new event with the same key and modifiers; the
    // original event is not passed on.
    QKeyEvent changed(Event->type(), Event->key(), Event->modifiers(), QString(QChar(c)));
    QLineEdit::keyPressEvent(&changed);
    return false;
  }
  return true;
}

void TZundraFloatEdit::focusInEvent(QFocusEvent* Event) {
  QLineEdit::focusInEvent(Event);
  // Keyboard focus selects all, while a left-button click is left to place the cursor.
  if (FAutoSelect && !(QApplication::mouseButtons() & Qt::LeftButton))
    selectAll();
  else if (!FAutoSelect && Event->reason() != Qt::MouseFocusReason)
    deselect();  // Qt selects all on Tab; only AutoSelect does that here
  Fire(OnEnter, this);
}

void TZundraFloatEdit::focusOutEvent(QFocusEvent* Event) {
  QLineEdit::focusOutEvent(Event);
  // OnExit fires before the value is checked, so it sees the text as typed.
  Fire(OnExit, this);
  const TCplx v = ReadComplexValue();
  // An out-of-range value is re-set through SetValue, which clamps it: 9 typed with a maximum of 5
  // shows 5 after leaving.
  if (!SameValue(ClampValue(v), v)) SetValue(Value());
}

// ---- Mouse: Ctrl + double-click opens the number-format window ----

void TZundraFloatEdit::mousePressEvent(QMouseEvent* Event) {
  // The modifiers are stored at the press because the release decides. A single press clears the
  // double flag, so only the release ending a double-click counts.
  FPressShift = Event->modifiers();
  FPressDouble = false;
  QLineEdit::mousePressEvent(Event);
}

void TZundraFloatEdit::mouseDoubleClickEvent(QMouseEvent* Event) {
  FPressShift = Event->modifiers();
  FPressDouble = true;
  QLineEdit::mouseDoubleClickEvent(Event);
}

void TZundraFloatEdit::mouseReleaseEvent(QMouseEvent* Event) {
  // Ctrl must be held at the double-click, not at the release. The release that opens the editor
  // is not passed to Qt.
  if (Event->button() == Qt::LeftButton && FPressDouble && (FPressShift & Qt::ControlModifier)) {
    FPressDouble = false;
    ShowStepEditor(true);
    return;
  }
  if (Event->button() == Qt::MiddleButton && !CutPasteAllowed()) return;  // X11 selection paste
  QLineEdit::mouseReleaseEvent(Event);
}

void TZundraFloatEdit::contextMenuEvent(QContextMenuEvent* Event) {
  QMenu* menu = createStandardContextMenu();
  // Cut and Paste are found by the object names QLineEdit gives its standard actions.
  if (!CutPasteAllowed())
    for (QAction* a : menu->actions())
      if (a->objectName() == "edit-cut" || a->objectName() == "edit-paste") a->setEnabled(false);
  // popup returns at once, so the menu deletes itself when closed rather than here.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(Event->globalPos());
}

void TZundraFloatEdit::dragEnterEvent(QDragEnterEvent* Event) {
  // Dragging text in follows the same gate as paste.
  if (CutPasteAllowed())
    QLineEdit::dragEnterEvent(Event);
  else
    Event->ignore();
}

void TZundraFloatEdit::dropEvent(QDropEvent* Event) {
  if (CutPasteAllowed())
    QLineEdit::dropEvent(Event);
  else
    Event->ignore();
}

// ---- Layout ----

int TZundraFloatEdit::MinEditHeight() const {
  const int own = QFontMetrics(font()).height();
  const int system = QFontMetrics(QApplication::font()).height();
  // Integer division: with a 16-pixel own font and a 13-pixel system font, the result is 16 + 13/4
  // + 4 + 2 = 16 + 3 + 6 = 25.
  return own + std::min(own, system) / 4 + 4 * 1 + 2;
}

void TZundraFloatEdit::resizeEvent(QResizeEvent* Event) {
  QLineEdit::resizeEvent(Event);
  // A layout may hold the height below the minimum: the button follows the edge all the same.
  PlaceSpinButton();
  // The resize raises another resize event, but the height then meets the minimum, so it does not
  // repeat.
  if (height() < MinEditHeight()) resize(width(), MinEditHeight());
}

QSize TZundraFloatEdit::sizeHint() const {
  const QSize s = QLineEdit::sizeHint();
  return {s.width(), std::max(s.height(), MinEditHeight())};
}

QSize TZundraFloatEdit::minimumSizeHint() const {
  const QSize s = QLineEdit::minimumSizeHint();
  // Leaves room for the button and its 2-pixel gap, matching the text margin set in
  // PlaceSpinButton.
  const int spin = FSpinButton ? FSpinButton->width() + 2 : 0;
  return {s.width() + spin, std::max(s.height(), MinEditHeight())};
}

void TZundraFloatEdit::PlaceSpinButton() {
  if (!FSpinButton) return;
  const int frame = hasFrame() ? 2 : 0;
  const int w = FSpinButton->width();
  // For a framed edit 90 by 25 with a 15-pixel button, this gives x = 90 - 15 - 2 - 1 = 72, y = 2
  // and height = 25 - 4 - 1 = 20.
  FSpinButton->setGeometry(width() - w - frame - 1, frame, w, height() - 2 * frame - 1);
  setTextMargins(0, 0, w + 2, 0);  // the text stays clear of the button
}

// ---- Number-format window ----

void TZundraFloatEdit::ShowStepEditor(bool Modal) {
  // A second request while the flag is set raises instead of opening another window.
  if (FStepEditorActive) ERaise(Name() + ": Editor is already active!");
  const bool designing = ComponentState().Contains(csDesigning);
  // While designing, the window gets no owner.
  auto* form = new TZundraStepEditForm(designing ? nullptr : this);
  form->SetEdit(this);
  form->LoadFromEdit();
  FStepEditorActive = true;
  if (Modal)
    form->RunModal();
  else
    form->show();
}

// ---- Settings store ----

void TZundraFloatEdit::LoadFromRegistry() {
  // The section is the component's Name. The current values serve as defaults, so a missing key
  // keeps what is shown.
  if (!FStoreInRegistry || FRegistryPath.empty()) return;
  const TRegIniFile ini(FRegistryPath);
  const std::string section = Name();
  // The value is shown first under the old settings; the later format setters re-read and re-show
  // it.
  SetValue(ini.ReadString(section, "Value", Value()));
  SetScientific(ini.ReadBool(section, "Scientific", FScientific));
  SetReFormat(ini.ReadString(section, "ReFormat", FReFormat));
  SetImFormat(ini.ReadString(section, "ImFormat", FImFormat));
  SetIncrement(ini.ReadString(section, "Increment", Increment()));
}

void TZundraFloatEdit::SaveToRegistry() {
  // Designing blocks saving only; LoadFromRegistry has no such check.
  if (!FStoreInRegistry || FRegistryPath.empty() || ComponentState().Contains(csDesigning)) return;
  TRegIniFile ini(FRegistryPath);
  const std::string section = Name();
  ini.WriteString(section, "Value", Value());
  ini.WriteBool(section, "Scientific", FScientific);
  ini.WriteString(section, "ReFormat", FReFormat);
  ini.WriteString(section, "ImFormat", FImFormat);
  ini.WriteString(section, "Increment", Increment());
}

void TZundraFloatEdit::Loaded() {
  TComponent::Loaded();
  // Runs after streaming, so stored settings override the streamed property values.
  LoadFromRegistry();
}

// ---- Refusals ----

std::string EditValueRefusal(const std::string& Name, const std::string& Text, double Value, bool Whole) {
  // An empty result means accepted. NaN and infinities are refused, and with Whole set 2.5 is
  // refused while 3.0 passes.
  if (!std::isfinite(Value)) return Name + ": " + Text + " is not a finite number.";
  if (Whole && Value != std::nearbyint(Value)) return Name + ": " + Text + " is not a whole number.";
  return {};
}

// ---- Start-up registration (platform/vcl/UnitRegistration.h) ----

void RegisterZundraFloatEditUnit() {
  // UnRegisterZundraFloatEditUnit removes the same two classes.
  RegisterClass<TZundraFloatEdit>();
  RegisterClass<TZundraPositionPanel>();
}

void UnRegisterZundraFloatEditUnit() {
  UnRegisterClass(&TZundraFloatEdit::StaticClass());
  UnRegisterClass(&TZundraPositionPanel::StaticClass());
}
