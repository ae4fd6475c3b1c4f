#pragma once
// TSpectrum, the spectrum component of unit Wavoras, with its phase enumerations and CopySpectrum
// (code in WavorasSpectrum.cpp).

#include "components/WavorasAnalysis.h"
#include "components/WavorasStores.h"
#include "routines/SignalUtilsSpectra.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// How the phase of a spectrum is kept: not at all (Phase emptied), the angle, or the phase or
// group delay (computed by the spectrum analyzer).
ZUNDRA_ENUM(TPhaseMode, pmIgnore, pm360, pmPhaseDelay, pmGroupDelay)
ZUNDRA_ENUM(TPhaseUnits, puRad, puDeg)

// A spectrum: amplitudes Amplt and phases Phase of N = Length bins, the frequency axis of the
// transform that produced them, and the detected peaks (Marks, in the order that filled them: the
// largest peaks of a spectrum analyzer come in ascending amplitude, the distortion measures sort
// them), with the conversions from a complex transform, arithmetic between spectra, integration, the decibel
// conversion and the distortion measures.
//
// Timing, with k = 2 for a real source and 1 for a complex one, Z = ZeroPadding, T = SamplingTime:
// SamplingFrequency = N k / Z / T, Dt = 1 / SamplingFrequency, BandWidth = SamplingFrequency / k,
// HzRes = BandWidth / N; bin i lies at BandWidthL + i HzRes. As for TSignal, every setter ends in
// SetSamplingTime, every change of Amplt's or Phase's shape in UpdateSetLength, and BlockAssign
// switches off sizing, timing, "SpectrumBinaryData" (marks, Amplt, Phase) and the copying of data.
//
// Choices:
// - A sampling time below 0 is stored as 0; SetDt(0) sets the sampling frequency 0, not infinity.
// - AmpltEst and PhaseEst raise the vector's index messages for a frequency outside the band.
// - The distortion measures treat a mark whose main lobe reaches outside Amplt like any other
//   failure: they answer 0 (the marks stay in the order the measure had reached).
//   They answer 0 for a complex Amplt too.
// - ValuesToStrings leaves the phase column empty for bins that Phase does not hold (pmIgnore).
// - The arithmetic raises "Spectrum = nil" for a nil operand.
// - As for TSignal: damaged binary data changes nothing, a template never reads it, and Length
//   mirrors Amplt also while BlockAssign is set.
// - The sampling frequency is the one timing value in the component stream (written whenever it
//   is not 1, 0 included); SamplingTime, HzRes and Dt follow from it and are not written (older
//   streams that hold them still read). Changes of length and Complex keep it bit for bit, so a
//   saved spectrum reloads with the same sampling frequency. SetComplex re-applies the sampling
//   frequency, also one of 0 or below (it never brings back a frequency from an older Dt).
//
// Published, after TAnalysis's, in this order (in brackets the declared default, not stored while equal):
//   Amplt (not stored), Phase (not stored), BandWidth (read-only), Length (64), MainlobeWidth (8),
//   PhaseMode (pm360), PhaseUnits (puDeg), SamplingFrequency (1), SamplingTime, HzRes and Dt (not
//   stored),
//   Harmonics (10), Complex (false), ZeroPadding (1)
class TSpectrum : public TAnalysis {
  ZUNDRA_CLASS(TSpectrum, TAnalysis)
public:
  explicit TSpectrum(TComponent* AOwner);
  ~TSpectrum() override;

  // Owned; the setters copy the given vector (nil ignored).
  TVec* Amplt() const { return FAmplt.get(); }
  void SetAmplt(TVec* Value);
  TVec* Phase() const { return FPhase.get(); }
  void SetPhase(TVec* Value);
  double BandWidth() const { return FBandWidth; }
  int Length() const { return FLength; }
  // Sizes Amplt and Phase (unless BlockAssign).
  void SetLength(int Value);
  int MainlobeWidth() const { return FMainlobeWidth; }
  // Clamped to 2..100.
  void SetMainlobeWidth(int Value);
  TPhaseMode PhaseMode() const { return FPhaseMode; }
  void SetPhaseMode(TPhaseMode Value) { FPhaseMode = Value; }
  TPhaseUnits PhaseUnits() const { return FPhaseUnits; }
  void SetPhaseUnits(TPhaseUnits Value) { FPhaseUnits = Value; }
  double SamplingFrequency() const { return FSamplingFrequency; }
  // SetSamplingFrequency, SetSamplingTime and SetDt raise "<Name> must be finite" for NaN or an
  // infinity and then change nothing.
  void SetSamplingFrequency(double Value);
  double SamplingTime() const { return FSamplingTime; }
  void SetSamplingTime(double Value);
  double HzRes() const { return FHzRes; }
  // Does nothing: the resolution follows from the other values.
  void SetHzRes(double Value) { (void)Value; }
  double Dt() const { return FDt; }
  // SetSamplingFrequency(1 / Value).
  void SetDt(double Value);
  int Harmonics() const { return FHarmonics; }
  // Raises "Harmonics < 0": a count of marks. A stream being read stores 0 for a negative count,
  // so that settings stored before the check load.
  void SetHarmonics(int Value) { FHarmonics = InRange(Value, 0, INT32_MAX, "Harmonics < 0"); }
  bool Complex() const { return FComplex; }
  // Keeps the sampling frequency.
  void SetComplex(bool Value);
  int ZeroPadding() const { return FZeroPadding; }
  // At least 1; keeps the sampling frequency.
  virtual void SetZeroPadding(int Value);

  double BandWidthL() const { return FBandWidthL; }
  void SetBandWidthL(double Value);
  double BandWidthH() const { return FBandWidthH; }
  double MaxAmplt() const { return FMaxAmplt; }
  void SetMaxAmplt(double Value) { FMaxAmplt = Value; }
  double MinAmplt() const { return FMinAmplt; }
  void SetMinAmplt(double Value) { FMinAmplt = Value; }
  double MaxPhase() const { return FMaxPhase; }
  void SetMaxPhase(double Value) { FMaxPhase = Value; }
  double MinPhase() const { return FMinPhase; }
  void SetMinPhase(double Value) { FMinPhase = Value; }
  int MaxFreqIndex() const { return FMaxFreqIndex; }
  void SetMaxFreqIndex(int Value) { (void)Value; }
  bool ConjExtend() const { return FConjExtend; }
  void SetConjExtend(bool Value) { FConjExtend = Value; }
  bool ConjFlip() const { return FConjFlip; }
  void SetConjFlip(bool Value) { FConjFlip = Value; }
  // The peaks, owned. Their sort key is the frequency (srtFreq), but the list keeps the order its
  // filler left: the analyzer's largest peaks in ascending amplitude, the harmonics by frequency.
  const TMarkList& Marks() const { return *FMarks; }
  TMarkList& Marks() { return *FMarks; }

  // Takes Complex, Length and SamplingFrequency of Src.
  void Size(TSpectrum* Src);
  virtual void UpdateSetLength(TObject* Sender);

  // Filling from a complex transform X, by PhaseMode (phases in degrees with puDeg).
  virtual void AmpltSpectrum(TVec* X);
  virtual void PowerSpectrum(TVec* X);
  virtual void PhaseSpectrum(TVec* X);
  // AmpltSpectrum scaled by 1/sqrt(2).
  virtual void RMSSpectrum(TVec* X);
  // Raise "Not implemented!" / "Not implemented"; the analyzer computes them.
  virtual void ComputeGroupDelay();
  virtual void ComputePhaseDelay();

  // Element-wise with another spectrum of the same length (the vector messages otherwise); the
  // phases take part unless pmIgnore.
  void Add(TSpectrum* S);
  void Subtract(TSpectrum* S);
  // Amplitudes multiplied, phases added.
  void Mul(TSpectrum* S);
  // Amplitudes divided (threshold 0), phases subtracted.
  virtual void Divide(TSpectrum* S);
  void Scale(double X);
  virtual void SetZero();
  // Copies of S's Amplt and Phase and its sampling frequency.
  virtual void Copy(TSpectrum* S);
  // Reverses Amplt and Phase.
  void BandFlip();

  // Amplt (Phase) at the bin of frequency F; raises the vector's index messages outside the band.
  virtual double AmpltEst(double F);
  virtual double PhaseEst(double F);
  // Answers F.
  virtual double PeakApproximate(double F);
  // Raises "Peak filter method not supported!".
  virtual void FilterPeak(int Index);
  void MinMaxAmplt();
  void MinMaxPhase();
  void MinMax();

  // Amplitudes divided (multiplied) by 2 pi f of their bin; only Amplt changes.
  virtual void Integrate();
  virtual void Differentiate();
  // Decibels (Base 10) of the amplitudes: with Relative set, relative to Reference (20 log10 (a /
  // Reference), floor -Span); with Relative clear, absolute (20 log10 (a), floor 20 log10
  // (Reference) - Span); a Reference of 0 or below sets every value to -Span. The analyzer's
  // LogType names the same cases the other way round: ltAbsolute gives Relative set (dB relative to
  // the largest amplitude), ltRelative Relative clear (absolute dB). Raises "Complex = True" for a
  // complex Amplt.
  virtual void LogAmplt(double Base, double Span, double Reference, bool Relative);

  // The distortion measures; each but RMS answers 0 without marks, and each answers 0 on any
  // failure. They read Amplt and the marks' amplitudes in the spectrum's own type (AmpltType): a
  // sine of amplitude A reads A at its peak with spAmplt, A sqrt(2) / 2 with spRMS, A^2 with
  // spPower and 2 A with spPeakPeak, and each is read back as A, so every type gives the measures
  // of spAmplt. Marks are the detected lines, the largest being the fundamental. Two spectra hold no
  // amplitudes to read, and every measure refuses them, raising (the one case where a measure
  // raises): SpectrumType spComplex (real and imaginary parts) with "SpectrumType spComplex: the
  // measures read amplitudes, not real and imaginary parts", and decibels (AmpltInDecibels, the
  // analyzer's Logarithmic), whose floor at the span has lost the bins below it, with "Logarithmic:
  // the measures read linear amplitudes, not decibels" (measure with Logarithmic off; with an
  // average held, switching it off brings the linear average back at once).
  // The main lobe of a mark at f spans the bins within
  // MainlobeWidth * PaddingRatio() / 2 bins of f; noise is every bin outside the lobes (and, where
  // DCRemoved, outside the lobe at 0 Hz, which the mean's removal leaves behind), and its
  // power is the sum of its squared amplitudes over NoiseBandwidth(), so that white noise of
  // variance s^2 reads 2 s^2 (the squared amplitude of a sine of the same power) whatever the
  // window and the padding.
  // - SNR (dB): 10 log10 (sum of the marks' squared amplitudes / noise power).
  // - SINAD (dB): 10 log10 (largest^2 / (noise power + the other marks' squared amplitudes)),
  //   that is -20 log10 (THDN / 100). The marks are left sorted by frequency.
  // - THD (percent): sqrt (sum of the squared amplitudes of marks 1 .. Harmonics - 1 by frequency)
  //   * 100 / |mark 0|. It reads the marks as they were found: with the analyzer's defaults
  //   (Peaks.Interpolation Method imNone, Harmonics off) the fundamental is its largest bin and
  //   harmonic h the bin at h times it, so off the bin grid every line is read at a bin frequency,
  //   low: a 1 kHz tone at 48 kHz in 4096 samples (85.33 bins) with harmonics at -40 and -50 dB
  //   (THD 1.0488 %) reads 0.818 % with the Hanning window, 0.862 % with Blackman-Harris, 0.608 %
  //   rectangular (on a bin all read 1.0488 %). Method imNumeric reads the truth: the fundamental
  //   refined, each harmonic at h times it by the Goertzel estimate, 1.0488 % with Hanning and
  //   1.0504 % with Blackman-Harris (Harmonics on or off; not the rectangular window, whose leakage
  //   reads 1.24 %). The Goertzel estimate is of one block: it holds only while the analyzer does
  //   not average (Averaging avNone). With every averaging mode the marks stay at the largest bins
  //   by the lines and read the averaged bins: the tone above, averaged over consecutive blocks
  //   with Hanning, reads its fundamental at bin 85 as 0.930 and THD 1.056 %. THD+N and the other
  //   measures of tones off the grid: see TSpectrumAnalyzer::TransformRatio.
  // - THDN (percent): sqrt (noise power + the squared amplitudes of all marks but the largest)
  //   * 100 / |largest|. The marks are left sorted by amplitude.
  // - SFDR (dB): 20 log10 (largest / second largest); 0 with fewer than two marks.
  // - NF (dB): the noise floor, 20 log10 of the mean amplitude of the noise bins (here with the
  //   bins at the lobes' edges) over the largest amplitude: where the floor of single bins lies
  //   below the fundamental.
  // - RMS: sqrt (sum of Amplt^2 / 2 / NoiseBandwidth()) over the whole spectrum, marks or none
  //   (it reads no mark): the RMS of the analysed signal, of a sine of amplitude A (A sqrt(2) / 2)
  //   and of white noise alike, for every window.
  double SNR();
  double SINAD();
  virtual double THD();
  virtual double THDN();
  double SFDR();
  double NF();
  double RMS();
  // The sum of Amplt^2 over all bins that a sine of amplitude 1 gives: 1 for a spectrum filled by
  // hand; the analyzer's is its window's equivalent noise bandwidth times its transform ratio.
  virtual double NoiseBandwidth() const { return 1; }
  // The bins of one resolution line of the analysed block: 1 here; the analyzer's transform ratio
  // (zero padding and the padding to a power of two) for its FFT.
  virtual double PaddingRatio() const { return 1; }
  // What Amplt and the marks' amplitudes hold, for the measures: spAmplt here; the analyzer's
  // SpectrumType of its last result.
  virtual TSpectrumType AmpltType() const { return spAmplt; }
  // Whether Amplt holds decibels: false here; the analyzer's after its decibel step (Logarithmic).
  virtual bool AmpltInDecibels() const { return false; }
  // Whether the spectrum was made from data whose mean was removed: what that leaves at 0 Hz (the
  // window's main lobe around it) is then no noise. False here; the analyzer's DCDump.
  virtual bool DCRemoved() const { return false; }

  // Text listings: a header line when H1, H2 or H3 is not empty; then one line per mark
  // (frequency, amplitude, phase) or per bin (i HzRes, Amplt, Phase).
  void MarksToStrings(TStrings& Strings, const std::string& Format, const std::string& H1, const std::string& H2,
                      const std::string& H3);
  virtual void ValuesToStrings(TStrings& Strings, const std::string& Format, const std::string& H1,
                               const std::string& H2, const std::string& H3);

  // "SpectrumBinaryData": mark list, Amplt, Phase.
  virtual void SaveBinaryStream(TStream& Stream);
  // Raises the stream errors; nothing changes then.
  virtual void LoadBinaryStream(TStream& Stream);

  // Settings through the component stream; then, unless BlockAssign, Source's Amplt and Phase.
  void Assign(const TPersistent* Source) override;
  void DefineProperties(TFiler& Filer) override;
  // Takes the complex flag, BandWidthL and sampling frequency of the input, while UsesInputs.
  void BeforeInternalUpdate() override;

private:
  // The least bytes a stream holds for each unit of Length (one real Double of Amplt); 0 while
  // BlockAssign, whose Length sizes nothing.
  int StreamedValueBytes() const { return BlockAssign() ? 0 : 8; }
  double Factor() const { return FComplex ? 1.0 : 2.0; }
  void ToDegrees();
  // Amplitudes of the complex transform X (squared with Squared) and, by PhaseMode, its phase or
  // delay: the one fill behind AmpltSpectrum and PowerSpectrum.
  void FillFromTransform(TVec* X, bool Squared);
  // |X| (Squared: |X|^2, without a root) into Amplt.
  void MagnitudesOf(TVec* X, bool Squared);
  // |X| (or |X|^2) into Amplt and the angles of X, in PhaseUnits, into Phase: one pass over X.
  void PolarOf(TVec* X, bool Squared);
  template <bool Integrating>
  void ScaleByFrequency();
  // Raises the refusals of the measures for a spectrum that holds no amplitudes.
  void CheckAmplitudes() const;
  // The amplitude that a value V of Amplt (or a mark's amplitude) stands for, by AmpltType.
  double AmplitudeOf(double V) const;
  // The amplitude of mark K.
  double MarkAmplitude(int K) const { return AmplitudeOf(FMarks->GetValue(K).Amplitude); }
  // Sum of the amplitudes |a| (Squares: a^2) over the bins From..To; nothing when From > To; raises
  // for a bin outside Amplt.
  double BandSum(int64_t From, int64_t To, bool Squares) const;
  // The first and last bin of the main lobe of a mark at F.
  int64_t LobeLeft(double F) const;
  int64_t LobeRight(double F) const;
  // The noise power between the lobes of the marks (sorted by frequency here).
  double NoisePower();
  // Noise power plus the squared amplitudes of every mark but the largest (sorted by amplitude
  // here), and the largest amplitude: the sums behind THDN and SINAD.
  std::pair<double, double> NoiseAndDistortion();

  std::unique_ptr<TVec> FAmplt;
  std::unique_ptr<TVec> FPhase;
  std::unique_ptr<TMarkList> FMarks;
  int FLength = 0;
  int FMainlobeWidth = 8;
  TPhaseMode FPhaseMode = pm360;
  TPhaseUnits FPhaseUnits = puDeg;
  double FSamplingFrequency = 0;
  double FSamplingTime = 0;
  double FHzRes = 0;
  double FDt = 0;
  int FHarmonics = 10;
  bool FComplex = false;
  int FZeroPadding = 1;
  double FBandWidth = 0;
  double FBandWidthL = 0;
  double FBandWidthH = 0;
  double FMaxAmplt = 0;
  double FMinAmplt = 0;
  double FMaxPhase = 0;
  double FMinPhase = 0;
  int FMaxFreqIndex = 0;
  bool FConjExtend = false;
  bool FConjFlip = true;
};

// Copies Len values of Src's Amplt from SrcIndex into Dst's Amplt at DstIndex, the same of Phase
// unless Src ignores phases, then gives Dst Src's sampling frequency. Raises the ranged copy's
// messages and "Spectrum = nil".
void CopySpectrum(TSpectrum* Src, TSpectrum* Dst, int SrcIndex, int DstIndex, int Len);
