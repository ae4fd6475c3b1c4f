// Reductions, sorting, median and the random fills of the vector.
//
// Choices: the extrema keep the first of equal values, and a NaN takes part in the
// comparisons as it is (a NaN in first place stays the result); the standard deviations divide by
// n - 1; the system seeds come from one generator of this unit seeded from the clock on first use and
// shared under a lock.

#include "core/Quorbel.h"
#include "core/QuorbelPooled.h"
#include "platform/pellan/PellanRandom.h"
#include "platform/pellan/PellanStats.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <random>
#include <utility>

namespace {

// --- Checks ---------------------------------------------------------------------------------------------

void RequireReal(const TVecs* V) {
  if (V->Complex()) ERaise("Complex = True");
}

void RequireComplex(const TVecs* V) {
  if (!V->Complex()) ERaise("Complex = False");
}

void RequireRange(const TVecs* V, int Index, int Len, const char* RangeMsg) {
  // Len may be zero, so an empty range that starts at Length passes. The sum is taken in 64 bits
  // so a large Index plus Len cannot wrap. Example: Length 10, Index 8, Len 3 gives 11 > 10 and
  // raises RangeMsg.
  if (Index < 0 || Len < 0) ERaise("(Index < 0) or (Len < 0)");
  if (static_cast<int64_t>(Index) + Len > V->Length()) ERaise(RangeMsg);
}

// --- Loops ----------------------------------------------------------------------------------------------

double ProductOf(const double* A, int N) {
  // An empty range gives 1, the empty product, and TVecs::Product and TVec0::Product pass Length 0
  // straight through.
  double p = 1;
  for (int i = 0; i < N; ++i) p *= A[i];
  return p;
}

// The sum times 1/N, N >= 1.
TCplx CplxMean(const TCplx* A, int N) {
  TCplx s = C_ZERO;
  for (int i = 0; i < N; ++i) {
    s.Re += A[i].Re;
    s.Im += A[i].Im;
  }
  // The sum is scaled by the reciprocal, so N = 0 would make an infinite factor; both callers
  // return before reaching here with an empty range.
  return CMul(s, 1.0 / N);
}

double SqrMag(const TCplx& Z) { return Z.Re * Z.Re + Z.Im * Z.Im; }

// Complex extremum in the complex order: each squared magnitude computed once; equal keys go to the
// quadrant and real-part rule; exact equals keep the earlier value.
int CplxExtremumOf(const TCplx* A, int N, bool Larger) {
  // Starts from A[0], so N must be at least 1; TVec1::Max and TVec1::Min return early on Len == 0.
  int b = 0;
  double kb = SqrMag(A[0]);
  for (int i = 1; i < N; ++i) {
    const double k = SqrMag(A[i]);
    // The strict comparisons keep the earlier index on ties. With (3,4) at 0 and (0,5) at 1, both
    // keys are 25, and index 1 replaces index 0 only if Bigger (or Smaller) says so.
    const bool wins = Larger ? (k > kb || (k == kb && Bigger(A[i], A[b])))
                             : (k < kb || (k == kb && Smaller(A[i], A[b])));
    if (wins) {
      b = i;
      kb = k;
    }
  }
  return b;
}

// --- Quicksort ----------------------------------------------------------------------------------------
// Pivot at the middle, scans that stop at values not below (above) it, exchange, recursion on the
// smaller part and a loop on the larger. A scan never leaves the range: the pivot stops the first
// scans, exchanged values stop the later ones, and a NaN stops both (it compares neither way).

struct TRealSorter {
  double* A;
  double Pivot = 0;
  // Pivot is a copy of the value, so later exchanges that move A[i] do not change what the scans
  // compare against.
  void SetPivot(int i) { Pivot = A[i]; }
  bool Below(int i) const { return A[i] < Pivot; }
  bool Above(int i) const { return A[i] > Pivot; }
  void Exchange(int i, int j) { std::swap(A[i], A[j]); }
};

// Keys are the squared magnitudes; equal keys compare by the complex order's quadrant rule.
struct TCplxSorter {
  TCplx* A;
  double* Key;
  TCplx Pivot{0, 0};
  double PivotKey = 0;
  void SetPivot(int i) {
    Pivot = A[i];
    PivotKey = Key[i];
  }
  bool Below(int i) const { return Key[i] < PivotKey || (Key[i] == PivotKey && Smaller(A[i], Pivot)); }
  bool Above(int i) const { return Key[i] > PivotKey || (Key[i] == PivotKey && Bigger(A[i], Pivot)); }
  void Exchange(int i, int j) {
    std::swap(A[i], A[j]);
    std::swap(Key[i], Key[j]);
  }
};

template <class S>
void QuickSort(S& Sorter, int Lo, int Hi) {
  while (Lo < Hi) {
    // Example: Lo 0 and Hi 5 pick index 2 as the pivot; writing Lo + (Hi - Lo) / 2 avoids
    // overflowing Lo + Hi.
    Sorter.SetPivot(Lo + (Hi - Lo) / 2);
    int i = Lo, j = Hi;
    do {
      while (Sorter.Below(i)) ++i;
      while (Sorter.Above(j)) --j;
      // The case i == j is exchanged too, which moves both indices past the meeting point, so the
      // do-while ends and the parts Lo..j and i..Hi do not overlap.
      if (i <= j) {
        Sorter.Exchange(i, j);
        ++i;
        --j;
      }
    } while (i <= j);
    // Recursing only into the smaller part keeps the stack depth near log2 of the length. Example:
    // j - Lo = 2 and Hi - i = 10 sort Lo..j by recursion and continue the loop with Lo = i.
    if (j - Lo < Hi - i) {
      if (Lo < j) QuickSort(Sorter, Lo, j);
      Lo = i;
    } else {
      if (i < Hi) QuickSort(Sorter, i, Hi);
      Hi = j;
    }
  }
}

void SortReal(double* A, int N) {
  TRealSorter s{A};
  QuickSort(s, 0, N - 1);
}

// --- System seeds -------------------------------------------------------------------------------------

// The platform's random integer in 0 .. Range-1.
int SystemRandom(int Range) {
  static std::mutex lock;
  // Function-local statics are initialised once, safely across threads; the clock count is cut to
  // 32 bits for the seed.
  static std::mt19937 gen(static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()));
  // mt19937 has no locking of its own, so the lock serialises every draw from the shared
  // generator. Range must be at least 1, since the distribution needs 0 <= Range - 1.
  std::lock_guard<std::mutex> guard(lock);
  return std::uniform_int_distribution<int>(0, Range - 1)(gen);
}

// The result runs from 65536 up to 2147418110 + 65536 = 2147483646, one below the largest int32.
double SystemSeed() { return static_cast<double>(SystemRandom(2147418111)) + 65536.0; }

// --- Random fills ----------------------------------------------------------------------------------------

void FillUni(TVecs* V, TRandUniState& S, int N) {
  // N counts elements: complex vectors receive N complex values in CValues, real vectors N doubles
  // in Values.
  if (V->Complex())
    nspzbRandUni(&S, V->CValues(), N);
  else
    nspdbRandUni(&S, V->Values(), N);
}

void FillGaus(TVecs* V, TRandGausState& S, int N) {
  if (V->Complex())
    nspzbRandGaus(&S, V->CValues(), N);
  else
    nspdbRandGaus(&S, V->Values(), N);
}

// After a system seeding: c = 100 + random(100), then c div Length + 1 whole fills and one fill of
// c mod Length values, all overwritten later. Length >= 1.
template <class Fill>
void WarmUp(TVecs* V, Fill F) {
  const int len = V->Length();
  const int c = 100 + SystemRandom(100);
  // Example: Length 30 and c = 157 give 157 / 30 + 1 = 6 whole fills, then one fill of 157 mod 30
  // = 7 values. Callers return on Length 0 first, so the division is defined.
  for (int k = 0; k < c / len + 1; ++k) F(len);
  F(c % len);
}

}  // namespace

// --- TVecs -------------------------------------------------------------------------------------------------

double TVecs::Mean() {
  RequireReal(this);
  return nspdMean(Values(), Length());
}

double TVecs::Sum() {
  RequireReal(this);
  if (Length() == 0) return NAN;
  // The sum is rebuilt from the mean: 4 values with mean 2.5 give 10. Unlike the empty product, an
  // empty sum is NaN.
  return nspdMean(Values(), Length()) * Length();
}

void TVecs::Max(double& X, int& Idx) {
  RequireReal(this);
  if (Length() == 0) return;
  X = nspdMaxExt(Values(), Length(), &Idx);
}

void TVecs::Min(double& X, int& Idx) {
  RequireReal(this);
  if (Length() == 0) {
    X = NAN;
    Idx = 0;
    return;
  }
  X = nspdMinExt(Values(), Length(), &Idx);
}

void TVecs::Product(TCplx& Z) {
  if (!Complex()) {
    Z = {ProductOf(Values(), Length()), 0};
    return;
  }
  TCplx p = C_ONE;
  const TCplx* a = CValues();
  for (int i = 0; i < Length(); ++i) p = CMul(p, a[i]);
  Z = p;
}

// The caller supplies Mean; it is not computed here. Example: values 1 and 3 with Mean 2 give s =
// 2 and sqrt(2 / 1) ≈ 1.414.
double TVecs::StdDev(double Mean) {
  RequireReal(this);
  const int n = Length();
  if (n == 0) return NAN;
  // One value returns 0 instead of dividing by n - 1 = 0.
  if (n == 1) return 0;
  const double* a = Values();
  double s = 0;
  for (int i = 0; i < n; ++i) s += (a[i] - Mean) * (a[i] - Mean);
  return std::sqrt(s / (n - 1));
}

void TVecs::SortAscend(int Index, int Len) {
  // A negative Index or a non-positive Len returns without sorting or raising, unlike Median,
  // which raises on negatives.
  if (Len <= 0 || Index < 0) return;
  if (static_cast<int64_t>(Index) + Len > Length()) ERaise("Index+Len > Length");
  if (!Complex()) {
    SortReal(Values() + Index, Len);
    return;
  }
  TPooled<TVec> keys;
  // The keys live in a pooled temporary, one squared magnitude per element, computed once before
  // sorting.
  keys->SetLength(Len);
  TCplx* a = CValues() + Index;
  double* k = keys->Values();
  for (int i = 0; i < Len; ++i) k[i] = SqrMag(a[i]);
  TCplxSorter s{a, k};
  QuickSort(s, 0, Len - 1);
}

double TVecs::Median(int Index, int Len) {
  if (Len == -1) Len = Length();
  if (Index < 0 || Len < 0) ERaise("(Index < 0) or (Len < -1)");
  if (static_cast<int64_t>(Index) + Len > Length()) ERaise("(Index + Len) > FLength");
  if (Len == 0) return NAN;
  if (Complex()) ERaise("Vec.Complex <> Complex");
  TPooled<TVec> t;
  t->SetLength(Len);
  double* a = t->Values();
  std::copy(Values() + Index, Values() + Index + Len, a);
  SortReal(a, Len);
  if (Len % 2 == 1) return a[Len / 2];
  // Example: sorted 1, 2, 5, 9 (Len 4) gives (2 + 5) * 0.5 = 3.5, and an odd Len 5 returns a[2].
  return (a[Len / 2 - 1] + a[Len / 2]) * 0.5;
}

void TVecs::RandGauss(double Mean, double StdDev) {
  if (Length() == 0) return;
  // The state is reseeded from the system on first use or when Mean or StdDev differ from
  // FRandGaus.Mean or FRandGaus.StdDev. Otherwise successive calls continue one random sequence.
  if (FRandGaus.Mean != Mean || FRandGaus.StdDev != StdDev || !FRandGausInit) {
    nspdRandGausInit(SystemSeed(), Mean, StdDev, &FRandGaus);
    WarmUp(this, [this](int n) { FillGaus(this, FRandGaus, n); });
    FRandGausInit = true;
  }
  FillGaus(this, FRandGaus, Length());
}

void TVecs::RandUniform(double Low, double High) {
  if (Length() == 0) return;
  // FUniLow and FUniHigh record the bounds of the last seeding for this comparison; a change of
  // either reseeds and warms up again.
  if (Low != FUniLow || !FRandUniInit || FUniHigh != High) {
    FUniLow = Low;
    FUniHigh = High;
    nspdRandUniInit(SystemSeed(), Low, High, &FRandUni);
    WarmUp(this, [this](int n) { FillUni(this, FRandUni, n); });
    FRandUniInit = true;
  }
  FillUni(this, FRandUni, Length());
}

void TVecs::ResetRand() {
  // Clearing both flags makes the next random fill of either kind seed its state again.
  FRandUniInit = false;
  FRandGausInit = false;
}

// --- TVec0 --------------------------------------------------------------------------------------------------

void TVec0::Product(double& X) {
  RequireReal(this);
  X = ProductOf(Values(), Length());
}

void TVec0::Max(double& X, int& Idx, int Index, int Len) {
  RequireReal(this);
  RequireRange(this, Index, Len, "Len+Index > Length");
  if (Len == 0) {
    X = NAN;
    Idx = -1;
    return;
  }
  X = nspdMaxExt(Values() + Index, Len, &Idx);
  // nspdMaxExt reports an index within the slice, and adding Index makes it absolute. Example:
  // Index 5 and a slice index 2 give 7. An empty range reports Idx -1 and NaN.
  Idx += Index;
}

void TVec0::Min(double& X, int& Idx, int Index, int Len) {
  RequireReal(this);
  RequireRange(this, Index, Len, "Len+Index > Length");
  if (Len == 0) {
    X = NAN;
    Idx = -1;
    return;
  }
  X = nspdMinExt(Values() + Index, Len, &Idx);
  Idx += Index;
}

double TVec0::RMS(int Index, int Len) {
  RequireRange(this, Index, Len, "Len+Index > Length");
  RequireReal(this);
  if (Len == 0) return NAN;
  // RMS is the L2 norm over sqrt(Len): values 3 and 4 give 5 / sqrt(2) ≈ 3.536.
  return nspdNorm(Values() + Index, Len, NSP_L2) / std::sqrt(double(Len));
}

double TVec0::NormL2() {
  if (Length() == 0) return NAN;
  return Complex() ? nspzNorm(CValues(), Length(), NSP_L2) : nspdNorm(Values(), Length(), NSP_L2);
}

void TVec0::Mean(TCplx& Z) {
  RequireComplex(this);
  if (Length() == 0) {
    Z = C_ZERO;
    return;
  }
  Z = CplxMean(CValues(), Length());
}

// --- TVec1 --------------------------------------------------------------------------------------------------

void TVec1::Product(double& X, int Index, int Len) {
  RequireReal(this);
  RequireRange(this, Index, Len, "Index+Len > Length");
  X = ProductOf(Values() + Index, Len);
}

void TVec1::Mean(TCplx& Z, int Index, int Len) {
  // A non-positive Len or a negative Index yields zero without raising; the range is checked
  // before the complex kind.
  if (Len <= 0 || Index < 0) {
    Z = C_ZERO;
    return;
  }
  if (static_cast<int64_t>(Index) + Len > Length()) ERaise("Index + Len > Length");
  RequireComplex(this);
  Z = CplxMean(CValues() + Index, Len);
}

int TVec1::Max(TCplx& Z, int Index, int Len) {
  RequireComplex(this);
  RequireRange(this, Index, Len, "Len+Index > Length");
  if (Len == 0) {
    Z = C_NAN;
    return 0;
  }
  // The extremum's slice index is shifted by Index, so the returned position and Z refer to the
  // whole vector; an empty range gives C_NAN and 0.
  const int i = Index + CplxExtremumOf(CValues() + Index, Len, true);
  Z = CValues()[i];
  return i;
}

int TVec1::Min(TCplx& Z, int Index, int Len) {
  RequireComplex(this);
  RequireRange(this, Index, Len, "Len+Index > Length");
  if (Len == 0) {
    Z = C_NAN;
    return 0;
  }
  const int i = Index + CplxExtremumOf(CValues() + Index, Len, false);
  Z = CValues()[i];
  return i;
}

double TVec1::StdDev(const TCplx& Mean) {
  RequireComplex(this);
  const int n = Length();
  if (n == 0) return NAN;
  if (n == 1) return 0;
  const TCplx* a = CValues();
  double s = 0;
  for (int i = 0; i < n; ++i) s += SqrMag(CSub(a[i], Mean));
  return std::sqrt(s / (n - 1));
}

void TVec1::RandGauss() {
  if (Length() == 0) return;
  // The parameters are fixed at 0 and 1, so only the first call, or one after ResetRand, seeds and
  // warms up.
  if (!FRandGausInit) {
    nspdRandGausInit(SystemSeed(), 0, 1, &FRandGaus);
    WarmUp(this, [this](int n) { FillGaus(this, FRandGaus, n); });
    FRandGausInit = true;
  }
  FillGaus(this, FRandGaus, Length());
}

void TVec1::RandUniform() {
  if (Length() == 0) return;
  if (!FRandUniInit) {
    nspdRandUniInit(SystemSeed(), 0, 1, &FRandUni);
    WarmUp(this, [this](int n) { FillUni(this, FRandUni, n); });
    FRandUniInit = true;
  }
  FillUni(this, FRandUni, Length());
}

// --- TVec -------------------------------------------------------------------------------------------------

double TVec::Max() {
  RequireReal(this);
  if (Length() == 0) return NAN;
  return nspdMax(Values(), Length());
}

double TVec::Min() {
  RequireReal(this);
  if (Length() == 0) return NAN;
  return nspdMin(Values(), Length());
}

void TVec::Mean(double& X, int Index, int Len) {
  RequireReal(this);
  RequireRange(this, Index, Len, "Index+Len > Length");
  X = nspdMean(Values() + Index, Len);
}

void TVec::Sum(double& X, int Index, int Len) {
  // A negative or zero Len leaves X unchanged, and the real check runs only when ConditionCheck()
  // is set.
  if (Index < 0 || Len < 0 || Len == 0) return;
  if (static_cast<int64_t>(Index) + Len > Length()) ERaise("Index+Len > Length");
  if (ConditionCheck()) RequireReal(this);
  X = nspdMean(Values() + Index, Len) * Len;
}

void TVec::RandGauss(double Seed, double Mean, double StdDev) {
  if (Length() == 0) return;
  // A changed Seed, Mean or StdDev reseeds from Seed with no warm-up. Calling again with the same
  // arguments continues the existing sequence instead of restarting it.
  if (FRandGaus.Mean != Mean || FRandGaus.StdDev != StdDev || !FRandGausInit || Seed != FGausSeed) {
    FGausSeed = Seed;
    nspdRandGausInit(Seed, Mean, StdDev, &FRandGaus);
    FRandGausInit = true;
  }
  FillGaus(this, FRandGaus, Length());
}

void TVec::RandUniform(double Seed, double Low, double High) {
  if (Length() == 0) return;
  if (Low != FUniLow || !FRandUniInit || High != FUniHigh || Seed != FUniSeed) {
    FUniLow = Low;
    FUniHigh = High;
    FUniSeed = Seed;
    nspdRandUniInit(Seed, Low, High, &FRandUni);
    FRandUniInit = true;
  }
  FillUni(this, FRandUni, Length());
}
