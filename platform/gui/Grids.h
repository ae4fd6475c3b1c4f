#pragma once
// TStringGrid: a grid of text cells with an optional fixed (header) row and column, addressed as
// Cells(ACol, ARow) with the fixed cells included, the platform grid's way.
//
// Choices:
// - The fixed row is the table's horizontal header and the fixed column its vertical header, so they
//   stay in view while the body scrolls; the cell where both meet is drawn in the corner button.
//   At most one fixed row and one fixed column.
// - SetShape empties every cell; the grid holds no text across a change of shape.
// - The fixed column is at least DefaultColWidth wide and wide enough for its texts and the corner's.

#include <QTableWidget>

#include <string>

class TStringGrid : public QTableWidget {
public:
  explicit TStringGrid(QWidget* Parent = nullptr);

  // Row and column counts, the fixed ones included.
  int RowCount() const { return rowCount() + FFixedRows; }
  int ColCount() const { return columnCount() + FFixedCols; }
  int FixedRows() const { return FFixedRows; }
  int FixedCols() const { return FFixedCols; }
  // Resizes to RowCount x ColCount cells, of which FixedRows rows and FixedCols columns (0 or 1 each,
  // never more than there are) are fixed; every cell becomes empty. Raises "RowCount < 0",
  // "ColCount < 0", "FixedRows not 0 or 1", "FixedCols not 0 or 1".
  void SetShape(int RowCount, int ColCount, int FixedRows, int FixedCols);

  // The text of a cell; raises "Grid index out of range" outside RowCount x ColCount.
  std::string Cells(int ACol, int ARow) const;
  void SetCells(int ACol, int ARow, const std::string& Value);

  int DefaultColWidth() const { return FDefaultColWidth; }
  // Width of every column, the fixed one included (at least 1 pixel).
  void SetDefaultColWidth(int Value);
  // Widens each column that is too narrow for one of its texts (its header's included), so no
  // text is cut; none becomes narrower than DefaultColWidth.
  void FitColumns();
  int DefaultRowHeight() const { return FDefaultRowHeight; }

  // Whether typing edits the body cells.
  bool Editing() const { return FEditing; }
  void SetEditing(bool Value);
  // Stores the text of a cell editor that is open into its cell and closes the editor.
  void CommitEdit();

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void CheckCell(int ACol, int ARow) const;
  void FitFixedColumn();

  int FFixedRows = 0;
  int FFixedCols = 0;
  int FDefaultColWidth = 64;
  int FDefaultRowHeight = 0;
  bool FEditing = false;
  QString FCorner;
};
