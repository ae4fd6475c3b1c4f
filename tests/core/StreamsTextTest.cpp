// Vectors and matrices as text lines, grid cells and MatrixMarket files.

#include "core/Quorbel.h"
#include "platform/vcl/FloatText.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A grid in memory; cells outside raise, as a real grid's do.
class TTestGrid : public TGridCells {
public:
  TTestGrid(int Cols, int Rows) : FCols(Cols), FRows(Rows), FCells(static_cast<size_t>(Cols * Rows)) {}
  int RowCount() const override { return FRows; }
  int ColCount() const override { return FCols; }
  std::string Cells(int ACol, int ARow) const override { return FCells[Index(ACol, ARow)]; }
  void SetCells(int ACol, int ARow, const std::string& Value) override { FCells[Index(ACol, ARow)] = Value; }

private:
  size_t Index(int ACol, int ARow) const {
    if (ACol < 0 || ARow < 0 || ACol >= FCols || ARow >= FRows) ERaise("Grid index out of range");
    return static_cast<size_t>(ARow * FCols + ACol);
  }
  int FCols, FRows;
  std::vector<std::string> FCells;
};

TStringList Lines(std::initializer_list<const char*> L) {
  TStringList s;
  for (const char* l : L) s.Add(l);
  return s;
}

}  // namespace

// ValuesToStrings and StringsToValues are used as a pair here: the list written from v is parsed
// back into w.
TEST(VectorText, ValuesToStringsAndBack) {
  TVec v;
  v.SetCplx({{1, -2}, {0.5, 0}});
  TStringList s;
  // Real parts use the first format. The imaginary part has separate positive and negative
  // sections, and a zero imaginary part is left out, so 0.5+0i becomes plain 0.50.
  v.ValuesToStrings(s, "0.00", "+0.00i;-0.00i");
  EXPECT_EQ(s.Count(), 2);
  EXPECT_EQ(s[0], "1.00-2.00i");
  EXPECT_EQ(s[1], "0.50");

  TVec w;
  // Reading back a list that holds an imaginary part turns the new vector complex.
  w.StringsToValues(s);
  ASSERT_TRUE(w.Complex());
  EXPECT_EQ(w.CValues(0).Im, -2);
  EXPECT_EQ(w.CValues(1).Re, 0.5);
}

TEST(VectorText, RangedStringsToValues) {
  TStringList s = Lines({"1", "2", "3+4i"});
  TVec v;
  v.SetIt(false, {9, 9, 9, 9});
  v.StringsToValues(s, 0, 1, 2);  // real values into a real vector
  EXPECT_FALSE(v.Complex());
  EXPECT_EQ(v[1], 1);
  EXPECT_EQ(v[2], 2);
  EXPECT_EQ(v[3], 9);
  v.StringsToValues(s, 2, 3, 1);  // a complex value makes the vector complex
  ASSERT_TRUE(v.Complex());
  EXPECT_EQ(v.CValues(3).Re, 3);
  EXPECT_EQ(v.CValues(3).Im, 4);
  // Values already in the vector become complex with a zero imaginary part when the vector widens.
  EXPECT_EQ(v.CValues(1).Im, 0);

  EXPECT_EQ(MessageOf([&] { v.StringsToValues(s, 0, 3, 2); }), "(Index + Len) > fLength");
  EXPECT_EQ(MessageOf([&] { v.StringsToValues(s, 2, 0, 2); }), "ListIndex + Len > AList.Count");
  TStringList bad = Lines({"1", "x"});
  TVec keep;
  keep.SetIt(false, {5, 6});
  // A line that fails to parse raises EConvertError, and the values already in keep stay in place.
  EXPECT_THROW(keep.StringsToValues(bad, 0, 0, 2), EConvertError);
  EXPECT_EQ(keep[0], 5);
}

TEST(VectorGrid, VerticalAndHorizontalReads) {
  TTestGrid g(5, 3);
  // Header row and column, then complex values down column 1..2 and along row 1.
  g.SetCells(1, 1, "1");
  g.SetCells(2, 1, "-1");
  g.SetCells(1, 2, "2.5");
  g.SetCells(2, 2, "0");
  g.SetCells(3, 1, "7");
  g.SetCells(4, 1, "8");
  TVec v;
  v.GridToValues(g, 1, 1, 0, 0, false, true);  // Len 0 reads nothing
  v.Size(2, false);
  // The arguments run grid, source row, source column, vector index, length, complex, vertical.
  // Two complex values are read down rows 1 and 2, with the real part from column 1 and the
  // imaginary part from column 2.
  v.GridToValues(g, 1, 1, 0, 2, true, true);
  ASSERT_TRUE(v.Complex());
  EXPECT_EQ(v.CValues(0).Im, -1);
  EXPECT_EQ(v.CValues(1).Re, 2.5);

  // Along row 1 from column 1: two complex values of two cells each.
  TVec h;
  h.Size(2, false);
  // Read horizontally from the same start, cells 1-2 of row 1 form the first value and cells 3-4
  // (7 and 8) form the second.
  h.GridToValues(g, 1, 1, 0, 2, true, false);
  EXPECT_EQ(h.CValues(1).Re, 7);
  EXPECT_EQ(h.CValues(1).Im, 8);

  // The whole grid along its columns: (5 - 1) div 2 complex values.
  TTestGrid row(5, 2);
  for (int c = 1; c < 5; ++c) row.SetCells(c, 1, std::to_string(c));
  TVec w;
  // Column 0 counts as the header, so cells 1..4 pair into 1+2i and 3+4i. The vector is sized by
  // the read.
  w.GridToValues(row, true, false, true);
  ASSERT_EQ(w.Length(), 2);
  EXPECT_EQ(w.CValues(1).Re, 3);
  EXPECT_EQ(w.CValues(1).Im, 4);

  // The vector range is checked before the grid: h has length 2, so a length of 3 fails first.
  EXPECT_EQ(MessageOf([&] { h.GridToValues(g, 0, 0, 0, 3, false, false); }), "(Index + Len) > fLength");
  h.Size(4, false);
  EXPECT_EQ(MessageOf([&] { h.GridToValues(g, 0, 0, 0, 4, false, true); }), "((SrcRow + Len) > Src.RowCount) and Vertical");
  EXPECT_EQ(MessageOf([&] { h.GridToValues(g, 0, 4, 0, 1, true, true); }), "(SrcCol+(Byte(IsComplex)+1)) > Src.ColCount");
  // Row 3 is past the last row of a 3-row grid.
  EXPECT_EQ(MessageOf([&] { h.GridToValues(g, 3, 0, 0, 1, false, false); }), "(SrcRow+1) > Src.RowCount");
  // Three complex values of two cells each from column 1 would need cells up to column 6 of a
  // 5-column grid.
  EXPECT_EQ(MessageOf([&] { h.GridToValues(g, 0, 1, 0, 3, true, false); }), "((SrcCol + Len) > Src.ColCount) and not Vertical");
}

TEST(MatrixText, StringsToValuesMakesAComplexMatrix) {
  TStringList s = Lines({"1;2;3", "4;5+1i;6"});
  TZundra m;
  // The field 5+1i makes the whole matrix complex. Values are stored row by row, so index 4 is row
  // 1, column 1.
  m.StringsToValues(s, ";");
  ASSERT_TRUE(m.Complex());
  EXPECT_EQ(m.Rows(), 2);
  EXPECT_EQ(m.Cols(), 3);
  EXPECT_EQ(m.CValues()[4].Re, 5);
  EXPECT_EQ(m.CValues()[4].Im, 1);
  EXPECT_EQ(m.CValues()[5].Re, 6);
}

TEST(MatrixText, FieldCountsShortAndLongLines) {
  // A trailing delimiter adds no field; a short line's missing fields are 0.
  TStringList s = Lines({"1;2;", "7"});
  TZundra m;
  m.SetIt(2, 2, false, {9, 9, 9, 9});
  m.StringsToValues(s, ";");
  EXPECT_EQ(m.Cols(), 2);
  EXPECT_EQ(m(1, 0), 7);
  EXPECT_EQ(m(1, 1), 0);

  TStringList longer = Lines({"1;2", "3;4;5"});
  // The first line fixes the column count at 2, so the third field of a later line raises.
  EXPECT_EQ(MessageOf([&] { m.StringsToValues(longer, ";"); }), "k > AZundra.Cols-1");
  EXPECT_EQ(MessageOf([&] { m.StringsToValues(longer, 0, 2, 1, 0, ";"); }), "(Row + ListLen-1) > fRows");
  EXPECT_EQ(MessageOf([&] { m.StringsToValues(longer, 0, 1, 0, 1, ";"); }), "(Col + ColumnCount) > fCols");
  EXPECT_EQ(MessageOf([&] { m.StringsToValues(longer, 1, 2, 0, 0, ";"); }), "(Col + ColumnCount) > fCols");
  EXPECT_EQ(MessageOf([&] { m.StringsToValues(longer, 5, 1, 0, 0, ";"); }), "Row > AList.Count-1");
  EXPECT_EQ(MessageOf([&] { m.StringsToValues(longer, ""); }), "Delimiter = ''");
  EXPECT_EQ(m(1, 0), 7);  // nothing changed by the failures
}

TEST(MatrixText, ValuesToStringsJoinsByDelimiter) {
  TZundra m;
  m.SetIt(2, 2, false, {1, 2, 3, 4});
  TStringList s;
  // Each row is joined by the delimiter, and every line of Text ends with CR LF.
  m.ValuesToStrings(s, ", ", "0.0", "");
  EXPECT_EQ(s.Text(), "1.0, 2.0\r\n3.0, 4.0\r\n");
}

TEST(MatrixGrid, ValuesToGridWithHeaders) {
  TZundra m;
  m.SetIt(1, 1, true, {1.5, -2});
  TTestGrid g(4, 3);
  // The top-left cell is row 1, column 1. The column headers name each complex column by its index
  // with -Re and -Im, and the values start one row down and one column right.
  m.ValuesToGrid(g, 1, 1, "0.0", true);
  EXPECT_EQ(g.Cells(2, 1), "0-Re");
  EXPECT_EQ(g.Cells(3, 1), "0-Im");
  EXPECT_EQ(g.Cells(1, 2), "0");
  EXPECT_EQ(g.Cells(1, 1), "");  // the corner stays
  EXPECT_EQ(g.Cells(2, 2), "1.5");
  EXPECT_EQ(g.Cells(3, 2), "-2.0");
  // One column too few once the header column counts: refused before any cell is written.
  TTestGrid small(3, 3);
  EXPECT_EQ(MessageOf([&] { m.ValuesToGrid(small, 1, 1, "0.0", true); }),
            "(Dst.ColCount+1) < (ColCount*(1+Integer(Src.Complex))+DstCol)");
  EXPECT_EQ(MessageOf([&] { m.ValuesToGrid(small, 2, 0, "0.0", true); }), "(Dst.RowCount+1) < (RowCount+DstRow)");
  // Without headers the values start at row 2, column 1, so the imaginary part lands in column 2.
  m.ValuesToGrid(small, 2, 1, "0.0", false);
  EXPECT_EQ(small.Cells(2, 2), "-2.0");
}

TEST(MatrixGrid, GridRoundTrip) {
  TZundra m;
  m.SetIt(2, 2, true, {1, 2, 3, 4, 5, 6, 7, 8});
  TTestGrid g(5, 3);
  // With headers, a 2 x 2 complex matrix needs 1 + 2*2 columns and 1 + 2 rows, which is exactly
  // this 5 x 3 grid.
  m.ValuesToGrid(g, 0, 0, "", true);
  TZundra n;
  n.GridToValues(g, true, true);
  ASSERT_TRUE(n.Complex());
  EXPECT_EQ(n.Rows(), 2);
  EXPECT_EQ(n.Cols(), 2);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(n.Values()[i], m.Values()[i]);
  // Cell (1,1) holds the real part of the first value, so the next read fails and n keeps the
  // values of the first read.
  g.SetCells(1, 1, "oops");
  EXPECT_THROW(n.GridToValues(g, true, true), EConvertError);
  EXPECT_EQ(n.Values()[0], 1);
}

// The written files were read back with scipy.io.mmread (real 2 x 3 and complex 2 x 1) when this was
// written; the test pins the text itself.
TEST(MatrixMarket, ColumnOrderAndDotDecimals) {
  const std::string path = (std::filesystem::temp_directory_path() / "quorbel_mm.mtx").string();
  const char saved = DecimalSeparator;
  // A comma separator shows that the file is still written with dots, as in 1.5 below.
  DecimalSeparator = ',';
  TZundra m;
  m.SetIt(2, 2, false, {1.5, 2, 3, 4});
  m.SaveToMatrixMarketFile(path);
  // The separator is restored before any assertion, so a failing ASSERT cannot leave the comma set
  // for later tests.
  DecimalSeparator = saved;
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::vector<std::string> lines;
  for (std::string l; std::getline(text, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "%%MatrixMarket matrix array real general ");
  EXPECT_EQ(lines[1], "%Created with Quorbel version 150");
  EXPECT_EQ(lines[2].rfind("%Date: ", 0), 0u);
  EXPECT_EQ(lines[3], "2 2 ");
  // Values are written by columns, so the row-major 1.5, 2, 3, 4 comes out as 1.5, 3, 2, 4.
  EXPECT_EQ((std::vector<std::string>(lines.begin() + 4, lines.end())),
            (std::vector<std::string>{"1.5", "3", "2", "4"}));

  m.SetIt(1, 1, true, {-0.25, 1e-20});
  m.SaveToMatrixMarketFile(path);
  std::ifstream in2(path, std::ios::binary);
  std::stringstream text2;
  text2 << in2.rdbuf();
  EXPECT_NE(text2.str().find("array complex general \n"), std::string::npos);
  // A complex value takes one line, with its real and imaginary parts separated by a space.
  EXPECT_NE(text2.str().find("\n-0.25 1E-20\n"), std::string::npos);
  std::filesystem::remove(path);
}
