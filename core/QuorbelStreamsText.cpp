// Vectors and matrices as text lines, grid cells and MatrixMarket files. Parsers fill local storage
// first, so a text that does not parse leaves the object as it was.
//
// Choices:
// - A vector read along a grid row (not Vertical) with a complex source sizes itself to
//   (ColCount - Headers) div 2 values: every complex value takes two cells, so the whole-row count
//   would overrun the row.
// - Every bounds check of the grid and string conversions runs, whatever ConditionCheck says: they
//   keep the reads inside the grid and the object. Negative start indices raise.
// - ValuesToGrid checks the cells it really writes, the header row and column included.
// - Fields missing at the end of a matrix text line give 0.
// - MatrixMarket: numbers always with ".", lines end in LF (the format's own convention, which the
//   common readers expect), the date line is "%Date: " followed by the date as yyyy-mm-dd.

#include "core/Quorbel.h"
#include "platform/vcl/FileReplacement.h"
#include "platform/vcl/FloatText.h"

#include <ctime>
#include <vector>

namespace {

// Fields of a text line: occurrences of Delimiter plus one, a delimiter at the very end adding none.
int FieldCount(const TStrings& Strings, int Row, const std::string& Delimiter) {
  if (Row > Strings.Count() - 1) ERaise("Row > AList.Count-1");
  const std::string line = Strings.Strings(Row);
  int count = 1;
  for (size_t p = line.find(Delimiter); p != std::string::npos; p = line.find(Delimiter, p + Delimiter.size()))
    if (p + Delimiter.size() < line.size()) ++count;
  return count;
}

bool AnyImaginary(const std::vector<TCplx>& Values) {
  for (const TCplx& z : Values)
    if (z.Im != 0) return true;
  return false;
}

// Lines ListIndex .. ListIndex+Len-1 of Strings, one value each (StrToCplx).
std::vector<TCplx> ParseLines(const TStrings& Strings, int ListIndex, int Len) {
  std::vector<TCplx> parsed(static_cast<size_t>(Len));
  for (int i = 0; i < Len; ++i) StrToCplx(Strings.Strings(ListIndex + i), parsed[static_cast<size_t>(i)]);
  return parsed;
}

// Len values of a grid from (SrcRow, SrcCol), down the rows (Vertical) or along the row, a complex
// value taking two adjacent cells (StrToSample each). The caller has checked the bounds.
std::vector<TCplx> ParseCells(const TGridCells& Grid, int SrcRow, int SrcCol, int Len, bool IsComplex, bool Vertical) {
  const int width = IsComplex ? 2 : 1;
  std::vector<TCplx> parsed(static_cast<size_t>(Len), C_ZERO);
  for (int i = 0; i < Len; ++i) {
    const int row = Vertical ? SrcRow + i : SrcRow;
    const int col = Vertical ? SrcCol : SrcCol + i * width;
    TCplx& z = parsed[static_cast<size_t>(i)];
    z.Re = StrToSample(Grid.Cells(col, row));
    if (IsComplex) z.Im = StrToSample(Grid.Cells(col + 1, row));
  }
  return parsed;
}

// Parsed values into V from Index on; a complex source makes a real V complex first, a real V keeps
// the real parts.
void StoreParsed(TVecs& V, const std::vector<TCplx>& Parsed, int Index, bool ComplexSource) {
  if (ComplexSource && !V.Complex()) V.ExtendToComplex(true);
  for (size_t i = 0; i < Parsed.size(); ++i) {
    const size_t k = static_cast<size_t>(Index) + i;
    if (V.Complex())
      V.CValues()[k] = Parsed[i];
    else
      V.Values()[k] = Parsed[i].Re;
  }
}

// The general 15-digit form with "." as the decimal separator, whatever the application set.
std::string DotSample(double X) {
  std::string s = SampleToStr(X, 0);
  if (DecimalSeparator != '.')
    for (char& c : s)
      if (c == DecimalSeparator) c = '.';
  return s;
}

std::string TodayIso() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
  return text;
}

}  // namespace

// --- Vector ----------------------------------------------------------------------------------------------

void TVecs::ValuesToStrings(TStrings& Strings, const std::string& ReFormat, const std::string& ImFormat) {
  Strings.BeginUpdate();
  try {
    for (int i = 0; i < FLength; ++i)
      Strings.Add(FComplex ? FormatCplx(CValues()[i], ReFormat, ImFormat) : FormatSample(ReFormat, FValues[i]));
  } catch (...) {
    Strings.EndUpdate();
    throw;
  }
  Strings.EndUpdate();
}

void TVecs::StringsToValues(TStrings& Strings) {
  // Parsed before the length changes, so a line that does not parse leaves the vector as it was.
  const std::vector<TCplx> parsed = ParseLines(Strings, 0, Strings.Count());
  SetLength(Strings.Count());
  StoreParsed(*this, parsed, 0, AnyImaginary(parsed));
}

void TVecs::StringsToValues(TStrings& Strings, int ListIndex, int Index, int Len) {
  if (Len < 0) Len = Strings.Count();
  if (Index < 0 || ListIndex < 0) ERaise("(Index < 0) or (ListIndex < 0)");
  if (static_cast<int64_t>(Index) + Len > FLength) ERaise("(Index + Len) > fLength");
  if (static_cast<int64_t>(ListIndex) + Len > Strings.Count()) ERaise("ListIndex + Len > AList.Count");
  const std::vector<TCplx> parsed = ParseLines(Strings, ListIndex, Len);
  StoreParsed(*this, parsed, Index, AnyImaginary(parsed));
}

void TVecs::GridToValues(TGridCells& Grid, bool IsComplex, bool Vertical, bool Headers) {
  const int skip = Headers ? 1 : 0;
  const int cells = (Vertical ? Grid.RowCount() : Grid.ColCount()) - skip;
  const int len = Vertical ? cells : cells / (IsComplex ? 2 : 1);
  if (len < 0) ERaise("(SrcRow < 0) or (SrcCol < 0) or (Index < 0) or (Len < 0)");
  // The whole grid lies inside its bounds; parsed before the vector changes.
  const std::vector<TCplx> parsed = ParseCells(Grid, skip, skip, len, IsComplex, Vertical);
  SetComplex(IsComplex);
  SetLength(len);
  StoreParsed(*this, parsed, 0, IsComplex);
}

void TVecs::GridToValues(TGridCells& Grid, int SrcRow, int SrcCol, int Index, int Len, bool IsComplex,
                         bool Vertical) {
  const int width = IsComplex ? 2 : 1;
  if (SrcRow < 0 || SrcCol < 0 || Index < 0 || Len < 0) ERaise("(SrcRow < 0) or (SrcCol < 0) or (Index < 0) or (Len < 0)");
  if (static_cast<int64_t>(Index) + Len > FLength) ERaise("(Index + Len) > fLength");
  if (Vertical) {
    if (static_cast<int64_t>(SrcRow) + Len > Grid.RowCount()) ERaise("((SrcRow + Len) > Src.RowCount) and Vertical");
    if (static_cast<int64_t>(SrcCol) + width > Grid.ColCount()) ERaise("(SrcCol+(Byte(IsComplex)+1)) > Src.ColCount");
  } else {
    if (static_cast<int64_t>(SrcRow) + 1 > Grid.RowCount()) ERaise("(SrcRow+1) > Src.RowCount");
    if (static_cast<int64_t>(SrcCol) + static_cast<int64_t>(Len) * width > Grid.ColCount())
      ERaise("((SrcCol + Len) > Src.ColCount) and not Vertical");
  }
  StoreParsed(*this, ParseCells(Grid, SrcRow, SrcCol, Len, IsComplex, Vertical), Index, IsComplex);
}

// --- Matrix ----------------------------------------------------------------------------------------------

void TZundra1::ValuesToStrings(TStrings& Strings, const std::string& Delimiter, const std::string& ReFormat,
                               const std::string& ImFormat) {
  Strings.BeginUpdate();
  try {
    for (int i = 0; i < FRows; ++i) {
      std::string line;
      for (int j = 0; j < FCols; ++j) {
        const int64_t k = static_cast<int64_t>(i) * FCols + j;
        if (j > 0) line += Delimiter;
        line += FComplex ? FormatCplx(CValues()[k], ReFormat, ImFormat) : FormatSample(ReFormat, FValues[k]);
      }
      Strings.Add(line);
    }
  } catch (...) {
    Strings.EndUpdate();
    throw;
  }
  Strings.EndUpdate();
}

void TZundra1::StringsToValues(TStrings& Strings, const std::string& Delimiter) {
  if (Delimiter.empty()) ERaise("Delimiter = ''");
  const int cols = FieldCount(Strings, 0, Delimiter);
  // Sized into a copy first, so a line that does not parse leaves Self as it was.
  TZundra fresh;
  fresh.Size(Strings.Count(), cols, false);
  fresh.StringsToValues(Strings, 0, Strings.Count(), 0, 0, Delimiter);
  Size(fresh.Rows(), fresh.Cols(), fresh.Complex());
  if (fresh.DoubleCount() > 0)
    std::copy(fresh.Values(), fresh.Values() + fresh.DoubleCount(), FValues);
}

void TZundra1::StringsToValues(TStrings& Strings, int ListIndex, int ListLen, int Row, int Col,
                               const std::string& Delimiter) {
  if (Delimiter.empty()) ERaise("Delimiter = ''");
  if (ListIndex < 0 || ListLen < 0 || Row < 0 || Col < 0)
    ERaise("(ListIndex < 0) or (ListLen < 0) or (Row < 0) or (Col < 0)");
  const int cols = FieldCount(Strings, ListIndex, Delimiter);
  if (static_cast<int64_t>(Row) + ListLen > FRows) ERaise("(Row + ListLen-1) > fRows");
  if (static_cast<int64_t>(Col) + cols > FCols) ERaise("(Col + ColumnCount) > fCols");
  if (static_cast<int64_t>(ListIndex) + ListLen > Strings.Count()) ERaise("(ListIndex+ListLen-1) > Alist.Count");
  std::vector<TCplx> block(static_cast<size_t>(ListLen) * cols, C_ZERO);
  for (int i = 0; i < ListLen; ++i) {
    const std::string line = Strings.Strings(ListIndex + i);
    int pos = 1;
    for (int j = 0; pos <= static_cast<int>(line.size()); ++j) {
      if (j >= cols) ERaise("k > AZundra.Cols-1");
      block[static_cast<size_t>(i) * cols + j] = ExtractCplx(line, pos, Delimiter);
    }
  }
  if (AnyImaginary(block) && !FComplex) ExtendToComplex(true);
  for (int i = 0; i < ListLen; ++i)
    for (int j = 0; j < cols; ++j) {
      const TCplx& z = block[static_cast<size_t>(i) * cols + j];
      const int64_t k = static_cast<int64_t>(Row + i) * FCols + Col + j;
      if (FComplex)
        CValues()[k] = z;
      else
        FValues[k] = z.Re;
    }
}

void TZundra1::ValuesToGrid(TGridCells& Grid, int DstRow, int DstCol, const std::string& Format, bool Headers) {
  const int width = Width();
  const int skip = Headers ? 1 : 0;
  if (DstRow < 0 || DstCol < 0) ERaise("(DstRow < 0) or (DstCol < 0)");
  if (static_cast<int64_t>(FCols) * width + DstCol + skip > Grid.ColCount())
    ERaise("(Dst.ColCount+1) < (ColCount*(1+Integer(Src.Complex))+DstCol)");
  if (static_cast<int64_t>(FRows) + DstRow + skip > Grid.RowCount()) ERaise("(Dst.RowCount+1) < (RowCount+DstRow)");
  if (Headers) {
    for (int i = 0; i < FRows; ++i) Grid.SetCells(DstCol, DstRow + 1 + i, std::to_string(i));
    for (int k = 0; k < FCols; ++k) {
      if (FComplex) {
        Grid.SetCells(DstCol + 1 + 2 * k, DstRow, std::to_string(k) + "-Re");
        Grid.SetCells(DstCol + 2 + 2 * k, DstRow, std::to_string(k) + "-Im");
      } else {
        Grid.SetCells(DstCol + 1 + k, DstRow, std::to_string(k));
      }
    }
  }
  const int row0 = DstRow + skip;
  const int col0 = DstCol + skip;
  for (int i = 0; i < FRows; ++i)
    for (int j = 0; j < FCols; ++j) {
      const int64_t k = static_cast<int64_t>(i) * FCols + j;
      if (FComplex) {
        Grid.SetCells(col0 + 2 * j, row0 + i, FormatSample(Format, CValues()[k].Re));
        Grid.SetCells(col0 + 2 * j + 1, row0 + i, FormatSample(Format, CValues()[k].Im));
      } else {
        Grid.SetCells(col0 + j, row0 + i, FormatSample(Format, FValues[k]));
      }
    }
}

void TZundra1::GridToValues(TGridCells& Grid, bool IsComplex, bool Headers) {
  const int skip = Headers ? 1 : 0;
  const int width = IsComplex ? 2 : 1;
  const int rows = Grid.RowCount() - skip;
  const int cols = (Grid.ColCount() - skip) / width;
  if (rows < 0 || cols < 0) ERaise("(SrcRow + RowCount) > Src.RowCount");
  std::vector<double> parsed(static_cast<size_t>(rows) * cols * width);
  for (int i = 0; i < rows; ++i)
    for (int c = 0; c < cols * width; ++c)
      parsed[static_cast<size_t>(i) * cols * width + c] = StrToSample(Grid.Cells(skip + c, skip + i));
  Size(rows, cols, IsComplex);
  if (!parsed.empty()) std::copy(parsed.begin(), parsed.end(), FValues);
}

void TZundra1::SaveToMatrixMarketFile(const std::string& FileName) {
  std::string text = "%%MatrixMarket matrix array ";
  text += FComplex ? "complex " : "real ";
  text += "general \n";
  text += "%Created with Quorbel version 150\n";
  text += "%Date: " + TodayIso() + "\n";
  text += std::to_string(FRows) + " " + std::to_string(FCols) + " \n";
  // Column by column: the storage order of the transpose.
  for (int j = 0; j < FCols; ++j)
    for (int i = 0; i < FRows; ++i) {
      const int64_t k = static_cast<int64_t>(i) * FCols + j;
      if (FComplex)
        text += DotSample(CValues()[k].Re) + " " + DotSample(CValues()[k].Im) + "\n";
      else
        text += DotSample(FValues[k]) + "\n";
    }
  ReplaceFile(FileName, [&text](TStream& File) { File.WriteBuffer(text.data(), static_cast<int>(text.size())); });
}
