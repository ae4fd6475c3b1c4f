#pragma once
// Reductions of the signal primitive layer: extrema, mean and norms of real and complex arrays.
// Each is one plain loop over contiguous memory; none allocates.
//
// Extrema keep the first of equal values, and a NaN takes part in the comparisons as it is: a NaN
// in first place stays the result, a later one is never chosen. The callers check for empty arrays;
// an extremum of n < 1 values answers NaN (index -1), a mean or norm of none answers 0.

#include "platform/pellan/PellanTypes.h"

#include <cstdint>

// Norm code of nspdNorm / nspzNorm: the Euclidean norm, the only one the callers use.
constexpr int NSP_L2 = 4;

double nspdMax(const double* src, int n);
double nspdMin(const double* src, int n);
// The extremum, its position in *index.
double nspdMaxExt(const double* src, int n, int* index);
double nspdMinExt(const double* src, int n, int* index);
// nspdMin and nspdMax in one pass over src: the same two values.
void nspdMinMax(const double* src, int n, double* min, double* max);
// nspdMin and nspdMaxExt in one pass over src: the same values and the same index of the largest.
void nspdMinMaxExt(const double* src, int n, double* min, double* max, int* maxIndex);
// Sum of the n values in ascending order, divided by n.
double nspdMean(const double* src, int64_t n);
// Euclidean norm of src: the squares of its Doubles summed in ascending order. Raises
// "nspdNorm: norm type" / "nspzNorm: norm type" for a code other than NSP_L2.
double nspdNorm(const double* src, int64_t n, int normType);
double nspzNorm(const TCplx* src, int64_t n, int normType);
