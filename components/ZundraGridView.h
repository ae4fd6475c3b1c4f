#pragma once
// Unit ZundraGridView: the template line list of the editor windows. It shows the record lines of
// the current template of a template store (TStreamTemplates) and keeps them in step with a combo box
// of the template names. It knows nothing of the records: the window that owns it moves data between
// the selected line's record and its edit controls through two events, and the list decides when
// they fire. One flag, the updates-enabled flag, switches the events off while the list or the
// window change lines or load edits.
//
// Each line is a top-level item: its check box is its record's active flag, its first column the
// 1-based line number, the further columns (defined by the window) its sub-items.
//
// Choices:
// - The list forgets its combo box when the combo box is destroyed, and its store when the store's
//   owner component is destroyed (free notification of the owner). A store without an owner must be
//   unbound (SetST(nullptr)) before it goes.
// - Removing all lines fires no event: a selection lost because its line went away stores nothing.
// - ZundraDeleteLine and ZundraDeleteTemplate set the flag to True on every path, also when they
//   fail, so a failure never leaves the list deaf.
// - New names go into the store before the combo box, so a name the store refuses leaves both
//   as they were; ZundraDeleteTemplate does nothing while the combo box selects no name.
// - Operations that touch records raise "ST = nil" without a store, those that need the combo box
//   "ComboBox = nil" without one.
// - ComboBox is a plain property: a Qt combo box is not a component, so it is not published.
//
// Published: OnZundraLineDefinition, OnZundraUpdateEdits, OnZundraDataIsDirty.

#include "components/WavorasStores.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/UnitRegistration.h"

#include <QComboBox>
#include <QMetaObject>
#include <QPointer>
#include <QTreeWidget>

#include <functional>
#include <initializer_list>
#include <string>

// A line of the list.
using TListItem = QTreeWidgetItem;
// Events about one line: Sender, the line's index, its item.
using TOnLineDefinition = std::function<void(TObject* Sender, int LineIndex, TListItem* Item)>;
using TOnUpdateEdits = std::function<void(TObject* Sender, int LineIndex, TListItem* Item)>;

class TZundraGridView : public QTreeWidget, public TComponent {
  ZUNDRA_CLASS(TZundraGridView, TComponent)
public:
  // Check boxes, whole-row selection of one line, grid lines, selection kept visible without focus,
  // read-only captions, dragging lines to reorder them; the updates-enabled flag on.
  explicit TZundraGridView(TComponent* AOwner, QWidget* Parent = nullptr);
  ~TZundraGridView() override;

  // --- Bindings ---
  QComboBox* ComboBox() const { return FComboBox.data(); }
  // Binds the combo box of the template names: its choice of a name runs DoComboChange.
  void SetComboBox(QComboBox* Value);
  TStreamTemplates* ST() const { return FST; }
  // Binds the template store (not owned).
  void SetST(TStreamTemplates* Value);
  // Forgets the store when its owner goes.
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // --- Events ---
  // Fires for a line that loses the selection (and for a new line that ZundraAddNewLine adds): the
  // window stores its edits into that line's record.
  TOnLineDefinition OnZundraLineDefinition;
  // Fires for a line that gains the selection: the window shows its record in the edits.
  TOnUpdateEdits OnZundraUpdateEdits;
  // Fires when DoComboChange has rebuilt the lines.
  TNotifyEvent OnZundraDataIsDirty;
  void SetOnLineDefinition(TOnLineDefinition Value) { OnZundraLineDefinition = std::move(Value); }
  void SetOnUpdateEdits(TOnUpdateEdits Value) { OnZundraUpdateEdits = std::move(Value); }
  void SetOnZundraDataIsDirty(TNotifyEvent Value) { OnZundraDataIsDirty = std::move(Value); }

  // --- The updates-enabled flag ---
  bool UpdatesEnabled() const { return FUpdatesEnabled; }
  // Saved := the flag; the flag := False.
  void ZundraDisableUpdate(bool& Saved);
  // Saved := the flag; the flag := True.
  void ZundraEnableUpdate(bool& Saved);
  // The flag := Saved.
  void ZundraRestoreUpdate(bool Saved);

  // --- Lines ---
  // With the updates disabled: Item's check := Checked, its caption := its line number, Texts into
  // its sub-items (columns 1, 2, ...).
  void ZundraLineHeader(TListItem* Item, bool Checked, std::initializer_list<std::string> Texts);
  // Appends a checked line and selects it; OnZundraLineDefinition fires for it first (the window
  // fills the record it appended). Raises "Define template name first." while the combo box holds
  // no name (or there is none).
  void ZundraAddNewLine();
  // As ZundraAddNewLine; OnZundraLineDefinition fires only when Define is set.
  void ZundraAddNewLineInternal(bool Define);
  // Line captions := 1, 2, ...
  void ZundraRenumber();
  // Deletes the selected line (the last one when none is selected) and its record, and selects the
  // line now at its place (or the new last one). Raises "Nothing to Delete" without lines, "ST = nil".
  void ZundraDeleteLine();
  // Moves line From (and its record) to position To, rebuilds the lines and selects line To.
  // Raises "ST = nil", "ComboBox = nil" and the list's index error for a bad index.
  void ZundraMoveLine(int From, int To);

  // --- Templates ---
  // The store's template := the combo box's choice; one line per record, each selected as it is
  // added, then the first; OnZundraDataIsDirty. Nothing while the combo box holds no name. Raises
  // "ComboBox = nil", "ST = nil".
  void DoComboChange(QObject* Sender);
  // Asks for a name ("New template:" / "Save this template as:", proposing "Template 1") and makes
  // an empty template of it current. Raises "Name already exists!". Nothing unless both the combo
  // box and the store are bound.
  void ZundraNewTemplate();
  // Asks for a name ("New template:" / "Name:", proposing the current one) and makes a copy of the
  // current template under it current. The current name changes nothing. Raises "Name already
  // exists!", "ComboBox = nil", "ST = nil".
  void ZundraSaveAsTemplate();
  // Deletes the current template and shows another (or none). Raises "ComboBox = nil", "ST = nil".
  void ZundraDeleteTemplate();
  // OnZundraUpdateEdits for every line, the selected one last.
  void UpdateDisplay();

  // The selection event: a line that loses the selection fires OnZundraLineDefinition, one that
  // gains it OnZundraUpdateEdits; nothing while the flag is cleared or the list is being destroyed.
  void DoOnSelectItem(TListItem* Item, bool Selected);
  // Drops the selected line on the line at (X, Y) of the viewport: ZundraMoveLine. Nothing without a
  // selected line or a line there.
  void DragDrop(TObject* Source, int X, int Y);

  // The index of the selected line, -1 when none.
  int SelectedIndex() const;
  // Selects (and focuses) line Index.
  void SelectLine(int Index);

protected:
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dragMoveEvent(QDragMoveEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;

private:
  void SelectionChanged(const QItemSelection& Selected, const QItemSelection& Deselected);
  void RemoveAllLines();
  bool HasNames() const;
  QComboBox& CheckedComboBox() const;
  TStreamTemplates& CheckedST() const;
  TStreamedList& CheckedTemplate() const;
  void SetStoreOwner(TComponent* Owner);

  QPointer<QComboBox> FComboBox;
  QMetaObject::Connection FComboConnection;
  TStreamTemplates* FST = nullptr;
  TComponent* FSTOwner = nullptr;
  bool FUpdatesEnabled = true;
  bool FRemoving = false;
  bool FDestroying = false;
};

// Clears the line list's updates-enabled flag for a scope, the one guard of that flag. On every path
// out it restores the flag (Restore: the RAII form of ZundraDisableUpdate / ZundraRestoreUpdate) or
// sets it (ThenOn: deleting lines and templates, and an editor window's loading, end with the
// updates enabled whatever they were).
class TUpdatesOff {
public:
  enum TEnd { Restore, ThenOn };
  explicit TUpdatesOff(TZundraGridView& View, TEnd End = Restore) : FView(View), FEnd(End) {
    FView.ZundraDisableUpdate(FSaved);
  }
  ~TUpdatesOff() {
    if (FEnd == ThenOn)
      FView.ZundraEnableUpdate(FSaved);
    else
      FView.ZundraRestoreUpdate(FSaved);
  }
  TUpdatesOff(const TUpdatesOff&) = delete;
  TUpdatesOff& operator=(const TUpdatesOff&) = delete;

private:
  TZundraGridView& FView;
  TEnd FEnd;
  bool FSaved = true;
};

// Registers TZundraGridView by name at start-up (platform/vcl/UnitRegistration.h).
ZUNDRA_REGISTERING_UNIT(ZundraGridView)
