#pragma once
// Convolution, correlation, the Goertzel filter and down-sampling of the signal primitive layer.
// Pair letters name the first operand's kind, then the second's: zd = complex x with real h or y,
// dz = real x with complex h or y. The result is complex when either operand is.
//
// Correlations follow numpy.correlate: r[k] = sum over n of x[n + k]·conj(y[n]), terms outside
// either array left out; the autocorrelation is the cross-correlation of x with itself.
//
// Nothing here reads or writes outside the counts it is given; a negative count counts as 0.

#include "platform/pellan/PellanTypes.h"

#include <cstdint>

// dst[k] = sum over j of x[j]·h[k - j], xLen + hLen - 1 values (none when that is below 1).
void nspdConv(const double* x, int xLen, const double* h, int hLen, double* dst);
void nspzConv(const TCplx* x, int xLen, const TCplx* h, int hLen, TCplx* dst);
void nspzdConv(const TCplx* x, int xLen, const double* h, int hLen, TCplx* dst);
void nspdzConv(const double* x, int xLen, const TCplx* h, int hLen, TCplx* dst);

// Kinds of the autocorrelation: without scaling, scaled by 1/len, scaled by 1/(len - k).
constexpr int NSP_Normal = 0;
constexpr int NSP_Biased = 1;
constexpr int NSP_UnBiased = 2;

// dst[k] = r[k] of src with itself for k = 0 .. nLags - 1; lags of len or more give 0. Raises for
// another kind.
void nspdAutoCorr(const double* src, int len, double* dst, int nLags, int type);
void nspzAutoCorr(const TCplx* src, int len, TCplx* dst, int nLags, int type);

// dst[k - loLag] = r[k] of x and y for k = loLag .. hiLag (nothing when hiLag < loLag).
void nspdCrossCorr(const double* x, int xLen, const double* y, int yLen, double* dst, int loLag, int hiLag);
void nspzCrossCorr(const TCplx* x, int xLen, const TCplx* y, int yLen, TCplx* dst, int loLag, int hiLag);
void nspzdCrossCorr(const TCplx* x, int xLen, const double* y, int yLen, TCplx* dst, int loLag, int hiLag);
void nspdzCrossCorr(const double* x, int xLen, const TCplx* y, int yLen, TCplx* dst, int loLag, int hiLag);

// The Goertzel filter: one DFT term, sum of x[n]·exp(-2 pi i·Freq·n), with Freq relative to the
// sampling frequency. Init sets the frequency and the kind of data and clears the filter; Reset
// clears the filter; the block routines run len values through it and answer the DFT term of all
// values run since the last reset. The block routines raise for a state made for the other kind.
struct NSPGoertzState {
  double Freq = 0;
  bool Complex = false;
  TCplx S1{0, 0};   // the filter's last two outputs
  TCplx S2{0, 0};
  int64_t Count = 0;  // values run since the last reset
};
void nspdGoertzInit(double freq, NSPGoertzState* state);
void nspzGoertzInit(double freq, NSPGoertzState* state);
void nspdGoertzReset(NSPGoertzState* state);
void nspzGoertzReset(NSPGoertzState* state);
TCplx nspdbGoertz(NSPGoertzState* state, const double* src, int len);
TCplx nspzbGoertz(NSPGoertzState* state, const TCplx* src, int len);

// dst[i] = src[phase + i·factor] for every such index below srcLen, at most dstLen values; dstLen
// answers the count written. Raises for factor < 1 or phase outside 0 .. factor - 1.
void nspzDownSample(const TCplx* src, int srcLen, TCplx* dst, int& dstLen, int factor, int phase);
