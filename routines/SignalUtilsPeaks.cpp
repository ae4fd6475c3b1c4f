// Unit SignalUtils: peak and crossing search, SortConj.

#include "routines/SignalUtilsPeaks.h"

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

// Raises on a nil Data through NilCheck, then on complex data with the caller's message. Every
// search calls it before it reads Values() as doubles.
void CheckReal(TVec* Data, const char* Msg) {
  NilCheck(Data, "Data = nil");
  if (Data->Complex()) ERaise(Msg);
}

// Moves a start position that lies outside 0..Hi to the nearer end, e.g. Pos 12 with Hi 9 gives 9
// and Pos -3 gives 0. Each caller returns on an empty vector first, so Hi is never negative.
int Clamp(int Pos, int Hi) { return Pos < 0 ? 0 : (Pos > Hi ? Hi : Pos); }

// Climbs while Better(neighbour, current): left first, then right.
template <class TBetter>
void Climb(TVec* Data, int& Pos, TBetter Better) {
  CheckReal(Data, "Data.Complex = True");
  const int n = Data->Length();
  // An empty vector leaves Pos as it was.
  if (n == 0) return;
  const double* y = Data->Values();
  // The left walk runs first. If it moves, the right walk cannot: the sample it left is no better
  // than the new one. So y = {1, 3, 2, 5} with Pos 2 gives maximum 1, although 5 lies to the
  // right. The comparisons are strict, so a climb stops on the first sample of a plateau.
  int i = Clamp(Pos, n - 1);
  while (i > 0 && Better(y[i - 1], y[i])) --i;
  while (i < n - 1 && Better(y[i + 1], y[i])) ++i;
  Pos = i;
}

// Skips while Skip(next, current), then climbs while Climb(next, current).
template <class TSkip, class TClimb>
void WalkRight(TVec* Data, int& Pos, TSkip Skip, TClimb Climb) {
  CheckReal(Data, "Src.Complex = True");
  const int n = Data->Length();
  if (n == 0) return;
  const double* y = Data->Values();
  // NextMaximum on y = {5, 4, 4, 6, 6, 3} from 0 skips the non-rising 4, 4 (i = 2), then climbs
  // while next >= current through 6, 6 (i = 4). It stops on the last sample of the plateau. Rising
  // data run to n-1.
  int i = Clamp(Pos, n - 1);
  while (i < n - 1 && Skip(y[i + 1], y[i])) ++i;
  while (i < n - 1 && Climb(y[i + 1], y[i])) ++i;
  Pos = i;
}

// Resolves Len -1 and checks the range of a count; answers the end index.
int CountEnd(TVec* Data, int Index, int& Len) {
  CheckReal(Data, "Src.Complex = True");
  if (Index < 0) ERaise("Index < 0");
  if (Len < -1) ERaise("Len < -1");
  // This is checked before Len -1 is resolved, so that Len -1 cannot turn into a negative length.
  if (Index > Data->Length()) ERaise("(Index+Len) > Src.Length");
  if (Len == -1) Len = Data->Length() - Index;
  // The sum is taken in 64 bits, so an Index and Len near INT_MAX cannot overflow before the
  // comparison.
  const int64_t e = int64_t{Index} + Len;
  if (e > Data->Length()) ERaise("(Index+Len) > Src.Length");
  return static_cast<int>(e);
}

// Calls Next from Index until pos reaches e-1 or beyond. The last call is not counted, so an
// extremum or crossing that lands at or past the range's end is dropped. Next scans the whole
// vector, not just the range. Each call moves pos right by at least one while pos < n-1, so the
// loop ends. For y = {0, 2, 1, 3, 1}, NextMaximum gives 1, 3, 4, and the count is 2.
template <class TNext>
int Count(TVec* Data, int Index, int Len, TNext Next) {
  const int e = CountEnd(Data, Index, Len);
  // At most one sample lies in the range.
  if (Index >= e - 1) return -1;
  int pos = Index, result = -1;
  do {
    Next(pos);
    ++result;
  } while (pos < e - 1);
  return result;
}

// Quicksort with the middle element as pivot and Hoare's partition; Before must be irreflexive.
template <class T, class TBefore>
void QuickSort(T* a, int lo, int hi, TBefore Before) {
  // After each partition, lo..j holds nothing after the pivot and i..hi nothing before it. The
  // bounds i < hi and j > lo keep both scans inside the range.
  while (lo < hi) {
    const T pivot = a[lo + (hi - lo) / 2];
    int i = lo, j = hi;
    while (i <= j) {
      while (i < hi && Before(a[i], pivot)) ++i;
      while (j > lo && Before(pivot, a[j])) --j;
      if (i <= j) {
        std::swap(a[i], a[j]);
        ++i;
        --j;
      }
    }
    // Recurse into the smaller part, loop on the larger: the stack stays O(log n).
    if (j - lo < hi - i) {
      QuickSort(a, lo, j, Before);
      lo = i;
    } else {
      QuickSort(a, i, hi, Before);
      hi = j;
    }
  }
}

}  // namespace

void NearestMaximum(TVec* Data, int& Pos) {
  Climb(Data, Pos, [](double nb, double cur) { return nb > cur; });
}

void NearestMinimum(TVec* Data, int& Pos) {
  Climb(Data, Pos, [](double nb, double cur) { return nb < cur; });
}

void NearestDCCrossing(TVec* Data, double& Pos, double& Value, double Level, bool Interpolate) {
  CheckReal(Data, "Data.Complex = True");
  const int n = Data->Length();
  if (n == 0) return;
  const double* y = Data->Values();
  // With a single sample there is no pair to walk over.
  if (n == 1) {
    Pos = 0;
    Value = y[0];
    return;
  }
  const double L = Level;
  const int last = n - 2;  // the walk ends on a pair (i, i+1)
  // The fractional Pos is rounded to a start index.
  int i = Clamp(RoundToInt(Pos), last);
  auto risingCross = [&](int k) { return y[k] <= L && L <= y[k + 1]; };
  auto fallingCross = [&](int k) { return y[k] >= L && L >= y[k + 1]; };
  // The four cases pair the start's side of the level with its slope. At or below the level and
  // rising, the search goes right for a rising crossing; above and falling, right for a falling
  // one. The other two cases search left. A flat pair (y[i] == y[i+1]) matches no case and stays.
  // For y = {-2, -1, 1, 3} and level 0 from 0, the first case stops at i = 1.
  if (y[i] <= L && y[i] < y[i + 1]) {
    while (i < last && !risingCross(i)) ++i;
  } else if (y[i] >= L && y[i] > y[i + 1]) {
    while (i < last && !fallingCross(i)) ++i;
  } else if (y[i] >= L && y[i] < y[i + 1]) {
    while (i > 0 && !risingCross(i)) --i;
  } else if (y[i] <= L && y[i] > y[i + 1]) {
    while (i > 0 && !fallingCross(i)) --i;
  }
  const double d = y[i + 1] - y[i];
  const bool crosses = risingCross(i) || fallingCross(i);
  if (!Interpolate || d == 0 || !crosses) {
    Pos = i;
    Value = y[i];
    return;
  }
  // b is the value at index 0 of the line through samples i and i+1, and Pos solves b + d*Pos = L.
  // In the example, d = 2 and b = 1 - 4 = -3, so Pos = 1.5 and Value = 0.
  const double b = y[i + 1] - d * (i + 1);
  Pos = (L - b) / d;
  Value = b + d * Pos;
}

void NearestZeroCrossing(TVec* Data, double& Pos, double& Value, bool Interpolate) {
  NearestDCCrossing(Data, Pos, Value, 0, Interpolate);
}

void NextMaximum(TVec* Data, int& Pos) {
  WalkRight(
      Data, Pos, [](double next, double cur) { return !(next > cur); },
      [](double next, double cur) { return !(next < cur); });
}

void NextMinimum(TVec* Data, int& Pos) {
  WalkRight(
      Data, Pos, [](double next, double cur) { return !(next < cur); },
      [](double next, double cur) { return !(next > cur); });
}

void NextDCCrossing(TVec* Data, int& Pos, double Level) {
  CheckReal(Data, "Src.Complex = True");
  const int n = Data->Length();
  if (n == 0) return;
  const double* y = Data->Values();
  int i = Clamp(Pos, n - 1);
  // Starting above the level, a sample equal to it does not end the walk; starting at or below, it
  // counts as the same side. If no sample changes side, Pos becomes n-1.
  if (y[i] > Level) {
    while (i < n - 1 && y[i] >= Level) ++i;
  } else {
    while (i < n - 1 && y[i] <= Level) ++i;
  }
  Pos = i;
}

void NextZeroCrossing(TVec* Data, int& Pos) { NextDCCrossing(Data, Pos, 0); }

int MaximumCount(TVec* Data, int Index, int Len) {
  return Count(Data, Index, Len, [Data](int& p) { NextMaximum(Data, p); });
}

int MinimumCount(TVec* Data, int Index, int Len) {
  return Count(Data, Index, Len, [Data](int& p) { NextMinimum(Data, p); });
}

int DCCrossingCount(TVec* Data, int Index, int Len, double Level) {
  return Count(Data, Index, Len, [Data, Level](int& p) { NextDCCrossing(Data, p, Level); });
}

int ZeroCrossingCount(TVec* Data, int Index, int Len) { return DCCrossingCount(Data, Index, Len, 0); }

int DCCrossingCount(TVec* Data, double Level, bool Falling, int Index, int Len) {
  const int e = CountEnd(Data, Index, Len);
  // An empty range answers 0 here, unlike Count, and y[Index] is not read when Index equals the
  // length.
  if (Len == 0) return 0;
  const double* y = Data->Values();
  auto inState = [&](double v) { return Falling ? v < Level : v > Level; };
  // The side is taken from the first sample, so a range that starts below the level (Falling)
  // counts no crossing there. For Falling, level 0 and y = {1, -1, 0, -2}, the count is 2, because
  // 0 leaves the below state.
  bool state = inState(y[Index]);
  int result = 0;
  for (int k = Index; k < e; ++k) {
    const bool now = inState(y[k]);
    if (now && !state) ++result;
    state = now;
  }
  return result;
}

int FindNearest(TVec* Data, double x) {
  CheckReal(Data, "Data.Complex = True");
  const int n = Data->Length();
  if (n == 0) return -1;
  const double* y = Data->Values();
  int best = -1;
  double bestDist = 0;
  for (int k = 0; k < n; ++k) {
    const double dist = std::fabs(x - y[k]);
    // A NaN in y[k] or in x gives a NaN distance, which is skipped.
    if (std::isnan(dist)) continue;
    // The strict < keeps the first index on equal distances.
    if (best < 0 || dist < bestDist) {
      best = k;
      bestDist = dist;
    }
  }
  return best < 0 ? 0 : best;
}

void SortConj(TVec* Vec, double Tolerance) {
  NilCheck(Vec, "Vec = nil");
  SortConj(Vec, 0, Vec->Length(), Tolerance);
}

void SortConj(TVec* Vec, int Index, int Len, double Tolerance) {
  NilCheck(Vec, "Vec = nil");
  // Written so that a NaN tolerance is refused too.
  if (!(Tolerance >= 0)) ERaise("Tolerance < 0");
  if (Index < 0) ERaise("Index < 0");
  if (Len < -1) ERaise("Len < -1");
  if (Index > Vec->Length()) ERaise("(Index+Len) > Src.Length");
  if (Len == -1) Len = Vec->Length() - Index;
  if (int64_t{Index} + Len > Vec->Length()) ERaise("(Index+Len) > Src.Length");
  if (Len <= 0) return;
  if (!Vec->Complex()) {
    QuickSort(Vec->Values() + Index, 0, Len - 1, [](double a, double b) { return a < b; });
    return;
  }
  const double tol = Tolerance;
  TCplx* z = Vec->CValues() + Index;
  std::vector<TCplx> cplx;
  std::vector<double> real;
  for (int k = 0; k < Len; ++k) {
    // Values whose imaginary part is within tol of 0 go to the real list. Their imaginary part is
    // dropped and written back as 0.
    if (Equal(z[k].Im, 0.0, tol))
      real.push_back(z[k].Re);
    else
      cplx.push_back(z[k]);
  }
  // Compares with tolerance tol. It orders by real part first. On equal real parts it puts the
  // larger |Im| first, and on equal |Im| (a conjugate pair) the smaller Im first, so the negative
  // one leads.
  auto before = [tol](const TCplx& a, const TCplx& b) {
    if (Smaller(a.Re, b.Re, tol)) return true;
    if (!Equal(a.Re, b.Re, tol)) return false;
    const double ia = std::fabs(a.Im), ib = std::fabs(b.Im);
    if (Bigger(ia, ib, tol)) return true;
    if (!Equal(ia, ib, tol)) return false;
    return Smaller(a.Im, b.Im, tol);
  };
  if (!cplx.empty()) QuickSort(cplx.data(), 0, static_cast<int>(cplx.size()) - 1, before);
  if (!real.empty()) QuickSort(real.data(), 0, static_cast<int>(real.size()) - 1, [](double a, double b) { return a < b; });
  // The complex values go first, then the real ones, which together fill exactly Len slots. Both
  // lists are copies, so overwriting z is fine.
  int k = 0;
  for (const TCplx& c : cplx) z[k++] = c;
  for (double r : real) z[k++] = TCplx{r, 0};
}
