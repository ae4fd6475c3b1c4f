/*
 * MinBrent keeps a bracket [a, b] and the three best points x, w and v, and takes parabolic or
 * golden-section steps inside the bracket. Simplex drives a TSimplexState through SimplexStep once
 * per iteration; the vertices and work arrays of that state are pooled objects held for the call.
 * Both minimisers reach the objective only through TOptFunction and pass Consts and ObjConst along
 * unchanged. Both log through LogLine, which writes each value with the number of decimals that
 * LogDigits derives from Tol. The simplex state holds a reference to the objective, so it must not
 * outlive the Simplex call that builds it.
 */
#include "core/Optimization.h"

#include "core/QuorbelPooled.h"
#include "core/ScalarMath.h"
#include "platform/vcl/FloatText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

double DefaultTolerance = 0.0014511662979853012;

namespace {

constexpr double CGOLD = 0.38196601125010515;
constexpr double SqrtEps = 1.4901161194e-8;
constexpr int MaxLogDigits = 18;
constexpr int LogPrecision = 1;

// Decimals of the log for a tolerance.
int LogDigits(double Tol) {
  // A tolerance of 0, a negative one or NaN fails this test and gets the maximum of 18 decimals.
  // For example, Tol = 1e-3 gives a Log10 of -3, which rounds to -3, so the log uses 3 decimals.
  if (!(Tol > 0)) return MaxLogDigits;
  return std::min(std::abs(RoundToInt(Log10(Tol))), MaxLogDigits);
}

// X rounded to Precision significant digits, written with Digits decimals.
std::string FixedText(double X, int Precision, int Digits) {
  // NaN and the infinities skip the rounding and go straight to the general format.
  if (!std::isfinite(X)) return FloatToStrGeneral(X, Precision, 0);
  char buf[64];
  // Writing in scientific form with Precision - 1 fraction digits rounds to Precision significant
  // digits, and reading the text back gives that rounded number. For example, 0.0347 with
  // precision 1 is written as 3e-02 and read back as 0.03, which prints as 0.030 with Digits 3.
  const auto res = std::to_chars(buf, buf + sizeof buf, X, std::chars_format::scientific, Precision - 1);
  double rounded = 0;
  std::from_chars(buf, res.ptr, rounded);
  // A rounded value with more integer digits than Precision leaves the fixed format. For example,
  // 12 at precision 1 rounds to 1e1 = 10 and is written in the general format.
  if (std::fabs(rounded) >= std::pow(10.0, Precision)) return FloatToStrGeneral(X, Precision, 0);
  std::string format = "0";
  if (Digits > 0) format += "." + std::string(Digits, '0');
  return FormatFloat(format, rounded);
}

void LogLine(TStrings* Verbose, int Iteration, double Value, int Digits) {
  Verbose->Add(FormatFloat("0000", Iteration) + "      " + FixedText(Value, LogPrecision, Digits));
}

// Wraps the scalar as a one-element span over the local X, so MinBrent calls the same objective
// type that Simplex uses.
double Call1(const TOptFunction& Fun, double X, std::span<const double> Consts,
             std::span<TObject* const> ObjConst) {
  return Fun(std::span<const double>(&X, 1), Consts, ObjConst);
}

}  // namespace

int MinBrent(double Ax, double Bx, const TOptFunction& Fun, std::span<const double> Consts,
             std::span<TObject* const> ObjConst, double& XMin, int MaxIter, double Tol, TStrings* Verbose) {
  const int digits = LogDigits(Tol);
  if (Verbose != nullptr) {
    Verbose->Add("MinBrent");
    Verbose->Add("Iteration x");
  }
  // Either order of Ax and Bx gives the same bracket. The first point lies the fraction CGOLD of
  // the way in from a, and w and v start equal to it. Because e starts at 0, the first step is
  // always a golden section.
  double a = Min(Ax, Bx), b = Max(Ax, Bx);
  double x = a + CGOLD * (b - a), w = x, v = x;
  double fx = Call1(Fun, x, Consts, ObjConst), fw = fx, fv = fx;
  double d = 0, e = 0;
  int i = 0;
  for (;;) {
    const double xm = (a + b) / 2;
    // tol1 combines a part relative to |x|, which matters for large abscissae, with an absolute
    // part taken from Tol.
    const double tol1 = std::fabs(x) * SqrtEps + Tol / 3;
    const double tol2 = 2 * tol1;
    // The search stops when the bracket around its midpoint xm has narrowed to about 2*tol1 around
    // x, or when i has passed MaxIter. Since i counts the steps already taken, at most MaxIter + 1
    // steps are taken.
    if (std::fabs(x - xm) <= tol2 - (b - a) / 2 || i > MaxIter) break;
    ++i;
    if (Verbose != nullptr) LogLine(Verbose, i + 1, x, digits);
    bool golden = true;
    // A parabolic step is tried only after the step before last (e) has exceeded tol1. The step
    // p/q is the vertex of the parabola through x, w and v, measured as an offset from x.
    if (std::fabs(e) > tol1) {
      double r = (x - w) * (fx - fv);
      double q = (x - v) * (fx - fw);
      double p = (x - v) * q - (x - w) * r;
      q = 2 * (q - r);
      if (q > 0) p = -p;
      q = std::fabs(q);
      const double etemp = e;
      e = d;
      // The parabola is accepted only when its step is shorter than half the step before last and
      // it lands strictly inside (a, b); otherwise golden stays true.
      if (std::fabs(p) < std::fabs(q * etemp / 2) && p > q * (a - x) && p < q * (b - x)) {
        golden = false;
        d = p / q;
        const double u = x + d;
        // A parabolic point within tol2 of either bound is replaced by a step of tol1 toward the
        // midpoint, so the function is never evaluated right at the edge of the bracket.
        if (u - a < tol2 || b - u < tol2) d = SignOf(tol1, xm - x);
      }
    }
    if (golden) {
      // A golden step goes into the larger part of the bracket: toward a when x lies at or right
      // of the midpoint, otherwise toward b.
      e = x >= xm ? a - x : b - x;
      d = CGOLD * e;
    }
    // A step shorter than tol1 is lengthened to tol1 in its own direction, so no two evaluations
    // lie closer together than tol1.
    const double u = std::fabs(d) >= tol1 ? x + d : x + SignOf(tol1, d);
    const double fu = Call1(Fun, u, Consts, ObjConst);
    // A point no worse than x becomes the new x. The bracket drops the part beyond the old x, and
    // the old x and w move down to w and v.
    if (fu <= fx) {
      if (u >= x)
        a = x;
      else
        b = x;
      v = w, fv = fw;
      w = x, fw = fx;
      x = u, fx = fu;
    } else {
      // A worse point only tightens the bracket at u. It then takes the place of w or v when it
      // beats them, or when they coincide with points already held.
      if (u >= x)
        b = u;
      else
        a = u;
      if (fu <= fw || w == x) {
        v = w, fv = fw;
        w = u, fw = fu;
      } else if (fu <= fv || v == x || v == w) {
        v = u, fv = fu;
      }
    }
  }
  // XMin is the best point evaluated, not the midpoint of the final bracket.
  XMin = x;
  return i;
}

namespace {

// The simplex: n + 1 vertices as the rows of a matrix, their function values, and the objective.
class TSimplexState {
public:
  // Vertex i (for i < n) is the start with coordinate i raised by 5 %, or set to 0.0025 when that
  // coordinate is 0; vertex n is the start itself. All n + 1 vertices are evaluated here, so
  // construction costs n + 1 objective calls.
  TSimplexState(const TOptFunction& Fun, std::span<const double> Consts, std::span<TObject* const> ObjConst,
                std::span<const double> Start)
      : FFun(Fun), FConsts(Consts), FObjConst(ObjConst), FN(static_cast<int>(Start.size())) {
    FVertices->Size(FN + 1, FN, false);
    FWork->WorkAreas(FN + 1, FN, FN, FN, FY, FCentroid, FTrial, FTrial2);
    for (int i = 0; i <= FN; ++i) {
      double* row = Row(i);
      for (int k = 0; k < FN; ++k) row[k] = Start[k];
      if (i < FN) row[i] = row[i] != 0 ? row[i] * 1.05 : 0.0025;
    }
    for (int i = 0; i <= FN; ++i) FY[i] = Eval(Row(i));
  }

  int N() const { return FN; }
  // The vertices are stored row by row with n doubles per row, so row i starts at offset i*n.
  double* Row(int i) const { return FVertices->Values() + static_cast<size_t>(i) * FN; }
  double& Y(int i) const { return FY[i]; }
  double Eval(const double* P) const { return FFun(std::span<const double>(P, FN), FConsts, FObjConst); }

  // best and worst by the rule of the method (ties keep the lower index).
  void Rank(int& Best, int& Worst) const {
    // Best and Worst both start at vertex 0. Because of the else, a vertex that sets a new best is
    // not also tested as worst: the values (3, 1, 5) give Best 1 and Worst 2.
    Best = 0, Worst = 0;
    for (int i = 1; i <= FN; ++i) {
      if (FY[i] < FY[Best])
        Best = i;
      else if (FY[i] > FY[Worst])
        Worst = i;
    }
  }

  // The lowest function value of all vertices (first one of equals).
  int Lowest() const {
    int best = 0;
    for (int i = 1; i <= FN; ++i)
      if (FY[i] < FY[best]) best = i;
    return best;
  }

  // Averages the n vertices other than Worst, which is why the sum is divided by n.
  void Centroid(int Worst) const {
    for (int k = 0; k < FN; ++k) FCentroid[k] = 0;
    for (int i = 0; i <= FN; ++i) {
      if (i == Worst) continue;
      const double* row = Row(i);
      for (int k = 0; k < FN; ++k) FCentroid[k] += row[k];
    }
    for (int k = 0; k < FN; ++k) FCentroid[k] /= FN;
  }

  // Dst := Fa*A + Fc*Centroid.
  void Combine(double* Dst, const double* A, double Fa, double Fc) const {
    for (int k = 0; k < FN; ++k) Dst[k] = Fa * A[k] + Fc * FCentroid[k];
  }

  void Replace(int i, const double* P, double F) const {
    double* row = Row(i);
    for (int k = 0; k < FN; ++k) row[k] = P[k];
    FY[i] = F;
  }

  // Every vertex halfway toward the best one, with its value computed again.
  void Shrink(int Best) const {
    const double* best = Row(Best);
    for (int i = 0; i <= FN; ++i) {
      if (i == Best) continue;
      double* row = Row(i);
      for (int k = 0; k < FN; ++k) row[k] = (row[k] + best[k]) / 2;
      FY[i] = Eval(row);
    }
  }

  // Returns the largest coordinate difference between the two vertices, not a volume; Simplex
  // compares this number with Tol.
  double Size(int Best, int Worst) const {
    const double* b = Row(Best);
    const double* w = Row(Worst);
    double size = 0;
    for (int k = 0; k < FN; ++k) size = std::max(size, std::fabs(w[k] - b[k]));
    return size;
  }

  double* Centroid() const { return FCentroid; }
  double* Trial() const { return FTrial; }
  double* Trial2() const { return FTrial2; }

private:
  // Held by reference, so the objective must outlive this state, as it does inside Simplex.
  const TOptFunction& FFun;
  std::span<const double> FConsts;
  std::span<TObject* const> FObjConst;
  int FN;
  TPooled<TZundra> FVertices;
  // This one pooled vector is split by WorkAreas into FY (n + 1 values), FCentroid, FTrial and
  // FTrial2 (n values each). Those pointers stay valid only while FWork is not re-sized.
  TPooled<TVec> FWork;
  double* FY = nullptr;
  double* FCentroid = nullptr;
  double* FTrial = nullptr;
  double* FTrial2 = nullptr;
};

// One Nelder-Mead step on the worst vertex.
void SimplexStep(const TSimplexState& S, int Best, int Worst) {
  S.Centroid(Worst);
  double* r = S.Trial();
  // The reflection r = 2c - w mirrors the worst vertex w through the centroid c.
  S.Combine(r, S.Row(Worst), -1, 2);
  const double fr = S.Eval(r);
  // Only a reflection better than the best vertex earns an expansion. The expanded point is kept
  // only when it also beats the best value; otherwise r is kept.
  if (fr < S.Y(Best)) {
    double* e = S.Trial2();
    // The expansion e = 3r - 2c lies at c + 3(c - w). In one dimension, w = 0 and c = 1 give r = 2
    // and e = 4.
    S.Combine(e, r, 3, -2);
    const double fe = S.Eval(e);
    if (fe < S.Y(Best))
      S.Replace(Worst, e, fe);
    else
      S.Replace(Worst, r, fr);
    return;
  }
  // A reflection better than any vertex other than the worst one is accepted as it is.
  for (int i = 0; i <= S.N(); ++i) {
    if (i != Worst && S.Y(i) > fr) {
      S.Replace(Worst, r, fr);
      return;
    }
  }
  // When r is no worse than the worst vertex, it replaces that vertex first, so the contraction
  // below lies between r and the centroid. Otherwise the contraction lies between the old worst
  // vertex and the centroid.
  if (fr <= S.Y(Worst)) S.Replace(Worst, r, fr);
  double* t = S.Trial2();
  S.Combine(t, S.Row(Worst), 0.5, 0.5);
  const double ft = S.Eval(t);
  // When the contracted point is worse than the current worst vertex, the whole simplex shrinks
  // toward the best vertex, which costs n more objective calls.
  if (ft > S.Y(Worst))
    S.Shrink(Best);
  else
    S.Replace(Worst, t, ft);
}

}  // namespace

int Simplex(const TOptFunction& Fun, std::span<double> Pars, std::span<const double> Consts,
            std::span<TObject* const> ObjConst, double& FMin, TOptStopReason& StopReason, int MaxIter, double Tol,
            TStrings* Verbose) {
  const int digits = LogDigits(Tol);
  if (Verbose != nullptr) {
    Verbose->Add("Simplex");
    Verbose->Add("Iteration Fun");
  }
  StopReason = osNotStopped;
  // bestSeen keeps the lowest best-vertex value found so far, and that is the value each log line
  // shows.
  double bestSeen = 1.797693134862315e+308;
  TSimplexState s(Fun, Consts, ObjConst, Pars);
  int iter = 0;
  while (StopReason == osNotStopped) {
    int best = 0, worst = 0;
    s.Rank(best, worst);
    if (s.Y(best) < bestSeen) bestSeen = s.Y(best);
    // The iteration number is logged before it is incremented, so the first log line shows
    // iteration 0.
    if (Verbose != nullptr) LogLine(Verbose, iter, bestSeen, digits);
    SimplexStep(s, best, worst);
    // Size uses the indices ranked before the step. It therefore compares the row now at Worst
    // (the replacement, or a shrunk vertex) with the row of the best vertex.
    const double size = s.Size(best, worst);
    ++iter;
    // The size test comes first, but the check after the loop turns a size stop on an iteration
    // past MaxIter into osMaxIterations.
    if (Tol > size)
      StopReason = osSimplexSize;
    else if (iter > MaxIter)
      StopReason = osMaxIterations;
  }
  // The lowest vertex is searched for again, because the last step may have produced a new best.
  const int best = s.Lowest();
  const double* row = s.Row(best);
  for (int k = 0; k < s.N(); ++k) Pars[k] = row[k];
  FMin = s.Y(best);
  if (iter > MaxIter) StopReason = osMaxIterations;
  return iter;
}
