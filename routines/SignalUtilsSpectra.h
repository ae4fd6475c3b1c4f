#pragma once
// Unit SignalUtils, spectral routines: frequency responses of transfer functions, averaging of
// spectra, bispectrum rows and columns, crest and peak factors, the RMS of a band by spectrum type,
// conjugate extension and band flipping of half spectra, real and complex cepstra, phase wrapping and
// unwrapping; autoregressive estimates (Yule-Walker, Burg, covariance, modified covariance) with
// their spectra, and the chirp z-transform. Every failure raises Exception (through ERaise) before
// any output is written, unless a routine says otherwise. Temporaries come from the pool.
//
// Half spectra are those of TVec::FFT: N real values give N/2 complex values, the term at half the
// sampling frequency (the Nyquist term) lying in the reserve after them (CReserve()[0]).
//
// Choices of this library:
// - FrequencyResponse windows only data: with Den, Num and Den are coefficient vectors and are
//   transformed as they are, whatever Window says (a window would change the transfer function).
//   Without Den, Num is data and gets the window over its own values. With Den the Nyquist term of
//   the quotient is kept in the reserve as well.
// - PhaseUnwrap's rpIntegerLag removes the linear phase of the end value with its sign: the result
//   L is the delay in samples, |end phase|/(P/2) rounded to the nearest integer, positive when the
//   end phase is negative (a delayed signal), and Dst[i] increases by (P*L/(2n))*i, so a positive end
//   phase is brought down, not doubled. Rounding up instead would take a delay of one sample out of
//   any signal whose end phase is not exactly 0 and shift its complex cepstrum.
//   CplxCepstrumInv puts that same delay back, and the signs of the 0 Hz and half-rate terms that
//   CplxCepstrum hands out (TCepstrumSigns). rpConstPhase and rpPartial raise "Param <= 0" for a
//   Param that is not above 0 (it divides the period).
// - PhaseWrap writes Dst[0] = Src[0] (nothing is subtracted at index 0).
// - DistinctCDF with StdDev 0 answers the limit of the percentage: 0 when x equals Mean, 100
//   otherwise. The several-peak form needs Resolution >= 1 and MaxPoints >= 2 ("Resolution < 1",
//   "MaxPoints < 2"), takes the capped step as span/(MaxPoints-1) untruncated, sizes the envelope
//   before any peak is added, answers 0 for fewer than two peaks and for peaks that all have zero
//   width at one place, and raises "StdDev < 0" for a negative width.
// - ConjExtend fills the new half (the Nyquist term from the reserve, then the conjugates).
// - Autoregressive models of order p always have p+1 coefficients A = [1, a1 .. ap]: Yule-Walker
//   solves the biased autocorrelation of p+1 lags (the order limited to Src.Length-1), so every
//   method gives the same order for the same Order. All methods raise "Order < 1".
// - Complex data: the covariance method solves the complex least-squares problem and its error power
//   is the mean squared magnitude of the residual; the modified covariance method uses the conjugated
//   backward prediction (Hermitian normal equations, solved by the Hermitian factorization with
//   refinement) and keeps A complex. Real data give real A. A data matrix without full rank raises
//   "ArCovariance: data matrix rank deficient"; singular normal equations "ArMCovariance: singular
//   normal equations".
// - Czt: the convolution of Bluestein's algorithm runs through FFTs of a power-of-two length. M < 1
//   raises "M < 1"; the core form raises "A = 0" and "W = 0" (A^(-j) and ln W are undefined); M = 1
//   evaluates the single point A (no step is needed); the radius form starts at R1 on the positive
//   real axis, as the band form from 0 to FS does, and raises "R1 <= 0" and "R2 <= 0" (also in the
//   band form). An empty Src gives M zeros.

#include "core/Quorbel.h"
#include "routines/SignalUtilsWindows.h"

#include <span>

// How a spectrum's values relate to the amplitude a of a sine: a, a*sqrt(2)/2, a^2, 2a, complex.
enum TSpectrumType { spAmplt, spRMS, spPower, spPeakPeak, spComplex };
// The modes of PhaseUnwrap.
enum TRunningPhase { rpDefault, rpConstPhase, rpIntegerLag, rpPartial };
// The identifiers components stream for these two.
ZUNDRA_ENUM_INFO(TSpectrumType, spAmplt, spRMS, spPower, spPeakPeak, spComplex)
ZUNDRA_ENUM_INFO(TRunningPhase, rpDefault, rpConstPhase, rpIntegerLag, rpPartial)

// --- Frequency responses ----------------------------------------------------------------------------

// Response := Num(s)/Den(s) at s = i*Frequencies (coefficients highest power first). Raises
// "Frequencies.Complex = True!". An empty Frequencies empties Response.
void FrequencyResponseS(TVec* Num, TVec* Den, TVec* Frequencies, TVec* Response);
// Response := FFT(Num)/FFT(Den) on LargestExp2(ZeroPadding*max length) points, or (Den nil) the
// spectrum of the windowed Num zero-padded to LargestExp2(ZeroPadding*Num.Length) points, scaled by
// 2/Num.Length (real) or 1/Num.Length (complex) when Scale is set. Returns the output points per
// input value. Raises "ZeroPadding < 1", "Num.Length = 0".
double FrequencyResponse(TVec* Num, TVec* Den, TVec* Response, int ZeroPadding, bool Scale,
                         TSignalWindowType Window, double WindowParam);
// Vec[i] := 10^(StartExp + i*(StopExp - StartExp)/(n - 1)); a single value is 10^StartExp.
void LogRamp(TVec* Vec, double StartExp, double StopExp);

// --- Averaging, bispectrum and measures -------------------------------------------------------------

// Averaged := (Averaged*(n-1) + Data)/n; n <= 1 means Count+1; a copy of Data when n < 2 or
// Count <= 0. Raises "Averaged.Length <> Data.Length" (and the complex flag) when averaging.
void RunningAverage(TVec* Averaged, TVec* Data, int Count, int n);
void RunningAverage(TZundra* Averaged, TZundra* Data, int Count, int n);
// One row of the bispectrum: Dst[j] = X[Index]*X[Index+j]*conj(X[2*Index+j]) (compact, L-2*Index
// values) or the full row of L values with Index zeros at both ends. Raises
// "Index > (Spectrum.Length div 2) -1", "Index < 0".
void BiSpectrum(TVec* Dst, TVec* Spectrum, int Index, bool Full);
// One column of the bispectrum. Raises "Index > (Spectrum.Length-1)" (compact),
// "Index > (Spectrum.Length div 2)" (full), "Index < 0".
void BiSpectrumVert(TVec* Dst, TVec* Spectrum, int Index, bool Full);
// peak/rms, 0 when rms is 0 (complex: |peak/rms|).
double Crest(double rms, double peak);
double Crest(const TCplx& rms, const TCplx& peak);
// The larger of |max - mean| and |mean - min| (complex: the larger by the complex order, then its
// magnitude).
double Peak(double max, double min, double mean);
double Peak(const TCplx& max, const TCplx& min, const TCplx& mean);
// RMS of the sine components of Index .. Index+Len-1 (Len -1: to the end, 0: gives 0) of a spectrum
// of the given type. Raises "(Index+Len) > Amplt.Length", "(Index < 0) or (Len < -1)",
// "RMS of complex SpectrumType not supported!".
double RmsOfSpectrum(TVec* Amplt, TSpectrumType SpectrumType, int Index, int Len);

// --- Half spectra -------------------------------------------------------------------------------------

// A half spectrum of n values (Nyquist term in the reserve) becomes the full conjugate-symmetric
// spectrum of 2n values. An empty Vec is left; a real one raises "not Src.Complex". Returns Vec.
TVec* ConjExtend(TVec* Vec);
// Dst := the full spectrum of the half spectrum Src; a real Src leaves Dst untouched.
void ConjExtend(TVec* Src, TVec* Dst);
// Conjugates X in place (a real X holds (re, im) pairs); mirrors the band of a spectrum. Raises
// "Odd(X.Length) = True!" for a real X of odd length.
void BandFlip(TVec* X);

// --- Cepstra ------------------------------------------------------------------------------------------

// The log of a spectrum's magnitudes, one rule for every cepstrum of the library (RealCepstrum,
// CplxCepstrum and CplxCepstrumInv, the real-cepstrum method of TSpectrumAnalyzer, the cepstrum of
// TSignalAnalyzer): ln |X| is floored at CepstrumLogFloor(ln of the largest finite |X|), the log of a
// magnitude CepstrumFloorRatio (1E-10, -200 dB) times the largest. A magnitude of 0 and any other
// below that floor take the floor; NaN and infinite magnitudes stay NaN and infinite (they flow
// through, as everywhere). The floor lies far below what recordings hold (-144 dB at 24 bits) and far
// above the rounding of an FFT in doubles (about 1E-16 of the largest term), so in practice it meets
// exact zeros (silence, a block of zero sum, a constant) and rounding only, at a level that follows
// the signal's. A spectrum without a magnitude above 0 is floored at CepstrumLnOfZero, whose
// exponential is 0 in doubles. CplxCepstrumInv reads the rule back: a log magnitude at most
// CepstrumFloorTolerance above the floor (of the largest log magnitude it holds) stands for a 0.
inline constexpr double CepstrumFloorRatio = 1e-10;
inline constexpr double CepstrumLnOfZero = -750;
inline constexpr double CepstrumFloorTolerance = 1e-6;
// max(LnLargest + ln CepstrumFloorRatio, CepstrumLnOfZero); -infinity (no magnitude above 0) gives
// CepstrumLnOfZero.
double CepstrumLogFloor(double LnLargest);
// The real V (magnitudes) becomes ln V floored by the rule above; Extra, a magnitude kept apart from
// V (a half-rate term), counts towards the largest. Answers the floor.
double CepstrumLn(TVec* V, double Extra = 0);
// ln X, or Floor where that is below Floor (X = 0 too); NaN stays NaN.
double FlooredLn(double X, double Floor);

// Real cepstrum of Src zero-padded to N = LargestExp2(Src.Length) points, windowed over its own
// values (scaled, parameter 40): with L the natural log of the magnitude of the N-point spectrum
// (the half-rate term included) floored by the rule above, Dst := the first N/2 values of the
// inverse transform of L, numpy ifft(log|fft(x, N)|).real[:N/2] for x the windowed Src; with
// RemoveDC the mean is removed from Src and the mean of L's first N/2 values from all of L (only
// Dst[0] moves). With Magnitude, Dst := the magnitudes of the forward transform of L's first N/2
// values instead.
void RealCepstrum(TVec* Src, TVec* Dst, bool RemoveDC, TSignalWindowType Window, bool Magnitude);

// The signs (+1 or -1) of the 0 Hz and half-rate terms of a spectrum, which its log magnitude cannot
// hold: CplxCepstrum hands them out beside the delay, and CplxCepstrumInv takes both back (it reads
// only whether each is below 0).
struct TCepstrumSigns {
  double Zero = 1;      // -1: the cepstrum is that of -Src (a gain of -1 taken out)
  double HalfRate = 1;  // the sign of the half-rate term of the spectrum the cepstrum holds
};

// Complex cepstrum of the real Src zero-padded to LargestExp2(ZeroPadding*Src.Length) points; returns
// the delay removed from the phase (see PhaseUnwrap). Signs receives the signs of the 0 Hz and
// half-rate terms: with a negative 0 Hz term (a negative sum of Src) the cepstrum is that of -Src.
// Raises "Src.Complex = True!", "ZeroPadding < 1", "Src.Length = 0".
double CplxCepstrum(TVec* Src, TVec* Dst, int ZeroPadding, TCepstrumSigns& Signs);
// The same, the signs left out: only CplxCepstrumInv without signs can take it back, and that only
// for a positive 0 Hz term and a half-rate term of the sign (-1)^lag.
double CplxCepstrum(TVec* Src, TVec* Dst, int ZeroPadding);
// The signal of the complex cepstrum Src with the delay Lag and the Signs put back, resized to Length
// values; log magnitudes at the floor of the rule above come back as 0.
// CplxCepstrumInv(CplxCepstrum(x, signs), Length(x), lag, signs) gives x back for every real x whose
// spectrum terms are 0 or above CepstrumFloorRatio (1 + CepstrumFloorTolerance) times the largest
// (silence, blocks of zero sum and constants among them), to the rounding of the transforms; a term
// between comes back as 0, an error of at most that much times the largest term. Raises
// "Src.Complex = True!", "Length < 0", and the FFT's order message.
void CplxCepstrumInv(TVec* Src, TVec* Dst, int Length, double Lag, const TCepstrumSigns& Signs);
// The same with a positive 0 Hz term and the half-rate term of the phase -Lag pi.
void CplxCepstrumInv(TVec* Src, TVec* Dst, int Length, double Lag);

// --- Phase --------------------------------------------------------------------------------------------

// Dst[i] := Src[i] - a*i with a = Lag*pi/n (Radians) or Lag*180/n. Raises "Src.Complex".
void PhaseWrap(TVec* Src, TVec* Dst, double Lag, bool Radians);
// Unwraps the phase Src into Dst (may be Src) and applies Mode; Tolerance in degrees. Dst[0] = 0.
// Returns the added slope total (rpConstPhase), the delay (rpIntegerLag) or 0. Raises "Src.Complex".
double PhaseUnwrap(TVec* Src, TVec* Dst, TRunningPhase Mode, double Param, bool Radians, double Tolerance);

// --- Peak separation ------------------------------------------------------------------------------------

// Percentage of the normal distribution (Mean, StdDev) lying nearer to its mean than x.
double DistinctCDF(double x, double Mean, double StdDev);
// How well normal peaks are told apart: 0 when they coincide, 100 when they do not overlap. Raises
// "Length(Means) <> Length(StdDevs)".
double DistinctCDF(std::span<const double> Means, std::span<const double> StdDevs, int Resolution,
                   int MaxPoints);

// --- Autoregressive estimates ---------------------------------------------------------------------------

// A := [1, a1 .. ap] from the biased autocorrelation (Levinson recursion); p = Order limited to
// Src.Length-1. Raises "Order < 1", "Src.Length < 2".
void ArYuleWalker(TVec* Src, TVec* A, int Order);
// The same with the prediction error power r0 + sum of a_j conj(r_j) in Err.
void ArYuleWalker(TVec* Src, TVec* A, int Order, double& Err);
// Burg's method: A (Order+1 values), the reflection coefficients K (Order values), the error power.
// Raises "Order < 1", "Burg: Order*2 > c.Length".
void ArBurg(TVec* Src, int Order, TVec* A, TVec* K, double& Err);
// Covariance (forward least-squares) method. Raises "Order < 1", "x.Length < 2*Order".
void ArCovariance(TVec* x, int Order, TVec* A, double& Err);
// Modified covariance (forward-backward) method; Err is half the forward plus backward error power.
// Raises "Order < 1", "Order*3/2 > x.Length".
void ArMCovariance(TVec* x, int Order, TVec* A, double& Err);
// Dst := 1/|A(e^iw)| on LargestExp2(ZeroPadding*(Order+1)) points (half of them for real data).
// Burg and both covariance forms limit Order to Src.Length div 2. Raise "ZeroPadding < 1" and the
// messages of their estimates.
void ArYuleWalkerSpectrum(TVec* Src, TVec* Dst, int Order, int ZeroPadding);
void ArBurgSpectrum(TVec* Src, TVec* Dst, int Order, int ZeroPadding);
void ArCovarianceSpectrum(TVec* Src, TVec* Dst, int Order, int ZeroPadding);
void ArMCovarianceSpectrum(TVec* Src, TVec* Dst, int Order, int ZeroPadding);

// --- Chirp z-transform ------------------------------------------------------------------------------------

// Dst[k] := sum over j of Src[j]*A^(-j)*W^(j*k), k < M (complex). Raises "M < 1", "A = 0", "W = 0".
void Czt(TVec* Src, int M, const TCplx& W, const TCplx& A, TVec* Dst);
// M points from frequency F1 at radius R1 to F2 at radius R2 (FS the sampling frequency). Raises as
// the core form and "FS <= 0".
void Czt(TVec* Src, int M, double F1, double F2, TVec* Dst, double FS, double R1, double R2);
// M points once around the circle from angle 0, the radius going from R1 to R2.
void Czt(TVec* Src, int M, TVec* Dst, double R1, double R2);
