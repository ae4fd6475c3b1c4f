#pragma once
// Unit Optimization: minimisers for the filter designs. MinBrent finds a minimum of a function of one
// variable on an interval by Brent's method (parabolic steps guarded by golden sections); Simplex
// minimises a function of several variables by a Nelder-Mead simplex with reflection 1, expansion 2,
// contraction 1/2 and shrink 1/2. Both can log their iterations into a string list. Neither checks
// its arguments nor catches what the objective raises; their work arrays come from the pool and go
// back on every path.
//
// Log lines: a title line ("MinBrent" / "Simplex"), a header line ("Iteration x" / "Iteration Fun"),
// then per iteration the number as "0000", six blanks and the value in the fixed-point format with
// precision 1: rounded to one significant digit and written with Digits decimals, where Digits =
// |Round(Log10(Tol))|.
//
// Choices:
// - Digits is 18 for a tolerance of 0, below 0 or NaN, and never more than 18.
// - A value with more integer digits than the precision (|x| >= 10 after rounding) is written in
//   the general format with one significant digit ("1E1"); NaN and infinities as "NAN", "INF", "-INF".
// - Simplex recomputes the function values of the vertices after a shrink (n more calls), and on
//   return hands back the vertex with the lowest function value of the final simplex.

#include "platform/vcl/Classes.h"
#include "platform/vcl/Strings.h"

#include <functional>
#include <span>

// The objective: Pars are the variables; Consts and ObjConst come unchanged from the caller.
using TOptFunction = std::function<double(std::span<const double> Pars, std::span<const double> Consts,
                                          std::span<TObject* const> ObjConst)>;

// Why Simplex stopped. It answers only osNotStopped, osMaxIterations and osSimplexSize; the other
// members keep the ordinals of the stop reasons of further minimisers.
enum TOptStopReason {
  osNotStopped,
  osFunctionTolerance,
  osParameterTolerance,
  osGradientTolerance,
  osSingular,
  osStepTooSmall,
  osMaxIterations,
  osSimplexSize
};

// 0.25*(2^-52)^(1/7), a tolerance for callers; neither minimiser reads it.
extern double DefaultTolerance;

// Minimises Fun (called with one value) between Ax and Bx (either order). XMin := the best abscissa;
// answers the number of iterations (at most MaxIter + 1). Verbose may be nil.
int MinBrent(double Ax, double Bx, const TOptFunction& Fun, std::span<const double> Consts,
             std::span<TObject* const> ObjConst, double& XMin, int MaxIter, double Tol, TStrings* Verbose);

// Minimises Fun over Pars.size() variables from the start Pars. On return Pars holds the best vertex,
// FMin its value, StopReason osSimplexSize (every coordinate of the worst vertex within Tol of the best
// one's) or osMaxIterations (more than MaxIter iterations; also when both hold). Answers the number of
// iterations. Verbose may be nil.
int Simplex(const TOptFunction& Fun, std::span<double> Pars, std::span<const double> Consts,
            std::span<TObject* const> ObjConst, double& FMin, TOptStopReason& StopReason, int MaxIter, double Tol,
            TStrings* Verbose);
