#pragma once
// The spectrum analyzer: TSpectrumAnalyzer with its chirp-z settings TSpectrumCZT, its typed list
// TSpectrumAnalyzerList, the enumerations of its settings and SpectrumMethodToString. The update
// pipeline, the settings and the averaging live in SpectrumAnalyzer.cpp; the spectral methods, the
// window and the estimates at a frequency in SpectralMethods.cpp.
//
// One update turns the current block of Input into a spectrum: zero padding, DC removal, window,
// a complex spectrum by Method scaled so that a sine of amplitude A reads A, complex averaging,
// spectrum type with integration and phase unwrapping, amplitude averaging (with a running standard
// deviation), phase range, the peak and band hooks, decibels, MinMax. With Output the complex
// spectrum is Input/Output (the transfer function) or, with CrossSpectral, Input * conj(Output).
//
// Averaging: avLinearInf, avExponentInf, avPeakHoldInf and avCplxLinearInf, avCplxExponentInf run
// on with every new block. An update without a new block (a settings change followed by Update, the
// editor window's push) never averages the same block twice: after a change of a display setting
// (Logarithmic, LogType, LogSpan, PhaseRange, the peak and band analysis) it shows the average it
// holds again; after a change of a setting that shapes the spectrum (window, method, lengths, scale,
// spectrum type, integration, phase handling) the averaging restarts with the current block
// (Averaged 1). A block is new when its signal has updated since (UpdateCount) or, for a signal
// filled by the program, when its values or sampling frequency differ. A new source (another
// file, another channel) is just new blocks: call ResetAveraging and pull to start the average on
// it (ResetAveraging alone recomputes only under AutoCalculate), and clear Marks (Marks().Clear())
// when the marks of the old source no longer apply. The finite modes avLinear, avPeakHold and
// avCplxLinear freeze after Averages blocks: later updates compute nothing and the last average stays, whatever the input brings,
// until the averaging restarts (ResetAveraging, SetAveraged(0), or a setting that restarts it).
//
// Marks: the largest peaks (Peaks.TraceMethod ptLargest) come in ascending amplitude.
//
// One channel: an input (or Output) with ChannelCount above 1 raises "ChannelCount = n: demultiplex
// first, ..." instead of analysing interleaved samples as one signal.
//
// Usage (examples/spectrum_analyzer.cpp): the amplitude spectrum of one block, read at a tone.
//   TSignal signal(nullptr);
//   signal.SetUsesInputs(false);             // filled by the program
//   signal.SetSamplingFrequency(16000);
//   signal.Data()->SetIt(false, x);           // 1024 samples: 2 sin(2 pi 1000 t) + 0.5 sin(2 pi 3000 t)
//   TSpectrumAnalyzer analyzer(nullptr);
//   analyzer.SetInput(&signal);
//   analyzer.SetWindowType(wtHanning);
//   analyzer.Update();
//   analyzer.Amplt()->Values()[RoundToInt(1000 / analyzer.HzRes())];  // 2.00 (3000 Hz: 0.50)
//
// Power spectrum against scipy.signal.welch(x, window=w, nperseg=N, noverlap=0,
// detrend='constant', scaling='spectrum'), for a real input of blocks of N samples (no zero padding,
// DCDump on, SpectrumType spPower, Averaging avLinearInf over the same consecutive blocks, w the
// window the analyzer applies): at every bin but 0 Hz
//   Amplt = 2 (c sum(w) / N)^2 * welch,
// and half that at 0 Hz, whose term the analyzer does not double (see Choices),
// where c is the window's fixed amplitude correction: 1 rectangular, 2 Hanning and Bartlet,
// 1.85185185 Hamming, 3.55790978 flat top, 2.38095238 Blackman, 2.362782 Blackman-Harris, 2.344168
// Blackman exact; the cosine-tapered, Kaiser, Chebyshev and exponential windows take c = N / sum(w),
// so their factor is 2 exactly. wtBlackmanHarris is the three-term window (SignalUtilsWindows.h):
// scipy's blackmanharris is the four-term one, so pass the three-term window to welch as an array
// (the two differ by 15 % on a noise floor and by 25 % to 100 % beside a line, see there).
// The 2: Welch's spectrum gives a sine's mean square A^2 / 2, the
// analyzer A^2. The windows are symmetric (cos(2 pi k / (N - 1))), so sum(w) falls a little short of
// N / c: a cosine window a0 - a1 cos + a2 cos has sum(w) = N a0 - a1 + a2, Hanning (N - 1) / 2. For
// N = 64 the factor is 2 rectangular, 1.9380 Hanning, 1.9471 Hamming, 1.9380 Blackman, 1.9289 flat
// top, 1.9387 Blackman-Harris; it tends to 2 as N grows. To get Welch's numbers, divide by it.
//
// Choices:
// - The 0 Hz term of a real input's one-sided FFT (and chirp-z spectrum starting at 0 Hz) is not
//   doubled with the rest: a constant reads its value. The cepstrum keeps its own scale.
// - Input and Output keep a window each: blocks of two lengths restart the averaging only when one
//   of them changes length, not on every update.
// - SpectrumMethodToString(smRealCepstrum) is "Real cepstrum".
// - The decibel step never runs on amplitudes already in decibels: switching Logarithmic off and
//   on again without a new update leaves them as they are.
// - The exponential window is corrected by 1 / the mean of the window built, like the
//   cosine-tapered, Kaiser and Chebyshev windows, and a change of ExpWindow rebuilds it.
// - The chirp-z transform computes its c points at StartFrequency + i * (StopFrequency -
//   StartFrequency) / c, so bin i is labelled with the frequency it was computed at; a FrequencyStep
//   of 0 raises "CZT.FrequencyStep = 0".
// - Every parametric method models the order AROrder (Yule-Walker through ArYuleWalker; Burg and
//   the covariance methods limit it to the input length div 2). Its spectrum includes the model's
//   error power Err: sqrt(N Err) / |A(f)| for a block of N samples, with the ratio R = n / N of the
//   FFT method, so that all four methods read a noise at the level the FFT method shows for the same
//   block with the rectangular window (2 sqrt(Err / N) / |A(f)| for a real input). With AROrder 0
//   (which a stored negative order loads as) each of them raises "AROrder < 1".
// - The estimates at a frequency (ComplexEst, AmpltEst, PhaseEst) take it on the spectrum's axis:
//   in orders while the peak analysis' order tracking has put the axis in orders.
// - PhaseEst refers the Goertzel term (the plain DFT term of the prepared block) to the block's
//   start, so the phase of a tone off a bin is the Tone phase; results stay inside the phase range.
//   Read from the stored bin (no interpolation, or averaging), it is the Phase spectrum's angle plus
//   a quarter turn: Phase holds the transform's angle (the phase of a cosine), a mark the phase p
//   of a sine sin(2 pi f t + p), whichever way it was found.
//   A negative frequency of a complex spectrum is estimated at f + 1 (the same DFT term).
// - pmGroupDelay keeps one group delay per amplitude bin (the half circle of a real input, the
//   whole circle, in the order of the amplitudes, otherwise).
// - Process without a second signal clears an Output left from an earlier Process call.
// - The settings whose change recomputes under AutoCalculate do not recompute while the analyzer is
//   read from a stream.

#include "components/SpectrumBands.h"
#include "components/SpectrumPeaks.h"
#include "components/Wavoras.h"
#include "platform/vcl/UnitRegistration.h"
#include "routines/SignalUtilsSpectra.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// smRealCepstrum transforms the log magnitude spectrum, the log floored by the rule of every
// cepstrum (CepstrumLn, routines/SignalUtilsSpectra.h).
ZUNDRA_ENUM(TSpectrumMethod, smFFT, smYuleWalker, smBurg, smCov, smMCov, smCZT, smRealCepstrum)
ZUNDRA_ENUM(TAveraging, avNone, avLinearInf, avExponentInf, avLinear, avPeakHold, avPeakHoldInf, avCplxLinear,
            avCplxLinearInf, avCplxExponentInf)
ZUNDRA_ENUM(TIntegration, inNone, inOnce, inTwice, diffOnce, diffTwice)
// The decibel reference of Logarithmic, whose names read the other way round from what they show
// (kept: stored settings hold them):
// - ltAbsolute (the default): decibels relative to the spectrum's largest amplitude, 20 log10 (a /
//   max): the largest bin reads 0 dB at any level, the floor is -span;
// - ltRelative: absolute decibels, 20 log10 (a): an amplitude of 9990 reads 79.99 dB, the floor is
//   the largest amplitude's level minus the span.
// TSpectrum::LogAmplt names the cases by what they compute, so the analyzer passes Relative =
// (LogType == ltAbsolute).
ZUNDRA_ENUM(TLogType, ltAbsolute, ltRelative)
// A decibel span of 30, 45, 60, 90, 120, 150, 200 or 350 dB.
ZUNDRA_ENUM(TLogSpan, ls30, ls45, ls60, ls90, ls120, ls150, ls200, ls350)
ZUNDRA_ENUM(TPhaseRange, prPiPi, prZeroTwoPi)

// An application hands a vector to the cross-spectrum and bispectrum analyzers.
using TNotifyVecEvent = std::function<void(TObject* Sender, TVec* Vec)>;
using TNotifyZundraEvent = std::function<void(TObject* Sender, TZundra* Zundra)>;

// "FFT", "Yule-Walker", "Burg", "Covariance", "Modified covariance", "Chirp-Z transform",
// "Real cepstrum"; "" for an ordinal outside the type.
std::string SpectrumMethodToString(TSpectrumMethod M);

class TSpectrumAnalyzer;

// The chirp-z range of an analyzer. Published: StartFrequency (0), StopFrequency (0.5),
// FrequencyStep (0.0078125), StartRadius (1), StopRadius (1). A start above the stop raises the
// stop to it, a stop below the start lowers the start; the step and the start radius are at least 0.
// Every setter raises "<Name> must be finite" for NaN or an infinity and then changes nothing.
// The radii that keep a spectrum finite depend on the block: an update by the chirp-z method raises
// "CZT.StartRadius and CZT.StopRadius must lie in lo .. hi for a block of N samples" (r^-(N-1)
// within 1e+-100) or "CZT.StopRadius / CZT.StartRadius must lie in lo .. hi for M points of a
// block of N samples" (the swing of Bluestein's chirp within 1e9, which keeps the relative error
// near 1e-7) before it computes.
class TSpectrumCZT : public TPersistent {
  ZUNDRA_CLASS(TSpectrumCZT, TPersistent)

public:
  explicit TSpectrumCZT(TSpectrumAnalyzer* Analyzer) : FAnalyzer(Analyzer) {}

  TSpectrumAnalyzer* Analyzer() const { return FAnalyzer; }
  double StartFrequency() const { return FStartFrequency; }
  void SetStartFrequency(double Value);
  double StopFrequency() const { return FStopFrequency; }
  void SetStopFrequency(double Value);
  double FrequencyStep() const { return FFrequencyStep; }
  void SetFrequencyStep(double Value);
  double StartRadius() const { return FStartRadius; }
  void SetStartRadius(double Value);
  double StopRadius() const { return FStopRadius; }
  void SetStopRadius(double Value);

private:
  TSpectrumAnalyzer* FAnalyzer;
  double FStartFrequency = 0;
  double FStopFrequency = 0.5;
  double FFrequencyStep = 0.0078125;
  double FStartRadius = 1;
  double FStopRadius = 1;
};

// Turns the current block of Input into a spectrum (see the header comment).
// Published beyond TSpectrum: Input, Output, CrossSpectral (false), Method (smFFT), AROrder (100),
// CZT, Window (wtRectangular), SidelobeAtt (40, clamped to 13..300), ExpWindow (0.01, at least
// MINNUM), DCDump (true), SpectrumType (spAmplt), ScaleFactor (1), Integration (inNone), Averaging
// (avNone), Averages (30), Averaged (0), ExpDecay (5, at least 1), CalcStdDev (false), Logarithmic
// (false), LogType (ltAbsolute), LogSpan (ls120), AutoCalculate (false), Peaks, Bands, UnwrapPhase
// (false), RunningPhase (rpConstPhase), PhaseRange (prPiPi), RealCepstrum (false), ConjFlip (true),
// ConjExtend (false), and the update hooks OnAfterComplexSpectrum, OnBeforeSpectrumType,
// OnBeforeAverage, OnAfterAverage, OnPeaksUpdate, OnBandsUpdate.
// Failures of the numeric routines propagate and come out of Update as "Name: message" (the
// message alone from an analyzer without a name).
// SidelobeAtt, ExpWindow and ScaleFactor raise "<Name> must be finite" for NaN or an infinity,
// AROrder raises "AROrder < 0", Averages "Averages > MaxInt" (a count an int cannot hold, such as a
// wrapped -1); a refused value changes nothing. Settings stored before these ranges still load: a
// stream being read puts a stored ScaleFactor outside 1e-30 .. 1e30 in magnitude (0 included) at the
// nearest end of the same sign (0 at 1e-30), a negative AROrder at 0 and a larger Averages at MaxInt
// (TSpectrum's Harmonics likewise at 0); non-finite values are refused there too.
class TSpectrumAnalyzer : public TSpectrum {
  ZUNDRA_CLASS(TSpectrumAnalyzer, TSpectrum)

public:
  explicit TSpectrumAnalyzer(TComponent* AOwner);
  ~TSpectrumAnalyzer() override;

  // --- Settings (SpectrumAnalyzer.cpp) ---------------------------------------------------------------
  // Setters act on a change only. "Restart" sets Averaged to 0; "recompute" is Update while
  // AutoCalculate is set.

  // The optional second signal; ignored while BlockAssign. Cleared when that signal goes. When it
  // has an input of its own, a pull marks and pulls its chain after Input's (SideInput).
  TSignal* Output() const { return FOutput; }
  void SetOutput(TSignal* Value);
  TSignal* SideInput() const override;
  bool CrossSpectral() const { return FCrossSpectral; }
  void SetCrossSpectral(bool Value) { FCrossSpectral = Value; }
  TSpectrumMethod Method() const { return FMethod; }
  void SetMethod(TSpectrumMethod Value) { FMethod = Value; }
  int AROrder() const { return FAROrder; }
  void SetAROrder(int Value);
  TSpectrumCZT* CZT() const { return FCZT.get(); }
  void SetCZT(TSpectrumCZT*) {}
  TSignalWindowType Window() const { return FWindow; }
  // Stores, marks dirty and (re)builds the window for the input (SpectralMethods.cpp).
  void SetWindowType(TSignalWindowType Value);
  double SidelobeAtt() const { return FSidelobeAtt; }
  // Clamps, marks dirty, rebuilds a Kaiser or Chebyshev window; recomputes even when unchanged.
  void SetSidelobeAtt(double Value);
  double ExpWindow() const { return FExpWindow; }
  // At least MINNUM; marks dirty and rebuilds an exponential window.
  void SetExpWindow(double Value);
  bool DCDump() const { return FDCDump; }
  // Marks dirty, restarts, recomputes.
  void SetDCDump(bool Value);
  TSpectrumType SpectrumType() const { return FSpectrumType; }
  // Marks dirty, restarts, recomputes.
  void SetSpectrumType(TSpectrumType Value);
  double ScaleFactor() const { return FScaleFactor; }
  // The factor the spectrum's amplitudes are multiplied by. Marks dirty, recomputes. Raises
  // "ScaleFactor must be between 1e-30 and 1e30 in magnitude" outside that range, 0 included,
  // changing nothing (a stream being read stores the nearest end of the same sign instead, see the
  // class comment): the cross spectra multiply two scaled transforms, coherence and bicoherence
  // divide products of up to six, and the sixth power of a factor in the range (1e-180 .. 1e180)
  // leaves the data's own magnitude 1e128 of room on either side of the double range. (The signal
  // analyzer stores 0 and the reader takes it for 1: each header says its own.)
  void SetScaleFactor(double Value);
  TIntegration Integration() const { return FIntegration; }
  // Restarts, marks dirty.
  void SetIntegration(TIntegration Value);
  TAveraging Averaging() const { return FAveraging; }
  // Restarts, marks dirty. The readings between bins (the estimates below, Peaks.Interpolation
  // imNumeric and the formulas that fall back to it) are of one block and hold with avNone only:
  // with every other mode the marks stay at bin frequencies and read the averaged bins (see
  // TSpectrum::THD).
  // The noise the measures read depends on what is averaged. Averaged amplitudes (avLinearInf,
  // avLinear, avExponentInf with spAmplt, spRMS or spPeakPeak) hold the mean magnitude of a noise
  // bin, sqrt(pi)/2 of its RMS: the noise power reads pi/4 of its own, so SNR, SINAD and THD+N read
  // about 1 dB high (10 log10 (4/pi) = 1.05 dB; measured over 32 blocks of a tone in white noise
  // +1.03 dB, against -0.2 .. +0.3 dB for single blocks). Averaged powers (the same modes with
  // spPower) read the truth (+0.03 dB linear, +0.04 dB exponential). The complex modes average the
  // noise itself away: SNR rises by 10 log10 of the blocks averaged (+15 dB over 32). NF, the mean
  // magnitude of the noise bins, reads as one block does with averaged amplitudes and about 1 dB
  // higher (the RMS of the bins) with averaged powers.
  void SetAveraging(TAveraging Value);
  uint32_t Averages() const { return FAverages; }
  void SetAverages(uint32_t Value);
  uint32_t Averaged() const { return FAveraged; }
  // Stores and marks dirty, unless BlockAssign; an open editor window shows the new count.
  void SetAveraged(uint32_t Value);
  int ExpDecay() const { return FExpDecay; }
  // Marks dirty, restarts, stores max(Value, 1).
  void SetExpDecay(int Value);
  bool CalcStdDev() const { return FCalcStdDev; }
  // Switching on restarts.
  void SetCalcStdDev(bool Value);
  bool Logarithmic() const { return FLogarithmic; }
  // Back to the linear average (when one exists), the peak hook, the decibel step when switched on,
  // MinMax, marks dirty.
  void SetLogarithmic(bool Value);
  TLogType LogType() const { return FLogType; }
  // ltAbsolute: dB relative to the largest amplitude; ltRelative: 20 log10 of the amplitude (see
  // TLogType). Marks dirty, recomputes.
  void SetLogType(TLogType Value);
  TLogSpan LogSpan() const { return FLogSpan; }
  // Marks dirty, recomputes.
  void SetLogSpan(TLogSpan Value);
  bool AutoCalculate() const { return FAutoCalculate; }
  void SetAutoCalculate(bool Value) { FAutoCalculate = Value; }
  TSpectrumPeaksAnalyzer* Peaks() const { return FPeaks.get(); }
  void SetPeaks(TSpectrumPeaksAnalyzer*) {}
  TSpectrumBandsAnalyzer* Bands() const { return FBands.get(); }
  void SetBands(TSpectrumBandsAnalyzer*) {}
  bool UnwrapPhase() const { return FUnwrapPhase; }
  void SetUnwrapPhase(bool Value) { FUnwrapPhase = Value; }
  TRunningPhase RunningPhase() const { return FRunningPhase; }
  void SetRunningPhase(TRunningPhase Value) { FRunningPhase = Value; }
  TPhaseRange PhaseRange() const { return FPhaseRange; }
  void SetPhaseRange(TPhaseRange Value) { FPhaseRange = Value; }
  bool RealCepstrum() const { return FRealCepstrum; }
  // Restarts; no other effect.
  void SetRealCepstrum(bool Value);
  // The TSpectrum behaviour, then restarts.
  void SetZeroPadding(int Value) override;

  // The running standard deviation of the average; nullptr unless CalcStdDev.
  TSpectrum* StdDev() const { return FStdDev.get(); }
  void SetStdDev(TSpectrum*) {}

  TNotifyEvent OnAfterComplexSpectrum;
  TNotifyEvent OnBeforeSpectrumType;
  TNotifyEvent OnBeforeAverage;
  TNotifyEvent OnAfterAverage;
  TNotifyEvent OnPeaksUpdate;
  TNotifyEvent OnBandsUpdate;

  // --- Operations (SpectrumAnalyzer.cpp) -------------------------------------------------------------

  // ComputeSpectrum, then copies Amplt and Phase into AmpltOut and PhaseOut (each may be nil).
  virtual void Process(TVec* Src, TVec* Src2, TVec* AmpltOut, TVec* PhaseOut, double Fs);
  // Src (and Src2 as Output) in private signals sampled at Fs, then Update. Raises "Src = nil".
  virtual bool ComputeSpectrum(TVec* Src, TVec* Src2, double Fs);
  // Clears the average (Averaged := 0). With AutoCalculate it recomputes at once (Update), so the
  // current block starts the new average (Averaged 1). Without AutoCalculate nothing is computed:
  // the spectrum shown stays until the next Update or pull, which starts the new average with the
  // block at hand. A program that switches sources (another channel, another file) resets and
  // then pulls; one that resets before a new run feeds the run's blocks. An open editor window
  // shows the count (0) at once.
  void ResetAveraging();
  // A change pushed from the editor window (ParamUpdate): the result is computed again from the
  // blocks at hand (no new averaging, see the header comment) and the listeners are told, so the
  // charts show the change without new data. Nothing while Input holds no block.
  void InternalParamUpdate(TObject* Sender) override;
  // True with SpectrumType spAmplt, Logarithmic off and ZeroPadding 1.
  bool StatisticsIsValid() const;
  // Sets those three values, then Update.
  void EnableStatistics();
  // For the peak and band analysis: the transform length over the input length (R), and the
  // amplitude scale (S), of the last spectrum.
  // The FFT pads every block with zeros to LargestExp2(length) * ZeroPadding points, so R is above
  // 1 also with ZeroPadding 1 unless the block length is a power of two: a block of 4800 samples
  // becomes an 8192-point transform (R = 1.707), and a tone on a line of the block then lies
  // between bins. The distortion measures and the RMS take R into account (main lobes R times as
  // many bins wide, noise divided by NoiseBandwidth()).
  // Leakage: whatever of a tone lies outside its main lobe (MainlobeWidth bins, which the peak
  // analysis sets on every update: 6, wider only for the Kaiser and Chebyshev windows) counts as
  // noise in THD+N, SNR and NF, and SINAD = -20 log10 (THD+N / 100) follows THD+N. On the grid (a
  // whole number of periods in the block, no padding) the windows leak almost nothing; a tone
  // between bins (most real tones), or the side lobes a padded spectrum shows between the block's
  // lines, leaks by the window. DCDump (on by default) removes the block's mean, which a tone off
  // the grid has: the main lobe the removal leaves at 0 Hz is not noise (DCRemoved), but its side
  // lobes are, and so is the edge bin of the lowest line's lobe, which then lies between two lobes
  // (the edge bins between lobes count as noise, the bins below the first lobe stop short of its
  // edge). Measured with the defaults (DCDump on) on a 1 kHz tone at 48 kHz with harmonics at -40
  // and -50 dB (THD+N 1.0488 %), marks at the lines, in 4096 samples: THD+N (SNR of the clean
  // tone), and off the grid with DCDump off:
  //   window                   on a bin (996.09 Hz)   off the grid (1 kHz, 85.33 bins)   DCDump off
  //   rectangular              1.0488 % (> 200 dB)    24.68 % (12.2 dB)                  23.24 % (12.7 dB)
  //   Hanning                  1.0488 % (87.2 dB)     1.978 % (35.5 dB)                  1.862 % (36.3 dB)
  //   Blackman-Harris          1.0488 % (102.9 dB)    1.156 % (46.3 dB)                  1.156 % (46.3 dB)
  //   Kaiser, SidelobeAtt 120  1.0488 % (125.3 dB)    1.0488 % (124.8 dB)                1.0488 % (124.9 dB)
  // With white noise for a true SNR of 76.9 dB the tone off the grid reads 35.5 dB (Hanning),
  // 46.3 dB (Blackman-Harris) and 77.0 dB (Kaiser or Chebyshev, SidelobeAtt 120); SINAD 34.1 dB and
  // 38.7 dB against the true 39.6 dB. Padded (4800 samples, the tone on a line of the block):
  // Hanning 1.55 %, Blackman-Harris 1.078 %, rectangular 19.4 % (DCDump off: 1.30 %, 1.053 %,
  // 18.3 %). So a power-of-two block is no cure off the grid: for THD+N, SNR and SINAD of real
  // tones choose the Kaiser window with SidelobeAtt 120 to 150 dB, whose main lobe (12 to 16 bins)
  // holds a tone between bins and whose side lobes lie that far down and keep falling (97 dB of
  // noise reads 97 dB at 4096 and at 65536 samples), and read the lines at their frequencies
  // (Peaks.Interpolation Method imNumeric, see TSpectrum::THD). The Chebyshev window holds all its
  // side lobes at SidelobeAtt, so its leakage grows with the block: at 120 dB the clean tone above
  // reads an SNR of 97.9 dB at 4096 samples and 85.9 dB at 65536 (Kaiser: 124.8 and 124.7 dB), a
  // floor for any noise below it.
  double TransformRatio() const { return FRatio; }
  double AmpltScale() const { return FAmpltScale; }
  // The distortion measures' scales: R times the window's equivalent noise bandwidth under its
  // amplitude correction (N sum w^2 / (sum w)^2 for the exact correction; 1.5 for Hann, 1 for the
  // rectangular window) for the FFT and the chirp-z transform, R for the other methods; and R for
  // the FFT's main lobes, 1 for the other methods. Read after an update.
  double NoiseBandwidth() const override;
  double PaddingRatio() const override;
  // DCDump (the cepstrum aside): the lobe at 0 Hz is what the mean's removal left, not noise.
  bool DCRemoved() const override { return FDCDump && FMethod != smRealCepstrum; }
  // The SpectrumType the result in Amplt was made with (a later change of SpectrumType acts at the
  // next update), and whether the decibel step has run on it.
  TSpectrumType AmpltType() const override { return FAmpltType; }
  bool AmpltInDecibels() const override { return FInDecibels; }
  // The sampling frequency and HzRes of the last update (read by the order tracking).
  double LastSamplingFrequency() const { return FLastFs; }
  double LastHzRes() const { return FLastHzRes; }
  // Whether AmpltEst, PhaseEst and the peak interpolation may use the Goertzel estimates.
  bool InterpolatedEstimates() const { return FInterpolatedEstimates; }
  // The complex spectrum of the last update, unscaled, bin for bin beside Amplt (the Quinn
  // estimators read it).
  const TVec* WorkSpectrum() const { return FWork.get(); }
  // Hertz per unit of the frequency axis: the order frequency while order tracking has put the
  // axis in orders, otherwise 1.
  double HzPerAxisUnit() const;

  // --- Spectral methods and estimates (SpectralMethods.cpp) -----------------------------------------

  // The complex spectrum of the input into Dst (the work vector when nil); sets the transform
  // length, the ratio R and the amplitude scale S. Raises "TargetLength < Input.Length", "Input = nil!",
  // "CZT.FrequencyStep = 0" and the messages of the routines.
  virtual void ApplySpectrumMethod(int TargetLength, TVec* Dst);
  // Multiplies Len values of the work vector from Index by the window (built first). Raises
  // "(Index < 0) or (Len < 0)", "(Index + Len) > Work.Length", "Len > Window.Length".
  void ApplyWindow(int Index, int Len);
  // The amplitude correction of Window: 1 for methods other than smFFT and smCZT.
  double WindowScaleFactor() const;
  // The scaled complex spectrum of the current input into Dst. Raises "Dst = nil".
  void Spectrum(TVec* Dst);
  // The DFT term of the prepared block at frequency F (on the axis); 0 without the Goertzel copy.
  virtual void ComplexEst(TCplx& C, double F);
  double AmpltEst(double F) override;
  // V (a linear amplitude) in decibels as the decibel step has it, or the stored bin.
  void AmpltLogEst(double& V, double F);
  double PhaseEst(double F) override;
  // Phase delay (seconds) from the unwrapped phase, measured from the centre of the block.
  void ComputePhaseDelay() override;
  // Group delay (samples) of the input (over the output with Output).
  void ComputeGroupDelay() override;
  // The frequency of the local maximum of Amplt nearest to F.
  double ConvergeToMaximum(double F);
  // Prepares the work vector as smFFT does and sizes Length (ptNone, ptCurrent), or Update (ptLargest).
  void InitPeakAnalysis();
  double PeakApproximate(double F) override;
  void FilterPeak(int Index) override;

  // --- Component ------------------------------------------------------------------------------------

  std::string EditorClass() const override { return "TSpectrumAnaForm"; }
  // Consolidates the bands first.
  void SaveToStream(TStream& Stream) override;
  // Drops the bands' current template first.
  void LoadFromStream(TStream& Stream) override;
  void BeforeInternalUpdate() override;
  bool InternalUpdate() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

protected:
  virtual void ApplyPhaseRange();
  // The cross-spectrum analyzer turns the Goertzel estimates off.
  void SetInterpolatedEstimates(bool Value) { FInterpolatedEstimates = Value; }
  // The signal a method reads: Input, or Output while the output's spectrum is computed.
  TSignal* Source() const;
  // Update with OnNotifyUpdate removed for its duration (put back on every path): the cross and
  // bispectrum analyzers accumulate silently.
  bool UpdateSilently();
  // ApplySpectrumMethod(TargetLength, Dst) reading Src in place of Input (put back on every path).
  void SpectrumOf(TSignal* Src, int TargetLength, TVec* Dst);
  // The steps the cross-spectrum and bispectrum analyzers share with the update.
  void IntegrateSpectrum();
  // The decibel step when Logarithmic (square roots first for spPower; never twice on one result).
  void ApplyDecibels();
  // Amplt holds fresh linear values of SpectrumType again.
  void MarkLinear() {
    FInDecibels = false;
    FAmpltType = FSpectrumType;
  }
  // The sampling frequency and HzRes of the result, for the peak analysis.
  void RememberResolution() {
    FLastFs = SamplingFrequency();
    FLastHzRes = HzRes();
  }

private:
  // A window as built for one signal's block: Input's, or Output's when it has another length.
  struct TBuiltWindow {
    std::unique_ptr<TVec> Values = std::make_unique<TVec>();
    TSignalWindowType Type = wtRectangular;
    int Length = -1;
    bool Complex = false;
    bool Stale = true;      // a window parameter changed: rebuild
    double Correction = 1;  // 1 / mean of the built window
    double MeanSquare = 1;  // mean of the squared window values
  };

  // The settings that shape a spectrum before it is averaged: a change restarts the averaging.
  struct TAnalysisKey {
    TSpectrumMethod Method;
    int AROrder;
    double CztStart, CztStop, CztStep, CztStartRadius, CztStopRadius;
    TSignalWindowType Window;
    double SidelobeAtt, ExpWindow, ScaleFactor;
    bool DCDump;
    TSpectrumType SpectrumType;
    TIntegration Integration;
    double ExpDecay;
    bool UnwrapPhase;
    TRunningPhase RunningPhase;
    bool RealCepstrum, CrossSpectral, ConjFlip, ConjExtend;
    int ZeroPadding;
    TPhaseMode PhaseMode;
    TPhaseUnits PhaseUnits;
    const TSignal* Output;
    bool operator==(const TAnalysisKey&) const = default;
  };
  // A block as last analysed while averaging: its signal's update count, sampling frequency and
  // values.
  struct TSeenBlock {
    bool Valid = false;
    uint64_t Updates = 0;
    double Fs = 0;
    std::unique_ptr<TVec> Values = std::make_unique<TVec>();
  };

  // Pipeline steps (SpectrumAnalyzer.cpp).
  TAnalysisKey AnalysisKey() const;
  // True when S still holds the block Seen remembers; otherwise Seen takes S's block.
  static bool Remembered(TSeenBlock& Seen, TSignal* S);
  // While averaging: true when Input (and Output) hold the blocks already averaged and no analysis
  // setting changed since (a changed one restarts the averaging).
  bool RepeatedBlock();
  // The average shown again: the steps after the averaging, on the average held.
  void ReshowHeldAverage();
  // Phase range, peaks, bands, decibels and MinMax of the result in Amplt and Phase.
  void FinishResult();
  bool Frozen() const;
  void DropUnusedPrivateSignals();
  void ComplexSpectrum();
  void CombineWithOutput();
  void AverageComplex();
  void ApplySpectrumType();
  void ApplyPhaseSpectrum();
  // True when the result already holds the new average (AddToAverage).
  bool AverageAmplitudes();
  bool AverageFits() const;
  void StartAverage();
  // Adds the result to the average; true when it wrote the new average into the result too.
  bool AddToAverage(double Weight);
  // The result becomes the average: copied, or (InPlace) already written but for its sampling frequency.
  void ResultFromAverage(bool InPlace);
  void HoldPeaks();
  void DiscardAverages();
  void Recompute();
  // On a change: stores Value, marks dirty, restarts the averaging and recomputes as asked.
  template <class T>
  void ApplySetting(T& Field, T Value, bool Restarts, bool Recomputes);
  void Restart() { FAveraged = 0; }
  // Tells an open editor window (OnDisplayUpdate) that Averaged changed.
  void TellEditorAveraged();
  // The decibel span of LogSpan.
  double LogSpanDb() const;

  // Method steps (SpectralMethods.cpp).
  void Prepare(TVec* V, int Length);
  void WindowInto(TVec* V, int Index, int Len);
  // The source's window built for Len values; nil for the rectangular window (no factors). Raises
  // "Len > Window.Length".
  const TVec* WindowOf(int Len);
  // The window of the signal a method reads (Source()).
  TBuiltWindow& SourceWindow();
  const TBuiltWindow& SourceWindow() const;
  void EnsureWindow();
  void StaleWindows();
  void BuildWindow(TBuiltWindow& W, const TVec* Data);
  // Halves the 0 Hz term of a real input's one-sided FFT or chirp-z spectrum.
  void HalveDcTerm(TVec* V) const;
  void RefreshGoertzel(TVec* Prepared);
  void FftMethod(TVec* V, int TargetLength);
  void ArMethod(TVec* V);
  void CztMethod(TVec* V);
  void CepstrumMethod(TVec* V, int TargetLength);
  void FinishSides(TVec* V);
  bool SpectrumRotated() const;
  double BaseSamplingFrequency() const;
  // AmpltEst, AmpltLogEst and PhaseEst use the Goertzel estimate (else the stored bin).
  bool Interpolating() const;
  // Index of the stored bin of F, or -1 when HzRes <= 0.
  int StoredBin(double F) const;
  double StoredValue(const TVec* V, double F) const;
  // The phase of a sine at F from the stored Phase (a delay as stored).
  double StoredSinePhase(double F) const;

  TSignal* FOutput = nullptr;
  TSignal* FSource = nullptr;
  bool FCrossSpectral = false;
  TSpectrumMethod FMethod = smFFT;
  int FAROrder = 100;
  std::unique_ptr<TSpectrumCZT> FCZT;
  TSignalWindowType FWindow = wtRectangular;
  double FSidelobeAtt = 40;
  double FExpWindow = 0.01;
  bool FDCDump = true;
  TSpectrumType FSpectrumType = spAmplt;
  static constexpr double MinScaleFactor = 1e-30;
  static constexpr double MaxScaleFactor = 1e30;
  double FScaleFactor = 1;
  TIntegration FIntegration = inNone;
  TAveraging FAveraging = avNone;
  uint32_t FAverages = 30;
  uint32_t FAveraged = 0;
  int FExpDecay = 5;
  bool FCalcStdDev = false;
  bool FLogarithmic = false;
  TLogType FLogType = ltAbsolute;
  TLogSpan FLogSpan = ls120;
  bool FAutoCalculate = false;
  std::unique_ptr<TSpectrumPeaksAnalyzer> FPeaks;
  std::unique_ptr<TSpectrumBandsAnalyzer> FBands;
  bool FUnwrapPhase = false;
  TRunningPhase FRunningPhase = rpConstPhase;
  TPhaseRange FPhaseRange = prPiPi;
  bool FRealCepstrum = false;

  bool FInterpolatedEstimates = true;
  std::unique_ptr<TVec> FWork;         // the complex spectrum (InitPeakAnalysis: the prepared block)
  std::unique_ptr<TVec> FOutSpectrum;  // the output's spectrum (with Output)
  std::unique_ptr<TVec> FScratch;      // method temporaries: the FFT method's prepared block
  std::unique_ptr<TVec> FScratch2;
  TBuiltWindow FInputWindow;
  TBuiltWindow FOutputWindow;
  std::unique_ptr<TVec> FGoertz;
  bool FHasGoertz = false;
  int FTransformLength = 0;
  double FRatio = 1;
  double FAmpltScale = 1;
  std::unique_ptr<TVec> FCplxAverage;
  std::unique_ptr<TSpectrum> FAverage;
  std::unique_ptr<TSpectrum> FPrevAverage;
  std::unique_ptr<TSpectrum> FStdDev;
  double FRefMax = 0;
  bool FInDecibels = false;
  TSpectrumType FAmpltType = spAmplt;
  double FLastFs = 0;
  double FLastHzRes = 0;
  std::unique_ptr<TSignal> FPrivateInput;
  std::unique_ptr<TSignal> FPrivateOutput;
  TSeenBlock FSeenInput;
  TSeenBlock FSeenOutput;
  std::optional<TAnalysisKey> FAveragedKey;
};

// A list of spectrum analyzers that it owns.
class TSpectrumAnalyzerList : public TAnalysisList {
  ZUNDRA_CLASS(TSpectrumAnalyzerList, TAnalysisList)

public:
  explicit TSpectrumAnalyzerList(TComponent* AOwner) : TAnalysisList(AOwner) {}

  TSpectrumAnalyzer* Items(int Index) const { return static_cast<TSpectrumAnalyzer*>(Item(Index)); }
  // Raises ENoOperation: items are made by the list.
  void SetItems(int Index, TSpectrumAnalyzer* Value);
  TSpectrumAnalyzer* operator[](int Index) const { return Items(Index); }
  TAnalysis* AddItem() override { return new TSpectrumAnalyzer(this); }
};

// Registers TSpectrumAnalyzer by name at start-up (platform/vcl/UnitRegistration.h).
ZUNDRA_REGISTERING_UNIT(SpectrumAnalyzer)
