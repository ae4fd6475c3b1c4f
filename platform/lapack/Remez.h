#pragma once
// The Remez exchange of the equiripple FIR design: the best weighted approximation
//   P(f) = sum_{k=0}^{NFCNS-1} ALPHA[k] * cos(2*pi*k*f)
// of the desired values DES on the frequency grid GRID (fractions of the sampling frequency,
// ascending, within 0 ... 0.5) under the weights WT, in the minimax sense.
//
// Sixteen arguments by reference, in the order the callers pass them:
//   Work1, Unused, Work2, Work3   work arrays and a double the caller neither sets nor reads;
//                                 this exchange keeps its own workspace and touches none of them
//   GRID, DES, WT                 NGRID values each (read only)
//   ALPHA                         out: NFCNS cosine coefficients
//   IEXT                          in: NFCNS + 1 initial extremal positions, 1-based grid indices
//                                 stored as doubles (truncated); out: the final ones, same form
//   NFCNS, NGRID                  number of coefficients (1 ... 5002, so that ALPHA and IEXT fit
//                                 the callers' arrays of 5003), number of grid points
//   Work4, Work5, Work6           work arrays, not touched
//   DEV                           out: the deviation |delta|, the weighted error at the extrema
//   NITER                         out: the number of exchange iterations; 50 means that the
//                                 exchange did not converge within its limit of 50 iterations
//                                 (or broke down on NaN data) and ALPHA is the last iterate.
//                                 Non-convergence is no error.
//
// The method: with the reference x_j = cos(2*pi*GRID[e_j]), j = 0 ... NFCNS, the deviation delta
// and the degree NFCNS-1 interpolant through DES - (-1)^j*delta/WT come from barycentric Lagrange
// formulas; the weighted error is scanned over the whole grid and the new reference keeps the
// largest error of every run of one sign that reaches |delta|, pruned to NFCNS + 1 alternating
// points that always include the largest error. Where that leaves fewer than NFCNS + 1 points, or
// |delta| lies at rounding level (below 1e-12 of max|WT*DES|, as the evenly spread start of a long
// band pass gives), the runs are partly rounding noise: the exchange then goes point by point, each
// point moving to the largest error of its own sign between its neighbours, which never lets
// |delta| shrink. It has converged when the reference repeats (a point-by-point reference that
// repeats is stuck: NITER 50) or the largest error exceeds |delta| by less than 1e-9 relative.
// ALPHA comes from 2*NFCNS-1 samples of the interpolant, evaluated in extended precision since
// some lie in the transition bands, by an explicit inverse cosine transform.
//
// Initial positions that are not strictly increasing grid indices of distinct frequencies (out of
// range, NaN, repeated, or one frequency twice) are replaced by the evenly spread start
// j*(NGRID-1)/NFCNS, so any IEXT leads to a valid start.
//
// Raises "REMEZ: NFCNS outside 1 ... 5002", "REMEZ: NGRID < NFCNS + 1",
// "REMEZ: GRID not ascending within 0 ... 0.5" and
// "REMEZ: fewer distinct grid frequencies than NFCNS + 1" before writing any output.
void REMEZ(double* Work1, double& Unused, double* Work2, double* Work3, const double* GRID,
           const double* DES, const double* WT, double* ALPHA, double* IEXT, const int& NFCNS,
           const int& NGRID, double* Work4, double* Work5, double* Work6, double& DEV, int& NITER);
