#include "charting/QuorbelTee.h"

#include "core/QuorbelPooled.h"
#include "core/ScalarMath.h"
#include "platform/chart/Series.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace {

// The chart width that asks for a reduction of Length values, or 0 for none.
int ReductionWidth(const TChartSeries* Series, bool PixelDownSample, int Length) {
  const TChart* chart = Series->ParentChart();
  if (!chart || !PixelDownSample) return 0;
  const int w = chart->width();
  return static_cast<int64_t>(w) < 3 * static_cast<int64_t>(Length) ? 3 * w : 0;
}

// Fills the X and Y lists with the finite pairs (X(j), Y[j]) and repaints. The extremes and the
// order of X are found while filling, so drawing does not scan the values again. std::isfinite is
// IsNanInf's test (all exponent bits set), inline.
template <class XOf>
void FillXY(TChartSeries* Series, const double* Y, int Length, XOf X) {
  std::vector<double>& xs = Series->XValues().Data();
  std::vector<double>& ys = Series->YValues().Data();
  xs.resize(static_cast<size_t>(Length));
  ys.resize(static_cast<size_t>(Length));
  constexpr double inf = std::numeric_limits<double>::infinity();
  TChartSeries::TValueSummary known{inf, -inf, inf, -inf, true};
  double previous = -inf;
  size_t kept = 0;
  for (int j = 0; j < Length; ++j) {
    const double x = X(j), y = Y[j];
    if (!std::isfinite(y) || !std::isfinite(x)) continue;
    xs[kept] = x;
    ys[kept] = y;
    ++kept;
    known.XAscending &= x >= previous;
    previous = x;
    known.XMin = std::min(known.XMin, x);
    known.XMax = std::max(known.XMax, x);
    known.YMin = std::min(known.YMin, y);
    known.YMax = std::max(known.YMax, y);
  }
  xs.resize(kept);
  ys.resize(kept);
  if (kept == 0) known = {0, 0, 0, 0, true};  // the lists' own answer for no finite value
  Series->RefreshSeries(known);
}

// FillXY for X0 + j * Dx when every value is finite (the usual case): one pass copies Y and finds
// its extremes and block ranges, and X is written only when it does not hold these values yet;
// its extremes and order follow from its ends. False when a value is not finite (FillXY then
// writes both lists again).
bool FillUniform(TChartSeries* Series, const double* Y, int Length, double X0, double Dx) {
  const double xLast = X0 + (Length - 1) * Dx;
  if (Length <= 0 || !std::isfinite(X0) || !std::isfinite(Dx) || !std::isfinite(xLast)) return false;
  TChartValueList& ys = Series->YValues();
  if (!ys.Assign(Y, Length)) return false;
  TChartValueList& xs = Series->XValues();
  xs.SetUniform(Length, X0, Dx);
  Series->RefreshSeries({xs.MinValue(), xs.MaxValue(), ys.MinValue(), ys.MaxValue(), Dx >= 0});
  return true;
}

}  // namespace

void FeedSeries(TVec* Y, TChartSeries* Series, bool PixelDownSample, double X0, double Dx) {
  NilCheck(Y, "Y = nil");
  NilCheck(Series, "Series = nil");
  if (Y->Complex()) ERaise("Y.Complex");
  ClearFPU();
  TPooled<TVec> reduced;
  if (const int width = ReductionWidth(Series, PixelDownSample, Y->Length())) {
    reduced->PixelDownSample(width, Y, nullptr, nullptr, true);
    if (reduced->Length() > 0) Dx *= static_cast<double>(Y->Length()) / reduced->Length();
    Y = reduced.Get();
  }
  const double* y = Y->Values();
  if (!FillUniform(Series, y, Y->Length(), X0, Dx)) FillXY(Series, y, Y->Length(), [=](int j) { return X0 + j * Dx; });
}

void FeedSeriesXY(TVec* X, TVec* Y, TChartSeries* Series, bool PixelDownSample) {
  NilCheck(X, "X = nil");
  NilCheck(Y, "Y = nil");
  NilCheck(Series, "Series = nil");
  if (X->Complex() || Y->Complex()) ERaise("X.Complex or Y.Complex");
  if (X->Length() != Y->Length()) ERaise("X.Length or Y.Length");
  ClearFPU();
  TPooled<TVec> reducedY, reducedX;
  if (const int width = ReductionWidth(Series, PixelDownSample, Y->Length())) {
    reducedY->PixelDownSample(width, Y, X, reducedX.Get(), false);
    X = reducedX.Get();
    Y = reducedY.Get();
  }
  const double* x = X->Values();
  FillXY(Series, Y->Values(), Y->Length(), [=](int j) { return x[j]; });
}

void FeedSeriesLists(const std::vector<TVec*>& Vectors, TChartSeries* Series, double X0, double Dx) {
  if (Vectors.empty()) ERaise("Length(Vectors) = 0");
  NilCheck(Series, "Series = nil");
  const int lists = Series->ValuesListCount();
  if (static_cast<int>(Vectors.size()) < lists - 1) ERaise("Length(Vectors) < value lists - 1");
  for (int k = 0; k < lists - 1; ++k) {
    const std::string name = "Vectors[" + std::to_string(k) + "]";
    if (!Vectors[static_cast<size_t>(k)]) ERaise(name + " = nil");
    if (Vectors[static_cast<size_t>(k)]->Complex()) ERaise(name + ".Complex");
  }
  const int n = Vectors[0]->Length();
  for (int k = 1; k < lists - 1; ++k)
    if (Vectors[static_cast<size_t>(k)]->Length() < n)
      ERaise("Vectors[" + std::to_string(k) + "].Length < N");
  ClearFPU();
  std::vector<double>& xs = Series->XValues().Data();
  xs.resize(static_cast<size_t>(n));
  for (int j = 0; j < n; ++j) xs[static_cast<size_t>(j)] = X0 + j * Dx;
  for (int k = 1; k < lists; ++k) {
    const double* v = Vectors[static_cast<size_t>(k - 1)]->Values();
    Series->ValuesList(k).Data().assign(v, v + n);
  }
  Series->RefreshSeries();
}

void FeedGridSeries(TZundra* A, TZundraGridSeries* Series) {
  NilCheck(A, "A = nil");
  NilCheck(Series, "Series = nil");
  if (A->Complex()) ERaise("A.Complex");
  ClearFPU();
  Series->SetMatrix(A);
}
