// Feeds arbitrary text to the text and grid readers of vectors and matrices: StringsToValues and
// GridToValues. The first byte picks the reader and its options; the rest is the text, one line
// per list string and, for grids, cells separated by ';'. A reader fills its object or raises one
// of the library's exceptions with the object unchanged. What reads writes (ValuesToStrings,
// ValuesToGrid), reads again and writes again to the same text.

#include "core/Quorbel.h"
#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A grid in memory; cells outside raise, as a real grid's do.
class TFuzzGrid : public TGridCells {
public:
  TFuzzGrid(int Cols, int Rows) : FCols(Cols), FRows(Rows), FCells(static_cast<size_t>(Cols) * Rows) {}
  int RowCount() const override { return FRows; }
  int ColCount() const override { return FCols; }
  std::string Cells(int ACol, int ARow) const override { return FCells[Index(ACol, ARow)]; }
  void SetCells(int ACol, int ARow, const std::string& Value) override { FCells[Index(ACol, ARow)] = Value; }
  bool operator==(const TFuzzGrid& Other) const {
    return FCols == Other.FCols && FRows == Other.FRows && FCells == Other.FCells;
  }

private:
  size_t Index(int ACol, int ARow) const {
    if (ACol < 0 || ARow < 0 || ACol >= FCols || ARow >= FRows) ERaise("Grid index out of range");
    return static_cast<size_t>(ARow) * FCols + ACol;
  }
  int FCols, FRows;
  std::vector<std::string> FCells;
};

// The lines as grid rows, cells split at ';' (the widest row sets the column count).
TFuzzGrid GridOf(const TStringList& Lines) {
  std::vector<std::vector<std::string>> rows;
  size_t cols = 0;
  for (int i = 0; i < Lines.Count(); ++i) {
    std::vector<std::string> cells;
    const std::string line = Lines.Strings(i);
    size_t start = 0;
    for (size_t p; (p = line.find(';', start)) != std::string::npos; start = p + 1) cells.push_back(line.substr(start, p - start));
    cells.push_back(line.substr(start));
    cols = std::max(cols, cells.size());
    rows.push_back(std::move(cells));
  }
  TFuzzGrid grid(static_cast<int>(cols), static_cast<int>(rows.size()));
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c) grid.SetCells(static_cast<int>(c), static_cast<int>(r), rows[r][c]);
  return grid;
}

std::string Text(TVec& V) {
  TStringList out;
  V.ValuesToStrings(out, "", "");
  return out.Text();
}

std::string Text(TZundra& M, const std::string& Delimiter) {
  TStringList out;
  M.ValuesToStrings(out, Delimiter, "", "");
  return out.Text();
}

// The vector's values written as a grid in the layout GridToValues reads.
TFuzzGrid GridOf(TVec& V, bool Vertical, bool Headers) {
  const int skip = Headers ? 1 : 0, width = V.Complex() ? 2 : 1;
  const int along = V.Length() * (Vertical ? 1 : width) + skip;
  TFuzzGrid grid(Vertical ? width + skip : along, Vertical ? along : 1 + skip);
  for (int i = 0; i < V.Length(); ++i)
    for (int k = 0; k < width; ++k) {
      const double x = V.Complex() ? (k == 0 ? V.CValues(i).Re : V.CValues(i).Im) : V[i];
      const int col = skip + (Vertical ? k : i * width + k), row = skip + (Vertical ? i : 0);
      grid.SetCells(col, row, SampleToStr(x, 0));
    }
  return grid;
}

const char* const Delimiters[] = {";", ",", " ", "\t"};

void Run(uint8_t Options, const TStringList& Lines) {
  const bool isComplex = Options & 8, vertical = Options & 16, headers = Options & 32;
  switch (Options % 4) {
    case 0: {
      TVec v, w;
      v.StringsToValues(const_cast<TStringList&>(Lines));
      MustNotRaise([&] {
        const std::string first = Text(v);
        TStringList again;
        again.SetText(first);
        w.StringsToValues(again);
        FUZZ_CHECK(Text(w) == first);
      });
      break;
    }
    case 1: {
      const std::string delimiter = Delimiters[(Options >> 2) % 4];
      TZundra m, n;
      m.StringsToValues(const_cast<TStringList&>(Lines), delimiter);
      MustNotRaise([&] {
        const std::string first = Text(m, delimiter);
        TStringList again;
        again.SetText(first);
        n.StringsToValues(again, delimiter);
        FUZZ_CHECK(Text(n, delimiter) == first);
      });
      break;
    }
    case 2: {
      TFuzzGrid grid = GridOf(Lines);
      TVec v, w;
      v.GridToValues(grid, isComplex, vertical, headers);
      MustNotRaise([&] {
        TFuzzGrid written = GridOf(v, vertical, headers);
        w.GridToValues(written, isComplex, vertical, headers);
        FUZZ_CHECK(Text(w) == Text(v));
      });
      break;
    }
    default: {
      TFuzzGrid grid = GridOf(Lines);
      TZundra m, n;
      m.GridToValues(grid, isComplex, headers);
      MustNotRaise([&] {
        const int skip = headers ? 1 : 0;
        TFuzzGrid first(m.Cols() * (m.Complex() ? 2 : 1) + skip, m.Rows() + skip);
        m.ValuesToGrid(first, 0, 0, "", headers);
        n.GridToValues(first, isComplex, headers);
        TFuzzGrid second(first.ColCount(), first.RowCount());
        n.ValuesToGrid(second, 0, 0, "", headers);
        FUZZ_CHECK(second == first);
      });
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1 || Size > 8192) return 0;
  TStringList lines;
  lines.SetText(std::string(reinterpret_cast<const char*>(Data) + 1, Size - 1));
  try {
    Run(Data[0], lines);
  } catch (const Exception&) {
  }
  return 0;
}
