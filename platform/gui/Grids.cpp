/*
 * TStringGrid maps grid coordinates that include up to one fixed row and one fixed column onto a
 * QTableWidget. The fixed row and column are its header items, and body cells are offset by
 * FFixedRows and FFixedCols. SetShape rebuilds every item and is also run by the constructor.
 * Cells and SetCells check the range, then pick the corner string, a header item or a body item.
 * The corner text lives in FCorner and is painted by the event filter on the corner button.
 * FitFixedColumn resizes the vertical header whenever the corner text, a fixed-column text or the
 * default width changes.
 */
#include "platform/gui/Grids.h"

#include "platform/vcl/SysUtils.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QPaintEvent>
#include <QStyleOptionHeader>
#include <QStylePainter>

#include <algorithm>

namespace {

QString Q(const std::string& S) { return QString::fromStdString(S); }

// Space around a header text, as the header view leaves it.
constexpr int HeaderPadding = 12;

}  // namespace

TStringGrid::TStringGrid(QWidget* Parent) : QTableWidget(Parent) {
  // Row height is the font height plus 6 pixels; Fixed mode keeps every row at that height.
  FDefaultRowHeight = fontMetrics().height() + 6;
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(FDefaultRowHeight);
  verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
  horizontalHeader()->setDefaultSectionSize(FDefaultColWidth);
  horizontalHeader()->setMinimumSectionSize(1);
  setSelectionMode(QAbstractItemView::ContiguousSelection);
  setShowGrid(true);
  setWordWrap(false);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  // The first QAbstractButton child is the corner button; the filter lets eventFilter paint
  // FCorner into it.
  if (auto* corner = findChild<QAbstractButton*>()) corner->installEventFilter(this);
  SetShape(1, 1, 0, 0);
}

void TStringGrid::SetShape(int RowCount, int ColCount, int FixedRows, int FixedCols) {
  if (RowCount < 0) ERaise("RowCount < 0");
  if (ColCount < 0) ERaise("ColCount < 0");
  if (FixedRows < 0 || FixedRows > 1) ERaise("FixedRows not 0 or 1");
  if (FixedCols < 0 || FixedCols > 1) ERaise("FixedCols not 0 or 1");
  // Fixed counts are clamped to the size: SetShape(5, 3, 1, 1) gives a 4 x 2 table with both
  // headers, while SetShape(0, 0, 1, 1) gives no fixed row or column.
  FFixedRows = std::min(FixedRows, RowCount);
  FFixedCols = std::min(FixedCols, ColCount);
  // clear() also drops the header items, so they are recreated below; SetCells writes into them
  // directly.
  clear();
  setRowCount(RowCount - FFixedRows);
  setColumnCount(ColCount - FFixedCols);
  FCorner.clear();
  horizontalHeader()->setVisible(FFixedRows > 0);
  verticalHeader()->setVisible(FFixedCols > 0);
  // Header cells start empty, not with the view's own numbers.
  for (int c = 0; c < columnCount(); ++c) setHorizontalHeaderItem(c, new QTableWidgetItem(QString()));
  for (int r = 0; r < rowCount(); ++r) setVerticalHeaderItem(r, new QTableWidgetItem(QString()));
  FitFixedColumn();
}

void TStringGrid::CheckCell(int ACol, int ARow) const {
  if (ACol < 0 || ARow < 0 || ACol >= ColCount() || ARow >= RowCount()) ERaise("Grid index out of range");
}

std::string TStringGrid::Cells(int ACol, int ARow) const {
  CheckCell(ACol, ARow);
  const bool fixedRow = ARow < FFixedRows;
  const bool fixedCol = ACol < FFixedCols;
  const QTableWidgetItem* item = nullptr;
  // The corner cell is the only cell that is both fixed row and fixed column.
  if (fixedRow && fixedCol) return FCorner.toStdString();
  // With one fixed row and column, Cells(2, 0) reads horizontal header item 1, Cells(0, 3) reads
  // vertical header item 2, and Cells(2, 3) reads body item (2, 1).
  if (fixedRow)
    item = horizontalHeaderItem(ACol - FFixedCols);
  else if (fixedCol)
    item = verticalHeaderItem(ARow - FFixedRows);
  else
    item = this->item(ARow - FFixedRows, ACol - FFixedCols);
  // A body cell that was never set has no item and reads as empty.
  return item ? item->text().toStdString() : std::string();
}

void TStringGrid::SetCells(int ACol, int ARow, const std::string& Value) {
  CheckCell(ACol, ARow);
  const bool fixedRow = ARow < FFixedRows;
  const bool fixedCol = ACol < FFixedCols;
  if (fixedRow && fixedCol) {
    FCorner = Q(Value);
    FitFixedColumn();
    // Repaints the corner button so eventFilter draws the new text.
    if (auto* corner = findChild<QAbstractButton*>()) corner->update();
  } else if (fixedRow) {
    horizontalHeaderItem(ACol - FFixedCols)->setText(Q(Value));
  } else if (fixedCol) {
    verticalHeaderItem(ARow - FFixedRows)->setText(Q(Value));
    // Only fixed-column texts can widen the vertical header; fixed-row texts do not affect its
    // width.
    FitFixedColumn();
  } else {
    const int r = ARow - FFixedRows;
    const int c = ACol - FFixedCols;
    if (QTableWidgetItem* cell = item(r, c)) {
      cell->setText(Q(Value));
    } else {
      cell = new QTableWidgetItem(Q(Value));
      // New body cells are right-aligned; existing cells keep their alignment.
      cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      setItem(r, c, cell);
    }
  }
}

void TStringGrid::SetDefaultColWidth(int Value) {
  // The floor of 1 matches the header's minimum section size of 1.
  FDefaultColWidth = std::max(Value, 1);
  horizontalHeader()->setDefaultSectionSize(FDefaultColWidth);
  for (int c = 0; c < columnCount(); ++c) setColumnWidth(c, FDefaultColWidth);
  FitFixedColumn();
}

void TStringGrid::FitColumns() {
  const QFontMetrics body = fontMetrics();
  const QFontMetrics header = horizontalHeader()->fontMetrics();
  for (int c = 0; c < columnCount(); ++c) {
    int width = FDefaultColWidth;
    // A column gets the widest of the default width, its header text plus padding, and each body
    // text plus padding; with the default of 64, a header text 80 pixels wide makes the column 92.
    if (const QTableWidgetItem* h = horizontalHeaderItem(c)) width = std::max(width, header.horizontalAdvance(h->text()) + HeaderPadding);
    for (int r = 0; r < rowCount(); ++r)
      if (const QTableWidgetItem* cell = item(r, c)) width = std::max(width, body.horizontalAdvance(cell->text()) + HeaderPadding);
    setColumnWidth(c, width);
  }
}

void TStringGrid::SetEditing(bool Value) {
  // The open editor is committed before the triggers are removed, so text being typed is kept.
  if (!Value) CommitEdit();
  FEditing = Value;
  setEditTriggers(Value ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed
                        : QAbstractItemView::NoEditTriggers);
}

void TStringGrid::CommitEdit() {
  if (state() != QAbstractItemView::EditingState) return;
  // The open cell editor is a direct child of the viewport.
  for (QWidget* editor : viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // commitData stores the editor's text in the cell; closeEditor with NoHint closes it without
    // moving the current cell.
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
}

void TStringGrid::FitFixedColumn() {
  if (FFixedCols == 0) return;
  // The width is the widest of the default, the corner text plus padding, and the vertical
  // header's size hint. It is set as a fixed width, so it changes only when this runs again.
  int width = std::max(FDefaultColWidth, fontMetrics().horizontalAdvance(FCorner) + HeaderPadding);
  width = std::max(width, verticalHeader()->sizeHint().width());
  verticalHeader()->setFixedWidth(width);
}

bool TStringGrid::eventFilter(QObject* Watched, QEvent* Event) {
  auto* corner = qobject_cast<QAbstractButton*>(Watched);
  // Only paint events of the corner button are taken over; everything else goes to the base
  // filter.
  if (!corner || Event->type() != QEvent::Paint) return QTableWidget::eventFilter(Watched, Event);
  // The corner button draws an empty header section; ours carries the corner cell's text.
  QStyleOptionHeader option;
  option.initFrom(corner);
  option.rect = corner->rect();
  option.position = QStyleOptionHeader::OnlyOneSection;
  option.text = FCorner;
  option.textAlignment = Qt::AlignCenter;
  QStylePainter painter(corner);
  painter.drawControl(QStyle::CE_Header, option);
  // Returning true stops the button's own empty painting.
  return true;
}
