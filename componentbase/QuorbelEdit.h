#pragma once
// Unit QuorbelEdit: the value window "View values". It shows the values of a vector or matrix in a
// string grid (row 0 and column 0 are headers, cell (0, 0) reads "<rows>x<cols>", a complex value
// takes two cells), and lets the user edit, reshape and transform them, copy and paste them as text,
// and load and save them as matrix, vector, text or MatrixMarket files. The window works on a matrix
// copy of the values; a modal window with Editable on writes them back into its vector on closing.
// Its layout settings live under DefaultRegistryPath, section "QuorbelEditor". Other units add
// entries to its Chart menu by registering TZundraEditTeeItem classes.
//
// Choices:
// - Every read of the grid (before an operation that uses the values, on saving, on a modal close)
//   first stores a cell edit still open, so nothing typed is lost. Switching Editable off reads the
//   grid back too: afterwards the grid is no longer the source of the values.
// - Loading, pasting and the operations build the new values apart and replace the matrix only when
//   all went well: a failure leaves the window showing what it showed.
// - "&Size" fills the cells that a larger shape adds with zeros.
// - "Paste as complex" refuses text whose rows hold an odd number of values: "Odd number of values
//   in a row: not complex".
// - "Column width" refuses widths below 4 ("Column width < 4"), the smallest the window keeps when
//   it reads its settings; a delimiter code after "#" counts from 1 to 255 (a Latin-1 character),
//   and an empty delimiter text is taken as a tab: anything else sets the delimiter back to a tab.
// - A window shown with an empty caption and a matrix without caption keeps "View values".
// - A "Close" button under the grid closes the window, as "Close" of the File menu and Escape do.
// - A column is never narrower than its widest text (ColumnWidth is the least width), and the window
//   is sized to its grid's own geometry (headers, frame, menu bar, the "Close" row, room for a scroll
//   bar and for its title), within 64 pixels and 85 % of the screen, and moved where needed so that
//   it lies on the screen: a stored "FormLeft" near the right edge (from a larger screen or another
//   scale) cannot squeeze it to its row headers. Placements 4 to 7 centre it on the screen, any
//   other keeps "FormLeft" and "FormTop" as far as the screen allows.
// - Settings that cannot be written when the window is destroyed are reported through the
//   application's exception handler; the window goes all the same.

#include "core/Quorbel.h"
#include "platform/gui/Forms.h"
#include "platform/vcl/UnitRegistration.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QLayout;
class QMenu;
class QMenuBar;
class TStringGrid;
class TQuorbelEditForm;

// --- Chart menu entries ------------------------------------------------------------------------------

// One Chart menu entry of one value window. The entry is a QAction owned by the window and placed in
// its Chart menu; deleting the item removes and deletes it. Descendants set the caption in their
// constructor, the enabled state in Update and the work in Execute.
class TZundraEditTeeItem : public TObject {
  ZUNDRA_CLASS(TZundraEditTeeItem, TObject)
public:
  // Raises "Form = nil".
  explicit TZundraEditTeeItem(TQuorbelEditForm* Form);
  ~TZundraEditTeeItem() override;

  TQuorbelEditForm* Form() const { return FForm; }
  // The menu entry and its action in one.
  QAction* Action() const { return FAction; }
  // Sets the entry's enabled state from the window's values; the window calls it before the Chart
  // menu shows and after the values change. The base changes nothing.
  virtual void Update() {}

protected:
  // What choosing the entry does; an exception goes to the application's handler.
  virtual void Execute() {}

private:
  TQuorbelEditForm* FForm;
  QAction* FAction;
};

// A class reference of a Chart menu entry: the class, and how to make one for a window.
struct TZundraEditTeeItemClass {
  TClass ClassType = nullptr;
  std::function<std::unique_ptr<TZundraEditTeeItem>(TQuorbelEditForm* Form)> Create;
};

// Adds a class to the Chart menu of every value window shown from now on (registration order).
// Raises "ItemClass = nil" without a class or a way to create it.
void RegisterChartMenuItem(const TZundraEditTeeItemClass& ItemClass);
template <class T>
void RegisterChartMenuItem() {
  RegisterChartMenuItem({&T::StaticClass(), [](TQuorbelEditForm* Form) -> std::unique_ptr<TZundraEditTeeItem> {
                           return std::make_unique<T>(Form);
                         }});
}
// Removes the first registration of the class; nothing when it is not registered.
void UnregisterChartMenuItem(TClass ItemClass);
template <class T>
void UnregisterChartMenuItem() { UnregisterChartMenuItem(&T::StaticClass()); }
// The registered classes, in registration order.
const std::vector<TZundraEditTeeItemClass>& TZundraEditTeeItems();

// --- The window --------------------------------------------------------------------------------------

// The value window. Created by ViewValues (or by class name, "TQuorbelEditForm"); ShowValues shows it.
class TQuorbelEditForm : public TForm {
  ZUNDRA_CLASS(TQuorbelEditForm, TForm)
public:
  explicit TQuorbelEditForm(TComponent* AOwner, QWidget* Parent = nullptr);
  // Writes the settings, frees the Chart menu entries and the matrix.
  ~TQuorbelEditForm() override;

  // Reads the settings, takes the caption (Caption, else Matrix's caption), shows Matrix's values
  // (copied in unless it is the window's own matrix) and shows the window, modally when Modal (then
  // returning when it closes). Raises "Matrix = nil".
  void ShowValues(TZundra* Matrix, const std::string& Caption, bool StayOnTop, bool Modal);
  // Refills the grid from the matrix and sizes the window to it.
  void FillGrid();
  // With Editable on: stores an open cell edit and reads the grid into the matrix. Raises the
  // conversion error of a cell that is not a number (the matrix unchanged then).
  void ReadBack();
  // The values as the window has them now: the grid when Editable is on, else the matrix. Raises
  // "Dst = nil" and the conversion errors.
  void CurrentValues(TZundra* Dst);
  // The close handler ViewValues installs: a modal window with Editable on reads the grid back and
  // copies the values, row by row, into the source vector. Runs once per window.
  void ViewValuesClose();
  // Frees the entries of the Chart menu.
  void ClearChartMenu();
  // Sets the enabled states of the actions (and of the Chart menu entries) from the values.
  void UpdateActions();

  // The values shown; owned.
  TZundra* Zundra() const { return FZundra.get(); }
  TVec* SourceVec() const { return FSourceVec; }
  void SetSourceVec(TVec* Value) { FSourceVec = Value; }
  // The values are one vector (one column): "Transp" and "Adjung" are off, "&Size" asks one length.
  bool IsVector() const { return FIsVector; }
  void SetIsVector(bool Value) { FIsVector = Value; }
  bool Modal() const { return FModal; }

  bool Editable() const { return FEditable; }
  // Switches typing in the grid on or off (off reads the grid back first).
  void SetEditable(bool Value);
  const std::string& Delimiter() const { return FDelimiter; }
  void SetDelimiter(const std::string& Value) { FDelimiter = Value; }
  const std::string& StringFormat() const { return FStringFormat; }
  void SetStringFormat(const std::string& Value) { FStringFormat = Value; }
  int ColumnWidth() const { return FColumnWidth; }
  void SetColumnWidth(int Value) { FColumnWidth = Value; }
  bool Scientific() const { return FScientific; }
  void SetScientific(bool Value) { FScientific = Value; }
  const std::string& LastSaveDir() const { return FLastSaveDir; }
  const std::string& LastOpenDir() const { return FLastOpenDir; }
  // The file dialogs' default extension and selected entries (from 1).
  std::string DefaultExt = "vec";
  int OpenFilterIndex = 2;
  int SaveFilterIndex = 2;

  // The Chart menu entries made when the window was last shown.
  int ChartItemCount() const { return static_cast<int>(FChartItems.size()); }
  TZundraEditTeeItem* ChartItems(int Index) const;

  TStringGrid* StringGrid1;
  QMenuBar* MainMenu;
  QMenu* FileMenu;
  QMenu* EditMenu;
  QMenu* OperationsMenu;
  QMenu* OptionsMenu;
  QMenu* ChartMenu;
  // File
  QAction* LoadAction;
  QAction* SaveAction;
  QAction* CloseAction;
  // Edit
  QAction* CopyAction;
  QAction* CopyAsRealAction;
  QAction* PasteAction;
  QAction* PasteAsComplexAction;
  QAction* SizeAction;
  QAction* ZeroAction;
  QAction* TranspAction;
  QAction* AdjungAction;
  QAction* RealPartAction;
  QAction* ImagPartAction;
  QAction* MagAction;
  // Options
  QAction* EditableAction;
  QAction* ColumnWidthAction;
  QAction* DelimiterAction;
  QAction* StringFormatAction;
  QAction* ScientificAction;

  // The file filters of the open and save dialogs.
  static const char* const OpenFilter;
  static const char* const SaveFilter;

protected:
  void showEvent(QShowEvent* Event) override;

private:
  void CreateMenus();
  QAction* AddAction(QMenu* Menu, const char* Caption, void (TQuorbelEditForm::*Handler)());
  void ReadSettings(bool StayOnTop);
  void WriteSettings();
  void MakeChartMenu();
  void PlaceWindow();
  // Builds new values with Fill into a pooled matrix and takes them when Fill succeeds; then FillGrid.
  void ReplaceValues(const std::function<void(TZundra* Dst)>& Fill);
  std::string ClipboardText() const;
  void PutOnClipboard(TZundra* Values);

  // Action handlers.
  void LoadClick();
  void SaveClick();
  void CopyClick();
  void CopyAsRealClick();
  void PasteClick();
  void PasteAsComplexClick();
  void SizeClick();
  void ZeroClick();
  void TranspClick();
  void AdjungClick();
  void RealPartClick();
  void ImagPartClick();
  void MagClick();
  void EditableClick();
  void ColumnWidthClick();
  void DelimiterClick();
  void StringFormatClick();
  void ScientificClick();

  std::unique_ptr<TZundra> FZundra;
  QLayout* FCloseRow = nullptr;  // the row of the "Close" button, under the grid
  TVec* FSourceVec = nullptr;
  bool FIsVector = false;
  bool FModal = false;
  bool FClosed = false;
  bool FEditable = false;
  std::string FDelimiter = "\t";
  std::string FStringFormat = "0.0000";
  int FColumnWidth = 64;
  bool FScientific = false;
  std::string FLastSaveDir;
  std::string FLastOpenDir;
  int FFormStyle = 0;
  int FFormPosition = 4;
  std::vector<std::unique_ptr<TZundraEditTeeItem>> FChartItems;
};

// Opens a value window on Vec's values (rows x 1, Vec's complex flag) with the caption Caption. Modal:
// returns when the window has closed and been freed, answering nullptr (Vec holds the edits when
// Editable was on). Modeless: answers the window, which frees itself when closed. Raises "Vec = nil".
TQuorbelEditForm* ViewValues(TVec* Vec, const std::string& Caption, bool Modal, bool StayOnTop);

// Registers TQuorbelEditForm as windows by name at start-up (platform/vcl/UnitRegistration.h).
ZUNDRA_REGISTERING_UNIT(QuorbelEdit)
