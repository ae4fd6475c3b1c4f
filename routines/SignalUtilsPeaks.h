#pragma once
// Unit SignalUtils, peak and crossing search: walks along real sampled data to the local maximum or
// minimum nearest to a position, the nearest crossing of a level (optionally interpolated), the next
// maximum, minimum or crossing to the right, and counts of these; orders complex roots so that
// conjugate pairs sit together. The searches allocate nothing. Complex data raise "Data.Complex = True"
// (nearest-searches, FindNearest) or "Src.Complex = True" (next-searches, counts).
//
// Definitions of this library where the data leave the plain walk undefined:
// - An empty vector leaves Pos (and Value) as they are; a vector of one sample gives Pos 0 (and
//   Value its sample). The counts give -1 for fewer than two samples in the range.
// - NearestDCCrossing stays on a flat stretch (equal neighbours) with interpolation too: Pos is the
//   index there and Value its sample. When the walk ends without a crossing (the level is not
//   between the two samples it stopped on), the interpolation is not extended beyond them either:
//   Pos and Value are those of the sample, as without interpolation.
// - Counts raise "Index < 0" for a negative Index, "Len < -1" below -1, and "(Index+Len) > Src.Length"
//   for an Index beyond the end also with Len -1.
// - FindNearest answers -1 for an empty vector; NaN values are never nearest (0 when all are NaN).
// - SortConj raises "Tolerance < 0", "Index < 0", "Len < -1" and "(Index+Len) > Src.Length"; Len -1
//   means to the end.

#include "core/Quorbel.h"

// Moves Pos to the top (bottom) of the hill (valley) it stands on, trying the left side first.
void NearestMaximum(TVec* Data, int& Pos);
void NearestMinimum(TVec* Data, int& Pos);
// Moves Pos to the nearest crossing of Level (0); Value is the sample there, or the level when
// interpolated (Pos then a fractional index).
void NearestDCCrossing(TVec* Data, double& Pos, double& Value, double Level, bool Interpolate);
void NearestZeroCrossing(TVec* Data, double& Pos, double& Value, bool Interpolate);
// Moves Pos right to the next maximum, minimum or crossing (or the last index).
void NextMaximum(TVec* Data, int& Pos);
void NextMinimum(TVec* Data, int& Pos);
void NextZeroCrossing(TVec* Data, int& Pos);
void NextDCCrossing(TVec* Data, int& Pos, double Level);
// Numbers of maxima, minima and crossings in Len values from Index (Len -1: to the end); one at the
// very end of the range is not counted. Raise "(Index+Len) > Src.Length".
int MaximumCount(TVec* Data, int Index, int Len);
int MinimumCount(TVec* Data, int Index, int Len);
int ZeroCrossingCount(TVec* Data, int Index, int Len);
int DCCrossingCount(TVec* Data, int Index, int Len, double Level);
// Crossings of Level in one direction (Falling: from at or above to below); the first sample sets the
// starting side without counting.
int DCCrossingCount(TVec* Data, double Level, bool Falling, int Index, int Len);
// Index of the value nearest to x (the first one on ties).
int FindNearest(TVec* Data, double x);
// Sorts real values ascending; complex ones by real part, conjugate pairs adjacent (negative imaginary
// part first), followed by the values real within Tolerance, ascending, with imaginary parts 0.
void SortConj(TVec* Vec, double Tolerance);
void SortConj(TVec* Vec, int Index, int Len, double Tolerance);
