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

#include "core/ObjectPool.h"
#include "core/ScalarMath.h"
#include "platform/vcl/Classes.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <utility>

class TZundra;
class TVec;

// Every vector's capacity is at least this many real values (half as many complex ones). Set only by
// SetVecCacheSize; 0 until the pool is sized.
extern int VecCacheElements;

// State records of a vector's uniform and Gaussian generators and of its Goertzel filter, filled and
// used by the signal primitives. The Gaussian record begins with its mean and standard deviation.
struct TRandUniState {
  double Low = 0;
  double High = 0;
  uint64_t Gen[2] = {0, 0};
};
struct TRandGausState {
  double Mean = 0;
  double StdDev = 0;
  uint64_t Gen[2] = {0, 0};
  double Spare = 0;
  bool HasSpare = false;
};
struct TGoertzState {
  double Freq = 0;
  bool Complex = false;
  TCplx S1{0, 0};
  TCplx S2{0, 0};
};

// All state and most methods of the vector. Not created on its own: every vector is a TVec.
// Published, in this order (Complex is read before Length): Complex, ConditionCheck, Caption, Length, Tag.
class TVecs : public TPersistent {
  ZUNDRA_CLASS(TVecs, TPersistent)

  ~TVecs() override;
  TVecs(const TVecs&) = delete;
  TVecs& operator=(const TVecs&) = delete;

  // --- Size and shape -------------------------------------------------------------------------

  int Length() const { return FLength; }
  // Raises "Value < 0", and "IsSubRange = True!" for a different length on a view. A length change keeps
  // the values only while the capacity stays; fires OnSetLength when the length changed.
  void SetLength(int Value);
  bool Complex() const { return FComplex; }
  // Reinterprets the storage in place (real 5 -> complex 2 -> real 4); fires OnSetLength on a change.
  void SetComplex(bool Value);
  int ActualLength() const { return FActualLength; }
  // Capacity in current elements, rounded up to even; a new block when it changes (values not kept).
  // Raises "SetActualLength: Value < 0" and, on a view, "IsSubRange = True!".
  void SetActualLength(int Value);
  // SetComplex(AComplex) then SetLength(Len); the third flag has no effect. Returns the vector.
  TVec* Size(int Len, bool AComplex, bool Unused = false);
  // Changes Length keeping the first min(old Length, Len) values; new values zeroed when ZeroIt.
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
  static void SetPoolElements(int Elements) { VecCacheElements = Elements; }

protected:
  TVecs();

  // The view starts Index elements (of kind AComplex) after Start, whose storage holds Avail of them.
  // Checks, in order: negative Index or Len, then Index + Len > Avail raising RangeMsg.
  void BeginView(double* Start, int64_t Avail, bool AComplex, int Index, int Len, const char* RangeMsg);
  void FireSetLength();
  void MarkFFTOrderStale() { FFFTOrderStale = true; }
  int DoubleCount() const { return FComplex ? 2 * FLength : FLength; }
  int CplxCount() const { return FComplex ? FLength : FLength / 2; }
  // Raises the element access messages; answers i.
  static int CheckIndex(int i, int Count) {
    if (i > Count - 1) ERaise("Indx > Length-1");
    if (i < 0) ERaise("Indx < 0 ");
    return i;
  }
  // Copies Count elements of the current kind (memmove, so overlapping ranges are fine).
  void MoveElements(double* Dst, const double* Src, int Count) const;
  static void NilCheck(const void* P, const char* Msg) {
    if (P == nullptr) ERaise(Msg);
  }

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

  using TVecs::Size;
  // Takes Complex and Length of Vec (values not copied).
  TVec* Size(TVec* Vec);
  // Self := row Row of M (matrix unit).
  void GetRow(TZundra* M, int Row);

protected:
  TVec0() = default;
};

class TVec1 : public TVec0 {
  ZUNDRA_CLASS(TVec1, TVec0)

  using TVec0::Copy;
  using TVec0::GetRow;
  using TVec0::Resize;
  // Size(Len, Vec.Complex), copies the first min(Vec.Length, Len) values; the rest zeroed when ZeroIt.
  void Resize(TVec* Vec, int Len, bool ZeroIt);
  // Self := Vec1 followed by Vec2. Always raises "Vec1.Complex <> Vec2.Complex", "Self = Vec1", "Self = Vec2".
  void Copy(TVec* Vec1, TVec* Vec2);
  // Copies Len values of row Row of M from column Col into Self from Index (matrix unit).
  void GetRow(TZundra* M, int Row, int Col, int Index, int Len);

protected:
  TVec1() = default;
};

// The vector every interface takes and returns.
class TVec : public TVec1 {
  ZUNDRA_CLASS(TVec, TVec1)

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
// When set, vectors still taken from the pool at exit are reported ("Memory leak detected. ...", on
// stderr, since nothing can be raised at exit). Off; nothing in the library sets it.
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
