// The string grid: fixed cells as headers, the cell addressing of the platform grid, editing.
#include "platform/gui/Grids.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QTest>

// SetShape takes rows, columns, fixed rows and fixed columns. The platform grid holds only the
// body, 3-1 rows by 4-1 columns. Cells takes (column, row): (2,0) is in the fixed row, so it
// becomes horizontal header 2-1=1. (3,2) becomes body item row 1, column 2. The corner (0,0) is
// kept by Cells alone.
TEST(StringGrid, FixedRowAndColumnAreTheHeadersAndTheCorner) {
  TStringGrid grid;
  grid.SetShape(3, 4, 1, 1);
  EXPECT_EQ(grid.RowCount(), 3);
  EXPECT_EQ(grid.ColCount(), 4);
  EXPECT_EQ(grid.rowCount(), 2);
  EXPECT_EQ(grid.columnCount(), 3);
  grid.SetCells(0, 0, "2x3");
  grid.SetCells(2, 0, "col 1");
  grid.SetCells(0, 2, "row 1");
  grid.SetCells(3, 2, "body");
  EXPECT_EQ(grid.Cells(0, 0), "2x3");
  EXPECT_EQ(grid.horizontalHeaderItem(1)->text(), "col 1");
  EXPECT_EQ(grid.verticalHeaderItem(1)->text(), "row 1");
  EXPECT_EQ(grid.item(1, 2)->text(), "body");
  EXPECT_EQ(grid.Cells(3, 2), "body");
  EXPECT_EQ(grid.Cells(1, 1), "");
  // A new shape empties every cell.
  grid.SetShape(3, 4, 1, 1);
  EXPECT_EQ(grid.Cells(0, 0), "");
  EXPECT_EQ(grid.Cells(3, 2), "");
}

// With no fixed cells the header is hidden, and Cells(1,0) maps straight to item(0,1).
TEST(StringGrid, WithoutFixedCellsEveryCellIsBody) {
  TStringGrid grid;
  grid.SetShape(1, 2, 0, 0);
  EXPECT_FALSE(grid.horizontalHeader()->isVisibleTo(&grid));
  grid.SetCells(1, 0, "x");
  EXPECT_EQ(grid.item(0, 1)->text(), "x");
  // Fixed counts never exceed the cells there are.
  grid.SetShape(0, 1, 1, 1);
  EXPECT_EQ(grid.FixedRows(), 0);
  EXPECT_EQ(grid.FixedCols(), 1);
}

// Each failed call raises and leaves the earlier 2x2 shape in place. Cells(2,0) fails because
// column 2 equals ColCount.
TEST(StringGrid, BadShapesAndCellsRaise) {
  TStringGrid grid;
  grid.SetShape(2, 2, 1, 1);
  ExpectRaise([&] { grid.SetShape(-1, 2, 0, 0); }, "RowCount < 0");
  ExpectRaise([&] { grid.SetShape(2, -1, 0, 0); }, "ColCount < 0");
  ExpectRaise([&] { grid.SetShape(2, 2, 2, 0); }, "FixedRows not 0 or 1");
  ExpectRaise([&] { grid.SetShape(2, 2, 0, -1); }, "FixedCols not 0 or 1");
  ExpectRaise([&] { grid.Cells(2, 0); }, "Grid index out of range");
  ExpectRaise([&] { grid.SetCells(0, -1, "x"); }, "Grid index out of range");
  EXPECT_EQ(grid.RowCount(), 2);
}

// Model index (0,0) is Cells(1,1) once the fixed row and column are left out. Typed text reaches
// the cell only when CommitEdit runs.
TEST(StringGrid, CommitEditStoresTheOpenEditor) {
  TStringGrid grid;
  grid.SetShape(2, 2, 1, 1);
  grid.SetEditing(true);
  grid.show();
  const QModelIndex cell = grid.model()->index(0, 0);
  grid.setCurrentIndex(cell);
  grid.edit(cell);
  auto* editor = grid.viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, "3.5");
  EXPECT_EQ(grid.Cells(1, 1), "");
  grid.CommitEdit();
  EXPECT_EQ(grid.Cells(1, 1), "3.5");
  EXPECT_FALSE(editor->isVisible());  // closed (deleted later)
}

// Platform column 0 is Cells column 1, whose text "1" is narrower than the default, so it keeps
// 30. Column 1 grows past the width of its long text.
TEST(StringGrid, ColumnsWidenForTheirTexts) {
  TStringGrid grid;
  grid.SetShape(2, 3, 1, 1);
  grid.SetDefaultColWidth(30);
  grid.SetCells(1, 1, "1");
  grid.SetCells(2, 1, "123456789.123456789");
  grid.FitColumns();
  EXPECT_EQ(grid.columnWidth(0), 30);
  EXPECT_GT(grid.columnWidth(1), grid.fontMetrics().horizontalAdvance("123456789.123456789"));
}
