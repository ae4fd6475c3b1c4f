#pragma once
// Unit LinearSystems: the transforms that take an analog low-pass prototype to the filter the IIR
// designs deliver, and the conversions among zero-pole (Z, P, K), transfer-function (Num, Den) and
// single-input single-output state-space (A, B, C, D) forms. Polynomials are stored highest power
// first; digital Num/Den hold the coefficient of z^-i at index i. Digital frequencies are normalised
// to Nyquist (1 = FS/2), analog ones are in rad/s. All routines work on the caller's objects in place.
//
// Choices:
// - ComputeGain takes the real part of the complex ratio Π(s-z)/Π(s-p), not the ratio of the real
//   parts, which is wrong wherever both real parts come close to zero.
// - LowpassToHighpass and LowpassToBandpass (zero-pole) add the zeros at 0 that the transform needs
//   for every shape (np - nz of them), not only for an odd pole count. The high-pass gain is taken
//   from the complex ratio Π(-p)/Π(-z) of the prototype before those zeros are added, with its sign.
// - LowpassToBandstop (zero-pole) likewise adds np - nz pairs at +-i*Wo.
// - RationalSubstitution on polynomials returns Num and Den highest power first, like every
//   polynomial of the library.
// - LTIZeros deflates the infinite zeros of the SISO system with Householder compressions of the
//   output row (tolerance 2*EPS*||A||_F) until the direct term is nonzero; the finite zeros are then
//   the eigenvalues of A - B*C/D of the reduced system and K the product of the compressed norms and
//   that direct term (the first nonzero Markov parameter).
// - Polynomial roots are the eigenvalues of the companion matrix (LAPACK), eigenvalues of A come
//   from LAPACK's general eigenvalue routine.

#include "core/Quorbel.h"

// Analog frequency whose bilinear image (sampling FS) is the normalised W: 2*FS*tan(pi*W/2).
double BilinearPrewarp(double W, double FS);
// The inverse of BilinearPrewarp: (2/pi)*arctan(w/(2*FS)).
double BilinearUnwarp(double w, double FS);

// Zero-pole bilinear transform with f = 2*FS: K *= Re(Π(f-z)/Π(f-p)), every root r becomes
// (1 + r/f)/(1 - r/f); AddZeros extends Z to P's length with zeros at -1. Z and P become complex.
// Raises "z.Length > p.Length".
void Bilinear(TVec* Z, TVec* P, double& K, double FS, bool AddZeros);
// State-space bilinear transform with T = 1/FS. Raises the LU solver's message for a singular I - A*T/2.
void Bilinear(TZundra* A, TVec* B, TVec* C, double& D, double FS);

// s-plane frequency transforms of a low-pass prototype with cutoff 1 rad/s, zero-pole form. Z, P
// become complex. The band-stop transform sets K to 1.
void LowpassToLowpass(TVec* Z, TVec* P, double& K, double Wo);
void LowpassToHighpass(TVec* Z, TVec* P, double& K, double Wo);
void LowpassToBandpass(TVec* Z, TVec* P, double& K, double Wo, double Bw);
void LowpassToBandstop(TVec* Z, TVec* P, double& K, double Wo, double Bw);
// The same in state-space form. High pass and band stop invert A (LU); a singular A raises.
void LowpassToLowpass(TZundra* A, TVec* B, TVec* C, double& D, double Wo);
void LowpassToHighpass(TZundra* A, TVec* B, TVec* C, double& D, double Wo);
void LowpassToBandpass(TZundra* A, TVec* B, TVec* C, double& D, double Wo, double Bw);
void LowpassToBandstop(TZundra* A, TVec* B, TVec* C, double& D, double Wo, double Bw);

// Re(Π(s-z)/Π(s-p)): the gain at s of the system with zeros Z, poles P and gain 1.
double ComputeGain(TVec* Z, TVec* P, double x);
double ComputeGain(TVec* Z, TVec* P, const TCplx& s);

// Every root r becomes exp(r/FS). Z and P become complex.
void MatchedZTransform(TVec* Z, TVec* P, double FS);

// Substitutes w by N(x)/D(x) (N, D of equal length L, highest power first). Roots: every root r of Z
// and P becomes the L-1 roots of D - r*N; K is kept. Raises "N.Length <> D.Length" for unequal N, D.
void RationalSubstitution(TVec* Z, TVec* P, double& K, TVec* N, TVec* D);
// Polynomials (coefficient i of w^i): c becomes Σ c[i]*N^i*D^(m-i), then both are divided by the
// new Den[0]. Raises "Complex not suported!", "num.Length <> den.Length".
void RationalSubstitution(TVec* Num, TVec* Den, TVec* N, TVec* D);

// z-plane frequency transforms of a digital low-pass prototype with cutoff Wp. The zero-pole forms
// also set K to unit gain at the listed point; the polynomial forms normalise Den[0] to 1.
void LowpassToLowpassZ(TVec* Z, TVec* P, double& K, double Wn, double Wp);
void LowpassToHighPassZ(TVec* Z, TVec* P, double& K, double Wn, double Wp);
void LowpassToBandPassZ(TVec* Z, TVec* P, double& K, double W0, double Bw, double Wp);
void LowpassToBandStopZ(TVec* Z, TVec* P, double& K, double W0, double Bw, double Wp);
void LowpassToLowpassZ(TVec* Num, TVec* Den, double Wn, double Wp);
void LowpassToHighPassZ(TVec* Num, TVec* Den, double Wn, double Wp);
void LowpassToBandPassZ(TVec* Num, TVec* Den, double W0, double Bw, double Wp);
void LowpassToBandStopZ(TVec* Num, TVec* Den, double W0, double Bw, double Wp);

// State space of a cascade of first- and second-order sections. Raises "Z.Lenght > P.Length".
void ZeroPoleToStateSpace(TZundra* A, TVec* B, TVec* C, double& D, TVec* Z, TVec* P, double K);
// P := eigenvalues of A, Z and K from LTIZeros; an empty A gives K = D.
void StateSpaceToZeroPole(TVec* Z, TVec* P, double& K, TZundra* A, TVec* B, TVec* C, double D);
// Controller form. Raises "Num.Lenght <> Den.Length".
void TransferFunToStateSpace(TZundra* A, TVec* B, TVec* C, double& D, TVec* Num, TVec* Den);
// Raises "num.Length > den.Length", "num.Length = 0", "abs(den[0]) < EPS", "num.Complex <> den.Complex".
void TransferFunToZeroPole(TVec* Z, TVec* P, double& K, TVec* Num, TVec* Den);
// Den := polynomial with roots P (real parts); Num, as long as Den, ends with K times the one of Z.
// Raises "p.Length = 0", "z.Length > p.Length".
void ZeroPoleToTransferFun(TVec* Num, TVec* Den, TVec* Z, TVec* P, double K);
// Second-order sections with the transfer function of (Z, P, K): Sections (real) holds six values
// per section, b0 b1 b2 a0 a1 a2 with a0 = 1, the coefficients of z^0, z^-1, z^-2; their product is
// the transfer function. Conjugate pairs share a section, real roots go two by two (an odd one alone,
// first order); each pole pair, the one nearest the unit circle first, takes the nearest zeros
// left, and the sections are ordered by their poles' distance from the unit circle, the nearest
// last. K multiplies the first section's numerator; fewer zeros than poles add delays. Raises
// "p.Length = 0", "z.Length > p.Length", "Roots not in conjugate pairs" (a complex system).
void ZeroPoleToSos(TVec* Sections, TVec* Z, TVec* P, double K);
// Den := charpoly(A); Num := charpoly(A - B*C') + (D - 1)*Den, or [D] without B and C.
void StateSpaceToTransferFun(TVec* Num, TVec* Den, TZundra* A, TVec* B, TVec* C, double D);
// Transmission zeros and gain of a SISO system. Raises "a.Rows <> b.Length", "b.Length <> c.Length".
void LTIZeros(TVec* Z, double& K, TZundra* A, TVec* B, TVec* C, double D);
