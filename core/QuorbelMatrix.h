#pragma once
// Unit Quorbel, matrix half: the dense matrix TZundra (chain TZundra1 -> TZundra), its enumerations and
// settings, the matrix pool behind CreateIt/FreeIt, type detection, products and norms, and the unit's
// start-up and shut-down. Included at the end of core/Quorbel.h; never on its own.
//
// Storage: Rows x Cols values, row by row in one 32-byte aligned block (TCplx when Complex), element
// (i, j) is value i*Cols + j. The capacity (ActualSize, in values of the current kind) is always even
// and at least the pool preset (ZundraCacheElements squared, half of it complex); the block is replaced
// only when the capacity changes, and a new block is zero-filled. Like a vector's, the block keeps a
// reserve of four Doubles after the capacity, which a vector viewing the values may reach. A table of row pointers, rebuilt on
// every change of shape or complex flag, is what Enlist lends; an empty matrix (Rows*Cols = 0) has
// none, so a shape such as 2^24 x 0 costs no memory.
//
// Checks follow the vector's rule: every check that guards memory (indices, counts, shapes, the complex
// flag of an operand, an operand that is Self) runs always; ConditionCheck switches off only checks
// that cannot lead outside the storage (block order in SetZero, "Zundra = Self" of the plain Copy, the
// divisibility of CopyVec). Negative indices and counts raise "<Name> < 0".
//
// Choices:
// - The Complex setter rebuilds the row table, so an odd column count (3 x 5 -> complex 3 x 2) leaves
//   every row pointer on its row.
// - SetDiag writes Vec.Length values along the diagonal from its start (never more than the vector
//   holds or the diagonal has room for); SetRow/SetCol check length, complex flag and indices.
// - SetIt checks the value count before sizing, so a bad call leaves the matrix as it was.
// - Abs of an empty matrix gives an empty real matrix of the same shape.
// - The pool's reset also clears OnSetSize and the results of the last solver step (LapackInfo,
//   LapackMessage, RCond, FErr, BErr), so that a matrix from CreateIt is the same as a fresh one.
// - Mul applies the operations to symmetric, Hermitian and triangular operands too: the other
//   operand goes through a transposed copy, a Hermitian operand under zoTrans through a conjugated one;
//   the special operand must be square ("Zundra1.Triangle and not Zundra1.Quadratic", ...), and the
//   dimension checks follow the pair of operations as in the general rule.
// - TVecs::TensorProd checks the dimension its operation needs ("Length <> Zundra.Rows" or
//   "Length <> Zundra.Cols"), requires a square matrix for the symmetric, Hermitian and triangular
//   kinds, and applies zoTrans to a Hermitian matrix through conjugation.
// - TZundra1::TensorProd(Vec1, Vec2, ...): the two flags select nothing; the product is always
//   Vec1[i]*Vec2[j] (both vectors of one kind, real or complex).
// - TZundra::Sub(A, B) raises "A.Rows <> B.Rows", "A.Cols <> B.Cols", "A.Complex <> B.Complex".

#include <initializer_list>
#include <span>
#include <string>
#include <vector>

// ConditionCheck of every new matrix (and of one given back to the pool). True.
extern bool DefaultMatrixConditionCheck;
// Matrices are at least this many rows and columns big in capacity. Set only by SetZundraCacheSize; 0
// after start-up.
extern int ZundraCacheElements;

// --- The matrix --------------------------------------------------------------------------------------

// All state and nearly every method of the matrix. Not created on its own: every matrix is a TZundra.
// Producing operations write Self and answer it.
// Published, in this order (Complex is read before the shape): AutoZundraType, Balance, ConditionCheck,
// Complex, Cols, ConditionNumber, Caption, EigGenType, RefineSolution, Rows, SuperDiag, SubDiag,
// TriangleForm, TriangleUnit, Tag; none has a default, so all are written.
class TZundra1 : public TPersistent {
  ZUNDRA_CLASS(TZundra1, TPersistent)
public:
  ~TZundra1() override;
  TZundra1(const TZundra1&) = delete;
  TZundra1& operator=(const TZundra1&) = delete;

  // --- Size and shape -------------------------------------------------------------------------

  int Rows() const { return FRows; }
  int Cols() const { return FCols; }
  bool Complex() const { return FComplex; }
  // Rows = Cols of the last non-empty size.
  bool Quadratic() const { return FQuadratic; }
  // Capacity in values of the current kind.
  int ActualSize() const { return FActualSize; }
  // Size(Value, Cols, Complex) / Size(Rows, Value, Complex).
  void SetRows(int Value);
  void SetCols(int Value);
  // Reinterprets the storage: real r x c becomes complex r x (c div 2), complex r x c real r x 2c.
  // Fires OnSetSize on a change.
  void SetComplex(bool Value);
  // Sets Complex, then the shape; values are kept only when the shape stays. Raises "Rows < 0",
  // "Cols < 0", "Rows*Cols > MaxInt".
  TZundra* Size(int ARows, int ACols, bool AComplex);
  TZundra* Size(int ARows, int ACols) { return Size(ARows, ACols, FComplex); }
  // Takes Zundra's shape and complex flag (values not copied). Raises "Zundra = nil".
  TZundra* Size(TZundra* Zundra);
  // New shape keeping the top-left min(Rows, NewRows) x min(Cols, NewCols) block; the rest undefined.
  TZundra* Resize(int NewRows, int NewCols);
  // Self := Src resized to NewRows x NewCols and, with Transp, transposed. Raises "A = Self".
  TZundra* Resize(TZundra* Src, int NewRows, int NewCols, bool Transp);

  // --- Values ---------------------------------------------------------------------------------

  // The values as Doubles and as TCplx; nullptr without storage. Hot loops use these.
  double* Values() { return FValues; }
  const double* Values() const { return FValues; }
  TCplx* CValues() { return reinterpret_cast<TCplx*>(FValues); }
  const TCplx* CValues() const { return reinterpret_cast<const TCplx*>(FValues); }
  // Doubles per value of the current kind (2 when complex), and Doubles of all values.
  int Width() const { return FComplex ? 2 : 1; }
  int64_t DoubleCount() const { return static_cast<int64_t>(FRows) * FCols * Width(); }
  // The default array property (getter only): Double Indx2 of row Indx1 in the real view. Raises
  // "Indx1 > Rows-1", "Indx2 > Cols-1", "Indx1 < 0", "Indx2 < 0".
  double Values(int Indx1, int Indx2) const;
  double operator()(int Indx1, int Indx2) const { return Values(Indx1, Indx2); }

  // --- Filling and copying --------------------------------------------------------------------------

  // Size, then the values of A (complex: re, im pairs). Raises "Rows*Cols*2 <> (High(A)+1)" /
  // "Rows*Cols <> (High(A)+1)".
  TZundra* SetIt(int ARows, int ACols, bool AComplex, std::span<const double> A);
  TZundra* SetIt(int ARows, int ACols, bool AComplex, std::initializer_list<double> A) {
    return SetIt(ARows, ACols, AComplex, std::span(A.begin(), A.size()));
  }
  TZundra* SetZero();
  // Zeroes rows Row..ToRow, columns Col..ToCol. Raises "Row > ToRow", "Col > ToCol" (ConditionCheck; off:
  // nothing happens), "ToRows > Rows-1", "ToCols > Cols-1".
  TZundra* SetZero(int Row, int Col, int ToRow, int ToCol);
  // Size, zeros, ones on the main diagonal.
  TZundra* Eye(int ARows, int ACols, bool AComplex);
  // Self := Zundra. Raises "Zundra = nil", "Zundra = Self" (ConditionCheck; off: nothing happens).
  TZundra* Copy(TZundra* Zundra);
  // The NrRows x NrCols block of Zundra at (ZundraRow, ZundraCol) into Self at (Row, Col), with Transp
  // transposed; Self keeps its size. Raises the block messages (see the source).
  TZundra* Copy(TZundra* Zundra, int ZundraRow, int ZundraCol, int Row, int Col, int NrRows, int NrCols,
                bool Transp);
  // Vec reshaped into NrRows rows. Raises "Vec = nil", "NrRows < 1", "Vec.Length mod NrRows <> 0".
  TZundra* CopyVec(TVec* Vec, int NrRows);
  // Len values of Vec from VecIndex into the storage from value Row*Cols + Col on; Self keeps its size.
  TZundra* CopyVec(TVec* Vec, int VecIndex, int Len, int Row, int Col);
  // Row Row := Vec. Raises "Vec = nil", "Row > Rows", "Vec.Length <> Cols", "Complex <> Vec.Complex".
  TZundra* SetRow(TVec* Vec, int Row);
  // Len values of Vec from VecIndex into row Row from column Col.
  TZundra* SetRow(TVec* Vec, int VecIndex, int Row, int Col, int Len);
  // Column Col := Vec. Raises "Vec = nil", "Vec.Length <> Vec.Rows", "Col > Cols", "Complex <> Vec.Complex".
  TZundra* SetCol(TVec* Vec, int Col);
  // Len values of Vec from VecIndex into column Col from row Row.
  TZundra* SetCol(TVec* Vec, int VecIndex, int Row, int Col, int Len);
  // Vec onto the k-th diagonal (k > 0 above, k < 0 below the main one). Raises "Vec.Length = 0",
  // "Vec.Length + k  > Cols", "Vec.Length - k  > Rows", "Vec.Complex <> Complex".
  TZundra* SetDiag(TVec* Vec, int k);

  // --- Element-wise and part operations -------------------------------------------------------------

  // Absolute values (magnitudes of a complex Zundra), real result. Raises "Self = Zundra".
  TZundra* Abs(TZundra* Zundra);
  // Magnitudes of a complex Zundra. Raises "Zundra.Complex = False", "Zundra = Self".
  TZundra* Mag(TZundra* Zundra);
  // Real parts (a copy of a real Zundra). Raises "Zundra = Self".
  TZundra* RealPart(TZundra* Zundra);
  // Imaginary parts of a complex Zundra. Raises "Zundra = nil", "Zundra.Complex = False", "Zundra = Self".
  TZundra* ImagPart(TZundra* Zundra);
  // Complex matrix from real and imaginary parts. Raises "ReZundra.Rows <> ImZundra.Rows",
  // "ReZundra.Cols <> ImZundra.Cols", "(ReZundra = Self) or (ImZundra = Self)", and
  // "ReZundra.Complex or ImZundra.Complex" for a complex part.
  TZundra* RealToCplx(TZundra* ReZundra, TZundra* ImZundra);
  // In place: a real matrix becomes complex, imaginary parts 0 (Zeros) or equal to the real parts.
  TZundra* ExtendToComplex(bool Zeros);
  // In place: imaginary parts negated.
  TZundra* Conj();
  // In place: every Double times Factor; nothing for Factor = 1.
  TZundra* Scale(double Factor);
  // In place: Self += (Re + i Im)*Zundra (a real matrix uses Re alone). Raises "Zundra = nil",
  // "Zundra.Rows <> Rows", "Zundra.Cols <> Cols", "Zundra.Complex <> Complex", "Zundra = Self".
  TZundra* Add(TZundra* Zundra, double Re = 1, double Im = 0);
  // In place: Self -= Zundra. Raises "Zundra.Rows <> Rows", "Zundra.Cols <> Cols",
  // "Zundra.Complex <> Complex", "Zundra = Self".
  TZundra* Sub(TZundra* Zundra);
  // Largest / smallest value of a real matrix; NAN when empty. Raises "Complex = True".
  double Max() const;
  double Min() const;

  // --- Transposes ----------------------------------------------------------------------------------

  // Self := Zundra transposed. Raises "Zundra = Self".
  TZundra* Transp(TZundra* Zundra);
  // Self := Zundra transposed and conjugated. Raises "X = Self".
  TZundra* ConjTransp(TZundra* Zundra);
  // In place (a square matrix in its own storage, other shapes through a pooled copy).
  TZundra* Transp();
  TZundra* ConjTransp();

  // --- Type detection, products and norms --------------------------------------------------------------

  // The kind of Self from its values; sets TriangleForm (tfUpper after a non-triangular square matrix).
  // TestPosDef adds a trial Cholesky factorization of symmetric and Hermitian matrices.
  TZundraType DetectMatrixType(bool TestPosDef = false);
  // Self := op1(Zundra1) * op2(Zundra2) by the operands' kinds (symmetric, Hermitian and triangular
  // operands read only their TriangleForm triangle). Raises "Zundra1.Complex <> Zundra2.Complex",
  // "(Self = Zundra1) or (Self = Zundra2)", the square and dimension messages of the rules.
  TZundra* Mul(TZundra* Zundra1, TZundra* Zundra2, TZundraType Type1, TZundraType Type2,
               TZundraOperation Op1 = zoNone, TZundraOperation Op2 = zoNone);
  // Self := the outer product Vec1[i]*Vec2[j]. Raises "Vec1 = nil", "Vec2 = nil",
  // "Vec1.Complex <> Vec2.Complex"; the flags select nothing.
  TZundra* TensorProd(TVec* Vec1, TVec* Vec2, bool Flag1 = false, bool Flag2 = false);
  // Largest column / row sum of absolute values; NAN when empty.
  double Norm1() const;
  double NormInf() const;
  // sqrt of the sum of squares. Raises "Complex = True".
  double NormFro() const;

  // --- Solvers ---
  // LAPACK factorizations (core/QuorbelSolvers.cpp); results in LapackInfo, LapackMessage, RCond, FErr,
  // BErr. The band kinds read Self as LAPACK's band layout, column j of Self holding column j of A.
  // Our choices (added checks, the largest bounds in FErr/BErr, the failure reports of Inv, Eig and
  // LQRSolve) are listed at the top of that file.

  // Solves op(Self) * X = B for the columns of B; X receives the solutions as its columns (X may be B).
  // Raises "B = Self", "X = Self", "B.Complex <> Complex"; for the dense kinds "Quadratic = False",
  // "B.Rows <> Rows", for the band kinds "B.Rows <> Cols" and the band shape messages; the kind's
  // restrictions; "LUSolve: " + LapackMessage after a numerical failure.
  void LUSolve(TZundra* B, TZundra* X, TZundraType ZundraType, TZundraOperation Operation = zoNone);
  // Replaces Self by its inverse. Raises "Quadratic = False", "ZundraType not supported"; a numerical
  // failure raises nothing, leaves Self as it was and sets LapackInfo and LapackMessage.
  void Inv(TZundraType ZundraType);
  // Least-squares (over-determined) or minimum-norm (under-determined) solutions of op(Self) * X = B
  // for the columns of B; R (may be nil) receives the min(Rows, Cols) upper triangular factor. Raises
  // "B = Self or X = Self", "fRows <> B.Rows" / "fCols <> B.Rows", "fComplex <> B.Complex"; a
  // rank-deficient system sets LapackInfo and LapackMessage and leaves X as NAN.
  void LQRSolve(TZundra* B, TZundra* X, TZundra* R, TZundraOperation Operation = zoNone);

  // --- Settings ------------------------------------------------------------------------------------

  bool AutoZundraType() const { return FAutoZundraType; }
  void SetAutoZundraType(bool Value) { FAutoZundraType = Value; }
  TBalanceType Balance() const { return FBalance; }
  void SetBalance(TBalanceType Value) { FBalance = Value; }
  bool ConditionCheck() const { return FConditionCheck; }
  void SetConditionCheck(bool Value) { FConditionCheck = Value; }
  TConditionNumber ConditionNumber() const { return FConditionNumber; }
  void SetConditionNumber(TConditionNumber Value) { FConditionNumber = Value; }
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value) { FCaption = Value; }
  TEigGenType EigGenType() const { return FEigGenType; }
  void SetEigGenType(TEigGenType Value) { FEigGenType = Value; }
  // Setting it, either way, clears FErr and BErr.
  bool RefineSolution() const { return FRefineSolution; }
  void SetRefineSolution(bool Value);
  int SuperDiag() const { return FSuperDiag; }
  void SetSuperDiag(int Value) { FSuperDiag = Value; }
  int SubDiag() const { return FSubDiag; }
  void SetSubDiag(int Value) { FSubDiag = Value; }
  TTriangleForm TriangleForm() const { return FTriangleForm; }
  void SetTriangleForm(TTriangleForm Value) { FTriangleForm = Value; }
  bool TriangleUnit() const { return FTriangleUnit; }
  void SetTriangleUnit(bool Value) { FTriangleUnit = Value; }
  int Tag() const { return FTag; }
  void SetTag(int Value) { FTag = Value; }

  // Results of the last linear-algebra step (written by the solvers).
  int LapackInfo() const { return FLapackInfo; }
  void SetLapackInfo(int Value) { FLapackInfo = Value; }
  const std::string& LapackMessage() const { return FLapackMessage; }
  void SetLapackMessage(const std::string& Value) { FLapackMessage = Value; }
  double RCond() const { return FRCond; }
  void SetRCond(double Value) { FRCond = Value; }
  double FErr() const { return FFErr; }
  void SetFErr(double Value) { FFErr = Value; }
  double BErr() const { return FBErr; }
  void SetBErr(double Value) { FBErr = Value; }

  // Fired after every effective change of the shape by Size and after every change of Complex.
  TNotifyEvent OnSetSize;

  // The row pointers (first Double of each row), Rows of them (none while Rows*Cols = 0); what
  // Enlist lends.
  std::span<double* const> RowIndex() const { return {FRowIndex.data(), FRowIndex.size()}; }

  // --- Pool --------------------------------------------------------------------------------------------

  int PoolSlot() const { return FPoolSlot; }
  void SetPoolSlot(int Slot) { FPoolSlot = Slot; }
  void PoolPreset(int Elements);
  // Back to the settings of a fresh matrix, 0 x 0, keeping the block, SuperDiag, SubDiag and Tag.
  void PoolReset();
  // Written only when it changes: the start-up sizes the empty pool with the value it holds while
  // other threads may already read it.
  static void SetPoolElements(int Elements) {
    if (ZundraCacheElements != Elements) ZundraCacheElements = Elements;
  }

  // --- Streams, files and grids (QuorbelStreams.cpp, QuorbelStreamsText.cpp) -------------------------
  // The values block: Rows*Cols values row by row, as the vector's. Raises the platform's write error.
  void WriteValues(TStream& Stream, TPrecision Precision, TRounding Rounding);
  // Reads Rows*Cols values; answers the numbers read (a complex value counts two). On a short stream
  // the values not reached keep theirs.
  int ReadValues(TStream& Stream, TPrecision Precision);
  // Header (104 bytes), caption, values. Raises "Rows > 16777216", "Cols > 16777216".
  void SaveToStream(TStream& Stream, TPrecision Precision, TRounding Rounding);
  // Reads a matrix stream; the matrix changes only when all of it was read. Raises "TZundra: Error
  // reading stream!" (short header), "Wrong file format!" (no magic number, bad counts, precision or
  // settings) and the platform's read error (short caption or values).
  void LoadFromStream(TStream& Stream);
  // As the vector's (prDouble, rnTrunc).
  void SaveToFile(const std::string& FileName, bool Append);
  void LoadFromFile(const std::string& FileName);
  // The MatrixMarket array format, values column by column, numbers with "." whatever the
  // DecimalSeparator; the file's new version, by the library's rule for files
  // (platform/vcl/FileReplacement.h). Raises the file errors; a file is then as it was.
  void SaveToMatrixMarketFile(const std::string& FileName);
  // Appends one line per row, the values formatted as the vector's and joined by Delimiter.
  void ValuesToStrings(TStrings& Strings, const std::string& Delimiter, const std::string& ReFormat,
                       const std::string& ImFormat);
  // Size(Strings.Count, the field count of line 0, real), then every line into the matrix.
  void StringsToValues(TStrings& Strings, const std::string& Delimiter);
  // Lines ListIndex .. ListIndex+ListLen-1 into the block at (Row, Col); fields missing at the end of
  // a line give 0; any non-zero imaginary part makes a real matrix complex first. Raises
  // "Delimiter = ''", "Row > AList.Count-1", "(ListIndex < 0) or (ListLen < 0) or (Row < 0) or (Col < 0)",
  // "(Row + ListLen-1) > fRows", "(Col + ColumnCount) > fCols", "(ListIndex+ListLen-1) > Alist.Count",
  // "k > AZundra.Cols-1" and the conversion error (the matrix unchanged then).
  void StringsToValues(TStrings& Strings, int ListIndex, int ListLen, int Row, int Col, const std::string& Delimiter);
  // Writes the matrix into the grid from (DstCol, DstRow), with Headers row and column numbers first
  // ("k-Re", "k-Im" for complex columns). Raises "(DstRow < 0) or (DstCol < 0)",
  // "(Dst.ColCount+1) < (ColCount*(1+Integer(Src.Complex))+DstCol)" and
  // "(Dst.RowCount+1) < (RowCount+DstRow)" when the cells, headers included, do not fit.
  void ValuesToGrid(TGridCells& Grid, int DstRow, int DstCol, const std::string& Format, bool Headers);
  // Sizes the matrix from the grid (Headers skips the first row and column; a complex value takes two
  // cells) and reads it with StrToSample; the matrix is unchanged when a cell does not parse.
  void GridToValues(TGridCells& Grid, bool IsComplex, bool Headers);
  // The binary property "DataValues": the whole matrix stream (prDouble, rnTrunc).
  void DefineProperties(TFiler& Filer) override;
  // --- End of streams ------------------------------------------------------------------------------

protected:
  TZundra1();

  TZundra* Self();

  // Scalar factors of the products (restored by the pool's reset).
  TCplx FCZero = C_ZERO;
  TCplx FCOne = C_ONE;

private:
  void SetActualSize(int Value);
  void ReleaseBlock();
  void RebuildRowIndex();
  void FireSetSize();

  int FRows = 0;
  int FCols = 0;
  bool FComplex = false;
  bool FQuadratic = false;
  int FActualSize = 0;
  double* FValues = nullptr;
  std::vector<double*> FRowIndex;

  bool FAutoZundraType = false;
  TBalanceType FBalance = btFull;
  bool FConditionCheck = true;
  TConditionNumber FConditionNumber = cnNone;
  std::string FCaption;
  TEigGenType FEigGenType = etAzBz;
  bool FRefineSolution = false;
  int FSuperDiag = 0;
  int FSubDiag = 0;
  TTriangleForm FTriangleForm = tfUpper;
  bool FTriangleUnit = false;
  int FTag = 0;

  int FLapackInfo = 0;
  std::string FLapackMessage;
  double FRCond = 0;
  double FFErr = 0;
  double FBErr = 0;

  int FPoolSlot = -1;
};

// The matrix every interface takes and returns.
class TZundra : public TZundra1 {
  ZUNDRA_CLASS(TZundra, TZundra1)
public:
  TZundra() = default;

  using TZundra1::Mul;
  using TZundra1::Sub;
  // Self := op1(Zundra1) * op2(Zundra2), both taken as ztGeneral.
  TZundra* Mul(TZundra* Zundra1, TZundra* Zundra2, TZundraOperation Op1 = zoNone, TZundraOperation Op2 = zoNone);
  // Self := A - B element by element (Self may be A or B). Raises "A = nil", "B = nil",
  // "A.Rows <> B.Rows", "A.Cols <> B.Cols", "A.Complex <> B.Complex".
  TZundra* Sub(TZundra* A, TZundra* B);

  // --- Solvers ---
  using TZundra1::LUSolve;
  using TZundra1::LQRSolve;
  // Solves op(Self) * X = B for one right-hand side (X may be B). Raises "B.Complex <> Complex", for the
  // dense kinds "Quadratic = False" and "B.Length <> Rows", for the band kinds "B.Length <> Cols" and the
  // band shape messages; otherwise as the matrix form.
  void LUSolve(TVec* B, TVec* X, TZundraType ZundraType, TZundraOperation Operation = zoNone);
  // The eigenvalues of Self into Vec; Self unchanged. Symmetric and Hermitian kinds give real values
  // (ascending; the positive definite kinds descending), the others complex ones. Raises "Quadratic =
  // False", "ZundraType not supported", "Eig: Complex symmetric matrix type not supported. Use
  // general!"; a numerical failure raises nothing and sets LapackInfo and LapackMessage.
  void Eig(TVec* Vec, TZundraType ZundraType);
  // As the matrix form for one right-hand side; X gets as many values as op(Self) has columns. Raises
  // "fRows <> B.Length" / "fCols <> B.Length", "fComplex <> B.Complex".
  void LQRSolve(TVec* B, TVec* X, TZundra* R, TZundraOperation Operation = zoNone);
};

// Lend a matrix's rows (its row pointers) without copying; always paired with Dismiss before the
// matrix changes shape.
void Enlist(TZundra* M, std::span<double* const>& A);
void Dismiss(std::span<double* const>& A);

// --- Matrix pool -------------------------------------------------------------------------------------

using TCacheZundra = TCacheItem<TZundra>;
TObjectPool<TZundra>& ZundraCache();

// Take temporary matrices, first argument first: real, 0 x 0, with the defaults of a new matrix,
// distinct from every other matrix taken. Return them with FreeIt only.
void CreateIt(TZundra*& M);
void CreateIt(TZundra*& M1, TZundra*& M2);
void CreateIt(TZundra*& M1, TZundra*& M2, TZundra*& M3);
void CreateIt(TZundra*& M1, TZundra*& M2, TZundra*& M3, TZundra*& M4);
// Give them back, last argument first; each variable becomes nil, a nil one is skipped, a matrix made
// outside the pool is destroyed.
void FreeIt(TZundra*& M);
void FreeIt(TZundra*& M1, TZundra*& M2);
void FreeIt(TZundra*& M1, TZundra*& M2, TZundra*& M3);
void FreeIt(TZundra*& M1, TZundra*& M2, TZundra*& M3, TZundra*& M4);
// Re-sizes the matrix pool to Count matrices with an Elements x Elements block and sets
// ZundraCacheElements. Raises "ZundraCache[i] = Used" (nothing destroyed then). Runs without the lock,
// while no other thread uses the pool.
void SetZundraCacheSize(int Count, int Elements);

// --- Unit start-up and shut-down ---------------------------------------------------------------------

// Start-up: creates the pools' lock and sizes both pools to zero objects. Runs by itself on the first
// use of a pool; a call while the unit is up does nothing. Not while another thread uses the pools.
void QuorbelInitialize();
// Shut-down: with DetectLeaks set and pooled vectors (else matrices) still taken, raises
// "Memory leak detected. <n> calls to CreateIt for TVec do not have a matching FreeIt!" (TZundra for
// matrices); in every case first destroys every pooled matrix, then every pooled vector, then the lock.
// Pooled objects still taken are destroyed with the pool. The next use of a pool starts the unit
// again. At process exit it runs by itself, writing a leak message to stderr instead.
void QuorbelFinalize();
