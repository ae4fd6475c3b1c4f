/*
 * The Qt side of the template line list. The constructor sets up a flat, single-selection grid,
 * and each selection-model change is turned into the two line events by way of SelectionChanged
 * and DoOnSelectItem. The lines are never edited in place. Moves, template switches and drops
 * clear them silently, change the records in the bound store, and then rebuild one line per record
 * through DoComboChange. Three flags decide whether a selection change reaches the window: the
 * updates-enabled flag, FRemoving while lines are cleared, and FDestroying during teardown.
 */
#include "components/ZundraGridView.h"

#include "platform/gui/Dialogs.h"
#include "platform/gui/Gui.h"
#include "platform/vcl/SysUtils.h"

#include <QComboBox>
#include <QDropEvent>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Converts a std::string to a QString, reading it as UTF-8.
QString Q(const std::string& S) { return QString::fromStdString(S); }

// Draws a cell as usual, then the grid lines at its right and bottom edges, as a report view does.
class TGridLineDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The grid lines are drawn after the base paint, so they stay visible over the selection
  // highlight. Each cell draws only its right and bottom edges, so neighbouring cells share one
  // line.
  void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    QStyledItemDelegate::paint(Painter, Option, Index);
    Painter->save();
    Painter->setPen(Option.palette.color(QPalette::Midlight));
    Painter->drawLine(Option.rect.topRight(), Option.rect.bottomRight());
    Painter->drawLine(Option.rect.bottomLeft(), Option.rect.bottomRight());
    Painter->restore();
  }
};

}  // namespace

// The three events are registered as properties under their own names.
ZUNDRA_PUBLISH(TZundraGridView) {
  P.Prop("OnZundraLineDefinition", &TZundraGridView::OnZundraLineDefinition);
  P.Prop("OnZundraUpdateEdits", &TZundraGridView::OnZundraUpdateEdits);
  P.Prop("OnZundraDataIsDirty", &TZundraGridView::OnZundraDataIsDirty);
}

TZundraGridView::TZundraGridView(TComponent* AOwner, QWidget* Parent) : QTreeWidget(Parent), TComponent(AOwner) {
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setAlternatingRowColors(false);
  setItemDelegate(new TGridLineDelegate(this));
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  // InternalMove makes the view start drags of its own lines; dropEvent below takes over what a
  // drop does.
  setDragDropMode(QAbstractItemView::InternalMove);
  setHeaderLabels({"#"});
  // Every selection change goes through SelectionChanged; the destructor cuts this connection
  // again.
  QObject::connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
                   Guarded([this](const QItemSelection& Selected, const QItemSelection& Deselected) {
                     SelectionChanged(Selected, Deselected);
                   }));
}

TZundraGridView::~TZundraGridView() {
  // This is set first, so that DoOnSelectItem ignores any selection change from here on.
  FDestroying = true;
  // The view's own destructor still changes the selection; nothing of ours may hear it.
  QObject::disconnect(selectionModel(), nullptr, this, nullptr);
  QObject::disconnect(FComboConnection);
  // Removes the free notification from the store's owner, so that owner never notifies a list that
  // is gone.
  SetStoreOwner(nullptr);
}

// --- Bindings ------------------------------------------------------------------------------------

void TZundraGridView::SetComboBox(QComboBox* Value) {
  // Cut before rebinding, so the previous combo box no longer runs DoComboChange.
  QObject::disconnect(FComboConnection);
  FComboBox = Value;
  if (Value)
    FComboConnection = QObject::connect(Value, &QComboBox::activated, this, Guarded([this] { DoComboChange(ComboBox()); }));
}

void TZundraGridView::SetST(TStreamTemplates* Value) {
  FST = Value;
  // The owner is watched, not the store. A store whose owner is missing or is no TComponent gets
  // no watch.
  SetStoreOwner(Value ? dynamic_cast<TComponent*>(Value->GetOwner()) : nullptr);
}

void TZundraGridView::SetStoreOwner(TComponent* Owner) {
  // Rebinding to a store of the same owner keeps the one notification instead of registering it
  // twice.
  if (FSTOwner == Owner) return;
  if (FSTOwner) RemoveFreeNotification(FSTOwner);
  FSTOwner = Owner;
  if (Owner) FreeNotification(Owner);
}

void TZundraGridView::Notification(TComponent* AComponent, TOperation Operation) {
  // Only the removal of the watched owner drops the store; every other notification passes to the
  // base.
  if (Operation == opRemove && AComponent == FSTOwner) {
    FST = nullptr;
    FSTOwner = nullptr;
  }
  TComponent::Notification(AComponent, Operation);
}

QComboBox& TZundraGridView::CheckedComboBox() const {
  NilCheck(FComboBox.data(), "ComboBox = nil");
  return *FComboBox;
}

TStreamTemplates& TZundraGridView::CheckedST() const {
  NilCheck(FST, "ST = nil");
  return *FST;
}

// Raises "ST = nil" first, then "Template = nil!" when the store has no current template.
TStreamedList& TZundraGridView::CheckedTemplate() const {
  TStreamedList* list = CheckedST().Template();
  NilCheck(list, "Template = nil!");
  return *list;
}

bool TZundraGridView::HasNames() const { return FComboBox && FComboBox->count() > 0; }

// --- The flag ------------------------------------------------------------------------------------

void TZundraGridView::ZundraDisableUpdate(bool& Saved) {
  Saved = FUpdatesEnabled;
  FUpdatesEnabled = false;
}

// Saved holds the value from before it was forced on, so ZundraRestoreUpdate(Saved) undoes the
// call.
void TZundraGridView::ZundraEnableUpdate(bool& Saved) {
  Saved = FUpdatesEnabled;
  FUpdatesEnabled = true;
}

void TZundraGridView::ZundraRestoreUpdate(bool Saved) { FUpdatesEnabled = Saved; }

// --- Selection -----------------------------------------------------------------------------------

int TZundraGridView::SelectedIndex() const {
  const QList<QTreeWidgetItem*> selected = selectedItems();
  // Single selection mode leaves at most one selected item.
  return selected.isEmpty() ? -1 : indexOfTopLevelItem(selected.first());
}

void TZundraGridView::SelectLine(int Index) {
  QTreeWidgetItem* item = topLevelItem(Index);
  // An index outside 0..count-1, such as -1, selects nothing.
  if (!item) return;
  setCurrentItem(item);
  item->setSelected(true);
}

void TZundraGridView::SelectionChanged(const QItemSelection& Selected, const QItemSelection& Deselected) {
  // clear() deselects the lines as it removes them; none of this may store edits.
  if (FRemoving) return;
  // The line left first (its edits are stored), then the line chosen (its record is shown).
  for (const QModelIndex& index : Deselected.indexes())
    if (index.column() == 0) DoOnSelectItem(itemFromIndex(index), false);
  // With whole-row selection a change carries one index per column, so only column 0 counts and
  // each line fires once. Deselections are handled first.
  for (const QModelIndex& index : Selected.indexes())
    if (index.column() == 0) DoOnSelectItem(itemFromIndex(index), true);
}

void TZundraGridView::DoOnSelectItem(TListItem* Item, bool Selected) {
  if (!FUpdatesEnabled || FDestroying || !Item) return;
  // The flag is off while the handler runs, so selection changes the handler makes fire nothing;
  // it is restored afterwards.
  TUpdatesOff off(*this);
  const int index = indexOfTopLevelItem(Item);
  if (Selected) {
    Fire(OnZundraUpdateEdits, this, index, Item);
  } else {
    Fire(OnZundraLineDefinition, this, index, Item);
  }
}

// --- Lines ---------------------------------------------------------------------------------------

void TZundraGridView::ZundraLineHeader(TListItem* Item, bool Checked, std::initializer_list<std::string> Texts) {
  NilCheck(Item, "Item = nil");
  TUpdatesOff off(*this);
  Item->setCheckState(0, Checked ? Qt::Checked : Qt::Unchecked);
  // The caption is the position plus one, so index 2 gives "3".
  Item->setText(0, QString::number(indexOfTopLevelItem(Item) + 1));
  int column = 1;
  for (const std::string& text : Texts) Item->setText(column++, Q(text));
}

void TZundraGridView::RemoveAllLines() {
  FRemoving = true;
  // FRemoving is reset even if clear() raises.
  TScopeExit done([this] { FRemoving = false; });
  clear();
}

void TZundraGridView::ZundraAddNewLine() { ZundraAddNewLineInternal(true); }

void TZundraGridView::ZundraAddNewLineInternal(bool Define) {
  // Raises before any line is created.
  if (!HasNames()) ERaise("Define template name first.");
  auto* item = new QTreeWidgetItem(this);
  // No line accepts children, which keeps the list flat.
  item->setFlags((item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled) & ~Qt::ItemIsDropEnabled);
  // The line is appended, so its number is the new count: the third line gets "3".
  item->setText(0, QString::number(topLevelItemCount()));
  item->setCheckState(0, Qt::Checked);
  {
    TUpdatesOff off(*this);
    // The record is defined before the line is selected. Selecting it then stores the previously
    // selected line through OnZundraLineDefinition and shows the new one through
    // OnZundraUpdateEdits, if the flag is on.
    if (Define) Fire(OnZundraLineDefinition, this, indexOfTopLevelItem(item), item);
  }
  SelectLine(indexOfTopLevelItem(item));
}

void TZundraGridView::ZundraRenumber() {
  for (int i = 0; i < topLevelItemCount(); ++i) topLevelItem(i)->setText(0, QString::number(i + 1));
}

void TZundraGridView::ZundraDeleteLine() {
  int index = SelectedIndex();
  if (index < 0) {
    // With no selection the last line is chosen; selecting it may fire the line events.
    if (topLevelItemCount() == 0) ERaise("Nothing to Delete");
    index = topLevelItemCount() - 1;
    SelectLine(index);
  }
  TStreamedList& records = CheckedTemplate();
  {
    // ThenOn leaves the flag on after this block, even when Delete raises.
    const TUpdatesOff off(*this, TUpdatesOff::ThenOn);
    // The record and the line share the index, so both go at the same position.
    records.Delete(index);
    delete takeTopLevelItem(index);
    // The view may have moved the selection on its own; the line chosen below is shown afresh.
    clearSelection();
    ZundraRenumber();
  }
  // Deleting index 2 of 3 lines selects index 1, and deleting index 0 selects the new index 0; the
  // flag is on again, so the line chosen is shown.
  if (topLevelItemCount() > 0) SelectLine(std::min(index, topLevelItemCount() - 1));
}

void TZundraGridView::ZundraMoveLine(int From, int To) {
  TStreamedList& records = CheckedTemplate();
  QComboBox* combo = &CheckedComboBox();
  // Both indices are checked before anything moves.
  (void)records.Items(From);
  (void)records.Items(To);
  // The lines are cleared before the move, so losing the selected line stores nothing.
  RemoveAllLines();
  records.Move(From, To);
  DoComboChange(combo);
  SelectLine(To);
}

// --- Templates -----------------------------------------------------------------------------------

void TZundraGridView::DoComboChange(QObject*) {
  QComboBox& combo = CheckedComboBox();
  // An empty combo box returns before the store is checked.
  if (combo.count() == 0) return;
  TStreamTemplates& store = CheckedST();
  RemoveAllLines();
  bool saved = true;
  ZundraEnableUpdate(saved);
  TScopeExit restore([this, saved] { ZundraRestoreUpdate(saved); });
  // Combo box positions are used directly as template indices; names and templates are appended
  // and removed at the same positions.
  store.SetTemplateIndex(combo.currentIndex());
  const int count = store.Template() ? store.Template()->Count() : 0;
  // The flag is on here, so selecting each added line fires the line events for the previous line
  // and the new one.
  for (int i = 0; i < count; ++i) ZundraAddNewLineInternal(false);
  if (topLevelItemCount() > 0) SelectLine(0);
  Fire(OnZundraDataIsDirty, this);
}

void TZundraGridView::ZundraNewTemplate() {
  // Unlike the other template operations, a missing binding raises nothing here.
  if (!FComboBox || !FST) return;
  std::string name = "Template 1";
  if (!InputQuery("New template:", "Save this template as:", name)) return;
  // MatchFixedString compares without case, so "template 1" collides with "Template 1".
  if (FComboBox->findText(Q(name), Qt::MatchFixedString) >= 0) ERaise("Name already exists!");
  // The store comes first: if it raises, the combo box is left unchanged.
  FST->AddTemplate(name);
  FComboBox->addItem(Q(name));
  // setCurrentIndex does not emit activated, so DoComboChange does not run; the lines are cleared
  // directly instead.
  FComboBox->setCurrentIndex(FComboBox->count() - 1);
  RemoveAllLines();
}

void TZundraGridView::ZundraSaveAsTemplate() {
  QComboBox& combo = CheckedComboBox();
  TStreamTemplates& store = CheckedST();
  const std::string current = combo.currentText().toStdString();
  std::string name = current;
  // Cancelling, or keeping the current name, changes nothing.
  if (!InputQuery("New template:", "Name:", name) || name == current) return;
  if (combo.findText(Q(name), Qt::MatchFixedString) >= 0) ERaise("Name already exists!");
  store.AddCopyTemplate(name);
  combo.addItem(Q(name));
  combo.setCurrentIndex(combo.count() - 1);
  DoComboChange(nullptr);
}

void TZundraGridView::ZundraDeleteTemplate() {
  QComboBox& combo = CheckedComboBox();
  TStreamTemplates& store = CheckedST();
  const TUpdatesOff off(*this, TUpdatesOff::ThenOn);
  const int names = combo.count();
  if (names >= 2) {
    const int old = combo.currentIndex();
    // With no name chosen, nothing is deleted.
    if (old < 0) return;
    // The combo box moves off the doomed name first. With 3 names and current 2, it moves to 0,
    // template 2 goes, and 0 stays current.
    combo.setCurrentIndex(store.TemplateIndex() == 0 ? 1 : 0);
    store.Delete(old);
    combo.removeItem(old);
    // removeItem shifts later positions down; when the current name was 0, the one chosen moves
    // from 1 to 0, and the store follows it.
    store.SetTemplateIndex(combo.currentIndex());
  } else if (names == 1) {
    // For the last template, the store, the names and the lines all go; DoComboChange then returns
    // on the empty combo box.
    store.Delete(0);
    combo.clear();
    RemoveAllLines();
  } else {
    return;
  }
  DoComboChange(&combo);
}

void TZundraGridView::UpdateDisplay() {
  if (!OnZundraUpdateEdits) return;
  const int selected = SelectedIndex();
  const auto fire = [this](int i) { Fire(OnZundraUpdateEdits, this, i, topLevelItem(i)); };
  for (int i = 0; i < topLevelItemCount(); ++i)
    if (i != selected) fire(i);
  if (selected >= 0) fire(selected);
}

// --- Drag and drop -------------------------------------------------------------------------------

void TZundraGridView::DragDrop(TObject*, int X, int Y) {
  const int from = SelectedIndex();
  QTreeWidgetItem* target = itemAt(X, Y);
  if (from < 0 || !target) return;
  // The target's index becomes the destination, so the dragged line takes the place of the line it
  // is dropped on.
  ZundraMoveLine(from, indexOfTopLevelItem(target));
}

// Any drag is accepted so the drop reaches dropEvent.
void TZundraGridView::dragEnterEvent(QDragEnterEvent* Event) { Event->acceptProposedAction(); }

void TZundraGridView::dragMoveEvent(QDragMoveEvent* Event) { Event->acceptProposedAction(); }

void TZundraGridView::dropEvent(QDropEvent* Event) {
  // The lines are rebuilt from the moved records; the view's own item move is not used.
  Event->setDropAction(Qt::IgnoreAction);
  Event->accept();
  // Viewport coordinates, the ones itemAt expects.
  const QPoint at = Event->position().toPoint();
  RunGuarded([&] { DragDrop(this, at.x(), at.y()); });
}

// ---- Start-up registration (platform/vcl/UnitRegistration.h) ----

void RegisterZundraGridViewUnit() { RegisterClass<TZundraGridView>(); }

// Removes the class registered by RegisterZundraGridViewUnit.
void UnRegisterZundraGridViewUnit() { UnRegisterClass(&TZundraGridView::StaticClass()); }
