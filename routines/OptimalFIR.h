#pragma once
// Unit OptimalFIR: equiripple (Parks-McClellan) FIR design. The bands become a dense frequency grid,
// every linear-phase case is turned into a cosine approximation, the Remez exchange (REMEZ of the
// lapack layer) finds the best weighted approximation, and the taps are rebuilt from its cosine
// coefficients. Also the length estimate of Herrmann, Rabiner and Chan for given ripples.
//
// Frequencies are in Hz together with the sampling frequency FS; inside they are fractions of FS.
// Lengths run from 3 to 10000 taps. An exchange that does not converge (50 iterations or more) is no
// error: remez returns the count and RemezImpulse false, with the taps of the last iterate.
//
// Sign conventions: the Hilbert transformer's tap right after the centre is positive (the ideal
// 2/(pi n)); the differentiator follows g*2*pi*FS*f, its tap after the centre is negative.
//
// Second derivative and double integral: their ideal responses -g*w^2 and -g/w^2 (w = 2*pi*f in
// rad/s, f in Hz) are real, so their taps are symmetric (types I and II, like a low pass): after
// the delay of (N-1)/2 samples the response is real and negative, and a sine comes out as a sine
// scaled by -g*w^2 (-g/w^2), not as a cosine. The band's first edge is kept off 0 Hz for the double
// integral, whose response has no value there. A symmetric filter of even length is 0 at FS/2, so
// RemezImpulse designs the IV kinds of these two over their band [W0, W1], which must end below FS/2,
// where the first derivative and integral of kind IV run to FS/2.
//
// Zeros of the symmetry: antisymmetric taps (Hilbert transformer, differentiator, integrator) are 0
// at 0 Hz, and at FS/2 too for an odd length; symmetric taps of even length are 0 at FS/2.
// RemezImpulse refuses, before designing, a band that passes at such a zero (CheckVanishingTaps):
// the design would fall to 0 where the band asks for its gain. The differentiator, whose ideal is 0
// at 0 Hz, may start there; a low pass or band pass of even length passes below FS/2 and is fine;
// a high pass or band stop needs an odd length. RemezFirLength gives the high pass and the band stop
// odd lengths, and estimates the double integrator of kind IV from both transitions, at its first
// edge and below FS/2.
//
// Choices:
// - A filter length outside 3 ... 10000 raises "Remez: length outside 3 ... 10000", checked before the
//   grid is built (the grid step divides by N div 2).
// - A symmetric design of even length has a response of 0 at FS/2, where its change of variable
//   divides by zero: like the antisymmetric kinds at their zeros, its last edge is lowered to
//   FS/2 - step when it lies above.
// - A band gets trunc(width/step) grid points; a band of one point has it at its lower edge, a band of
//   none (narrower than a step, or emptied by raising the first edge) is left out of the grid. Fewer
//   grid points than the exchange needs raise "Remez: too few grid points for the filter length".
// - Other bad input raises before anything is designed: "FS <= 0"; "Length(bands) <> 2*Length(gains)";
//   "Remez: band edges outside 0 ... FS/2" (also NaN); "GridDensity < 1"; "Remez: grid too large" for
//   more than 2^26 grid points; in RemezLength "Ripples must be > 0" and "Weights = nil"; "H = nil".
// - The exchange starts from extremal points spread by the equilibrium measure of the bands (see
//   EquilibriumStart in OptimalFIR.cpp), not evenly over the grid: the optimum is the same, designs
//   with wide transition bands reach it in a few iterations instead of dozens, and long designs that
//   crept along from the even start without converging converge. The iteration count remez returns
//   is that of this start; the even start remains where the measure cannot be formed.
// - RemezLength caps a runaway estimate (a transition of zero width) at 2^30 before it becomes an
//   integer.
// - RemezFirLength clamps to 4 ... 10000 together with the parity of the kind: a III kind gets at most
//   9999 taps.
// - Band pass and band stop with two edges, and the other kinds with four, define no design:
//   RemezFirLength and RemezImpulse raise "Length(W) does not match FilterType" for them.

#include "core/Quorbel.h"
#include "routines/SignalUtilsWindows.h"

#include <string>

// The kind of desired response handed to remez.
enum TRemezType {
  rmtBandPass,                // g, symmetric taps
  rmtDifferentiator,          // g*2*pi*FS*f, weights w/f, antisymmetric
  rmtHilbert,                 // g, antisymmetric, negated at the end
  rmtIntegrator,              // g/(2*pi*FS*f), weights w*f, antisymmetric, negated at the end
  rmtDoubleDifferentiator,    // g*(2*pi*FS*f)^2, weights w/f^2, symmetric, negated at the end
  rmtDoubleIntegrator         // g/(2*pi*FS*f)^2, weights w*f^2, symmetric, negated at the end
};

// Density of the frequency grid: its step is 0.5/(Density*(N div 2)) of FS. GridDensity is the
// density of the routines that take none; those that take one read it not, so that designs on
// several threads with densities of their own do not meet in it (the signal filter passes its own).
// Set it only while no other thread designs.
extern int GridDensity;

// Designs a filter of length H.size() into H. Bands holds two ascending edges per band (Hz), Gains and
// Weights one value per band. Deviation receives the weighted deviation |delta| of the result; the
// result is the number of exchange iterations (50 or more: not converged). With FixedWeights the
// weights are not changed by the type. Raises "Length(weights) <> Length(gains)", "Remez: Overlapping
// bands!" and the errors of the header comment.
int remez(TSampleArray& H, const TSampleArray& Bands, const TSampleArray& Gains, const TSampleArray& Weights,
          TRemezType RemezType, double& Deviation, double FS, bool FixedWeights);
// As above on a grid of the given density instead of GridDensity ("GridDensity < 1" below 1).
int remez(TSampleArray& H, const TSampleArray& Bands, const TSampleArray& Gains, const TSampleArray& Weights,
          TRemezType RemezType, double& Deviation, double FS, bool FixedWeights, int Density);

// Estimated length for bands, gains and ripples (maximum deviations, one per band); sets Weights to
// the band weights that match the ripples (the largest ripple gets 1). Raises "Length(gains) <>
// Length(weigth)", "Length(bands) <> 2*Length(gains)", "Ripples must be > 0", "FS <= 0".
int RemezLength(const TSampleArray& Bands, const TSampleArray& Gains, const TSampleArray& Ripples, TVec* Weights,
                double FS);

// Estimated length for a filter kind with two or four edges W (Hz) and ripple Ripple, 4 ... 10000,
// odd for the III kinds, the high pass and the band stop, and even for the IV kinds. Raises "(Length(W) <> 4) and (Length(W) <> 2)".
int RemezFirLength(const TSampleArray& W, double Ripple, TFilterType FilterType, double FS);

// Designs a filter of H's current length (made real) for the kind, edges W and gain; every band has
// weight 1. True when the exchange converged. Raises CheckVanishingTaps' message for a band that
// passes where the taps must vanish.
bool RemezImpulse(TVec* H, const TSampleArray& W, TFilterType FilterType, double Gain, double FS);
// As above on a grid of the given density instead of GridDensity.
bool RemezImpulse(TVec* H, const TSampleArray& W, TFilterType FilterType, double Gain, double FS, int Density);
// Sizes H to RemezFirLength(W, Ripple, FilterType, FS) and designs as above.
bool RemezImpulse(TVec* H, const TSampleArray& W, double Ripple, TFilterType FilterType, double Gain, double FS);

// Raises when taps of Kind and length N vanish by their symmetry at 0 Hz or FS/2 inside the band
// [Lo, Hi] (Hz) that passes: "<Design>: a Hilbert transformer is 0 at 0 Hz (antisymmetric taps); its
// band must start above 0!" (also an integrator), or "<Design>: a double integrator of even length is
// 0 at FS/2 = 1; its band must end below 1, or the length be odd!" (any kind, the parity that
// vanishes there named). The differentiator may start at 0, where its ideal is 0 too.
void CheckVanishingTaps(TFilterType Kind, int N, double Lo, double Hi, double FS, const std::string& Design);
