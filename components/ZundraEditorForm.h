#pragma once
// The editor windows of the signal components share one frame: TZundraEditorForm. A window gets its
// component from its edited object (TZundraDialog::Execute sets it), keeps a private copy for
// Cancel, writes every change into the component at once and pushes it (ParamUpdate) at once while
// "Live" is on, or on Update and at the close otherwise. It holds the template row (combo box of
// the template names, "&New...", "&Delete", "&Save As...") and the template line list, and the bottom
// bar: OK, Cancel, Options (Live, Continuous, Stay on top, Dock, Save settings..., Load
// settings...) and Update.
//
// What differs between windows is data and a few hooks:
// - TEditorFormSpec: the caption, the component class, the names of the OK button and of the line
//   list, the question "Load settings..." asks, and whether "Dock" starts checked.
// - Store(): the component's template store the line list shows.
// - LoadControls(): fills the window's own controls from Component() and enables the dependent
//   ones (called by UpdateEditor with the line list's updates off and no pushes).
// - UpdateDisplay(): the component's display listener.
// - LivePushAllowed() and BeforePush(): a gate on live pushes and work done before every push
//   (the filter window's band check and re-design).
// - ToggleStayOnTop() is virtual, for windows that also reset controls when the style changes.
// A window lays out its controls in its constructor with TRows (a group box of rows: label,
// control, unit), placing TemplateRow(), LineList and EditPanel. It binds each control to one
// setting of the component in one line (BindList, BindEdit, BindText, BindCheck): the binding loads
// the control (LoadBindings), stores its change through the setter, runs the window's rule for the
// dependent controls and pushes (UpdateComp); a setting the component refuses is put back. Other
// commands go through Apply(), and the record-line edits (the controls that edit the selected line's
// record) through WatchRecordEdit() and RecordEditChanged(): a change applies only while Live is on,
// leaving the control or pressing Enter always. A numeric edit's change is a finished value (a spin
// step, a value set by code); what is typed into it applies when the typing is finished.
//
// In outline (the filter design window, components/FIRDesign.h, is the full example):
//   class TFIRDesignForm : public TZundraEditorForm {
//     TFIRDesignForm(TComponent* AOwner, QWidget* Parent) : TZundraEditorForm(AOwner, Parent, Spec()) {
//       TRows type(this, Page, "Filter type");
//       ResponseBox = type.List("ResponseBox", "Response:", {{"Unit", rstUnit}, ...});
//       ... ; BindList(ResponseBox, filter, &TSignalFilter::Response, &TSignalFilter::SetResponse, rule);
//       WatchRecordEdit(BandStartEdit, [this] { ApplyBand(...); }); ...
//     }
//     TStreamTemplates* Store(TAnalysis& C) const override { return ...Filters(); }
//     void LoadControls() override;  // LoadBindings() and the rules
//     void UpdateDisplay() override;
//   };
//   inline const TFormClassRegistration<TFIRDesignForm> FIRDesignFormRegistration{"TFIRDesignForm"};
// The three spectrum windows derive from TSpectrumEditorForm (components/SpectrumEditorForm.h),
// which derives from this frame.
// The editor dialogs of components/WavorasDialogs.h open every such window.
//
// Closing: OK and the close box keep the changes; Cancel puts back every published setting from
// the copy taken at opening. Either way the component's editor flag is cleared, ParamUpdate runs
// once more, the display listener is removed, the template store is consolidated and the window
// deletes itself.
//
// The message line of the bottom bar (MessageLine) says why what a user typed is not what is in
// force: a text that is no number, a number that is not finite, a fraction in a whole-number edit
// (refused by EditValueRefusal: nothing is stored), a value the component clamped or rounded
// ("Sidelobe atten. takes 300 in place of 1400."), and a push that OK or the close box could not
// make. An edit that succeeds (a bound control's change, a record-line edit) and writes nothing in
// the line itself clears it: what it said belonged to an earlier edit.
//
// Choices:
// - The window follows its component (free notification): when the component is destroyed the
//   window forgets it at once and closes from the event loop, touching nothing of the component.
// - Apply runs a change and reports its failure (a setter, a push, a template command) through the
//   message seam, then loads the controls again from the component, so that they show what the
//   component holds. The close path reports failures the same way and closes all the same. A
//   change and a push each run through AsOneChange, where a window may undo a failed one.
// - The Cancel copy is made from the component's own class (a descendant is copied as itself).
// - Loading the controls (UpdateEditor) never pushes, also with Live on; "Load settings..." pushes
//   the loaded settings once afterwards while Live is on.
// - "Load settings..." consolidates the current template before it copies the template list, so
//   appending the earlier templates keeps their last edits.
// - "Stay on top" sets its check whatever the style was, and switches the style only when it
//   differs (a window the dialog made stay on top shows the check). Switching keeps every control
//   as it is.
// - The Options button opens its menu on a click anywhere on it.
// - Every window keeps its state in its own fields: two windows never share a setting.
// - OK, the close box and Escape push the changes before anything else of the close: when the
//   component refuses them (a design that fails, a band check), the window stays open with the
//   reason in the message line, and the settings stay as the user made them (Cancel puts back the
//   copy taken at opening). A close by the program (close()) is never refused: it reports a
//   failing push in a message box and closes.
// - Typing into a numeric edit stores nothing, Live or not: the value typed is stored (and, with
//   Live, pushed) when the typing is finished: Enter, leaving the edit, Update, OK and the close box.
//   A spin step is finished at once. So a prefix of the number meant ("1e40" on the way to
//   "1e400") is never in force, and a refused number leaves the value in force as it was. An edit
//   whose text is not the value in force (a number the component clamped or rounded, a refused
//   text) shows the value in force again when it is left, on Enter, and after Update.
// - Whole-number settings take a number with an exponent that gives a whole number ("1e2" is 100)
//   and refuse a fraction ("1.5", "2.5E-3") in the message line, naming the edit.

#include "components/Wavoras.h"
#include "components/ZundraGridView.h"
#include "core/ScalarMath.h"
#include "platform/gui/Forms.h"

#include <QComboBox>  // the line list's inline getter needs the complete type

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class QAction;
class QCheckBox;
class QFrame;
class QGridLayout;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class TMessageLine;
class TZundraFloatEdit;

// How a numeric edit of an editor window steps, shows and limits its value ("0" and "0": no limits;
// nullptr: the limits are not set, and the edit stays empty until it shows a value).
struct TEditKind {
  const char* Increment;
  const char* Format;  // nullptr: full precision
  const char* Min;
  const char* Max;
  bool Integer;
};

// What one editor window is, as data.
struct TEditorFormSpec {
  std::string Caption;
  TClass ComponentClass = nullptr;  // the class (or base class) of the components it edits
  std::string OKButtonName;         // "OKButton"; "CloseButton" in the generator window
  std::string LineListName;         // "SignalBox", "BandsBox"
  std::string AppendQuestion;       // "Append existing signal templates?"
  bool DockChecked = true;          // the check of "Dock" at creation
};

class TZundraEditorForm : public TForm {
  ZUNDRA_CLASS(TZundraEditorForm, TForm)
public:
  TZundraEditorForm(TComponent* AOwner, QWidget* Parent, TEditorFormSpec Spec);
  ~TZundraEditorForm() override;

  // Positions of the Options menu items.
  enum TMenuPosition { miLive = 0, miContinuous = 1, miStayOnTop = 3, miDock = 4, miSave = 6, miLoad = 7 };

  // The component under edit (nullptr before UpdateEditor, after the close and once it is gone).
  TAnalysis* Component() const { return FComponent; }
  // The copy that Cancel restores; owned by the window.
  TAnalysis* Backup() const { return FBackup; }
  bool Cancelled() const { return FCancelled; }
  // The check of "Live".
  bool Live() const;
  const TEditorFormSpec& Spec() const { return FSpec; }

  // Takes the component from the edited object (nothing more when that is not one of the window's
  // class), with Snapshot first copies it for Cancel, then loads every control from it.
  void UpdateEditor(bool Snapshot);
  // ParamUpdate when Live is checked and the line list's updates are enabled.
  void UpdateComp();

  // Set a menu check and the state behind it.
  void ToggleLive(bool Value);
  void ToggleContinuous(bool Value);
  virtual void ToggleStayOnTop(bool Value);
  void ToggleDock(bool Value);

  // Menu, bar and template-row commands.
  void Live1Click();
  void Continuous1Click();
  void StayOnTopBoxClick();
  void DockBoxClick();
  // Saves the component's template to a ".cfg" file chosen in the template file dialog.
  void Save1Click();
  // Loads a ".cfg" file into the component; offers to append the templates it held before.
  void Load1Click();
  // The Update button: ParamUpdate whatever Live says.
  void ToolButton1Click();
  void OKButtonClick();
  void CancelButtonClick();
  void NewButtonClick();
  void DeleteTemplateButtonClick();
  void SaveAsButtonClick();

  // An item of the Options menu by position (separators count).
  QAction* MenuItem(int Position) const;

  // --- Controls, named as their objectName ---
  QComboBox* TemplateCombo;
  QPushButton* NewButton;             // "&New..."
  QPushButton* DeleteTemplateButton;  // "&Delete"
  QPushButton* SaveAsButton;          // "&Save As..."
  TZundraGridView* LineList;          // objectName from the window's TEditorFormSpec
  QFrame* EditPanel;
  QWidget* EditBar;                   // a flat bar of tool buttons that show captions
  QToolButton* OKButton;              // "OK"; objectName from the window's TEditorFormSpec
  QToolButton* CancelButton;          // "Cancel"
  QToolButton* OptionsButton;         // "Options"
  QToolButton* ToolButton1;           // "Update"
  TMessageLine* MessageLine;          // beside the buttons; hidden while it has nothing to say
  QMenu* WindowEditMenu;
  QAction* Live1;
  QAction* Continuous1;
  QAction* Stayontop1;
  QAction* Dock1;
  QAction* Save1;
  QAction* Load1;

  void Notification(TComponent* AComponent, TOperation Operation) override;

protected:
  // The template store of the component the line list shows.
  virtual TStreamTemplates* Store(TAnalysis& Component) const = 0;
  // Loads the window's own controls from Component() (see the header comment).
  virtual void LoadControls() {}
  // The component's display listener.
  virtual void UpdateDisplay() {}
  // Whether a live push may run now. UpdateComp asks it on every call outside loading, before it
  // looks at Live, so a window may show there why it would refuse.
  virtual bool LivePushAllowed() { return true; }
  // Runs before every push (live, Update, close).
  virtual void BeforePush() {}
  // Runs Step as one change of the component: Apply's change and every push (BeforePush and
  // ParamUpdate) go through it. The base only runs Step; a window whose component must not keep
  // half a change puts the component back when Step raises, and lets the exception pass on.
  virtual void AsOneChange(const std::function<void()>& Step) { Step(); }

  // Runs Change on an open window with a component (nothing otherwise); a failure is reported
  // through the message seam and the controls are loaded again from the component. Answers
  // whether Change ran without raising.
  bool Apply(const std::function<void()>& Change);
  // Runs Edit, a change the user made; when it neither failed nor wrote the message line, the line
  // is cleared.
  void AsAnEdit(const std::function<void()>& Edit);
  // Whether the window edits a component and is not closing.
  bool Editing() const { return FComponent && !FClosing; }
  // Whether UpdateEditor is loading the controls (the line list's rebuild included).
  bool Loading() const { return FLoading; }
  // Record-line edits. Leaving Control, or Enter in it, runs ApplyEdits; for a numeric edit, so does
  // each finished change of its value (a spin step) while Live is on.
  void WatchRecordEdit(QWidget* Control, std::function<void()> ApplyEdits);
  // A change of the record-line edit Source: ApplyEdits while Live is on, unless Source is a numeric
  // edit being typed into (its value applies when the typing is finished).
  void RecordEditChanged(QObject* Source, const std::function<void()>& ApplyEdits);
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  // The template row, for the window's layout.
  QWidget* TemplateRow() const { return FTemplateRow; }

  void closeEvent(QCloseEvent* Event) override;
  // Escape closes as the close box does.
  void keyPressEvent(QKeyEvent* Event) override;

  // ---- Message line and values in force ----

  // Shows Text in the message line; an empty text hides it.
  void ShowInMessageLine(const std::string& Text);
  // The caption of Control's row without its colon and accelerator ("Sidelobe atten."); the
  // control's object name when it has no row label.
  std::string RowName(const QWidget* Control) const;
  // For a Value that Control cannot take (EditValueRefusal under its row name: not finite, or a
  // fraction where Whole): says why in the message line and answers true (the caller stores
  // nothing). Answers false otherwise.
  bool RefusedValue(const QWidget* Control, const std::string& Text, double Value, bool Whole = false);
  // Every bound control whose text is not the value in force shows that value again, and so do the
  // line list's edits (its UpdateDisplay).
  void ShowValuesInForce();

  // ---- Building and binding the controls ----

  // A button with its objectName.
  static QPushButton* NamedButton(const char* Name, const char* Caption, QWidget* Parent);

  // Captions of a list with the ordinals of the settings they stand for.
  using TItems = std::initializer_list<std::pair<const char*, int>>;

  // A group box of rows: label, control (and a unit or a control beside it). The labels of a row
  // follow its control in Enable.
  class TRows {
  public:
    // With WideControls a control without a unit spans the unit column too.
    TRows(TZundraEditorForm* Form, QWidget* Parent, const char* Title, bool WideControls = false);
    // A list of the captions Items; the item data are Values (the ordinals 0 .. N - 1 when empty).
    QComboBox* List(const char* Name, const char* Label, std::initializer_list<const char*> Items,
                    std::vector<int> Values = {}, const char* Unit = nullptr);
    QComboBox* List(const char* Name, const char* Label, TItems Items, const char* Unit = nullptr);
    TZundraFloatEdit* Edit(const char* Name, const char* Label, const TEditKind& Kind, const char* Unit = nullptr);
    // A check box over the whole row.
    QCheckBox* Check(const char* Name, const char* Caption);
    // A check box beside the control of the last row.
    QCheckBox* CheckBeside(const char* Name, const char* Caption);
    // Any widget over the whole row.
    void Widget(QWidget* W);
    // Two widgets in the control and the unit column of a row without a label.
    void Pair(QWidget* Left, QWidget* Right);
    QGridLayout* Grid() const { return FGrid; }
    // The rows end here; the space below stays empty.
    void Stretch();
    // The labels of the last row; the label gets the objectName Name when given.
    QLabel* Label = nullptr;
    QLabel* UnitLabel = nullptr;
    QLabel* NamedLabel(const char* Name);
    QGroupBox* Box;

  private:
    void Row(QWidget* Control, const char* Caption, const char* Unit);
    TZundraEditorForm* FForm;
    QGridLayout* FGrid = nullptr;
    int FRow = 0;
    bool FWide = false;
  };

  // Enables Control and the labels of its row (nothing for nullptr).
  void Enable(QWidget* Control, bool Value);

  // While one lives, the bound controls and the window's handlers store nothing: the window is
  // showing values, not taking them.
  class TShowing {
  public:
    explicit TShowing(TZundraEditorForm& Form) : FForm(Form) { ++FForm.FShowing; }
    ~TShowing() { --FForm.FShowing; }
    TShowing(const TShowing&) = delete;
    TShowing& operator=(const TShowing&) = delete;

  private:
    TZundraEditorForm& FForm;
  };
  bool Showing() const { return FShowing > 0; }

  // Binds Control: Show(Get()) loads it; its change stores Read() (nothing when Read answers none)
  // through Set, runs Then and, with Pushes, UpdateComp; when one of them raises, Set puts the old
  // value back and the failure goes on to Apply. Instantiated for int, double and bool.
  template <class T>
  void Bind(QObject* Control, std::function<T()> Get, std::function<void(T)> Set, std::function<std::optional<T>()> Read,
            std::function<void(T)> Show, std::function<void()> Then, bool Pushes = true);
  // A list over a setting Get/Set of the object Of() answers: the item whose data is the ordinal.
  template <class O, class E>
  void BindList(QComboBox* Box, std::function<O*()> Of, E (O::*Get)() const, void (O::*Set)(E),
                std::function<void()> Then = {}) {
    if (Box)
      ListBinding(Box, [Of, Get] { return int((Of()->*Get)()); }, [Of, Set](int V) { (Of()->*Set)(E(V)); }, std::move(Then));
  }
  // A numeric edit: its value (a text that is not a number stores nothing); an integer setting
  // takes only a whole number.
  template <class O, class V>
  void BindEdit(TZundraFloatEdit* Edit, std::function<O*()> Of, V (O::*Get)() const, void (O::*Set)(V),
                std::function<void()> Then = {}, bool Pushes = true) {
    if (Edit) EditBinding(Edit, Getter(Of, Get), Setter<O, V>(Of, Set), std::is_integral_v<V>, false, std::move(Then), Pushes);
  }
  // A numeric edit read from its text as typed (a real number): an integer setting takes only a
  // whole number; a text that does not convert stores nothing.
  template <class O, class V>
  void BindText(TZundraFloatEdit* Edit, std::function<O*()> Of, V (O::*Get)() const, void (O::*Set)(V),
                std::function<void()> Then = {}) {
    if (Edit) EditBinding(Edit, Getter(Of, Get), Setter<O, V>(Of, Set), std::is_integral_v<V>, true, std::move(Then), true);
  }
  template <class O>
  void BindCheck(QCheckBox* Box, std::function<O*()> Of, bool (O::*Get)() const, void (O::*Set)(bool),
                 std::function<void()> Then = {}) {
    if (Box) CheckBinding(Box, [Of, Get] { return (Of()->*Get)(); }, [Of, Set](bool V) { (Of()->*Set)(V); }, std::move(Then));
  }
  // Appends Record to List and a line for it to the line list; when the line cannot be added the
  // record is taken back, so the store and the list stay in step.
  template <class L, class R>
  void AddRecordLine(L& List, const R& Record) {
    List.Add(Record);
    try {
      LineList->ZundraAddNewLine();
    } catch (...) {
      List.Delete(List.Count() - 1);
      throw;
    }
  }

  // Loads every bound control from the component, in the order they were bound.
  void LoadBindings();
  // The change of a bound control: stores its value (see Bind); nothing while showing or closing.
  void Changed(QObject* Control);

private:
  struct TBinding {
    std::function<void()> Load;
    std::function<void()> Write;
  };
  template <class O, class V>
  static std::function<double()> Getter(std::function<O*()> Of, V (O::*Get)() const) {
    return [Of, Get] { return double((Of()->*Get)()); };
  }
  template <class O, class V>
  static std::function<void(double)> Setter(std::function<O*()> Of, void (O::*Set)(V)) {
    return [Of, Set](double X) {
      if constexpr (std::is_integral_v<V>)
        (Of()->*Set)(V(std::is_unsigned_v<V> ? std::max(RoundToInt(X), 0) : RoundToInt(X)));
      else
        (Of()->*Set)(X);
    };
  }
  void ListBinding(QComboBox* Box, std::function<int()> Get, std::function<void(int)> Set, std::function<void()> Then);
  void EditBinding(TZundraFloatEdit* Edit, std::function<double()> Get, std::function<void(double)> Set, bool Integer,
                   bool Strict, std::function<void()> Then, bool Pushes);
  void CheckBinding(QCheckBox* Box, std::function<bool()> Get, std::function<void(bool)> Set, std::function<void()> Then);

  void BuildTemplateRow();
  void BuildEditPanel();
  void BuildMenu();
  void Push();
  // The close sequence; a Refusable close whose push fails keeps the window open (answers false).
  bool FormClose(bool Refusable);
  // After Edit stored Typed (its text Text): notes whether the component holds In force, and says
  // so in the message line when it does not.
  void NoteInForce(TZundraFloatEdit* Edit, double Typed, double InForce);
  // Every numeric edit being typed into finishes its typing (stores or refuses the value typed).
  void FinishTyping();
  void Follow(TAnalysis* Component);
  // Runs Step, reporting its failure through the message seam; the close goes on.
  static void Reported(const std::function<void()>& Step);

  TEditorFormSpec FSpec;
  TAnalysis* FComponent = nullptr;
  TAnalysis* FBackup = nullptr;
  bool FCancelled = false;
  bool FClosing = false;
  bool FLoading = false;
  QWidget* FTemplateRow = nullptr;
  std::map<QObject*, std::function<void()>> FRecordEdits;
  int FShowing = 0;
  std::map<QObject*, TBinding> FBindings;
  std::vector<QObject*> FBindingOrder;
  std::set<QObject*> FNotInForce;  // bound edits whose text is not the value in force
  // Per numeric edit (bound or record-line), in the order they were bound or watched: what ends
  // its typing.
  std::vector<std::pair<TZundraFloatEdit*, std::function<void()>>> FFinishTyping;
  void WhenTypingEnds(TZundraFloatEdit* Edit, std::function<void()> Finish);
  unsigned FMessages = 0;          // texts given to the message line so far
  unsigned FFailures = 0;          // changes Apply reported as failed so far
  bool FUserClose = false;         // the close under way comes from OK or Escape
  std::map<QWidget*, std::vector<QWidget*>> FLabelsOf;
};

// Registers form class F under Name for as long as the object lives. An inline variable of this
// type in a window's header registers the window in every program that includes the header.
template <class F>
class TFormClassRegistration {
public:
  explicit TFormClassRegistration(const char* Name) : FName(Name) { RegisterFormClass<F>(Name); }
  ~TFormClassRegistration() { UnRegisterFormClass(FName); }
  TFormClassRegistration(const TFormClassRegistration&) = delete;
  TFormClassRegistration& operator=(const TFormClassRegistration&) = delete;

private:
  const char* FName;
};
