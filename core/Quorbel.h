#pragma once
// Unit Quorbel: the vector class TVec (chain TVecs -> TVec0 -> TVec1 -> TVec) and the pool of temporary
// vectors behind CreateIt/FreeIt. The matrix class TZundra, the math, statistics, transforms and streams
// of both join this header and live in further .cpp files of core/ (QuorbelMath.cpp, ...): add their
// members to the class of the level that owns them, and a `using` line in a derived level whose own
// overload would hide the base ones.
//
// Storage: one 32-byte aligned block per vector, zero-filled when taken, holding ActualLength values of
// the current kind plus a reserve of at least two TCplx (four Doubles) after them; the real FFT keeps
// its Nyquist term there. Any storage a view may point into (a matrix's too) keeps the same reserve.
// Routines reach the reserve through Reserve()/CReserve(): on a sub-range view that is a private buffer
// of the vector, so a view never writes into its parent's values. A primitive that itself reads or
// writes just past the values (the in-place real FFTs) runs inside a TViewReserveScope.
// When a new block cannot be had, the allocation failure propagates and the vector stays as it was.
//
// Checks: every check that guards memory (indices, lengths, ranges, the complex flag of a copy) runs
// always; ConditionCheck switches off only checks that cannot lead outside the storage. So element
// access and the ranged copies raise their messages whether ConditionCheck is set or not.
//
// Objects are passed by pointer as the callers hold them (TVec* from new or CreateIt); a nil vector
// argument raises "Vec = nil" (or the name of the argument).
//
// Lending: Enlist lends the values as a std::span (no copy); the span's size is Length for the matching
// kind (real span of a real vector, complex span of a complex one), 2*Length Doubles for a real span of
// a complex vector and Length/2 TCplx for a complex span of a real vector. Views may be lent too.
// Every Enlist is paired with a Dismiss before the vector changes size.
//
// Where the overloads live: a family's forms are spread over the chain by their parameters, and a
// `using` line in each lower level keeps them all callable on TVec. (Vec: another vector; range:
// Index, Len; Vec range: VecIndex, Index, Len.)
//   family             TVecs              TVec0                 TVec1                     TVec
//   Mul, Add, Sub      (Vec)              (Vec, Vec range)      Mul(Vec1, Vec2, ranges)   (Vec1, Vec2)
//   ConjMul                               (Vec, Vec range)                                (Vec1, Vec2)
//   Divide, DivideVec  Divide(Vec, Thr)   DivideVec(Num, Den)   DivideVec(Vec)            Divide(Vec1, Vec2, Thr)
//   Scale, Offset      (double)           (TCplx, range)        (double, range)           (TCplx)
//   SetVal, SetZero    (double), ()       SetVal(TCplx)         SetVal(double, range)     (TCplx, range), (range)
//   Abs, Mag, Sqr      Abs(range), Mag(Vec), Sqr()                                        Abs(Vec); each (Vec, Vec range)
//   Max, Min           (X, Idx)           (X, Idx, range)       (TCplx, range) -> index   () -> value
//   Mean               () -> value        (TCplx)               (TCplx, range)            (double, range)
//   FFT family         FFT(), IRealFFT(NoScale)                                           FFT(Vec), IFFT(Vec, NoScale),
//                                                                                         IRealFFT(Vec, NoScale)
//   Copy               (Vec)                                    (Vec1, Vec2): joined      (Vec, Vec range)

#include "core/ObjectPool.h"
#include "core/ScalarMath.h"
#include "platform/pellan/PellanRandom.h"
#include "platform/pellan/PellanTransform.h"
#include "platform/vcl/Classes.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <utility>

// The matrix enumerations, which vector methods take too.
#include "core/QuorbelTypes.h"
// The stored forms of values, the caption routines and the grid interface.
#include "core/QuorbelStreams.h"

class TZundra;
class TVec;

// Every vector's capacity is at least this many real values (half as many complex ones). Set only by
// SetVecCacheSize; 0 until the pool is sized.
extern int VecCacheElements;

// The most Doubles one vector holds (8 GiB): a real vector takes up to this many values, a complex
// one half as many, so that lengths, capacities and Double counts stay within int whatever the kind.
inline constexpr int MaxVecDoubles = 1 << 30;

// State records of a vector's uniform and Gaussian generators and of its Goertzel filter, filled and
// used by the signal primitives. The Gaussian record begins with its mean and standard deviation.
using TRandUniState = NSPRandUniState;
using TRandGausState = NSPRandGausState;
using TGoertzState = NSPGoertzState;

// All state and most methods of the vector. Not created on its own: every vector is a TVec.
// Published, in this order (Complex is read before Length): Complex, ConditionCheck, Caption, Length, Tag.
class TVecs : public TPersistent {
  ZUNDRA_CLASS(TVecs, TPersistent)
public:
  ~TVecs() override;
  TVecs(const TVecs&) = delete;
  TVecs& operator=(const TVecs&) = delete;

  // --- Size and shape -------------------------------------------------------------------------

  int Length() const { return FLength; }
  // Raises "Value < 0", "Length > 2^30 not supported" above MaxLength ("2^29" for a complex vector),
  // and "IsSubRange = True!" for a different length on a view. A
  // length change keeps the values only while the capacity stays; fires OnSetLength when it changed.
  void SetLength(int Value);
  // The largest Length of the current kind: MaxVecDoubles, halved for a complex vector.
  int MaxLength() const { return FComplex ? MaxVecDoubles / 2 : MaxVecDoubles; }
  bool Complex() const { return FComplex; }
  // Reinterprets the storage in place (real 5 -> complex 2 -> real 4); fires OnSetLength on a change.
  void SetComplex(bool Value);
  int ActualLength() const { return FActualLength; }
  // Capacity in current elements, rounded up to even; a new block when it changes (values not kept).
  // Raises "SetActualLength: Value < 0", "ActualLength > 2^30 not supported" above MaxLength ("2^29"
  // complex) and, on a view,
  // "IsSubRange = True!".
  void SetActualLength(int Value);
  // SetComplex(AComplex) then SetLength(Len); the third flag has no effect. Returns the vector.
  TVec* Size(int Len, bool AComplex, bool Unused = false);
  // Changes Length keeping the first min(old Length, Len) values; new values zeroed when ZeroIt.
  // Raises as SetLength.
  void Resize(int Len, bool ZeroIt);
  // Sets Complex and the values from Doubles (complex: pairs re, im; an odd last Double is ignored).
  void SetIt(bool AComplex, std::span<const double> A);
  void SetIt(bool AComplex, std::initializer_list<double> A) { SetIt(AComplex, std::span(A.begin(), A.size())); }
  // Makes the vector complex with the given values.
  void SetCplx(std::span<const TCplx> A);
  void SetCplx(std::initializer_list<TCplx> A) { SetCplx(std::span(A.begin(), A.size())); }

  // --- Copying ------------------------------------------------------------------------------------

  // Self := Vec (complex flag, length and values).
  void Copy(TVec* Vec);
  // Copies ConditionCheck, Caption and Tag, then Copy(Vec). Not the persistence framework's Assign,
  // which a vector leaves as it is.
  void Assign(TVec* Vec);
  using TPersistent::Assign;
  // Self := the values of M row after row (matrix unit).
  void CopyZundra(TZundra* M);
  // Self := the k-th diagonal of M; raises "Zundra = nil", "k out of range" (matrix unit).
  void Diag(TZundra* M, int k);

  // --- Values ---------------------------------------------------------------------------------------

  // The values as Doubles and as TCplx: one address, nullptr without storage. Hot loops use these.
  double* Values() { return FValues; }
  const double* Values() const { return FValues; }
  TCplx* CValues() { return reinterpret_cast<TCplx*>(FValues); }
  const TCplx* CValues() const { return reinterpret_cast<const TCplx*>(FValues); }
  // Doubles per value of the current kind (2 when complex), and Doubles of all values.
  int Width() const { return FComplex ? 2 : 1; }
  int64_t DoubleCount() const { return static_cast<int64_t>(FLength) * Width(); }
  // Double i of the values (a complex vector has 2*Length of them) and TCplx i (a real vector has
  // Length/2 of them). Raise "Indx > Length-1" / "Indx < 0 ".
  double Values(int i) const { return FValues[CheckIndex(i, DoubleCount())]; }
  void SetValues(int i, double X) { FValues[CheckIndex(i, DoubleCount())] = X; }
  TCplx CValues(int i) const { return CValues()[CheckIndex(i, CplxCount())]; }
  void SetCValues(int i, const TCplx& Z) { CValues()[CheckIndex(i, CplxCount())] = Z; }
  // The default array property: Double i of the values, i checked against Length (also when complex).
  double DefaultArray(int i) const { return FValues[CheckIndex(i, FLength)]; }
  void SetDefaultArray(int i, double X) { FValues[CheckIndex(i, FLength)] = X; }
  double& operator[](int i) { return FValues[CheckIndex(i, FLength)]; }
  double operator[](int i) const { return FValues[CheckIndex(i, FLength)]; }
  // The two values after the last one (two Doubles real, two TCplx complex): in the own block for a
  // vector on its own storage, a private buffer of the vector for a view.
  double* Reserve();
  TCplx* CReserve() { return reinterpret_cast<TCplx*>(Reserve()); }
  friend class TViewReserveScope;

  // --- Work areas ------------------------------------------------------------------------------------

  // Sizes the vector real (complex) with Len1+...+Len4 values and answers four consecutive sections.
  // Raises "Value < 0" for a negative length.
  void WorkAreas(int Len1, int Len2, int Len3, int Len4, double*& P1, double*& P2, double*& P3, double*& P4);
  void WorkAreas(int Len1, int Len2, int Len3, int Len4, TCplx*& P1, TCplx*& P2, TCplx*& P3, TCplx*& P4);

  // --- Sub-ranges --------------------------------------------------------------------------------------

  bool IsSubRange() const { return FIsSubRange; }
  // Makes the vector a view of Len elements of its own storage from element Index (current kind).
  // Raises "(Index < 0) or (Len < 0)" and "(Index + Len) > SLength". No event fires.
  void SetSubRange(int Index, int Len);
  // Back to the own storage with the saved length, capacity and complex flag; no event fires.
  void SetFullRange();

  // --- Settings -----------------------------------------------------------------------------------------

  bool ConditionCheck() const { return FConditionCheck; }
  void SetConditionCheck(bool Value) { FConditionCheck = Value; }
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value) { FCaption = Value; }
  int Tag() const { return FTag; }
  void SetTag(int Value) { FTag = Value; }
  // Fired after every effective change of Length or Complex (not on capacity or view changes).
  TNotifyEvent OnSetLength;
  void SetOnSetLength(TNotifyEvent Value) { OnSetLength = std::move(Value); }

  // --- Transform order cache (the transforms compute and store it) ---------------------------------------

  // Base-2 logarithm of Length when not stale. SetLength and every other length change mark it stale;
  // SetComplex moves it by one.
  int FFTOrder() const { return FFFTOrder; }
  bool FFTOrderStale() const { return FFFTOrderStale; }
  void SetFFTOrder(int Order) {
    FFFTOrder = Order;
    FFFTOrderStale = false;
  }

  // --- Vector-matrix product (matrix unit) -------------------------------------------------------------

  // Self := Vec * op(Zundra), Vec taken as a row vector; Self takes Vec's Complex. Raises "Vec = nil",
  // "Zundra = nil", "Length <> Zundra.Rows" (with a transposing Operation "Length <> Zundra.Cols"),
  // "Complex <> Zundra.Complex", "Zundra.<Kind> and not Zundra.Quadratic" for the symmetric, Hermitian
  // and triangular kinds, "ZundraType not supported" for kinds without a routine.
  void TensorProd(TVec* Vec, TZundra* Zundra, TZundraType ZundraType, TZundraOperation Operation);

  // --- Random generators and Goertzel filter ------------------------------------------------------------

  bool RandUniInitialized() const { return FRandUniInit; }
  bool RandGausInitialized() const { return FRandGausInit; }

  // --- Pool --------------------------------------------------------------------------------------------------

  int PoolSlot() const { return FPoolSlot; }
  void SetPoolSlot(int Slot) { FPoolSlot = Slot; }
  int BlockLevel() const { return FBlockLevel; }
  void PoolPreset(int Elements);
  // Back to the state of a fresh vector, keeping the storage and Tag; clears OnSetLength.
  // Raises "BlockLevel > 0".
  void PoolReset();
  // Written only when it changes: the start-up sizes the empty pool with the value it holds while
  // other threads may already read it.
  static void SetPoolElements(int Elements) {
    if (VecCacheElements != Elements) VecCacheElements = Elements;
  }


  // --- Element-wise math (QuorbelMath.cpp) ------------------------------------------------------------
  // A real operand meeting a complex one is widened to (v, v): products and quotients scale both
  // parts by v, sums and differences add v to (subtract v from) both parts; the result is complex.
  // Checks that keep an access inside the vectors (lengths, ranges, negative indices, the complex
  // flag of a ranged operand) run whether ConditionCheck is set or not; ConditionCheck switches off
  // only the checks that cannot lead outside the storage ("Self = Vec" and the like). Numeric faults
  // never raise: they give infinities and NaN.

  // Self := Self * Vec. Raises "Length <> Vec.Length", "Self = Vec".
  void Mul(TVec* Vec);
  // Self := Self + (Re + i*Im)*Vec. Raises "TVec.Add: Self = Vec" (ConditionCheck), "Vec.Length <> Length";
  // a factor other than (1, 0) needs both of one kind: "TVec.Add: Vec.Complex <> Complex" (Im ignored
  // for real vectors).
  void Add(TVec* Vec, double Re = 1, double Im = 0);
  // Self := Self - Vec. Raises "Vec.Length <> Length", "Vec = Src".
  void Sub(TVec* Vec);
  // Self := Self * InvThresh(Vec) (thresholded reciprocal, see PellanArith.h).
  // Raises "TVec.Divide: Length <> Vec.Length", "TVec.Divide: Self = Vec".
  void Divide(TVec* Vec, double Threshold);
  // Z := sum of Self[Index+k] * Vec[VecIndex+k] (Conj: conj(Vec[..]) * Self[..]) for k < Len; Len -1 means
  // as many as both vectors hold from their indices, Len < 1 gives C_ZERO. Raises
  // "not CheckRange(0,ALength,Min(Vec.Length,Length))", "(Index < 0) or (VecIndex < 0)",
  // "VecIndex + Len) > Vec.Length", "(Index + Len) > Length", "not (Vec.Complex or Complex)" and, for
  // Conj with one real operand, "Operation not supported: Conj(complex vector)*(real vector)!".
  void DotProd(TVec* Vec, TCplx& Z, bool Conj, int VecIndex = 0, int Index = 0, int Len = -1);
  // Self += X; a complex vector gets X on its real parts only.
  void Offset(double X);
  // Self *= X (both parts of complex values); no work for X = 1.
  void Scale(double X);
  // Self := -Self.
  void Sign();
  // Self := InvThresh(Self); a complex vector compares its magnitudes with the square root of Threshold.
  void Inv(double Threshold);
  // Every value := X ((X, 0) when complex).
  void SetVal(double X);
  void SetZero();
  // Value i := i ((i, 0) when complex).
  void Ramp();
  // |values| of Index..Index+Len-1 (Len -1: to the end). A complex vector becomes real holding its
  // magnitudes; only its whole range is accepted, a part raises "Vec.Complex <> Complex". Raises
  // "(Len < 0) or (Index < 0)", "(Index + Len) > Length".
  void Abs(int Index = 0, int Len = -1);
  // Self real := |Vec| of a complex Vec. Raises "Complex = False", "Self = Vec".
  void Mag(TVec* Vec);
  void Sqr();
  // Principal square roots; real values below 0 give NaN.
  void Sqrt();
  void Exp();
  // Complex: (Ln |z|, phase of z).
  void Ln();
  // Complex conjugate in place; a real vector is left as it is.
  void Conj();
  // Self real := Re of Vec (a real Vec is copied). Raises "Self = Vec".
  void RealPart(TVec* Vec);
  // Self real := Im, phase, Re^2 + Im^2 of a complex Vec. Raise "Vec.Complex = False", "Self = Vec".
  void ImagPart(TVec* Vec);
  void PhaseSpectrum(TVec* Vec);
  // An empty Vec only makes Self real; otherwise the checks run before Self changes.
  void PowerSpectrum(TVec* Vec);
  // AmpVec, PhaseVec real, sized like Self: magnitudes and phases. Raises "TVec.CartToPolar: Not complex!"
  // for a non-empty real Self, "(Self = AmpVec) or (Self = PhaseVec)".
  void CartToPolar(TVec* AmpVec, TVec* PhaseVec);
  // ReVec, ImVec real, sized like Self. Raises "Complex = False", "(Self = ReVec) or (Self = ImVec)".
  void CplxToReal(TVec* ReVec, TVec* ImVec);
  // Self complex := ReVec + i*ImVec. Raises "ReVec.Length <> ImVec.Length", "(Self = ReVec) or (Self = ImVec)".
  void RealToCplx(TVec* ReVec, TVec* ImVec);
  // A real vector becomes complex: imaginary parts 0 with Zeros, equal to the real parts without.
  void ExtendToComplex(bool Zeros);
  void Reverse();
  // Circular shift: a positive Offset moves values towards higher indices. An empty vector is left.
  void Rotate(int Offset);
  // Values below Threshold become Threshold (complex: by magnitude, the phase kept).
  void ThreshBottom(double Threshold);
  // Values within Tol of Value become NewValue (complex: real part so, imaginary part exactly 0); for a
  // NaN Value every NaN, for an infinite Value every infinity of either sign (complex: in either part).
  void Replace(double Value, double NewValue, double Tol);
  // --- End of element-wise math -------------------------------------------------------------------
  // --- Statistics (QuorbelStats.cpp) ----------------------------------------------------------------
  // Real reductions raise "Complex = True" for a complex vector. Sorting and the median run the
  // quicksort below over the range, so they stay inside it and end with NaN present (where NaN values
  // land is not defined). The random fills leave an empty vector as it is.

  // Mean of all values; 0 for an empty vector.
  double Mean();
  // Sum of all values; NAN for an empty vector.
  double Sum();
  // Largest (smallest) value and its first position; Max leaves X and Idx alone for an empty vector,
  // Min gives NAN and 0.
  void Max(double& X, int& Idx);
  void Min(double& X, int& Idx);
  // Product of all values; a real vector gives (product, 0), an empty one (1, 0).
  void Product(TCplx& Z);
  // Standard deviation of the real values about Mean, divisor n - 1 (0 for one value, NAN for none).
  double StdDev(double Mean);
  // Sorts Index .. Index+Len-1 ascending: reals by value, complex values in the complex order
  // (squared magnitude, then quadrant and real part). Nothing for Len <= 0 or Index < 0; raises
  // "Index+Len > Length".
  void SortAscend(int Index, int Len);
  // Median of Index .. Index+Len-1 (Len -1: Length). Raises "(Index < 0) or (Len < -1)",
  // "(Index + Len) > FLength" and, for a complex vector, "Vec.Complex <> Complex". NAN for Len 0;
  // the mean of the two middle values for an even Len.
  double Median(int Index, int Len);
  // Gaussian (uniform) values; the generator is re-seeded from the system and warmed up only when the
  // parameters changed or it is not initialised, otherwise the vector's sequence continues.
  void RandGauss(double Mean, double StdDev);
  void RandUniform(double Low, double High);
  // The next draw of either generator re-initialises it.
  void ResetRand();

  // --- Transforms (QuorbelTransforms.cpp) -----------------------------------------------------------
  // Forward transforms are unscaled, sum of x[n]·exp(-2 pi i k n / N). Lengths must be powers of two
  // (2, 4, 8, ...; raises "Length is not power of two!"); the order is kept until the length changes.
  // The half spectrum of N real values is N/2 complex values for the frequencies 0 .. N/2 - 1, the
  // term at half the sampling frequency lying in the reserve after them (CReserve()[0]), where the
  // inverse real transforms read it back.

  // In place: complex -> its transform; real N -> half spectrum (Complex set). Nothing for Length 0.
  void FFT();
  // In place: half spectrum of N/2 values (and the reserve term) -> N real values (Complex cleared);
  // scaled by 1/N unless NoScale. A half spectrum of one value (N = 2) is accepted. Nothing for
  // Length 0.
  void IRealFFT(bool NoScale);
  // Orthonormal DCT-II (DCT) and DCT-III (IDCT) of a real Vec; IDCT(DCT(x)) = x. Self is real with
  // Vec's length. Raise "TVec.DCT: Vec.Complex = True", "TVec.DCT: Self = Vec" (IDCT: "Vec.Complex =
  // True", "Self = Vec").
  void DCT(TVec* Vec);
  void IDCT(TVec* Vec);
  // Analytic signal: Self := Vec + i·H(Vec) for a real Vec of power-of-two length; the DC and the
  // half-sampling-frequency terms are removed from H. Raises "Vec.Complex = True", "Self = Vec" and
  // the order message.
  void Hilbert(TVec* Vec);
  // Self := X * H, X.Length + H.Length - 1 values, complex when either is. Raises
  // "TVec.Convolve: (Self = X) or (Self = H)" (before anything changes) and "Value < 0" for two
  // empty sources.
  void Convolve(TVec* X, TVec* H);
  // Lags values r[0 .. Lags-1] with Vec's Complex, r[k] = sum of Vec[n+k]·conj(Vec[n]) (numpy's
  // correlate), scaled by 1/N (biased), 1/(N-k) (unbiased) or not at all (normal). Raise
  // "TVec.AutoCorrBiased: Lags > Vec.Length", then "TVec.AutoCorrBiased: Self = Vec" (and likewise
  // with their own names); a negative Lags raises "Value < 0".
  void AutoCorrBiased(TVec* Vec, int Lags);
  void AutoCorrNormal(TVec* Vec, int Lags);
  void AutoCorrUnBiased(TVec* Vec, int Lags);
  // r[k] = sum of Vec1[n+k]·conj(Vec2[n]) for k = LoLag .. HiLag (numpy's correlate), complex when
  // either is. Raises "TVec.CrossCorr: HiLag <= LoLag", "TVec.CrossCorr: (Self = Vec1) or
  // (Self = Vec2)".
  void CrossCorr(TVec* Vec1, TVec* Vec2, int HiLag, int LoLag);
  // Prepares Goertz for the frequency Freq (relative to the sampling frequency) and the vector's
  // current Complex. With ConditionCheck raises "(not Complex) and (Freq >= 0.5)", "Freq >= 1)",
  // "Freq <= 0)".
  void GoertzInit(double Freq);
  // The DFT term of all values at the initialised frequency; (0, 0) for an empty vector. Raises when
  // GoertzInit ran for the other Complex.
  TCplx Goertz();
  // Self := Src[Phase], Src[Phase + Factor], ... with Src's Complex. Raises "Factor < 1",
  // "(Phase+1) >= Factor", "Phase < 0", "Self = Src".
  void DownSample(TVec* Src, int Factor, int Phase);

  // --- Streams, files and grids (QuorbelStreams.cpp, QuorbelStreamsText.cpp) -------------------------
  // The values block: Length values (two numbers each when complex) in the stored form Precision,
  // with one stream write; nothing for an empty vector. Raises the platform's write error.
  void WriteValues(TStream& Stream, TPrecision Precision, TRounding Rounding);
  // Reads Length values in the stored form Precision into the vector; answers the numbers read (a
  // complex value counts two). On a short stream the values not reached keep theirs.
  int ReadValues(TStream& Stream, TPrecision Precision);
  // Header (44 bytes), caption, values. Raises "Length > 16777216".
  void SaveToStream(TStream& Stream, TPrecision Precision, TRounding Rounding);
  // Reads a vector stream; the vector changes only when all of it was read. Raises "Error reading
  // stream!" (short header), "Wrong file format!" (no magic number, bad counts or precision) and the
  // platform's read error (short caption or values).
  void LoadFromStream(TStream& Stream);
  // SaveToStream at prDouble, rnTrunc into the file: its new version, written by the library's rule
  // for files (platform/vcl/FileReplacement.h: an existing file stays whole until the new one is
  // complete), or with Append added at the end of an existing file (a missing one is created). File
  // errors propagate.
  void SaveToFile(const std::string& FileName, bool Append);
  // LoadFromStream of the file's first stream.
  void LoadFromFile(const std::string& FileName);
  // Appends one line per value: FormatSample(ReFormat, X), FormatCplx(Z, ReFormat, ImFormat).
  void ValuesToStrings(TStrings& Strings, const std::string& ReFormat, const std::string& ImFormat);
  // Length := Strings.Count, then every line into the values. Every line is parsed first: a line
  // that does not parse raises the conversion error with the vector unchanged.
  void StringsToValues(TStrings& Strings);
  // Lines ListIndex .. ListIndex+Len-1 (Len < 0: Strings.Count) parsed with StrToCplx into the values
  // from Index on; a non-zero imaginary part makes a real vector complex first. Raises
  // "(Index < 0) or (ListIndex < 0)", "(Index + Len) > fLength", "ListIndex + Len > AList.Count" and
  // the conversion error (the vector unchanged then).
  void StringsToValues(TStrings& Strings, int ListIndex, int Index, int Len);
  // Sizes the vector from the grid (down the rows when Vertical, else along the columns, a complex value
  // taking two cells; Headers skips the first row and column) and reads it. Every cell is parsed
  // first: a cell that does not parse raises the conversion error with the vector unchanged.
  void GridToValues(TGridCells& Grid, bool IsComplex, bool Vertical, bool Headers);
  // Len values from the grid at (SrcRow, SrcCol) into the values from Index on, parsed with
  // StrToSample. Raises "(SrcRow < 0) or (SrcCol < 0) or (Index < 0) or (Len < 0)", "(Index + Len) >
  // fLength", "((SrcRow + Len) > Src.RowCount) and Vertical", "(SrcCol+(Byte(IsComplex)+1)) >
  // Src.ColCount", "(SrcRow+1) > Src.RowCount", "((SrcCol + Len) > Src.ColCount) and not Vertical".
  void GridToValues(TGridCells& Grid, int SrcRow, int SrcCol, int Index, int Len, bool IsComplex, bool Vertical);
  // The binary property "DataValues": the whole vector stream (prDouble, rnTrunc).
  void DefineProperties(TFiler& Filer) override;
  // --- End of streams ------------------------------------------------------------------------------

protected:
  TVecs();

  // The view starts Index elements (of kind AComplex) after Start, whose storage holds Avail of them.
  // Checks, in order: negative Index or Len, then Index + Len > Avail raising RangeMsg.
  void BeginView(double* Start, int64_t Avail, bool AComplex, int Index, int Len, const char* RangeMsg);
  void FireSetLength();
  void MarkFFTOrderStale() { FFFTOrderStale = true; }
  int CplxCount() const { return FComplex ? FLength : FLength / 2; }
  // Raises the element access messages; answers i.
  static int CheckIndex(int i, int64_t Count) {
    if (i > Count - 1) ERaise("Indx > Length-1");
    if (i < 0) ERaise("Indx < 0 ");
    return i;
  }
  // Copies Count elements of the current kind (memmove, so overlapping ranges are fine).
  void MoveElements(double* Dst, const double* Src, int Count) const;

  // Random generator state (flags cleared by the pool's reset; the draw re-initialises).
  bool FRandUniInit = false;
  bool FRandGausInit = false;
  TRandUniState FRandUni;
  TRandGausState FRandGaus;
  double FUniLow = 0, FUniHigh = 0, FUniSeed = 0;
  double FGausSeed = 0;
  TGoertzState FGoertz;

  // Scalar factors of vector-matrix products, restored by the pool's reset.
  TCplx FCZero = C_ZERO;
  TCplx FCOne = C_ONE;

private:
  // The storage block: aligned, zero-filled, FBlockDoubles long.
  void TakeBlock(int Capacity, bool AComplex);
  void ReleaseBlock();
  int CapacityFor(int Len) const;
  // Bytes of one value in the binary property "DataValues" (Doubles: 8, 16 when complex).
  int StreamedValueBytes() const { return Width() * 8; }

  int FLength = 0;
  bool FComplex = false;
  int FActualLength = 0;
  double* FBlock = nullptr;
  int64_t FBlockDoubles = 0;
  double* FValues = nullptr;

  bool FIsSubRange = false;
  int FSActualLength = 0;
  int FSLength = 0;
  bool FSComplex = false;
  double FViewReserve[4] = {0, 0, 0, 0};

  bool FConditionCheck = true;
  std::string FCaption;
  int FTag = 0;

  int FFFTOrder = 0;
  bool FFFTOrderStale = true;

  int FPoolSlot = -1;
  int FBlockLevel = 0;
};

class TVec0 : public TVecs {
  ZUNDRA_CLASS(TVec0, TVecs)
public:
  using TVecs::Size;
  // Takes Complex and Length of Vec (values not copied).
  TVec* Size(TVec* Vec);
  // Self := row Row of M (matrix unit).
  void GetRow(TZundra* M, int Row);


  // --- Element-wise math (QuorbelMath.cpp) ------------------------------------------------------------
  using TVecs::Add;
  using TVecs::DotProd;
  using TVecs::Mul;
  using TVecs::Offset;
  using TVecs::Ramp;
  using TVecs::Reverse;
  using TVecs::Scale;
  using TVecs::SetVal;
  using TVecs::Sub;
  // Ranged forms: Self[Index+k] op= Vec[VecIndex+k] for k < Len; Len 0 does nothing. Raise, in order,
  // "(Len <= 0) or (Index < 0) or (VecIndex < 0)" (for a negative value), "VecIndex + Len) > Vec.Length",
  // "(Index + Len) > Length", "Complex <> Vec.Complex", "Self = Vec" (ConditionCheck).
  void Mul(TVec* Vec, int VecIndex, int Index, int Len);
  void Add(TVec* Vec, int VecIndex, int Index, int Len, double Re = 1, double Im = 0);
  void Sub(TVec* Vec, int VecIndex, int Index, int Len);
  // Ranged Self *= conj(Vec); Vec's range is conjugated for the product and restored on every path.
  void ConjMul(TVec* Vec, int VecIndex, int Index, int Len);
  // Self := Num / Den, sized like Num (complex: reciprocal with the threshold 7.458340731200208e-155).
  // Raises "Num.Length <> Den.Length", "Num.Complex  <> Den.Complex", "(Self = Num) or (Self = Den)".
  void DivideVec(TVec* Num, TVec* Den);
  // Sum of Self[Index+k] * Vec[VecIndex+k] of real vectors; Len as in the complex form, Len < 1 gives NAN.
  // Raises the range messages of the complex form and "Vec.Complex or Self.Complex".
  double DotProd(TVec* Vec, int VecIndex = 0, int Index = 0, int Len = -1);
  // Ranged Self += Z (a real vector gets Z.Re). Raises "(Len <= 0) or (Index < 0)" for a negative value,
  // "(Index + Len) > Length".
  void Offset(const TCplx& Z, int Index, int Len);
  // Ranged Self *= Z (a real vector by Z.Re). Raises "(Len <= 0) or (Index < 0)", "Index+Len > Length".
  void Scale(const TCplx& Z, int Index, int Len);
  // Every value := Z (a real vector gets Z.Re).
  void SetVal(const TCplx& Z);
  // Value Index+k := Offset + Step*k ((.., 0) when complex); nothing for Len <= 0 or Index < 0.
  // Raises "Index+Len > fLength".
  void Ramp(double Offset, double Step, int Index, int Len);
  // Complex: Ln, then Scale(1/LN10) or Scale(1/Ln N). LogN raises "N = 0" also for a NaN N.
  void Log10();
  void LogN(double N);
  // Complex: sin x cosh y + i cos x sinh y; cos x cosh y - i sin x sinh y;
  // (sin 2x + i sinh 2y) / (cos 2x + cosh 2y).
  void Sin();
  void Cos();
  void Tan();
  // Self[Index+k] := Vec[VecIndex+Len-1-k]; Len 0 does nothing. Raises "(Len < 0) or (Index < 0) or
  // (VecIndex < 0)", "(Len + VecIndex) > Vec.Length", "(Len + Index) > fLength", "Vec.Complex <> Complex".
  void Reverse(TVec* Vec, int VecIndex, int Index, int Len);
  // --- End of element-wise math -------------------------------------------------------------------
  // --- Statistics (QuorbelStats.cpp) ----------------------------------------------------------------
  using TVecs::Max;
  using TVecs::Mean;
  using TVecs::Min;
  using TVecs::Product;
  // Product of all real values in index order; 1 for an empty vector.
  void Product(double& X);
  // Largest (smallest) value of Index .. Index+Len-1 and its position in the whole vector; NAN and
  // -1 for Len 0. Raise "Complex = True", "(Index < 0) or (Len < 0)", "Len+Index > Length".
  void Max(double& X, int& Idx, int Index, int Len);
  void Min(double& X, int& Idx, int Index, int Len);
  // sqrt(sum of v^2 / Len) over the range; NAN for Len 0. Raises "(Index < 0) or (Len < 0)",
  // "Len+Index > Length", "Complex = True".
  double RMS(int Index, int Len);
  // Euclidean norm of the values, real or complex; NAN for an empty vector.
  double NormL2();
  // Mean of all values of a complex vector; C_ZERO for an empty one. Raises "Complex = False".
  void Mean(TCplx& Z);

  // --- Transforms (QuorbelTransforms.cpp) -----------------------------------------------------------
  // Reduces Src (Y values) for drawing into (maximum, minimum) pairs, about Width pairs: b =
  // Trunc(Length / Width) values per pair; b <= 2 (or Width <= 0) copies Src (and X into NX).
  // Uniform: pairs of b consecutive values, the rest in a last pair; NX (when X and NX are given)
  // := X[0] + k·b/2. X,Y form (Uniform clear): the X range is cut into Length/2 equal intervals and
  // every interval holding values gives one pair, in increasing X order, NX the interval's X
  // positions; a constant X gives one pair. Self and NX end with equal lengths of at most
  // 2·ceil(Length/b). Raise "Index+Len > Src.Length", "Src.Complex = True"; the X,Y form first
  // "(X = nil) or (NX = nil)" and "SrcX.Length <> SrcY.Length".
  void PixelDownSample(int Width, TVec* Src, TVec* X, TVec* NX, bool Uniform);

protected:
  TVec0() = default;
};

class TVec1 : public TVec0 {
  ZUNDRA_CLASS(TVec1, TVec0)
public:
  using TVec0::Copy;
  using TVec0::GetRow;
  using TVec0::Resize;
  // Size(Len, Vec.Complex), copies the first min(Vec.Length, Len) values; the rest zeroed when ZeroIt.
  void Resize(TVec* Vec, int Len, bool ZeroIt);
  // Self := Vec1 followed by Vec2. Always raises "Vec1.Complex <> Vec2.Complex", "Self = Vec1", "Self = Vec2".
  void Copy(TVec* Vec1, TVec* Vec2);
  // Copies Len values of row Row of M from column Col into Self from Index (matrix unit).
  void GetRow(TZundra* M, int Row, int Col, int Index, int Len);


  // --- Element-wise math (QuorbelMath.cpp) ------------------------------------------------------------
  using TVec0::DivideVec;
  using TVec0::Mul;
  using TVec0::Offset;
  using TVec0::Ramp;
  using TVec0::Scale;
  using TVec0::SetVal;
  // Self[Index+k] := Vec1[Vec1Index+k] * Vec2[Vec2Index+k]. Raises, in order, "(Len <= 0) or (Index < 0) or
  // (Vec1Index < 0) or (Vec2Index < 0)" (negative value), "(Vec1Index + Len) > Vec1.Length",
  // "(Vec2Index + Len) > Vec2.Length", "(Index + Len) > Length", "Vec1.Complex  <> Vec2.Complex",
  // "Complex <> Vec1.Complex", "(Self = Vec1) or (Self = Vec2)" (ConditionCheck).
  void Mul(TVec* Vec1, TVec* Vec2, int Vec1Index, int Vec2Index, int Index, int Len);
  // Self := Self / Vec. Raises "Vec.Length <> Length", "Vec.Complex  <> Complex", "(Self = Vec)".
  void DivideVec(TVec* Vec);
  // Ranged Self += X (complex: X added to both parts) and Self *= X. Raise "(Len <= 0) or (Index < 0)"
  // for a negative value, "(Index + Len) > Length" / "Index+Len > Length".
  void Offset(double X, int Index, int Len);
  void Scale(double X, int Index, int Len);
  // Ranged fill with X ((X, 0) when complex); nothing for Len <= 0 or Index < 0; raises "Index+Len > Length".
  void SetVal(double X, int Index, int Len);
  // Value i := Offset + Step*i ((.., 0) when complex).
  void Ramp(double Offset, double Step);
  // --- End of element-wise math -------------------------------------------------------------------
  // --- Statistics (QuorbelStats.cpp) ----------------------------------------------------------------
  using TVec0::Max;
  using TVec0::Mean;
  using TVec0::Min;
  using TVec0::Product;
  using TVecs::RandGauss;
  using TVecs::RandUniform;
  using TVecs::StdDev;
  // Product of the real values Index .. Index+Len-1; 1 for Len 0. Raises "Complex = True",
  // "(Index < 0) or (Len < 0)", "Index+Len > Length".
  void Product(double& X, int Index, int Len);
  // Mean of the complex values of the range; C_ZERO for Len <= 0 or Index < 0. Raises
  // "Index + Len > Length", "Complex = False".
  void Mean(TCplx& Z, int Index, int Len);
  // Largest (smallest) complex value of the range in the complex order, first one of equals; answers
  // its position in the whole vector. C_NAN and 0 for Len 0. Raise "Complex = False",
  // "(Index < 0) or (Len < 0)", "Len+Index > Length".
  int Max(TCplx& Z, int Index, int Len);
  int Min(TCplx& Z, int Index, int Len);
  // Standard deviation of the complex values about Mean: sqrt(sum |v - Mean|^2 / (n - 1)) (0 for one
  // value, NAN for none). Raises "Complex = False".
  double StdDev(const TCplx& Mean);
  // Continue the vector's sequence; an uninitialised generator starts at (0, 1) with a system seed.
  void RandGauss();
  void RandUniform();

protected:
  TVec1() = default;
};

// The vector every interface takes and returns.
class TVec : public TVec1 {
  ZUNDRA_CLASS(TVec, TVec1)
public:
  TVec() = default;

  using TVec1::Copy;
  using TVec1::SetSubRange;
  // Copies Len values of Vec from VecIndex into Self from Index; Self keeps its size. Raises
  // "Len < 0 or Index < 0 VecIndex < 0", "Index+Len > Length", "VecIndex+Len > Vec.Length",
  // "Vec.Complex <> Complex".
  void Copy(TVec* Vec, int VecIndex, int Index, int Len);
  // Makes the vector a view of Len elements of M's values from element Index, with M's Complex; a
  // negative Len means all of them. Raises "(Index + Len) > Src.Length" (matrix unit).
  void SetSubRange(TZundra* M, int Index, int Len);

  // --- Element-wise math (QuorbelMath.cpp) ------------------------------------------------------------
  using TVec1::Abs;
  using TVec1::Add;
  using TVec1::ConjMul;
  using TVec1::Cos;
  using TVec1::Divide;
  using TVec1::ExtendToComplex;
  using TVec1::Inv;
  using TVec1::Mag;
  using TVec1::Mul;
  using TVec1::Offset;
  using TVec1::Scale;
  using TVec1::SetVal;
  using TVec1::SetZero;
  using TVec1::Sin;
  using TVec1::Sqr;
  using TVec1::Sqrt;
  using TVec1::Sub;
  using TVec1::Tan;
  // Self := Vec1 op Vec2, sized like Vec1. Mul: complex when either is; raises "Vec1.Length <> Vec2.Length",
  // "(Self = Vec1) or (Self = Vec2)". Add, Sub: raise also "Vec1.Complex <> Vec2.Complex" (Sub:
  // "Vec1.Complex  <> Vec2.Complex").
  void Mul(TVec* Vec1, TVec* Vec2);
  void Add(TVec* Vec1, TVec* Vec2);
  void Sub(TVec* Vec1, TVec* Vec2);
  // Self := Vec1 * conj(Vec2). Raises "Vec1.Length <> Vec2.Length", "(Self = Vec1) or (Self = Vec2)".
  void ConjMul(TVec* Vec1, TVec* Vec2);
  // Self := Vec1 * InvThresh(Vec2). Raises "Vec1.Length <> Vec2.Length", "Vec1.Complex  <> Vec2.Complex",
  // "(Self = Vec1) or (Self = Vec2)".
  void Divide(TVec* Vec1, TVec* Vec2, double Threshold);
  // Self += Z; a real vector becomes complex (v + Z.Re, Z.Im).
  void Offset(const TCplx& Z);
  // Self *= Z; a real vector becomes complex (v*Z.Re, v*Z.Im); no work on a complex one for Z = (1, 0).
  void Scale(const TCplx& Z);
  // Self := InvThresh(Vec), sized like Vec (Threshold as given also for complex).
  void Inv(TVec* Vec, double Threshold);
  // Ranged fill with Z (a real vector gets Z.Re); nothing for Len <= 0 or Index < 0. Raises "Index+Len > Length".
  void SetVal(const TCplx& Z, int Index, int Len);
  // Ranged zero fill; nothing for Len <= 0 or Index < 0. Raises "Len + Index > Length".
  void SetZero(int Index, int Len);
  // Self real := |Vec|. Raises "Self = Vec".
  void Abs(TVec* Vec);
  // Ranged |Vec| and magnitudes into a real Self. Raise, in order, "Vec.Length = 0" (ConditionCheck),
  // "VecIndex + Len) > Vec.Length", "(Index + Len) > Length", "(Len <= 0) or (Index < 0) or (VecIndex < 0)"
  // (for a negative value; Len 0 does nothing), "Self = Vec" (ConditionCheck), "Complex = True" (Self
  // complex); Mag also "Vec.Complex = False".
  void Abs(TVec* Vec, int VecIndex, int Index, int Len);
  void Mag(TVec* Vec, int VecIndex, int Index, int Len);
  // Ranged squares. Raises "(Len < 0) or (Index < 0) or (VecIndex < 0)", "VecIndex + Len) > Vec.Length",
  // "(Index + Len) > Length", "Complex <> Vec.Complex", "Self = Vec" (ConditionCheck).
  void Sqr(TVec* Vec, int VecIndex, int Index, int Len);
  // Self := sqrt(Vec), sin(Vec), tan(Vec), sized like Vec.
  void Sqrt(TVec* Vec);
  void Sin(TVec* X);
  void Tan(TVec* X);
  // Self[Index+k] := sin / cos of X[XIndex+k]; nothing for XIndex < 0, Index < 0 or Len <= 0. Raises
  // "XIndex + Len) > X.Length", "(Index + Len) > Length", "Complex <> X.Complex".
  void Sin(TVec* X, int XIndex, int Index, int Len);
  void Cos(TVec* X, int XIndex, int Index, int Len);
  // A real vector of angles becomes complex (cos x, sin x). Raises "Complex = True" for a complex one.
  void Expj();
  // Self complex := (cos w, sin w) of a real Omega. Raises "Self = Omega", "Omega.Complex := True".
  void Expj(TVec* Omega);
  // Ranged form; nothing for OmegaIndex < 0, Index < 0 or Len <= 0. Raises "Self = Omega",
  // "OmegaIndex + Len) > Omega.Length", "(Index + Len) > Length", "Omega.Complex := True", "Complex = False".
  void Expj(TVec* Omega, int OmegaIndex, int Index, int Len);
  // Self := Vec made complex as ExtendToComplex(Zeros) does (a complex Vec is copied). Raises "Self = Src".
  void ExtendToComplex(TVec* Vec, bool Zeros);
  // --- End of element-wise math -------------------------------------------------------------------
  // --- Statistics (QuorbelStats.cpp) ----------------------------------------------------------------
  using TVec1::Max;
  using TVec1::Mean;
  using TVec1::Min;
  using TVec1::RandGauss;
  using TVec1::RandUniform;
  using TVec1::Sum;
  // Largest (smallest) value; NAN for an empty vector. Raise "Complex = True".
  double Max();
  double Min();
  // X := mean of Index .. Index+Len-1; 0 for Len 0. Raises "Complex = True",
  // "(Index < 0) or (Len < 0)", "Index+Len > Length".
  void Mean(double& X, int Index, int Len);
  // X := sum of Index .. Index+Len-1; X unchanged for Len 0 and for a negative Index or Len. Raises
  // "Index+Len > Length" and, with ConditionCheck, "Complex = True".
  void Sum(double& X, int Index, int Len);
  // With an explicit seed: re-initialised (without warm-up) when the seed or the parameters differ
  // from the last ones or the generator is not initialised, so a fresh vector repeats a sequence.
  void RandGauss(double Seed, double Mean, double StdDev);
  void RandUniform(double Seed, double Low, double High);

  // --- Transforms (QuorbelTransforms.cpp) -----------------------------------------------------------
  using TVec1::FFT;
  using TVec1::IRealFFT;
  // Self := transform of Vec: complex Vec.Length values, or the half spectrum of a real Vec.
  // Raises "Self = Vec", then (Self already sized) the order message for Vec.
  void FFT(TVec* Vec);
  // Self := inverse transform of the complex Vec, scaled by 1/N unless NoScale. Raises the order
  // message and "Vec.Complex = False".
  void IFFT(TVec* Vec, bool NoScale);
  // Self := the 2·Vec.Length real values of the half spectrum Vec (its reserve term included); Vec is
  // left as it was. Raises "Vec.Complex = False", "Self = Vec", then (Self already sized) the order
  // message.
  void IRealFFT(TVec* Vec, bool NoScale);
};

// For the span of a primitive call that reads or writes the four Doubles just past a view's values,
// puts the view's private reserve there and gives the parent's values back afterwards, so the parent
// is untouched and the view's reserve holds what the call wrote. Does nothing for a vector on its own
// storage. The vector may change Length and Complex inside the scope, not its storage.
class TViewReserveScope {
public:
  explicit TViewReserveScope(TVecs& V);
  ~TViewReserveScope();
  TViewReserveScope(const TViewReserveScope&) = delete;
  TViewReserveScope& operator=(const TViewReserveScope&) = delete;

private:
  double* FPastValues;
  double* FReserve;
};

// Lend a vector's values without copying; always paired with Dismiss.
void Enlist(TVec* Vec, std::span<double>& A);
void Enlist(TVec* Vec, std::span<TCplx>& A);
void Enlist(TVec* Vec1, TVec* Vec2, std::span<TCplx>& A1, std::span<TCplx>& A2);
void Dismiss(std::span<double>& A);
void Dismiss(std::span<TCplx>& A);
void Dismiss(std::span<TCplx>& A1, std::span<TCplx>& A2);

// --- Object pool ---------------------------------------------------------------------------------------

using TCacheVec = TCacheItem<TVec>;
// When set, QuorbelFinalize reports vectors or matrices still taken from the pools ("Memory leak
// detected. ..."). Off; nothing in the library sets it.
extern bool DetectLeaks;
// The lock of both pools and the vector pool ("VecCache").
TPoolLock& PoolLock();
TObjectPool<TVec>& VecCache();

// Take temporary vectors, first argument first: real, Length 0, ConditionCheck set, distinct from every
// other vector taken. Return them with FreeIt only.
void CreateIt(TVec*& V);
void CreateIt(TVec*& V1, TVec*& V2);
void CreateIt(TVec*& V1, TVec*& V2, TVec*& V3);
void CreateIt(TVec*& V1, TVec*& V2, TVec*& V3, TVec*& V4);
// Give them back, last argument first; each variable becomes nil, a nil one is skipped, a vector made
// outside the pool is destroyed.
void FreeIt(TVec*& V);
void FreeIt(TVec*& V1, TVec*& V2);
void FreeIt(TVec*& V1, TVec*& V2, TVec*& V3);
void FreeIt(TVec*& V1, TVec*& V2, TVec*& V3, TVec*& V4);
// Re-sizes the vector pool to Count vectors of capacity Elements and sets VecCacheElements. Raises
// "VecCache[i] = Used" (nothing destroyed then). Runs without the lock, while no other thread uses the pool.
void SetVecCacheSize(int Count, int Elements);

// True for N = 2, 4, 8, ...; False for N <= 1.
bool IsPowerOfTwo(int N);

// The matrix half of the unit.
#include "core/QuorbelMatrix.h"
