#pragma once
// Unit IIRFilters: recursive filter design by the classical route: an analog low-pass prototype with
// cutoff 1 rad/s (Butterworth, Chebyshev I and II, elliptic, Bessel), a frequency transformation to
// low, high, band pass or band stop and, for digital filters, the bilinear transform with FS = 2.
// Digital frequencies are normalised to Nyquist (1 = FS/2), analog ones are in rad/s; a cutoff array
// holds one value (low, high pass) or the two band edges. Rp is the pass-band ripple and Rs the
// stop-band attenuation, in dB. Every design exists in zero-pole, polynomial and state-space form and
// answers Wn, the cutoff or band centre its frequency transform used.
//
// Worth knowing for right results:
// - The Wn a digital design answers on the two analog routes is the prewarped analog value,
//   4*tan(pi*W/2) rad/s (a band's centre sqrt of the two prewarped edges), not the normalised W given.
// - ButterOrder puts the cutoff where the attenuation at the stop-band edge is exactly Rs; the pass
//   band keeps the margin that rounding the order up leaves (less ripple than Rp).
// - The ftZeroPoleDiscrete route sets the gain to 1 at DC (z = 1) for low pass and band stop (at
//   z = -1 for high pass, at the band centre for band pass), so an even-order Chebyshev I or elliptic
//   low pass there rises to 1 at DC instead of the 1/sqrt(1 + eps^2) the analog routes give: its
//   ripple lies Rp dB above the others'.
// - High orders in one numerator and denominator lose their poles to rounding; run such a design as
//   second-order sections (ZeroPoleToSos of its zero-pole form, SosFilter).
//
// Choices:
// - Filter kinds after ftBandStop raise "FilterType not supported!".
// - The elliptic prototype raises "Order out of range [1..50]" for an order outside 1..50.
// - The Bessel prototype (and so every Bessel design) raises "Order > MaxIirOrder" above MaxIirOrder;
//   its roots are found on the polynomial scaled to unit pole magnitude, refined together in quad
//   precision and polished by Newton steps that evaluate the polynomial in double-quad precision, so
//   the poles are accurate to about 1e-16 at every order up to 50 and the same on every machine.
// - Orders below 1 give empty pole sets (Butterworth, Chebyshev, Bessel) and K = 1.
// - The elliptic prototype's parameter m comes from the nome series (exact), the argument v0 from
//   the incomplete elliptic integral F(arctan(1/eps) | k1'^2): the points the minimisers search for.
// - The s-plane zero-pole transforms add every zero the transform needs (see LinearSystems.h).
// - On ftStateSpaceAnalog a digital design's zero-pole gain K is the state-space system's gain at a
//   pass-band point (DC, Nyquist or the band centre) over the zeros' and poles' product there: the
//   gain the zero deflation leaves loses its digits at high orders (a tiny leading Markov parameter).

#include "core/Quorbel.h"
#include "routines/LinearSystems.h"

#include "routines/SignalUtilsWindows.h"

#include <string>

enum TIirFilterMethod { fimButter, fimChebyshevI, fimChebyshevII, fimElliptic, fimDC, fimNotch, fimBessel };
ZUNDRA_ENUM_INFO(TIirFilterMethod, fimButter, fimChebyshevI, fimChebyshevII, fimElliptic, fimDC, fimNotch, fimBessel)

// The three routes through prototype, frequency transform and bilinear transform.
enum TIirFrequencyTransform { ftStateSpaceAnalog, ftZeroPoleAnalog, ftZeroPoleDiscrete };
ZUNDRA_ENUM_INFO(TIirFrequencyTransform, ftStateSpaceAnalog, ftZeroPoleAnalog, ftZeroPoleDiscrete)

// The largest order the designs with an order check accept.
inline constexpr int MaxIirOrder = 50;

// ---- Analog low-pass prototypes, cutoff 1 rad/s (Z, P complex) ----
void ButterAnalog(int Order, TVec* Z, TVec* P, double& K);
void ChebyshevIAnalog(int Order, double Rp, TVec* Z, TVec* P, double& K);
void ChebyshevIIAnalog(int Order, double Rs, TVec* Z, TVec* P, double& K);
// Raises "Order out of range [1..50]", "Ripple out of range!".
void EllipticAnalog(int Order, double Rp, double Rs, TVec* Z, TVec* P, double& K);
// Unit DC gain, pole magnitudes multiplying to 1. Raises "Order > MaxIirOrder".
void BesselAnalog(int Order, TVec* Z, TVec* P, double& K);

// ---- Order estimators ----
// BEdg: [Wp, Ws] low pass, [Ws, Wp] high pass, [Ws1, Wp1, Wp2, Ws2] band pass, [Wp1, Ws1, Ws2, Wp2]
// band stop. CutoffFreq (half as long as BEdg) receives the cutoffs to design with. Raise
// "(Length(CuttoffFreq)*2) <> Length(BEdg)", "Length(BEdg) <> 2", "Length(BEdg) <> 4"; EllipticOrder
// also "Order = Inf".
int ButterOrder(const TSampleArray& BEdg, double Rp, double Rs, TFilterType FilterType,
                TSampleArray& CutoffFreq, bool Analog);
int ChebyshevIOrder(const TSampleArray& BEdg, double Rp, double Rs, TFilterType FilterType,
                    TSampleArray& CutoffFreq, bool Analog);
int ChebyshevIIOrder(const TSampleArray& BEdg, double Rp, double Rs, TFilterType FilterType,
                     TSampleArray& CutoffFreq, bool Analog);
int EllipticOrder(const TSampleArray& BEdg, double Rp, double Rs, TFilterType FilterType,
                  TSampleArray& CutoffFreq, bool Analog);

// ---- Designs ----
// Raise "(Length(CutoffFreq) <> 1)", "(Length(CutoffFreq) <> 2)"; the state-space route (and the
// state-space form) of Chebyshev I, II and elliptic "Order > MaxIirOrder", of Chebyshev II and
// elliptic first "CutoffFreq.Length > 2"; ftZeroPoleDiscrete with Analog set raises "Analog not
// supported with ftZeroPoleDiscrete" for Chebyshev I, II and elliptic (Butterworth and Bessel give a
// digital filter).
double ButterFilter(int Order, const TSampleArray& CutoffFreq, TFilterType FilterType, bool Analog,
                    TVec* Z, TVec* P, double& K, TIirFrequencyTransform FreqTransform);
double ButterFilter(int Order, const TSampleArray& CutoffFreq, TFilterType FilterType, bool Analog,
                    TVec* Num, TVec* Den, TIirFrequencyTransform FreqTransform);
double ButterFilter(int Order, const TSampleArray& CutoffFreq, TFilterType FilterType, bool Analog,
                    TZundra* A, TVec* B, TVec* C, double& D);

double ChebyshevIFilter(int Order, double Rp, const TSampleArray& CutoffFreq, TFilterType FilterType,
                        bool Analog, TVec* Z, TVec* P, double& K, TIirFrequencyTransform FreqTransform);
double ChebyshevIFilter(int Order, double Rp, const TSampleArray& CutoffFreq, TFilterType FilterType,
                        bool Analog, TVec* Num, TVec* Den, TIirFrequencyTransform FreqTransform);
double ChebyshevIFilter(int Order, double Rp, const TSampleArray& CutoffFreq, TFilterType FilterType,
                        bool Analog, TZundra* A, TVec* B, TVec* C, double& D);

double ChebyshevIIFilter(int Order, double Rs, const TSampleArray& CutoffFreq, TFilterType FilterType,
                         bool Analog, TVec* Z, TVec* P, double& K, TIirFrequencyTransform FreqTransform);
double ChebyshevIIFilter(int Order, double Rs, const TSampleArray& CutoffFreq, TFilterType FilterType,
                         bool Analog, TVec* Num, TVec* Den, TIirFrequencyTransform FreqTransform);
double ChebyshevIIFilter(int Order, double Rs, const TSampleArray& CutoffFreq, TFilterType FilterType,
                         bool Analog, TZundra* A, TVec* B, TVec* C, double& D);

double EllipticFilter(int Order, double Rp, double Rs, const TSampleArray& CutoffFreq,
                      TFilterType FilterType, bool Analog, TVec* Z, TVec* P, double& K,
                      TIirFrequencyTransform FreqTransform);
double EllipticFilter(int Order, double Rp, double Rs, const TSampleArray& CutoffFreq,
                      TFilterType FilterType, bool Analog, TVec* Num, TVec* Den,
                      TIirFrequencyTransform FreqTransform);
double EllipticFilter(int Order, double Rp, double Rs, const TSampleArray& CutoffFreq,
                      TFilterType FilterType, bool Analog, TZundra* A, TVec* B, TVec* C, double& D);

double BesselFilter(int Order, const TSampleArray& CutoffFreq, TFilterType FilterType, bool Analog,
                    TVec* Z, TVec* P, double& K, TIirFrequencyTransform FreqTransform);
double BesselFilter(int Order, const TSampleArray& CutoffFreq, TFilterType FilterType, bool Analog,
                    TVec* Num, TVec* Den, TIirFrequencyTransform FreqTransform);
double BesselFilter(int Order, const TSampleArray& CutoffFreq, TFilterType FilterType, bool Analog,
                    TZundra* A, TVec* B, TVec* C, double& D);

// ---- Others ----
// Z := the zeros a transformed all-pole prototype of the given order has (W: the prewarped centre of
// a digital band stop, the analog one otherwise).
void ExactIirZeros(int Order, double W, TFilterType FilterType, bool Analog, TVec* Z);
// "Butterworth", "Chebyshev type I", ...
std::string IirFilterMethodToString(TIirFilterMethod Method);
