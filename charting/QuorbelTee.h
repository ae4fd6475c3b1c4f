#pragma once
// Unit QuorbelTee: the feed routines, the only path by which vector and matrix values reach chart
// series; the matrix grid series (charting/ZundraGridSeries.h) and the quick viewer window
// (charting/QuorbelTeeViewer.h).
//
// Choices:
// - A nil vector or series raises "<Name> = nil".
// - FeedSeriesLists checks what it copies: the series must exist, the vectors must be enough for
//   the series' value lists (one fewer than its list count), not nil, real, and each at least as long
//   as Vectors[0]; it raises before touching the series otherwise.
// - Every routine leaves the series unchanged when it raises.

#include "charting/QuorbelTeeViewer.h"
#include "charting/ZundraGridSeries.h"
#include "core/Quorbel.h"

#include <vector>

class TChartSeries;

// Fills Series with (X0 + j Dx, Y[j]), skipping NaN and infinite samples. With PixelDownSample, on a
// chart W pixels wide with W < 3 Y.Length, Y first goes through the drawing down-sampler with
// width 3 W (Dx scaled by Y.Length / reduced length). Raises "Y.Complex".
void FeedSeries(TVec* Y, TChartSeries* Series, bool PixelDownSample, double X0, double Dx);

// Fills Series with (X[j], Y[j]), skipping pairs with a NaN or infinite value; reduction as above in
// the X,Y form. Raises "X.Complex or Y.Complex", "X.Length or Y.Length".
void FeedSeriesXY(TVec* X, TVec* Y, TChartSeries* Series, bool PixelDownSample);

// Fills every value list of Series: positions X0 + j Dx for j < N = Vectors[0].Length, value list k
// (k >= 1) a copy of the first N values of Vectors[k - 1]. Nothing is skipped. Raises
// "Length(Vectors) = 0", "Series = nil", "Length(Vectors) < value lists - 1", "Vectors[k] = nil",
// "Vectors[k].Complex" and "Vectors[k].Length < N".
void FeedSeriesLists(const std::vector<TVec*>& Vectors, TChartSeries* Series, double X0, double Dx);

// Hands the real matrix A to the grid series (SetMatrix). Raises "A = nil", "Series = nil",
// "A.Complex".
void FeedGridSeries(TZundra* A, TZundraGridSeries* Series);
