#pragma once
// Unit SpecialFuncs: complete elliptic integrals and Jacobi elliptic functions by the arithmetic-
// geometric mean, for the elliptic filter designs. m is the parameter (the modulus squared).
//
// Choices:
// - Both iterations also stop once the mean has settled in floating point (the half-difference is
//   zero or no longer shrinks), and after at most 64 steps. Quadratic convergence reaches machine
//   precision in a handful of steps; the extra stops keep a zero or negative tolerance from looping
//   for ever (and, in EllipJacoby, from scaling the angle by 2^N for a huge N). A NaN tolerance
//   counts as 0.
// - m = 1 is answered at once by its closed forms (K = INF, E = 1; sn = tanh, cn = dn = sech).
// - The range errors are thrown as the plain Exception, not through ERaise.

// K(m), and E := E(m), for 0 <= m <= 1. The iteration stops once its last term is at most Tol.
// Raises "EllipComplete: (m < 0) or (1 < m)" for m outside [0, 1] or NaN.
double EllipComplete(double m, double Tol, double& E);
// K(m) with the tolerance 2^-52.
double EllipComplete(double m);

// sn(U|m), cn(U|m), dn(U|m) by the descending Landen transformation, stopping once the
// half-difference is at most Tol. Raises "EllipJacoby: (m < 0) or (1 < m)" for m outside [0, 1] or NaN.
void EllipJacoby(double U, double m, double Tol, double& Sn, double& Cn, double& Dn);
