#pragma once
// Unit SignalUtils, windows block: the window functions the analyzers apply before their transforms,
// the FIR designs by the window method (ideal impulse responses cut to a length and windowed), Kaiser's
// length and parameter formulas, a fractional-delay variant, and the Savitzky-Golay smoothing filters.
// All routines work on vectors owned by the caller and keep nothing between calls.
//
// Ranges: Index is the first element, Len the count (complex elements on a complex vector); Len -1
// means up to the end. A range that does not fit raises "Index+Len > Src.Length", a negative Index
// "Index < 0", any other negative Len "Len < 0". A window multiplies the range in place (both parts of a
// complex value by the same real factor) and returns the vector it was given; a nil vector raises
// "Vec = nil".
//
// Choices:
// - Every window is symmetric with N-1 in its denominators (N = Len, k = 0 .. N-1). The library windows
//   are Bartlett 1 - |2k/(N-1) - 1|, Hann 0.5 - 0.5 cos(2 pi k/(N-1)), Hamming 0.54 - 0.46 cos(...),
//   Blackman (alpha+1)/2 - 0.5 cos(2 pi k/(N-1)) - (alpha/2) cos(4 pi k/(N-1)) (alpha -0.16 is the
//   classic one) and the optimal Blackman, that Blackman with alpha = -0.5/(1 + cos(2 pi/(N-1))); at
//   N = 3, where that alpha is infinite, every alpha gives (0, 1, 0), which is what it gets.
// - A window of one sample, and a cosine taper of one sample at each end, is 1 (leaves the value);
//   only the Kaiser window, whose ends are always 0, zeroes it.
// - The Chebyshev window and the exponent window let NaN through for a negative attenuation or a
//   negative final value; a final value 0 gives 1 at the first sample and 0 after it.
// - SignalWindow's 1/mean scaling is skipped when the mean is too small to mean anything: zero, or
//   below sqrt(EPS) times the mean magnitude of the range (zero-mean data, a high-pass design), and
//   when the range is empty. On a complex vector the mean is the complex mean and the range is
//   divided by it.
// - The designs keep the parity their kind needs within their length limits: a length clamped to
//   10000 becomes 9999 for the odd kinds, and the Kaiser designs' lower limit 4 becomes 5 for them.
// - The designs check the band edges before they size H; a sampling frequency that is not above 0
//   raises "FS <= 0" (it would divide by zero).
// - FractionalFIRImpulse zeroes the taps of the kinds it does not design (8 to 13), and raises
//   "N/Step too large" for more than 2^30 taps.
// - The centre tap of a type IV kind asked for an odd length in the ideal impulse is 0.
// - Savitzky-Golay weights weigh the frame positions in the least-squares fit (Weights[k] for position
//   k); H is always the matrix of fitted values (row r = the fit at position r), which with weights is
//   no longer symmetric. The fit runs on positions scaled to [-1, 1] for conditioning; Diff is scaled
//   back, so its row p still holds the x^p coefficients for integer positions.
// - SavGolayFilter correlates with its rows, also in the middle (the centre row is reversed into the
//   FIR), so an unsymmetric H acts as it does at the ends. It takes real data and a square real H no
//   larger than the data, raising "Data.Length < H.Rows", "H.Rows <> H.Cols", "Data = complex!",
//   "H = complex!" otherwise.

#include "core/Quorbel.h"

#include <string>

// Filter kinds; the window designs support ftLowPass .. ftDifferentiatorIV, the rest serve the
// equiripple design.
enum TFilterType {
  ftLowPass,
  ftHighPass,
  ftBandPass,
  ftBandStop,
  ftHilbertIII,
  ftHilbertIV,
  ftDifferentiatorIII,
  ftDifferentiatorIV,
  ftDoubleDifferentiatorIII,
  ftDoubleDifferentiatorIV,
  ftIntegratorIII,
  ftIntegratorIV,
  ftDoubleIntegratorIII,
  ftDoubleIntegratorIV
};

// Windows selectable by SignalWindow; the comment names what its window parameter means.
enum TSignalWindowType {
  wtRectangular,     // no window
  wtHanning,
  wtHamming,
  wtFlatTop,
  wtBartlet,
  wtBlackman,        // alpha
  wtBlackmanHarris,
  wtBlackmanExact,
  wtCosineTappered,  // taper fixed at 20 %
  wtKaiser,          // beta
  wtChebyshev,       // attenuation in dB
  wtExponent         // value at the last sample
};
// The identifiers components stream for a window property.
ZUNDRA_ENUM_INFO(TSignalWindowType, wtRectangular, wtHanning, wtHamming, wtFlatTop, wtBartlet, wtBlackman,
                 wtBlackmanHarris, wtBlackmanExact, wtCosineTappered, wtKaiser, wtChebyshev, wtExponent)

// --- Window routines --------------------------------------------------------------------------------
// The library windows (Bartlett, Hanning, Hamming, Blackman, BlackmanOptimal) do nothing at all for
// Len below 3, before checking the range; the others do nothing for Len 0.

TVec* Bartlett(TVec* Vec, int Index = 0, int Len = -1);
TVec* Hanning(TVec* Vec, int Index = 0, int Len = -1);
TVec* Hamming(TVec* Vec, int Index = 0, int Len = -1);
TVec* Blackman(TVec* Vec, double Alpha, int Index = 0, int Len = -1);
TVec* BlackmanOptimal(TVec* Vec, int Index = 0, int Len = -1);
// Three-term cosine windows a0 - a1 cos(2 pi k/(N-1)) + a2 cos(4 pi k/(N-1)), with (a0, a1, a2):
// BlackmanExact (0.42659071, 0.49656062, 0.07684867), BlackmanHarris (0.42323, 0.49755, 0.07922:
// the three-term Blackman-Harris window, side lobes below -67 dB), FlatTop (0.2810639, 0.5208972,
// 0.1980399).
// BlackmanHarris is not scipy.signal.windows.blackmanharris, which is the four-term window
// (0.35875, 0.48829, 0.14128, 0.01168; side lobes below -92 dB). Against a Welch spectrum taken with
// scipy's window (1024 samples, numpy) the three-term window reads a white noise floor 15 % lower
// (equivalent noise bandwidth 1.710 against 2.006 bins), the bins beside a line on a bin 25 % (1
// bin away), 77 % (2 bins) and 100 % (3 bins, where it is zero) lower, and from 4 bins on its side
// lobes stand up to 3000 times higher. Compare with windows.general_cosine(N, [0.42323, 0.49755,
// 0.07922], sym=True) instead.
TVec* BlackmanExact(TVec* Vec, int Index = 0, int Len = -1);
TVec* BlackmanHarris(TVec* Vec, int Index = 0, int Len = -1);
TVec* FlatTop(TVec* Vec, int Index = 0, int Len = -1);
// Kaiser window I0(Beta sqrt(1 - ((k-M)/M)^2)) / I0(Beta), M = (N-1)/2, with both ends set to 0.
TVec* Kaiser(TVec* Vec, double Beta, int Index = 0, int Len = -1);
// A series approximation of a Chebyshev window of the given side-lobe attenuation (dB), peak 1.
TVec* Chebyshev(TVec* Vec, double Attenuation, int Index = 0, int Len = -1);
// Raised-cosine taper over Percent/2 % of the range at each end. Raises "not (0 < Percent < 100)"
// for Percent outside [0, 100].
TVec* CosineTappered(TVec* Vec, double Percent, int Index = 0, int Len = -1);
// exp(a k) with a = ln(FinalValue)/(N-1): 1 at the first sample, FinalValue at the last.
TVec* ExponentWindow(TVec* Vec, double FinalValue, int Index = 0, int Len = -1);

// Applies Window with its parameter (alpha, beta, attenuation or final value) to the range; with Scale
// set then multiplies the range by the window's amplitude correction: 1 rectangular, 2 Hanning and
// Bartlet, 1.85185185 Hamming, 3.55790978 flat top, 2.362782 Blackman-Harris, 2.344168 Blackman
// exact, and for the others 1 / the mean of the windowed range (see the choices above).
TVec* SignalWindow(TVec* Vec, TSignalWindowType Window, double WindowParam, bool Scale, int Index = 0,
                   int Len = -1);
// The parameter SignalWindow takes for Window from an analyzer's settings: alpha -0.16 (Blackman), the
// Kaiser beta of SidelobeAtt dB (KaiserBetaWindowAtt), the Chebyshev attenuation SidelobeAtt, the
// exponent window's final value ExpWindow; 0 for the windows without a parameter.
double SignalWindowParam(TSignalWindowType Window, double SidelobeAtt, double ExpWindow);
// The window's display text ("Rectangular", ..., "Exponent down"); "" for an ordinal outside the type.
std::string SignalWindowToString(TSignalWindowType Window);

// --- Kaiser helpers -----------------------------------------------------------------------------------

// Kaiser beta of a window with side-lobe attenuation Att dB (Att clamped to [13, 300] first).
double KaiserBetaWindowAtt(double Att);
// The same for the attenuation -20 log10(Ripple).
double KaiserBetaWindow(double Ripple);
// Kaiser beta of a FIR filter with pass- and stop-band ripple Ripple.
double KaiserBetaFir(double Ripple);
// Kaiser's length estimate for the transition band [W[0], W[1]] (Hz with FS); 0 for an empty W.
// Raises "Length(W) <> 2" for any other count; a zero-width band gives the largest integer.
int KaiserFirLength(const TSampleArray& W, double Ripple, double FS);
// Modified Bessel function of the first kind, order 0, by its power series (NaN for NaN).
double BesselI0(double X);

// --- FIR design by the window method --------------------------------------------------------------------
// W holds the band edges in Hz with FS: one edge, a transition band (two edges; band pass and stop:
// the two edges themselves), or two transition bands (four). Raises "not (1 < Length(W) < 2)" for a
// low or high pass with other than 1 or 2 edges, "not (2 < Length(W) < 4)" for a band pass or stop with
// other than 2 to 4, "Length(W) must be 1,2 or 4" for 3 or more than 4 edges, "FS <= 0".

// Fills H, at its length, with the ideal impulse response (M = (Length-1)/2 the centre). Kinds 8 to 13
// leave H unchanged.
void FirImpulse(TVec* H, const TSampleArray& W, TFilterType FilterType, double FS);
// Windowed design at H's length on entry, made odd for ftHighPass, ftBandStop and the III kinds and
// even for the IV kinds, at most 10000; the window is applied unscaled, then the gain. Raises
// "H.Length < 4" and, for kinds 8 to 13, "FilterType not supported!".
void FirImpulse(TVec* H, const TSampleArray& W, double WindowParam, TFilterType FilterType,
                TSignalWindowType Window, double Gain, double FS);
// Kaiser-windowed design whose length follows from Ripple and the transition bands (2 or 4 edges, else
// "(Length(W) <> 2) and (Length(W) <> 4)"), between 4 and 10000 with the kind's parity. For the Hilbert
// and differentiator kinds the ripple is halved and the band becomes [FS/2 - 2(FS/2 - W[0]), FS/2].
void KaiserImpulse(TVec* H, const TSampleArray& W, double Ripple, TFilterType FilterType, double Gain,
                   double FS);
// As KaiserImpulse without the Hilbert/differentiator adjustment, with odd band passes, sampled at
// Offset + g*Step around the centre (FractionalFIRImpulse).
void FractionalKaiserImpulse(TVec* H, const TSampleArray& W, double Ripple, double Offset, double Step,
                             TFilterType FilterType, double Gain, double FS);
// The ideal impulse of nominal length N sampled at Offset + g*Step - (N-1)/2 for g = 0 ..
// trunc(N/Step)-1. Raises "not CheckRange(0+EPS,Step,1000)" for Step outside [EPS, 1000].
void FractionalFIRImpulse(int N, double Offset, double Step, TVec* H, const TSampleArray& W,
                          TFilterType FilterType, double FS);

// --- Savitzky-Golay smoothing --------------------------------------------------------------------------

// Diff ((Order+1) x FrameSize): row p maps a frame to the x^p coefficient of its least-squares
// polynomial, x = -(FrameSize div 2) .. FrameSize div 2; H (FrameSize x FrameSize): row r maps a frame
// to the fitted value at position r. Weights may be nil. Raises, in this order, "not Odd(FrameSize)!",
// "not CheckRange(0,Order,FrameSize-1)", "FrameSize <= 0", "Diff = nil", "H = nil", "H = Diff",
// "Weights.Length <> FrameSize!", "Weights = complex!", "Weights.Min <= 0".
void SavGolayImpulse(TZundra* H, TZundra* Diff, int FrameSize, int Order, TVec* Weights);
// The centre row of H above: the FrameSize taps of the smoothing FIR, computed in memory of
// (Order + 1) x FrameSize values (no FrameSize x FrameSize matrix). Raises as above ("H = nil").
void SavGolayImpulse(TVec* H, int FrameSize, int Order, TVec* Weights);
// Smooths Data in place with a matrix H of the form above: the centre row filters the middle, the
// first and last H.Rows div 2 outputs are the off-centre fits of the first and last H.Rows samples.
// Raises "Data = nil", "H = nil", "H.Rows*H.Cols = 0" and the messages listed in the choices above.
void SavGolayFilter(TVec* Data, TZundra* H);

// Banner text of the signal routines.
extern std::string DspForQuorbel;
