#pragma once
// Windows of the signal primitive layer: each multiplies the n values of vec by the window, both parts
// of a complex value alike. k runs over 0 .. n-1 and x = 2 pi k / (n-1); n < 2 leaves vec as it is.

#include "platform/pellan/PellanTypes.h"

// Three-term cosine window a0 - a1 cos(x) + a2 cos(2x): the family the windows below belong to,
// open to the callers' own coefficient sets.
void WinCosine(double* vec, int n, double a0, double a1, double a2);
void WinCosine(TCplx* vec, int n, double a0, double a1, double a2);

// Bartlett (triangle): 1 - |(k - m)/m|, m = (n-1)/2.
void nspdWinBartlett(double* vec, int n);
void nspzWinBartlett(TCplx* vec, int n);
// Hann: 0.5 - 0.5 cos(x).
void nspdWinHann(double* vec, int n);
void nspzWinHann(TCplx* vec, int n);
// Hamming: 0.54 - 0.46 cos(x).
void nspdWinHamming(double* vec, int n);
void nspzWinHamming(TCplx* vec, int n);
// Blackman family: (alpha+1)/2 - 0.5 cos(x) - (alpha/2) cos(2x); the classic Blackman is alpha -0.16.
void nspdWinBlackman(double* vec, int n, double alpha);
void nspzWinBlackman(TCplx* vec, int n, double alpha);
// Optimal Blackman: alpha = -0.5 / (1 + cos(2 pi/(n-1))), 0 at n = 3 where that is undefined (every
// alpha gives (0, 1, 0) there).
void nspdWinBlackmanOpt(double* vec, int n);
void nspzWinBlackmanOpt(TCplx* vec, int n);
