#pragma once
// Element-wise math over double arrays, the vector math functions of the linear algebra library.
// Each takes the count by reference, then its arrays; value i of the destination depends only on
// value i of the sources, so a destination may be the source itself (in place), but arrays must
// not overlap otherwise. A count below 1 does nothing. Results follow the C library functions of
// the same name, NaN and infinity included (the floating-point exceptions stay masked). exp, ln,
// log10, sin, cos, tan, cbrt, sincos and atan2 run as vector loops on processors with AVX2 or
// AVX-512 (VectorMathKernels.h), within 1 ulp of the exact value like the C library's (atan2 within
// 3.5 ulp), so the two may differ in the last digit or two.

// r[i] = sqrt(a[i])
void VDSQRT(const int& n, const double* a, double* r);
// r[i] = exp(a[i])
void VDEXP(const int& n, const double* a, double* r);
// r[i] = ln(a[i])
void VDLN(const int& n, const double* a, double* r);
// r[i] = log10(a[i])
void VDLOG10(const int& n, const double* a, double* r);
// r[i] = sin(a[i])
void VDSIN(const int& n, const double* a, double* r);
// r[i] = cos(a[i])
void VDCOS(const int& n, const double* a, double* r);
// r[i] = tan(a[i])
void VDTAN(const int& n, const double* a, double* r);
// r[i] = sinh(a[i])
void VDSINH(const int& n, const double* a, double* r);
// r[i] = cosh(a[i])
void VDCOSH(const int& n, const double* a, double* r);
// r[i] = 1 / a[i]
void VDINV(const int& n, const double* a, double* r);
// r[i] = cbrt(a[i]), the real cube root (negative for negative a[i])
void VDCBRT(const int& n, const double* a, double* r);
// r[i] = a[i] / b[i], no threshold
void VDDIV(const int& n, const double* a, const double* b, double* r);
// r[i] = atan2(a[i], b[i]): the angle of the point (b[i], a[i]) in -pi..pi, the sign of a zero a[i]
// kept (atan2(-0, -1) = -pi)
void VDATAN2(const int& n, const double* a, const double* b, double* r);
// s[i] = sin(a[i]), c[i] = cos(a[i])
void VDSINCOS(const int& n, const double* a, double* s, double* c);
// r[i] = a[i * inc] for i < n: every inc-th value gathered. Raises "VDPACKI: stride < 1" for a
// stride below 1, which would read before the source.
void VDPACKI(const int& n, const double* a, const int& inc, double* r);
