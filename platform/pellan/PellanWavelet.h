#pragma once
// Discrete wavelet transform of the signal primitive layer: a two-channel filter bank with periodic
// boundaries, applied to the approximation again at every level (the pyramid).
//
// One level on M values x (M even): a[k] = sum_n hA[n]*x[(2k+n) mod M] and d[k] = sum_n gA[n]*x[(2k+n)
// mod M], k = 0 .. M/2-1; the reconstruction is x[m] = sum_k a[k]*hS[m-2k] + d[k]*gS[m-2k] (mod M).
// The high-pass filters follow from the low-pass ones: gA[n] = (-1)^n*hS[1-n], gS[n] = (-1)^n*hA[1-n].
// Orthogonal families have hA = hS = h, starting at n = 0. The output of a decomposition over L levels
// of N values is the approximation of level L (N/2^L values), then the details of levels L, L-1, ..., 1.
//
// Wavelet types, numbered from 1 (the order of TWaveletType), with their parameters:
//  1 Haar                      h = (1, 1)/sqrt(2); parameters ignored.
//  2 Daubechies, par1 = 1..10   the extremal phase filters of 2*par1 taps (par1 1 is Haar), in the
//                               orientation of Daubechies' table (0.4829..., 0.8365... for par1 2).
//  3 Symmlet, par1 = 1..8       the least asymmetric filters of 2*par1 taps (1 is Haar), as published,
//                               in the same orientation.
//  4 Coiflet, par1 = 1..5       the coiflets of 6*par1 taps, as published.
//  5 Vaidyanathan               the 24-tap orthogonal filter of Vaidyanathan and Huong, as published
//                               (12 digits); parameters ignored.
//  6 BSpline, (par1, par2)      the biorthogonal spline (Cohen-Daubechies-Feauveau) pair: synthesis
//                               low-pass the B-spline filter of order par1, analysis low-pass its dual
//                               of order par2; (1,1) (1,3) (1,5) (2,2) (2,4) (2,6) (2,8) (3,1) (3,3)
//                               (3,5) (3,7) (3,9). Built exactly from their closed forms, both filters
//                               symmetric about the same centre (0 for odd lengths, 1/2 for even ones).
//  7 BSplineDual, (par1, par2)  the same pair with analysis and synthesis exchanged.
//  8 LinSpline, par1            BSpline (2, par1): par1 2, 4, 6 or 8.
//  9 QuadSpline, par1           BSpline (3, par1): par1 1, 3, 5, 7 or 9.
// 10 ByFilter                   needs the caller's filters, which this interface cannot take: raises.
// Other members raise Exception naming the family. Filters longer than a level's length wrap around.

#include <vector>

struct TNSPWtState {
  int DataOrder = 0;      // log2 of the transform length
  int Level = 0;          // decomposition levels
  int WtType = 0;
  int Par1 = 0;
  int Par2 = 0;
  std::vector<double> AnaLo;  // hA, first tap at index AnaStart
  int AnaStart = 0;
  std::vector<double> SynLo;  // hS, first tap at index SynStart
  int SynStart = 0;
  std::vector<double> Work;   // one level's values
  bool Live = false;
};

// Sets up the state for 2^dataOrder values and level levels (0 <= level <= dataOrder). Raises for an
// unknown type, a member that does not exist, or an order or level out of range.
void nspdWtInit(int par1, int par2, int dataOrder, int level, TNSPWtState* state, int wtType);
// The transform of 2^DataOrder values from src to dst (they may be the same array).
void nspdWtDecompose(TNSPWtState* state, const double* src, double* dst);
void nspdWtReconstruct(TNSPWtState* state, const double* src, double* dst);
