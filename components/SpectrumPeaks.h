#pragma once
// The peak analysis that every spectrum analyzer owns (published as `Peaks`), with its interpolation
// settings (code in SpectrumPeaks.cpp). After each analyzer update it keeps the analyzer's Marks:
// finds the largest peaks, tracks marks, places harmonic series, refines each peak's frequency,
// fills in amplitude and phase, sets the analyzer's main-lobe width and, while OrderActive, puts
// the frequency axis and the marks in orders of a tracked fundamental.
//
// Frequencies are those of the spectrum's axis: hertz, or orders while order tracking is active.
//
// Choices:
// - Where a formula of Approximate (imQuadratic to imJain) does not suit the spectrum (a window other
//   than the rectangular one, the power and complex spectrum types, a padded transform: transform
//   length / input length other than 1), it gives way to the numeric estimate imNumeric, which
//   suits any window and padding, and to the bin frequency (imNone) only where imNumeric itself is
//   not possible (an averaged spectrum, or estimates not allowed as in the cross-spectrum analyzer).
//   With the bin frequency a harmonic series read in orders of its fundamental is off by up to half
//   a bin (orders 1.98 and 2.96 for 97 Hz on 2 Hz bins); refined, every harmonic reads its order.
//   The flat-top window is the exception: its rippled main lobe puts the spectrum's maximum up to
//   0.35 bin off the tone, which no refinement of the maximum undoes.
// - A peak at the first or last bin, a resolution of 0 and a vanishing denominator keep the bin
//   frequency: no formula reads a neighbour that the spectrum does not hold.
// - Harmonic h lies at F0 + h (f1 - F0) (F0 the lower band edge), so the series starts at F0.
//   Refined (Interpolation.Harmonics), a mark moves only to a peak less than half the spacing
//   f1 - F0 from that place; one that finds none there (an absent harmonic on the leakage slope of
//   a present one) is read at its place, so no two marks read the same line.
// - ptAmpltHarmonics takes the largest bin of the current spectrum as the fundamental (the
//   analyzer's MaxFreqIndex belongs to its previous update while the peaks run).
// - Search band bins computed without a resolution (no update yet) span the whole spectrum.
// - An empty tracking window (narrower than a bin, or outside the search range) moves F to the
//   nearest bin of the search range: a mark inside it keeps its bin, one outside goes to the edge.
// - Filter reads the estimates at the mark's frequency on the axis and gives the tone that frequency
//   in Hz, with the phase PhaseEst gives without the 0..2 pi range offset.

#include "components/WavorasStores.h"
#include "platform/vcl/Classes.h"

#include <limits>
#include <vector>

ZUNDRA_ENUM(TPeakTraceMethod, ptNone, ptCurrent, ptLargest, ptAmpltHarmonics, ptFreqHarmonics)
ZUNDRA_ENUM(TInterpolationMethod, imNone, imNumeric, imQuadratic, imBarycentric, imQuinnFirst, imQuinnSecond,
            imJain)
// Precision factor P of imNumeric: 100, 10000, 1000000, 100000000.
ZUNDRA_ENUM(TInterpolationPrecision, ip2, ip4, ip6, ip8)
ZUNDRA_ENUM(TOrderTracing, otNone, otFirstPeak, otNthPeak, otLargest)

class TSpectrumAnalyzer;

// How peak frequencies are refined. Published: Precision (ip6), Harmonics (false: refine the
// harmonic marks too), Method (imNone).
class TSpectrumPeakInterpolation : public TPersistent {
  ZUNDRA_CLASS(TSpectrumPeakInterpolation, TPersistent)

public:
  TSpectrumPeakInterpolation() = default;

  TInterpolationPrecision Precision() const { return FPrecision; }
  // Also sets the precision factor.
  void SetPrecision(TInterpolationPrecision Value);
  // P: imNumeric climbs until its step falls to HzRes / P.
  double PrecisionFactor() const { return FPrecisionFactor; }
  bool Harmonics() const { return FHarmonics; }
  void SetHarmonics(bool Value) { FHarmonics = Value; }
  TInterpolationMethod Method() const { return FMethod; }
  void SetMethod(TInterpolationMethod Value) { FMethod = Value; }

private:
  TInterpolationPrecision FPrecision = ip6;
  double FPrecisionFactor = 1e6;
  bool FHarmonics = false;
  TInterpolationMethod FMethod = imNone;
};

// The marks of a spectrum analyzer, kept up to date after each of its updates (see the header
// comment). Created by the analyzer (kept as a reference); owns its Interpolation.
// Published: Active (true), Interpolation (owned), LargestCount (1, at least 0), TraceMethod (ptNone),
// TraceInterval (0, percent of the analyzer's BandWidth, 0..100), HarmonicsCount (the analyzer's
// Harmonics), BandwidthL (0), BandwidthH (0), UseFullBandwidth (true), OrderFrequency (1, Hz),
// OrderTracing (otNone), OrderPeakNumber (1, at least 1), OrderActive (false).
class TSpectrumPeaksAnalyzer : public TPersistent {
  ZUNDRA_CLASS(TSpectrumPeaksAnalyzer, TPersistent)

public:
  explicit TSpectrumPeaksAnalyzer(TSpectrumAnalyzer* Analyzer);
  ~TSpectrumPeaksAnalyzer() override;

  // --- Settings ---------------------------------------------------------------------------------------
  // The Double settings (TraceInterval, BandwidthL, BandwidthH, OrderFrequency) raise "<Name> must
  // be finite" for NaN or an infinity and then change nothing.
  TSpectrumAnalyzer* Analyzer() const { return FAnalyzer; }
  bool Active() const { return FActive; }
  void SetActive(bool Value) { FActive = Value; }
  TSpectrumPeakInterpolation* Interpolation() const { return FInterpolation; }
  // Stores the reference (the owned object is the one streamed into); nil is ignored.
  void SetInterpolation(TSpectrumPeakInterpolation* Value);
  int LargestCount() const { return FLargestCount; }
  void SetLargestCount(int Value);
  TPeakTraceMethod TraceMethod() const { return FTraceMethod; }
  void SetTraceMethod(TPeakTraceMethod Value) { FTraceMethod = Value; }
  double TraceInterval() const { return FTraceInterval; }
  void SetTraceInterval(double Value);
  int HarmonicsCount() const;
  void SetHarmonicsCount(int Value);
  double BandwidthL() const { return FBandwidthL; }
  // Stores F and its bin, Round((F - BandWidthL) / HzRes of the last update), at least 0.
  void SetBandwidthL(double Value);
  double BandwidthH() const { return FBandwidthH; }
  // Stores F and its bin, at most Length - 1.
  void SetBandwidthH(double Value);
  bool UseFullBandwidth() const { return FUseFullBandwidth; }
  void SetUseFullBandwidth(bool Value) { FUseFullBandwidth = Value; }
  double OrderFrequency() const { return FOrderFrequency; }
  // Ignored when F <= 0 or unchanged. While OrderActive the marks go into orders of F and the
  // analyzer's sampling frequency becomes the last one over F.
  void SetOrderFrequency(double Value);
  TOrderTracing OrderTracing() const { return FOrderTracing; }
  void SetOrderTracing(TOrderTracing Value) { FOrderTracing = Value; }
  int OrderPeakNumber() const { return FOrderPeakNumber; }
  void SetOrderPeakNumber(int Value);
  bool OrderActive() const { return FOrderActive; }
  // On: the mark frequencies are divided by OrderFrequency (the order factor); off: multiplied by it.
  void SetOrderActive(bool Value);

  // The analyzer's marks; reading mark Index raises the list's index error for a bad index.
  TMarkList& GetList() const;
  TMarkRecord Marks(int Index) const;
  // Raises "Not supported!".
  void SetMarks(int Index, const TMarkRecord& Value);

  // --- Update (called by the analyzer after averaging, unless OnPeaksUpdate replaces it) -------------
  // Order axis, search band, the trace method, the main-lobe width, ApplyOrder.
  virtual void Update();
  // Amplitude and phase of every mark from the analyzer's estimates at its frequency.
  void Adjust();
  // Every mark: Find, Approximate, then as Adjust.
  void Trace();
  // Every mark's amplitude in decibels, as the analyzer's decibel step has them.
  void LogAmplt();
  // Moves F to the largest bin of the tracking window (TraceInterval) around it.
  void Find(double& F);
  // The LargestCount largest local maxima, refined, in ascending amplitude order.
  void FindLargestPeaks();
  // Every local maximum, refined, in ascending amplitude order.
  void FindAllPeaks();
  // The largest peak and its harmonics up to HarmonicsCount, within the band (see the choices).
  void AmpltHarmonics();
  // The lowest mark, tracked and refined, and its harmonics.
  void FreqHarmonics();
  // The interpolated peak frequency near F by Interpolation.Method.
  double Approximate(double F);
  // The tau function of the second Quinn estimator.
  static double Tau(double X);
  // Order tracking: OrderFrequency follows the marks by OrderTracing (while OrderActive).
  void ApplyOrder();
  // Subtracts the sine of mark Index from the analyzer's input. Raises "Not supported with current
  // parameters!" unless the analyzer allows interpolated estimates, averages nothing and the
  // method is imNumeric; "Input = nil!" without an input.
  void Filter(int Index);
  // Filter of every mark in list order, then the analyzer's Update: its spectrum and marks are
  // then those of the filtered input.
  void FilterAll();

  // From another peaks analyzer: the interpolation settings, LargestCount, TraceMethod,
  // TraceInterval, HarmonicsCount, OrderActive, OrderFrequency, OrderTracing, OrderPeakNumber.
  void Assign(const TPersistent* Source) override;

private:
  TSpectrumAnalyzer& A() const { return *FAnalyzer; }
  // The bin range a scan or search runs over: the spectrum, or the search band within it.
  void SearchRange(int& First, int& Last) const;
  // Candidates at every local maximum of the scan range, ascending by amplitude.
  std::vector<TMarkRecord> ScanPeaks() const;
  // Frequency (optionally refined, kept where the refined one lies Reach or farther away),
  // amplitude and phase of every mark.
  void Refine(bool Approximating, double Reach = std::numeric_limits<double>::infinity());
  // Marks at f1 and its harmonics up to HarmonicsCount below BandWidthH, then refined.
  void PlaceHarmonics(TMarkRecord Fundamental, double F1);
  void ScaleMarks(double Factor);
  void SetMainlobeWidth();
  TInterpolationMethod EffectiveMethod() const;
  double ClimbToMaximum(double F) const;
  double Interpolated(TInterpolationMethod Method, double F, int K) const;

  TSpectrumAnalyzer* FAnalyzer;
  TSpectrumPeakInterpolation* FOwnInterpolation;
  TSpectrumPeakInterpolation* FInterpolation;
  bool FActive = true;
  int FLargestCount = 1;
  TPeakTraceMethod FTraceMethod = ptNone;
  double FTraceInterval = 0;
  double FBandwidthL = 0;
  double FBandwidthH = 0;
  int FLowBin = 0;
  int FHighBin = 0;
  bool FUseFullBandwidth = true;
  double FOrderFrequency = 1;
  double FOrderFactor = 1;
  TOrderTracing FOrderTracing = otNone;
  int FOrderPeakNumber = 1;
  bool FOrderActive = false;
};
