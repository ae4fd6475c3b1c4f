// Matrix storage, shape and complex rules, filling and copying, element-wise and part operations,
// transposes, the matrix pool's hooks, and the vector members that read or view a matrix.

#include "core/Quorbel.h"
#include "core/QuorbelPooled.h"
#include "platform/lapack/Lapack.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

// Starting value of FConditionCheck for each new matrix, restored by PoolReset. While it is true,
// SetZero raises on reversed ends, Copy raises on copying into itself, and CopyVec raises on a
// length that NrRows does not divide. While it is false, those cases return or truncate silently.
bool DefaultMatrixConditionCheck = true;
// Pool preset side d. Size never reserves fewer than d*d Doubles of capacity, so shapes that fit
// share one block. Zero sets no minimum.
int ZundraCacheElements = 0;

namespace {

// Blocks come from aligned operator new, so ReleaseBlock must pass this same alignment to the
// matching aligned delete.
constexpr std::align_val_t kBlockAlign{32};
// Doubles kept after the capacity, as every vector keeps them: two TCplx.
constexpr size_t kReserveDoubles = 4;

// Capacities are kept even: 5 becomes 6 and 6 stays 6, so sizes 5 and 6 share one block and need
// no reallocation.
int RoundUpEven(int Value) { return Value + (Value & 1); }

// Takes int64_t so that both int arguments and widened products can be checked.
void NotNegative(int64_t Value, const char* Msg) {
  if (Value < 0) ERaise(Msg);
}

using TTempZundra = TPooled<TZundra>;

}  // namespace

// --- Classes and published properties ---------------------------------------------------------------

ZUNDRA_PUBLISH(TZundra1) {
  // Each entry pairs a getter with its setter. Rows and Cols go through Size, so setting either
  // one reallocates as needed and fires OnSetSize.
  P.Prop("AutoZundraType", &TZundra1::AutoZundraType, &TZundra1::SetAutoZundraType);
  P.Prop("Balance", &TZundra1::Balance, &TZundra1::SetBalance);
  P.Prop("ConditionCheck", &TZundra1::ConditionCheck, &TZundra1::SetConditionCheck);
  // Complex before the shape: Rows and Cols are read in elements of the stored kind.
  P.Prop("Complex", &TZundra1::Complex, &TZundra1::SetComplex);
  P.Prop("Cols", &TZundra1::Cols, &TZundra1::SetCols);
  P.Prop("ConditionNumber", &TZundra1::ConditionNumber, &TZundra1::SetConditionNumber);
  P.Prop("Caption", &TZundra1::Caption, &TZundra1::SetCaption);
  P.Prop("EigGenType", &TZundra1::EigGenType, &TZundra1::SetEigGenType);
  P.Prop("RefineSolution", &TZundra1::RefineSolution, &TZundra1::SetRefineSolution);
  P.Prop("Rows", &TZundra1::Rows, &TZundra1::SetRows);
  P.Prop("SuperDiag", &TZundra1::SuperDiag, &TZundra1::SetSuperDiag);
  P.Prop("SubDiag", &TZundra1::SubDiag, &TZundra1::SetSubDiag);
  P.Prop("TriangleForm", &TZundra1::TriangleForm, &TZundra1::SetTriangleForm);
  P.Prop("TriangleUnit", &TZundra1::TriangleUnit, &TZundra1::SetTriangleUnit);
  P.Prop("Tag", &TZundra1::Tag, &TZundra1::SetTag);
}
// TZundra registers no properties of its own here.
ZUNDRA_PUBLISH(TZundra) {}

// --- Construction and storage --------------------------------------------------------------------------

TZundra1::TZundra1() : FConditionCheck(DefaultMatrixConditionCheck) {}

// Frees the value block. ReleaseBlock is the same path that SetActualSize uses when it swaps
// blocks.
TZundra1::~TZundra1() { ReleaseBlock(); }

// Every chaining method returns this. The static_cast is valid only when this TZundra1 object is
// the base of a TZundra.
TZundra* TZundra1::Self() { return static_cast<TZundra*>(this); }

void TZundra1::ReleaseBlock() {
  // Nulling the pointer afterwards makes a second release, such as the destructor running after
  // SetActualSize(0), a no-op.
  if (FValues != nullptr) ::operator delete(FValues, kBlockAlign);
  FValues = nullptr;
}

// Capacity is counted in elements of the current kind. The block holds capacity*Width Doubles plus
// the reserve, rounded up to a multiple of 4. For example, real capacity 6 gives (6+4+3)/4*4 = 12
// Doubles, and complex capacity 6 gives (12+4+3)/4*4 = 16.
void TZundra1::SetActualSize(int Value) {
  if (Value < 0) ERaise("SetActualSize: Value < 0");
  const int capacity = RoundUpEven(Value);
  // An unchanged capacity keeps the block and its old values. Because Size rounds many shapes to
  // the same capacity, callers such as Eye zero the values themselves.
  if (capacity == FActualSize) return;
  // Take the new block first, so a failed allocation leaves the matrix as it was.
  double* block = nullptr;
  if (capacity > 0) {
    // A view into the values may reach the vector's reserve just past them.
    const size_t doubles = (static_cast<size_t>(capacity) * static_cast<size_t>(Width()) + kReserveDoubles + 3) / 4 * 4;
    block = static_cast<double*>(::operator new(doubles * sizeof(double), kBlockAlign));
    // A fresh block always reads as zeros, so a newly allocated matrix starts as a zero matrix.
    std::memset(block, 0, doubles * sizeof(double));
  }
  ReleaseBlock();
  FValues = block;
  FActualSize = capacity;
}

// Points each row at its first Double. For a 3x4 complex matrix the stride is 4*2 = 8, so the rows
// start at Doubles 0, 8 and 16. It must run after any change to the rows, the columns, the kind or
// the block.
void TZundra1::RebuildRowIndex() {
  // An empty matrix has no rows to point at: a header announcing 2^24 x 0 costs no table.
  if (static_cast<int64_t>(FRows) * FCols == 0) {
    FRowIndex.clear();
    FRowIndex.shrink_to_fit();
    return;
  }
  FRowIndex.resize(static_cast<size_t>(FRows));
  const int64_t stride = static_cast<int64_t>(FCols) * Width();
  // With no block, every row pointer stays null instead of pointing at an offset from null.
  for (int i = 0; i < FRows; ++i) FRowIndex[static_cast<size_t>(i)] = FValues == nullptr ? nullptr : FValues + i * stride;
}

void TZundra1::FireSetSize() {
  // Fires only after the new shape and row table are in place, so the handler sees a consistent
  // matrix.
  Fire(OnSetSize, this);
}

// --- Shape -----------------------------------------------------------------------------------------------

TZundra* TZundra1::Size(int ARows, int ACols, bool AComplex) {
  NotNegative(ARows, "Rows < 0");
  NotNegative(ACols, "Cols < 0");
  const int64_t count = static_cast<int64_t>(ARows) * ACols;
  // The product is formed in 64 bits, so 65536 x 65536 is caught here instead of wrapping around.
  if (count > INT_MAX) ERaise("Rows*Cols > MaxInt");
  // The kind is switched before the shape test, because SetComplex rescales Cols. A real 2x4
  // matrix asked for Size(2,2,true) becomes 2x2 complex without reallocating, reading the same 8
  // Doubles as 4 complex values.
  SetComplex(AComplex);
  if (ARows == FRows && ACols == FCols) return Self();
  // The pool preset: d x d Doubles, so half as many complex values.
  const int64_t d = ZundraCacheElements;
  // With d = 10, a real matrix reserves at least 100 elements and a complex one at least 50, which
  // is 100 Doubles either way.
  const int64_t preset = AComplex ? d * d / 2 : d * d;
  // The cap of INT_MAX-1 is even, so RoundUpEven cannot overflow past INT_MAX.
  SetActualSize(static_cast<int>(std::min<int64_t>(std::max(count, preset), INT_MAX - 1)));
  FRows = ARows;
  FCols = ACols;
  RebuildRowIndex();
  // An empty shape leaves FQuadratic as it was before.
  if (count > 0) FQuadratic = ARows == ACols;
  FireSetSize();
  return Self();
}

TZundra* TZundra1::Size(TZundra* Zundra) {
  NilCheck(Zundra, "Zundra = nil");
  // Takes over the shape and the kind of Zundra, but none of its values.
  return Size(Zundra->Rows(), Zundra->Cols(), Zundra->Complex());
}

// Keeps the kind and the other dimension, so a new row count goes through the same reallocation
// and notification as Size.
void TZundra1::SetRows(int Value) { Size(Value, FCols, FComplex); }
void TZundra1::SetCols(int Value) { Size(FRows, Value, FComplex); }

// No Doubles move. The same block is read as the other kind, with Cols and the capacity halved or
// doubled in step with Width.
void TZundra1::SetComplex(bool Value) {
  if (Value == FComplex) return;
  if (Value) {
    // Integer division drops an odd Double: a real 2x5 matrix becomes 2x2 complex.
    FCols /= 2;
    FActualSize /= 2;
  } else {
    // Doubling a capacity above INT_MAX/2 would overflow int, so it raises instead.
    if (FActualSize > INT_MAX / 2) ERaise("Rows*Cols > MaxInt");
    FCols *= 2;
    FActualSize *= 2;
  }
  FComplex = Value;
  FQuadratic = FRows == FCols;
  // Row i now starts at Double i*Cols*Width, which moved when Cols was odd.
  RebuildRowIndex();
  FireSetSize();
}

// Keeps the overlapping top-left block. Resizing 2x3 to 3x2 copies 2 rows of 2 elements each.
TZundra* TZundra1::Resize(int NewRows, int NewCols) {
  if (NewRows == FRows && NewCols == FCols) return Self();
  // The old values go to a pooled copy first, because Size may hand the matrix a new, zeroed
  // block.
  TTempZundra old;
  old->Copy(Self());
  Size(NewRows, NewCols, FComplex);
  const int rows = std::min(old->Rows(), NewRows);
  const size_t rowBytes = static_cast<size_t>(std::min(old->Cols(), NewCols)) * Width() * sizeof(double);
  // The rowBytes test skips the loop when either shape has no columns, where the row table can be
  // empty.
  for (int i = 0; i < rows && rowBytes > 0; ++i) std::memcpy(FRowIndex[i], old->RowIndex()[i], rowBytes);
  return Self();
}

TZundra* TZundra1::Resize(TZundra* Src, int NewRows, int NewCols, bool Transp) {
  NilCheck(Src, "Src = nil");
  // Size would reshape Src itself before its rows were read, so copying from itself is refused.
  if (Src == this) ERaise("A = Self");
  // An unchanged shape is a plain copy or a transposed copy of Src.
  if (NewRows == Src->Rows() && NewCols == Src->Cols()) return Transp ? this->Transp(Src) : Copy(Src);
  Size(NewRows, NewCols, Src->Complex());
  const int rows = std::min(Src->Rows(), NewRows);
  const size_t rowBytes = static_cast<size_t>(std::min(Src->Cols(), NewCols)) * Width() * sizeof(double);
  for (int i = 0; i < rows && rowBytes > 0; ++i) std::memcpy(FRowIndex[i], Src->RowIndex()[i], rowBytes);
  // The transpose runs on the resized result, so the final shape is NewCols x NewRows.
  return Transp ? this->Transp() : Self();
}

// --- Values ------------------------------------------------------------------------------------------------

double TZundra1::Values(int Indx1, int Indx2) const {
  if (Indx1 > FRows - 1) ERaise("Indx1 > Rows-1");
  if (Indx2 > FCols - 1) ERaise("Indx2 > Cols-1");
  if (Indx1 < 0) ERaise("Indx1 < 0");
  if (Indx2 < 0) ERaise("Indx2 < 0");
  return FValues[static_cast<int64_t>(Indx1) * FCols + Indx2];
}

// --- Filling and copying -------------------------------------------------------------------------------

TZundra* TZundra1::SetIt(int ARows, int ACols, bool AComplex, std::span<const double> A) {
  NotNegative(ARows, "Rows < 0");
  NotNegative(ACols, "Cols < 0");
  const int64_t count = static_cast<int64_t>(ARows) * ACols;
  // A holds the values row by row, with complex values as interleaved re, im pairs: a 2x3 complex
  // matrix needs 12 Doubles.
  if (AComplex && static_cast<uint64_t>(count * 2) != A.size()) ERaise("Rows*Cols*2 <> (High(A)+1)");
  if (!AComplex && static_cast<uint64_t>(count) != A.size()) ERaise("Rows*Cols <> (High(A)+1)");
  Size(ARows, ACols, AComplex);
  // An empty A can leave FValues null, so the copy is skipped.
  if (!A.empty()) std::memcpy(FValues, A.data(), A.size() * sizeof(double));
  return Self();
}

TZundra* TZundra1::SetZero() {
  // Clears every Double of the current shape. A matrix without a block has nothing to clear.
  if (FValues != nullptr) std::fill(FValues, FValues + DoubleCount(), 0.0);
  return Self();
}

// Both ends are inclusive. On a complex matrix, Row=1, ToRow=2, Col=0, ToCol=1 clears Doubles 0 to
// 3 of rows 1 and 2.
TZundra* TZundra1::SetZero(int Row, int Col, int ToRow, int ToCol) {
  if (FConditionCheck) {
    if (Row > ToRow) ERaise("Row > ToRow");
    if (Col > ToCol) ERaise("Col > ToCol");
  }
  // An empty block writes nothing, whatever its ends.
  if (Row > ToRow || Col > ToCol) return Self();
  if (ToRow > FRows - 1) ERaise("ToRows > Rows-1");
  if (ToCol > FCols - 1) ERaise("ToCols > Cols-1");
  NotNegative(Row, "Row < 0");
  NotNegative(Col, "Col < 0");
  const int w = Width();
  for (int i = Row; i <= ToRow; ++i)
    std::fill(FRowIndex[i] + Col * w, FRowIndex[i] + (ToCol + 1) * w, 0.0);
  return Self();
}

TZundra* TZundra1::Eye(int ARows, int ACols, bool AComplex) {
  Size(ARows, ACols, AComplex);
  // Size may keep the old block with its old values, so the matrix is cleared before the diagonal
  // is set.
  SetZero();
  const int n = std::min(ARows, ACols);
  // Only the real part, at k*Width, is set, so complex ones are 1+0i.
  for (int k = 0; k < n; ++k) FRowIndex[k][k * Width()] = 1.0;
  return Self();
}

TZundra* TZundra1::Copy(TZundra* Zundra) {
  NilCheck(Zundra, "Zundra = nil");
  // With checks on, copying into itself raises. With checks off, it is a no-op.
  if (Zundra == this) {
    if (FConditionCheck) ERaise("Zundra = Self");
    return Self();
  }
  // Any empty source, for instance 5x0, becomes 0x0 of the source's kind.
  if (Zundra->Rows() * Zundra->Cols() == 0) return Size(0, 0, Zundra->Complex());
  Size(Zundra);
  std::memcpy(FValues, Zundra->Values(), static_cast<size_t>(DoubleCount()) * sizeof(double));
  return Self();
}

// Copies an NrRows x NrCols block from (ZundraRow, ZundraCol) to (Row, Col). With Transp set,
// source cell (r, c) of the block lands at (Row+c, Col+r), so a 2x3 block fills 3x2.
TZundra* TZundra1::Copy(TZundra* Zundra, int ZundraRow, int ZundraCol, int Row, int Col, int NrRows, int NrCols,
                        bool Transp) {
  NilCheck(Zundra, "Zundra = nil");
  if (Zundra->Rows() * Zundra->Cols() == 0) ERaise("Zundra.Rows*Zundra.Cols = 0");
  if (Zundra->Complex() != FComplex) ERaise("Zundra.Complex <> Complex");
  NotNegative(ZundraRow, "ZundraRow < 0");
  NotNegative(ZundraCol, "ZundraCol < 0");
  NotNegative(Row, "Row < 0");
  NotNegative(Col, "Col < 0");
  // Empty extents return before any range check, so out-of-range corners with no rows or columns
  // pass.
  if (NrRows <= 0 || NrCols <= 0) return Self();
  if (static_cast<int64_t>(ZundraRow) + NrRows > Zundra->Rows()) ERaise("ZundraRow + NrRows > Zundra.Rows");
  if (static_cast<int64_t>(ZundraCol) + NrCols > Zundra->Cols()) ERaise("ZundraCol + NrCols > Zundra.Cols");
  const int dstRows = Transp ? NrCols : NrRows;
  const int dstCols = Transp ? NrRows : NrCols;
  // The destination is checked with the swapped extents when Transp is set.
  if (static_cast<int64_t>(Row) + dstRows > FRows) ERaise("Row + NrRows > Rows");
  if (static_cast<int64_t>(Col) + dstCols > FCols) ERaise("Col + NrCols > Cols");
  // memcpy between overlapping parts of one block has undefined behavior, so copying from itself
  // raises.
  if (Zundra == this) ERaise("Zundra = Self");
  const int w = Width();
  const auto src = Zundra->RowIndex();
  if (!Transp) {
    for (int r = 0; r < NrRows; ++r)
      std::memcpy(FRowIndex[Row + r] + Col * w, src[ZundraRow + r] + ZundraCol * w,
                  static_cast<size_t>(NrCols) * w * sizeof(double));
  } else {
    for (int r = 0; r < NrRows; ++r) {
      const double* s = src[ZundraRow + r] + ZundraCol * w;
      for (int c = 0; c < NrCols; ++c)
        for (int k = 0; k < w; ++k) FRowIndex[Row + c][(Col + r) * w + k] = s[c * w + k];
    }
  }
  return Self();
}

// Reshapes the vector row-major. Length 12 with NrRows 3 gives a 3x4 matrix.
TZundra* TZundra1::CopyVec(TVec* Vec, int NrRows) {
  NilCheck(Vec, "Vec = nil");
  if (Vec->Length() == 0) return Size(0, 0, Vec->Complex());
  if (NrRows < 1) ERaise("NrRows < 1");
  // With checks off, a remainder is dropped: length 10 with NrRows 3 gives 3x3, and the last
  // element is ignored.
  if (FConditionCheck && Vec->Length() % NrRows != 0) ERaise("Vec.Length mod NrRows <> 0");
  Size(NrRows, Vec->Length() / NrRows, Vec->Complex());
  if (FValues != nullptr)
    std::memcpy(FValues, Vec->Values(), static_cast<size_t>(DoubleCount()) * sizeof(double));
  return Self();
}

// Writes Len elements from flat position Row*Cols+Col, running on across row ends. In a 3x4
// matrix, Row 1, Col 2, Len 5 fills row 1 at columns 2 and 3, then row 2 at columns 0 to 2.
TZundra* TZundra1::CopyVec(TVec* Vec, int VecIndex, int Len, int Row, int Col) {
  NilCheck(Vec, "Vec = nil");
  if (Vec->Length() == 0) ERaise("Vec.Length = 0");
  if (Vec->Complex() != FComplex) ERaise("Vec.Complex <> Complex");
  NotNegative(VecIndex, "VecIndex < 0");
  NotNegative(Len, "Len < 0");
  NotNegative(Row, "Row < 0");
  NotNegative(Col, "Col < 0");
  if (static_cast<int64_t>(VecIndex) + Len > Vec->Length()) ERaise("(VecIndex+Len-1) > Vec.Length");
  const int64_t start = static_cast<int64_t>(Row) * FCols + Col;
  // The start and the end are compared in 64 bits against the element count, not against one row.
  if (start + Len > static_cast<int64_t>(FRows) * FCols) ERaise("(StartPos +VecIndex + Len) > Zundra.Cols*Zundra.Rows");
  if (Len == 0) return Self();
  const int w = Width();
  std::memcpy(FValues + start * w, Vec->Values() + static_cast<int64_t>(VecIndex) * w,
              static_cast<size_t>(Len) * w * sizeof(double));
  return Self();
}

TZundra* TZundra1::SetRow(TVec* Vec, int Row) {
  NilCheck(Vec, "Vec = nil");
  // An empty matrix ignores the call before Row or the vector is checked.
  if (FRows * FCols == 0) return Self();
  NotNegative(Row, "Row < 0");
  if (Row >= FRows) ERaise("Row > Rows");
  if (Vec->Length() != FCols) ERaise("Vec.Length <> Cols");
  if (Vec->Complex() != FComplex) ERaise("Complex <> Vec.Complex");
  std::memcpy(FRowIndex[Row], Vec->Values(), static_cast<size_t>(FCols) * Width() * sizeof(double));
  return Self();
}

TZundra* TZundra1::SetRow(TVec* Vec, int VecIndex, int Row, int Col, int Len) {
  NilCheck(Vec, "Vec = nil");
  // Len 0 or an empty matrix returns before the negative checks run.
  if (Len == 0 || FRows * FCols == 0) return Self();
  NotNegative(VecIndex, "VecIndex < 0");
  NotNegative(Row, "Row < 0");
  NotNegative(Col, "Col < 0");
  NotNegative(Len, "Len < 0");
  if (Vec->Complex() != FComplex) ERaise("Complex <> Vec.Complex");
  if (Row > FRows - 1) ERaise("Row > Rows-1");
  if (static_cast<int64_t>(Col) + Len > FCols) ERaise("(Col + Len) > Cols");
  if (static_cast<int64_t>(VecIndex) + Len > Vec->Length()) ERaise("VecIndex + Len > Vec.Length");
  const int w = Width();
  std::memcpy(FRowIndex[Row] + Col * w, Vec->Values() + static_cast<int64_t>(VecIndex) * w,
              static_cast<size_t>(Len) * w * sizeof(double));
  return Self();
}

namespace {

// Count values of Src (of width W Doubles) down column Col of the rows from Row on.
void WriteColumn(std::span<double* const> Rows, int Row, int Col, int W, const double* Src, int Count) {
  for (int i = 0; i < Count; ++i)
    for (int k = 0; k < W; ++k) Rows[Row + i][Col * W + k] = Src[i * W + k];
}

}  // namespace

TZundra* TZundra1::SetCol(TVec* Vec, int Col) {
  NilCheck(Vec, "Vec = nil");
  if (FRows * FCols == 0) return Self();
  // The vector must supply exactly one value per row.
  if (Vec->Length() != FRows) ERaise("Vec.Length <> Vec.Rows");
  NotNegative(Col, "Col < 0");
  if (Col >= FCols) ERaise("Col > Cols");
  if (Vec->Complex() != FComplex) ERaise("Complex <> Vec.Complex");
  WriteColumn(RowIndex(), 0, Col, Width(), Vec->Values(), FRows);
  return Self();
}

TZundra* TZundra1::SetCol(TVec* Vec, int VecIndex, int Row, int Col, int Len) {
  NilCheck(Vec, "Vec = nil");
  if (Len == 0 || FRows * FCols == 0) return Self();
  NotNegative(VecIndex, "VecIndex < 0");
  NotNegative(Row, "Row < 0");
  NotNegative(Col, "Col < 0");
  NotNegative(Len, "Len < 0");
  if (Vec->Complex() != FComplex) ERaise("Complex <> Vec.Complex");
  if (static_cast<int64_t>(Row) + Len > FRows) ERaise("(Row+Len) > Rows");
  if (Col > FCols - 1) ERaise("Col > (Cols-1)");
  if (static_cast<int64_t>(VecIndex) + Len > Vec->Length()) ERaise("VecIndex+ Len > Vec.Length");
  // The source starts VecIndex elements in, scaled to Doubles by Width.
  WriteColumn(RowIndex(), Row, Col, Width(), Vec->Values() + static_cast<int64_t>(VecIndex) * Width(), Len);
  return Self();
}

// k > 0 selects a diagonal above the main one and k < 0 one below it. On a 4x5 matrix with k=1, up
// to 4 values go to (i, i+1). On a 4x4 matrix with k=-2, up to 2 values go to (2+i, i).
TZundra* TZundra1::SetDiag(TVec* Vec, int k) {
  NilCheck(Vec, "Vec = nil");
  const int64_t len = Vec->Length();
  if (len == 0) ERaise("Vec.Length = 0");
  if (k >= 0 && (len + k > FCols || len > FRows)) ERaise("Vec.Length + k  > Cols");
  if (k < 0 && (len - k > FRows || len > FCols)) ERaise("Vec.Length - k  > Rows");
  if (Vec->Complex() != FComplex) ERaise("Vec.Complex <> Complex");
  const int w = Width();
  const int row0 = k < 0 ? -k : 0;
  const int col0 = k > 0 ? k : 0;
  const double* src = Vec->Values();
  for (int i = 0; i < len; ++i)
    for (int c = 0; c < w; ++c) FRowIndex[row0 + i][(col0 + i) * w + c] = src[i * w + c];
  return Self();
}

// --- Element-wise and part operations ------------------------------------------------------------------

TZundra* TZundra1::Abs(TZundra* Zundra) {
  // The result is always real, so the source must be another matrix: sizing this one to real would
  // reinterpret a complex source's Doubles in place.
  NilCheck(Zundra, "Zundra = nil");
  if (Zundra == this) ERaise("Self = Zundra");
  Size(Zundra->Rows(), Zundra->Cols(), false);
  const int n = FRows * FCols;
  if (Zundra->Complex()) {
    const TCplx* src = Zundra->CValues();
    // Takes the complex modulus of each element, so 3+4i gives 5.
    for (int i = 0; i < n; ++i) FValues[i] = CAbs(src[i]);
  } else {
    const double* src = Zundra->Values();
    for (int i = 0; i < n; ++i) FValues[i] = std::fabs(src[i]);
  }
  return Self();
}

// Does the same as Abs, but accepts only complex input.
TZundra* TZundra1::Mag(TZundra* Zundra) {
  NilCheck(Zundra, "Zundra = nil");
  if (!Zundra->Complex()) ERaise("Zundra.Complex = False");
  if (Zundra == this) ERaise("Zundra = Self");
  return Abs(Zundra);
}

TZundra* TZundra1::RealPart(TZundra* Zundra) {
  NilCheck(Zundra, "Zundra = nil");
  if (Zundra == this) ERaise("Zundra = Self");
  // A real source has no imaginary part to drop, so it is copied whole.
  if (!Zundra->Complex()) return Copy(Zundra);
  Size(Zundra->Rows(), Zundra->Cols(), false);
  const TCplx* src = Zundra->CValues();
  const int n = FRows * FCols;
  // Reads only the real half of each interleaved pair.
  for (int i = 0; i < n; ++i) FValues[i] = src[i].Re;
  return Self();
}

TZundra* TZundra1::ImagPart(TZundra* Zundra) {
  NilCheck(Zundra, "Zundra = nil");
  // A real source has no imaginary part to extract, so it raises rather than produce zeros.
  if (!Zundra->Complex()) ERaise("Zundra.Complex = False");
  if (Zundra == this) ERaise("Zundra = Self");
  Size(Zundra->Rows(), Zundra->Cols(), false);
  const TCplx* src = Zundra->CValues();
  const int n = FRows * FCols;
  for (int i = 0; i < n; ++i) FValues[i] = src[i].Im;
  return Self();
}

TZundra* TZundra1::RealToCplx(TZundra* ReZundra, TZundra* ImZundra) {
  NilCheck(ReZundra, "ReZundra = nil");
  NilCheck(ImZundra, "ImZundra = nil");
  if (ReZundra->Rows() != ImZundra->Rows()) ERaise("ReZundra.Rows <> ImZundra.Rows");
  if (ReZundra->Cols() != ImZundra->Cols()) ERaise("ReZundra.Cols <> ImZundra.Cols");
  if (ReZundra == this || ImZundra == this) ERaise("(ReZundra = Self) or (ImZundra = Self)");
  // Both inputs must be real and of one shape, and neither may be this matrix.
  if (ReZundra->Complex() || ImZundra->Complex()) ERaise("ReZundra.Complex or ImZundra.Complex");
  Size(ReZundra->Rows(), ReZundra->Cols(), true);
  const double* re = ReZundra->Values();
  const double* im = ImZundra->Values();
  TCplx* dst = CValues();
  const int n = FRows * FCols;
  // Pairs element i of ReZundra with element i of ImZundra as re, im.
  for (int i = 0; i < n; ++i) dst[i] = TCplx{re[i], im[i]};
  return Self();
}

TZundra* TZundra1::ExtendToComplex(bool Zeros) {
  if (FComplex) return Self();
  const int n = FRows * FCols;
  // The reals are saved first, because switching to complex reinterprets the block and Size may
  // replace it.
  const std::vector<double> re(FValues, FValues + n);
  Size(FRows, FCols, true);
  TCplx* dst = CValues();
  // With Zeros false, the real value is repeated as the imaginary part: 3 becomes 3+3i.
  for (int i = 0; i < n; ++i) dst[i] = TCplx{re[i], Zeros ? 0.0 : re[i]};
  return Self();
}

TZundra* TZundra1::Conj() {
  if (!FComplex) return Self();
  const int64_t n = DoubleCount();
  // In the interleaved layout, the odd Doubles are the imaginary parts.
  for (int64_t i = 1; i < n; i += 2) FValues[i] = -FValues[i];
  return Self();
}

// Multiplies every Double, so both parts of each complex value are scaled.
TZundra* TZundra1::Scale(double Factor) {
  if (Factor == 1.0) return Self();
  const int64_t n = DoubleCount();
  for (int64_t i = 0; i < n; ++i) FValues[i] *= Factor;
  return Self();
}

namespace {

void CheckSameShape(const TZundra1* Self, const TZundra* Zundra) {
  NilCheck(Zundra, "Zundra = nil");
  if (Zundra->Rows() != Self->Rows()) ERaise("Zundra.Rows <> Rows");
  if (Zundra->Cols() != Self->Cols()) ERaise("Zundra.Cols <> Cols");
  if (Zundra->Complex() != Self->Complex()) ERaise("Zundra.Complex <> Complex");
  // Aliasing is checked last, after the shape and kind tests have passed.
  if (Zundra == Self) ERaise("Zundra = Self");
}

}  // namespace

// Computes Self += (Re + i*Im) * Zundra. For a real matrix, Im is ignored, and Re = 2 makes each x
// into x + 2*y.
TZundra* TZundra1::Add(TZundra* Zundra, double Re, double Im) {
  CheckSameShape(this, Zundra);
  const int64_t n = DoubleCount();
  // Returning on an empty matrix keeps the BLAS calls from seeing count 0 with a possibly null
  // pointer.
  if (n == 0) return Self();
  const double* src = Zundra->Values();
  // A unit factor takes the plain loop over all Doubles.
  if (Re == 1.0 && (Im == 0.0 || !FComplex)) {
    for (int64_t i = 0; i < n; ++i) FValues[i] += src[i];
    return Self();
  }
  const int count = FRows * FCols;
  const int one = 1;
  if (FComplex) {
    const lapack_cplx alpha{Re, Im};
    // count is in complex elements with stride 1, so the library reads the interleaved pairs as
    // its own complex type.
    zaxpy_(&count, &alpha, LapackCplx(src), &one, LapackCplx(FValues), &one);
  } else {
    daxpy_(&count, &Re, src, &one, FValues, &one);
  }
  return Self();
}

// Subtracts element by element. CheckSameShape has already required the same shape and kind and a
// different matrix.
TZundra* TZundra1::Sub(TZundra* Zundra) {
  CheckSameShape(this, Zundra);
  const int64_t n = DoubleCount();
  const double* src = Zundra->Values();
  for (int64_t i = 0; i < n; ++i) FValues[i] -= src[i];
  return Self();
}

double TZundra1::Max() const {
  const int n = FRows * FCols;
  // An empty matrix gives NAN before the kind is checked, so an empty complex matrix does not
  // raise.
  if (n == 0) return NAN;
  if (FComplex) ERaise("Complex = True");
  // Starts from the first value, so a 1x1 matrix returns its only element.
  double m = FValues[0];
  for (int i = 1; i < n; ++i)
    if (FValues[i] > m) m = FValues[i];
  return m;
}

double TZundra1::Min() const {
  const int n = FRows * FCols;
  // An empty matrix gives NAN before the kind is checked, as in Max.
  if (n == 0) return NAN;
  if (FComplex) ERaise("Complex = True");
  // Starts from the first value, so a 1x1 matrix returns its only element.
  double m = FValues[0];
  for (int i = 1; i < n; ++i)
    if (FValues[i] < m) m = FValues[i];
  return m;
}

// --- Transposes ----------------------------------------------------------------------------------------

namespace {

// Negates the imaginary part (nothing for a real value).
template <class E>
void Negate(E& V) {
  // For double this compiles to nothing, so a real ConjTransp behaves as a plain Transp.
  if constexpr (std::is_same_v<E, TCplx>) V.Im = -V.Im;
}

// Dst (Cols x Rows of Src) := Src transposed, imaginary parts negated when Conjugate.
template <class E>
void TransposeInto(E* Dst, const E* Src, int Rows, int Cols, bool Conjugate) {
  // Tiles keep both sides in cache for large matrices.
  constexpr int kTile = 16;
  // Src(i, j) at i*Cols+j goes to Dst(j, i) at j*Rows+i. With Rows 2 and Cols 3, Src index 1,
  // which is (0,1), lands at Dst index 2, which is (1,0).
  for (int i0 = 0; i0 < Rows; i0 += kTile)
    for (int j0 = 0; j0 < Cols; j0 += kTile)
      for (int i = i0; i < std::min(Rows, i0 + kTile); ++i)
        for (int j = j0; j < std::min(Cols, j0 + kTile); ++j) {
          E v = Src[static_cast<int64_t>(i) * Cols + j];
          if (Conjugate) Negate(v);
          Dst[static_cast<int64_t>(j) * Rows + i] = v;
        }
}

// Swaps (i, j) and (j, i) tile by tile, so both sides stay in cache; the diagonal stays in place.
template <class E>
void TransposeSquare(E* A, int N, bool Conjugate) {
  constexpr int kTile = 16;
  const auto at = [&](int i, int j) -> E& { return A[static_cast<int64_t>(i) * N + j]; };
  // Only tiles on or above the diagonal are visited, with j > i, so each off-diagonal pair is
  // swapped exactly once.
  for (int i0 = 0; i0 < N; i0 += kTile)
    for (int j0 = i0; j0 < N; j0 += kTile) {
      const int i1 = std::min(N, i0 + kTile), j1 = std::min(N, j0 + kTile);
      for (int i = i0; i < i1; ++i)
        for (int j = std::max(j0, i + 1); j < j1; ++j) {
          std::swap(at(i, j), at(j, i));
          if (Conjugate) {
            Negate(at(i, j));
            Negate(at(j, i));
          }
        }
    }
  // The inner loop skips the diagonal, so its imaginary parts are negated separately here.
  if (Conjugate)
    for (int k = 0; k < N; ++k) Negate(at(k, k));
}

}  // namespace

TZundra* TZundra1::Transp(TZundra* Zundra) {
  NilCheck(Zundra, "Zundra = nil");
  if (Zundra == this) ERaise("Zundra = Self");
  // The destination is sized to Src's swapped shape with Src's kind, so complex inputs transpose
  // whole TCplx elements.
  Size(Zundra->Cols(), Zundra->Rows(), Zundra->Complex());
  if (FComplex)
    TransposeInto(CValues(), Zundra->CValues(), Zundra->Rows(), Zundra->Cols(), false);
  else
    TransposeInto(FValues, Zundra->Values(), Zundra->Rows(), Zundra->Cols(), false);
  // Takes FQuadratic from the source, since a transpose keeps a matrix square or non-square.
  FQuadratic = Zundra->Quadratic();
  return Self();
}

TZundra* TZundra1::ConjTransp(TZundra* Zundra) {
  NilCheck(Zundra, "Zundra = nil");
  if (Zundra == this) ERaise("X = Self");
  Size(Zundra->Cols(), Zundra->Rows(), Zundra->Complex());
  if (FComplex)
    TransposeInto(CValues(), Zundra->CValues(), Zundra->Rows(), Zundra->Cols(), true);
  else
    TransposeInto(FValues, Zundra->Values(), Zundra->Rows(), Zundra->Cols(), false);
  FQuadratic = Zundra->Quadratic();
  return Self();
}

TZundra* TZundra1::Transp() {
  // A non-square shape changes, so the values go through a pooled copy and are written back
  // transposed.
  if (FRows != FCols) {
    TTempZundra copy;
    copy->Copy(Self());
    return Transp(copy.Get());
  }
  // A square matrix is transposed in place with no extra storage.
  if (FComplex)
    TransposeSquare(CValues(), FRows, false);
  else
    TransposeSquare(FValues, FRows, false);
  return Self();
}

TZundra* TZundra1::ConjTransp() {
  if (FRows != FCols) {
    TTempZundra copy;
    copy->Copy(Self());
    return ConjTransp(copy.Get());
  }
  // A square matrix is conjugate-transposed in place. A real one is just transposed.
  if (FComplex) TransposeSquare(CValues(), FRows, true);
  else TransposeSquare(FValues, FRows, false);
  return Self();
}

// --- Settings ------------------------------------------------------------------------------------------

void TZundra1::SetRefineSolution(bool Value) {
  // Switching the setting also zeroes FFErr and FBErr.
  FRefineSolution = Value;
  FFErr = 0;
  FBErr = 0;
}

// --- Pool -----------------------------------------------------------------------------------------------

void TZundra1::PoolPreset(int Elements) {
  // Reserves an Elements x Elements block, then drops to 0x0. The capacity kept afterwards is the
  // pool preset, so the block survives only when both calls ask for the same capacity, as when
  // Elements equals ZundraCacheElements.
  Size(Elements, Elements, false);
  Size(0, 0, false);
}

void TZundra1::PoolReset() {
  // The last borrower's handler must not follow the matrix to its next one (nor see this reset).
  OnSetSize = nullptr;
  // Returning to real first means the final Size counts its capacity in Doubles.
  SetComplex(false);
  FTriangleForm = tfUpper;
  FConditionNumber = cnNone;
  FBalance = btFull;
  // Restores the global default rather than false.
  FConditionCheck = DefaultMatrixConditionCheck;
  FAutoZundraType = false;
  FEigGenType = etAzBz;
  FRefineSolution = false;
  FTriangleUnit = false;
  FCaption.clear();
  FCZero = C_ZERO;
  FCOne = C_ONE;
  FLapackInfo = 0;
  FLapackMessage.clear();
  FRCond = 0;
  FFErr = 0;
  FBErr = 0;
  // Clearing the handler first means this resize notifies no one.
  Size(0, 0, false);
}

// --- Lending ---------------------------------------------------------------------------------------------

void Enlist(TZundra* M, std::span<double* const>& A) {
  NilCheck(M, "Zundra = nil");
  // A is set to the matrix's row-pointer span, and Dismiss empties it again.
  A = M->RowIndex();
}

void Dismiss(std::span<double* const>& A) { A = {}; }

// --- Vector members that read or view a matrix -----------------------------------------------------------

void TVecs::CopyZundra(TZundra* M) {
  NilCheck(M, "Zundra = nil");
  // Flattens the matrix row-major into a vector of Rows*Cols elements of the same kind.
  Size(M->Rows() * M->Cols(), M->Complex());
  MoveElements(Values(), M->Values(), Length());
}

void TVecs::Diag(TZundra* M, int k) {
  NilCheck(M, "Zundra = nil");
  // An empty matrix returns without touching the vector.
  if (M->Rows() * M->Cols() == 0) return;
  // For k > 0 the length is min(Rows, Cols-k), otherwise min(Rows+k, Cols). On a 3x5 matrix, k=2
  // gives 3 values from (0,2), (1,3) and (2,4), while k=-3 gives 0 and raises.
  const int64_t len = k > 0 ? std::min<int64_t>(M->Rows(), static_cast<int64_t>(M->Cols()) - k)
                            : std::min<int64_t>(static_cast<int64_t>(M->Rows()) + k, M->Cols());
  if (len <= 0) ERaise("k out of range");
  Size(static_cast<int>(len), M->Complex());
  const int w = M->Width();
  const int row0 = k < 0 ? -k : 0;
  const int col0 = k > 0 ? k : 0;
  const auto rows = M->RowIndex();
  double* dst = Values();
  for (int i = 0; i < len; ++i)
    for (int c = 0; c < w; ++c) dst[i * w + c] = rows[row0 + i][(col0 + i) * w + c];
}

void TVec0::GetRow(TZundra* M, int Row) {
  NilCheck(M, "Zundra = nil");
  if (M->Rows() * M->Cols() == 0) ERaise("Zundra.Rows*Zundra.Cols = 0");
  // The upper bound is checked before the sign of Row.
  if (Row > M->Rows() - 1) ERaise("Row > Zundra.Rows-1");
  NotNegative(Row, "Row < 0");
  // The vector takes the row's length and kind before the copy.
  Size(M->Cols(), M->Complex());
  MoveElements(Values(), M->RowIndex()[Row], M->Cols());
}

// Unlike the one-argument form, this does not resize the vector: Index+Len must fit its current
// Length, and the kinds must already match.
void TVec1::GetRow(TZundra* M, int Row, int Col, int Index, int Len) {
  NilCheck(M, "Zundra = nil");
  if (Len == 0) return;
  if (M->Rows() * M->Cols() == 0) ERaise("Zundra.Rows*Zundra.Cols = 0");
  NotNegative(Row, "Row < 0");
  NotNegative(Col, "Col < 0");
  NotNegative(Index, "Index < 0");
  NotNegative(Len, "Len < 0");
  if (Row > M->Rows() - 1) ERaise("Row > (Zundra.Rows-1)");
  if (static_cast<int64_t>(Col) + Len > M->Cols()) ERaise("(Col + Len) > Zundra.Cols");
  if (static_cast<int64_t>(Index) + Len > Length()) ERaise("(Index + len) > Length");
  if (Complex() != M->Complex()) ERaise("Complex <> Zundra.Complex");
  const int w = Width();
  // Offsets are scaled by Width, so complex ranges move whole pairs.
  MoveElements(Values() + static_cast<int64_t>(Index) * w, M->RowIndex()[Row] + static_cast<int64_t>(Col) * w, Len);
}

void TVec::SetSubRange(TZundra* M, int Index, int Len) {
  NilCheck(M, "Zundra = nil");
  const int64_t count = static_cast<int64_t>(M->Rows()) * M->Cols();
  // A negative Len selects the whole matrix, all Rows*Cols elements from index 0.
  if (Len < 0) {
    Len = static_cast<int>(count);
    Index = 0;
  }
  // The view covers the matrix's flat values, row-major, with the matrix's kind.
  BeginView(M->Values(), count, M->Complex(), Index, Len, "(Index + Len) > Src.Length");
}
