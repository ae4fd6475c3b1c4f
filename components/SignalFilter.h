#pragma once
// The signal filter of unit SignalProcessing (code in SignalFilter.cpp): TSignalFilter, its band
// templates (TBandFilterRecord, TBandFilterList, TFilterList) and the typed list TSignalFilterList.
//
// The filter designs lazily: a new response, ParamUpdate or Prepared := false leaves it unprepared,
// and the next block designs the taps (ApplyChanges), starts the streaming state (Init) and
// filters. A filter that cannot be designed or started raises from Process (and so from Update)
// with the reason, and stays unprepared; only rstUnit copies. Every design and filter is a routine
// of routines/; this unit only chooses and feeds them.
//
// Band stream (little-endian), Count + 1 records of 41 bytes each:
//   offset 0 Start, 8 End, 16 Gain, 24 AttRipple, 32 reserved (Float64 each), 40 Active (one byte)
// The first record is zero but for its Start, which holds Count as a Float64.
//
// Band limits: one field, AttRipple, holds a stop band's attenuation and a pass band's ripple (dB),
// and CheckFilter tells the two apart at 1 dB. A pass band (Gain 1 or more) takes a ripple from
// 1E-15 dB up to 1 dB, a band of another non-zero gain a ripple of 1E-15 dB or more, a stop band
// (Gain 0) an attenuation above 1 dB up to 300 dB; a band outside this, or with a non-finite Gain
// or AttRipple, fails with "Gain or att./ripple of filter band n is out of range!" (n counted from
// 1), and a design adds the band and its value (BandValueFault). A ripple of 1 dB is a deviation
// of 5.4 % each way, more than a filter meant to pass a band unchanged has; a larger value in a pass
// band is taken for an attenuation typed into the wrong band. 1E-15 dB (a deviation of 6E-17) and
// 300 dB (1E-15) are what taps of Doubles can meet; a negative or zero ripple none can. These two
// limits hold only for the bands whose values the chosen design reads (BandValuesRead): all bands
// for the equiripple weights, an automatic length or order, the Kaiser window without IgnoreAtt and
// the Chebyshev window; band 0 of a one-band response with an automatic length or the Kaiser window;
// the bands of Rp (Chebyshev I), of Rs (Chebyshev II), of both (elliptic, any automatic order) in an
// IIR design. A fixed window of a fixed length, a fixed-order Butterworth or Bessel design, DC and
// notch filters read none, and design whatever those values are, as before the limits came in; the
// other rules (non-finite values, a stop band of 1 dB or less, a full pass band above 1 dB) hold for
// every band. The design window's ripple edit keeps to 1E-15 .. 1 dB. A design whose taps come out infinite or NaN (an
// edge of 5.6E-307 Hz in an elliptic design) raises "Filter design: the template gives taps that
// are not finite!" and keeps the design in force.
//
// Usage (examples/signal_filter.cpp): a low pass from a band template, in Hz at 8 kHz.
//   TSignalFilter filter(nullptr);
//   filter.SetInput(&source);                        // a TSignal filled by the program
//   filter.Filters()->AddTemplate("Low pass");
//   filter.Filters()->Template()->Add({0, 1000, 1, 0.01, 0, true});   // pass: Start, End, Gain, ripple
//   filter.Filters()->Template()->Add({1500, 4000, 0, 60, 0, true});  // stop: gain 0, attenuation
//   filter.SetUseNormalizedFrequency(false);         // edges in Hz at the input's rate
//   filter.SetFirMethod(fimParksMcClellan);
//   filter.SetResponse(rstFIR);
//   filter.Update();  // per block: filter.Data() holds it filtered; 500 Hz passes, 3 kHz is gone
//
// Choices:
// - The design frequency Fd is NormalizedFrequency while UseNormalizedFrequency is set, otherwise the
//   rate the taps run at: the input's sampling frequency (the filter's own when it has no input),
//   times UpSample for the FIR kinds (down-sampling follows the taps, so it does not count).
// - Process works without an input: Src's complex flag sets up the state, Src's length the wavelet.
// - The output rate is the rate of what the filter writes: UpSample * fs / DownSample (the factors
//   the FIR state was made with) for the FIR kinds, fs / FirLength for the envelope, fs for the
//   others and for an unprepared filter's copy.
// - A design that raises leaves Taps, FirLength and Order as they were; a successful one replaces them.
// - The designs from the band template (rstFIR to rstIIR) first run the rules of CheckFilter on the
//   current bands (the value limits where the design reads the values, see Band limits) and raise
//   FilterErrorMessage of the first fault. CheckFilter also reports a
//   non-finite Gain or AttRipple (ferGainRipple) and a non-finite edge (ferRangeError). Add,
//   AddPointer and the band stream refuse a non-finite Start, End, Gain or AttRipple.
// - The window method clamps FirLength to 4 .. 10000 (the shortest design it makes). With a fixed
//   window (every window but Kaiser) it designs FirLength taps as stored, AutoFilterOrder or not;
//   only a FirLength below 4 (a new filter's 1, which no design takes) is then replaced by the
//   automatic length when AutoFilterOrder is set, and that design stores its length, so the next
//   design keeps it. The design window shows "Auto length" for a fixed window only then.
// - Beta is the Blackman window's alpha, from -0.25 (below, its weights turn negative) to 0.75 (above,
//   its side lobes stand higher than the rectangular window's). A Beta outside that range, such as
//   the default 4 (a Kaiser value), designs the classic Blackman window, -0.16, as the design window
//   shows it; Beta itself is kept for the Kaiser window.
// - The equiripple design from the bands grows its automatic length through the lengths the bands
//   can take: odd ones only when the last band passes (symmetric taps of even length are 0 at
//   Fd/2), every length otherwise. A fixed FirLength is made odd (or 9999) in the first case.
// - A one-band design refuses a band that passes where the taps of its kind vanish by their symmetry
//   (CheckVanishingTaps of OptimalFIR.h): the odd lengths of the differentiator, the Hilbert
//   transformer and the integrator at Fd/2, the even lengths of the second derivative and the double
//   integral at Fd/2, the Hilbert transformer and the integrators at 0. The automatic length of the
//   first three takes even lengths for a band that ends at Fd/2, the others odd ones.
// - The IIR designs take the band edges relative to Fd / 2 (the edges divided by Fd / 2, which does
//   nothing at the default Fd of 2): edges in Hz work with UseNormalizedFrequency cleared. The DC and
//   notch designs take the edges in Hz with Fd. A template of fewer than two bands raises
//   "IIR filter design: 2 or more bands required!". The notch of a three-band template sits at the
//   centre of the middle band.
// - Taps of an IIR design hold the numerator, then the denominator; the filter itself runs the
//   design's zeros and poles as second-order sections (ZeroPoleToSos), which stay stable and exact at
//   every order up to 50, where one numerator and denominator do not. External taps (and the DC and
//   notch filters) run as they are given.
// - Without AutoFilterOrder, Chebyshev II is designed from its stop-band edges (Start1 for a low pass,
//   End0 for a high pass, [End0, Start2] for a band pass, [Start1, End1] for a band stop), the other
//   methods from their pass-band edges.
// - An estimated IIR order above 50 raises "IIR filter design: the template needs order N, above the
//   largest order 50!"; Order stays clamped to 1 .. 50.
// - A one-band design on an empty current template raises "Filters.Template.Count < 1".
// - UpSample or DownSample 0 fails FirInit: the FIR kinds then stay unprepared and copy.
// - rstWavelet starts a wavelet state from the input's length (Init answers false without an input)
//   and writes nothing: the destination keeps what it held.
// - ProcessSample runs the sample through the response's own state: the FIR kinds through the
//   single-rate FIR (a multi-rate state raises the kernel's "nspdFir: state is multi-rate"), the IIR,
//   median and envelope kinds as a one-sample block (the envelope so needs FirLength 1), and
//   rstUnit and rstWavelet answer the sample. Like Process it raises when the filter cannot run.
// - A reset to the stream defaults (a failed load, Assign) gives Order the 0 of a new filter.
// - Init releases every state before it starts the one the response uses.
// - SetFirLength with rstSavGolay makes an even length odd by adding 1, or 10000 by taking 1 (9999).
//   Setting FirLength sets Order again to the order last asked for, so that a stream, whose Order
//   comes before FirLength, brings a Savitzky-Golay order back.
// - CheckFilter also reports a band that ends above Fd / 2 (ferRangeError).
// - A band list stream whose count is not a number, negative or larger than the rest of the stream
//   holds raises EReadError "Invalid stream format"; a failed load leaves the list as it was.
// - CheckFilter and the design checks sort a copy of the bands by Start, a NaN Start last.
// - TBandFilterRecord is a plain struct in memory; only its stream form is the 41-byte record.

#include "components/Wavoras.h"
#include "platform/vcl/UnitRegistration.h"
#include "routines/IIRFilters.h"
#include "routines/SignalUtils.h"

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

// What the responses make of the template (Fd the design frequency, f a frequency in its unit, g the
// Gain of band 0, N the number of taps):
// - rstFIR by the window method: each cut-off lies in the middle of its transition band (the End of
//   one band and the Start of the next), and the taps are the ideal response cut to N and windowed,
//   without normalising the gain (scipy.signal.firwin with scale=False): the pass-band gain differs
//   from Gain by the window's ripple. With the Kaiser window the taps are not firwin's: this
//   library's Kaiser window is 0 at both ends (SignalUtilsWindows.h), so the two end taps are 0
//   where firwin's are not, and N taps act as N - 2; the taps inside are firwin's of N taps with
//   window ('kaiser', beta).
// - After the delay of (N-1)/2 samples, rstDifferentiator is j g 2 pi f, rstDoubleDifferentiator
//   -g (2 pi f)^2, rstIntegrator -j g / (2 pi f) and rstDoubleIntegrator -g / (2 pi f)^2. The gain
//   so counts per 1/Fd: with UseNormalizedFrequency cleared (Fd the sampling frequency) the
//   differentiator gives g dx/dt per second and the integrator g times the integral over seconds;
//   at the default Fd of 2 the differentiator gives 2 g times the change per sample (g Fd per
//   sample, g Fd^2 for the second derivative, g / Fd and g / Fd^2 for the integrals).
// - The one-band responses use band 0 alone. The window method windows the ideal full-band
//   differentiator or Hilbert transformer: End sets only the automatic length (the transition from
//   End to Fd/2), Start is not used. By the equiripple method the differentiators are designed over
//   [0, End] (Start not used), the Hilbert transformer and the integrators over [Start, End]. A
//   fixed even FirLength gives the type IV kinds, whose differentiator and integrator run on to Fd/2.
// - rstMedian: the median of the FirLength samples (made odd: m) that end with the current one,
//   zeros before the stream's start, so a delay of (m-1)/2 samples.
// - rstSavGolay: the least-squares polynomial of degree Order through the FirLength samples (odd:
//   N) that end with the current one, read at their centre, zeros before the stream's start: a
//   delay of (N-1)/2 samples, scipy.signal.savgol_filter(x, N, Order, mode='constant') delayed by
//   (N-1)/2.
// - rstIIR: Taps holds the numerator, then the denominator (which starts with 1): Order + 1 values
//   each for a low or high pass, 2 Order + 1 each for a band pass or band stop; 2 and 2 for the DC
//   filter, 3 and 3 for the notch (both Order 1).
ZUNDRA_ENUM(TResponseType, rstUnit, rstFIR, rstDifferentiator, rstDoubleDifferentiator, rstIntegrator,
            rstDoubleIntegrator, rstHilbert, rstIIR, rstSavGolay, rstMovingAverage, rstMedian, rstEnvelope,
            rstWavelet)
ZUNDRA_ENUM(TFirFilterMethod, fimWindow, fimParksMcClellan)
// Results of TBandFilterList::CheckFilter (ferNeedTwoBands is never returned). ferWindowAttenuation:
// while the automatic length applies, the window of a window-method design cannot reach a band's attenuation or
// ripple at any length (see TSignalFilter's automatic lengths).
ZUNDRA_ENUM(TFilterError, ferNone, ferNeedTwoBands, ferConsecutiveStopBands, ferInvalidBand, ferOverlappingBands,
            ferRangeError, ferGainRipple, ferWindowAttenuation)

// One band of a template. Gain 0 marks a stop band; AttRipple is the attenuation (dB) of a stop band
// and the ripple (dB) of a pass band. Reserved is kept but not interpreted; Active is for the
// design window (the designs use every band).
struct TBandFilterRecord {
  double Start = 0;
  double End = 0;
  double Gain = 0;
  double AttRipple = 0;
  double Reserved = 0;
  bool Active = false;
};
using TBandFilterRecordArray = std::vector<TBandFilterRecord>;
// Bytes of one band in a stream.
inline constexpr int BandFilterRecordSize = 41;

class TSignalFilter;

// The Beta of the classic Blackman window, and whether Beta gives a Blackman window (-0.25 .. 0.75:
// weights of 0 or more, side lobes below the rectangular window's).
inline constexpr double ClassicBlackmanBeta = -0.16;
bool IsBlackmanBeta(double Beta);

// The text for a result of CheckFilter and its band index: "Filter is OK!", "A stop band follows
// stop band i!", "End of filter band i+1 overlaps start of the same filter band!", "End of filter band
// i overlaps start of filter band i+1!", "Edge of band i+1 exceeds signal bandwidth!", "Gain or
// att./ripple of filter band i+1 is out of range!", "The window cannot reach the att./ripple of filter
// band i+1!" (ferNeedTwoBands: "Filter needs at least two bands (stop and/or pass)!").
std::string FilterErrorMessage(TFilterError Error, int BandIndex);
// Why a band's Gain or AttRipple is outside what a design can meet ("its attenuation 126976 dB is
// outside what a stop band takes, above 1 dB up to 300 dB"), or "" for a band CheckFilter takes.
// Read false (a design that does not read the band's values) keeps only the finite values and the
// rules that tell a stop band from a pass band (an attenuation above 1 dB, a ripple of a full pass
// band up to 1 dB).
std::string BandValueFault(const TBandFilterRecord& Band, bool Read = true);

// The bands of one template, in list order. Owns the copies Add makes, not the records AddPointer
// keeps.
class TBandFilterList : public TStreamedList {
  ZUNDRA_CLASS(TBandFilterList, TStreamedList)
public:
  // Filter (may be nil) gives CheckFilter its templates and design frequency.
  explicit TBandFilterList(TSignalFilter* AFilter = nullptr) : FFilter(AFilter) {}
  ~TBandFilterList() override;

  // Appends an owned copy of Rec; answers its index. Raises "Filter band: Start, End, Gain and
  // AttRipple must be finite".
  int Add(const TBandFilterRecord& Rec);
  // Appends Rec itself (not owned); raises "Rec = nil" and Add's message.
  int AddPointer(TBandFilterRecord* Rec);
  // Removes band Index, freeing it when owned (EListError for a bad index).
  void Delete(int Index) override;
  // Band Index (EListError "List index out of bounds (i)" for a bad index).
  TBandFilterRecord& Items(int Index);
  const TBandFilterRecord& Items(int Index) const;
  // Raises "Operation not supported".
  void SetItems(int Index, const TBandFilterRecord& Rec);

  // By Start, ascending (not stable).
  void Sort();
  // Sorts, then from the second-to-last band down deletes the next band wherever a band's End is not
  // below the next band's Start. Answers whether any band was deleted.
  bool DeleteOverlapingBands();
  // Checks the filter's current template as stored (Filters consolidated first), the value limits
  // where the filter's current design reads the values (Band limits); ferNone when no
  // template is current (bands made non-finite in place are checked as they stand). BandIndex
  // receives the band at fault. Raises "Filter = nil" without a filter.
  TFilterError CheckFilter(int& BandIndex);

  // The band stream of the header comment; a load refuses non-finite bands as Add does.
  void SaveToStream(TStream& Stream) override;
  void LoadFromStream(TStream& Stream) override;

private:
  TSignalFilter* FFilter;
  std::unordered_set<const TBandFilterRecord*> FOwned;
};

// The named band templates of a filter; the working list is a TBandFilterList of its own.
class TFilterList : public TStreamTemplates {
  ZUNDRA_CLASS(TFilterList, TStreamTemplates)
public:
  explicit TFilterList(TSignalFilter* AFilter);
  ~TFilterList() override;

  // The bands of the current template.
  TBandFilterList* Template() const { return FBands.get(); }
  // Raises "Operation not supported!".
  void SetTemplate(TBandFilterList* Value);

private:
  std::unique_ptr<TBandFilterList> FBands;
};

// Filters the block of its input into Data by Response (see the header comment).
//
// A design from the bands (rstFIR to rstIIR) follows the current template: after
// Filters.SetTemplateIndex the next block designs from the new template, as after ParamUpdate, and
// the streaming state starts again. Bands edited in place take effect at ParamUpdate (or
// Prepared := false), so that the design window can refuse bands that fail its check.
//
// Automatic lengths (AutoFilterOrder) of the FIR designs meet the template (where AutoLengthApplies:
// every equiripple design, the window method with the Kaiser window, and with the other windows only
// while FirLength is below 4, see Choices): the length is estimated,
// and taps are then added (about 5 % at a time, at most 12 times; by the window method then about a
// quarter at a time up to 10000 taps, and the length found narrowed to the shortest that meets by
// halving the gap to the last length short of it) until the response, measured at 16
// points per tap, keeps every pass band within Gain times (1 - 10^(-ripple/20))/2 of Gain and every
// stop band below 10^(-att/20) (times the design's gain for the window method); the one-band
// responses keep within band 0's deviation of their ideal over [Start, End] of band 0. The window
// method estimates from the narrower transition band and the window: Kaiser by KaiserFirLength,
// the fixed windows by their transition width (Hamming 3.37, Hanning 3.16, Blackman-Harris 5.65 taps
// per transition width in units of the sampling frequency, ...), Blackman, Chebyshev and Exponent
// by the Kaiser estimate. A window whose side lobes stay above the smallest band deviation at any
// length, with the automatic length in force, (Rectangular 20.9 dB, Cosine tapered 21 dB, Hanning 43.9 dB, Hamming 54.1 dB, Flat top
// 60.1 dB, Blackman exact 84.9 dB, Blackman-Harris 85.7 dB; Kaiser with IgnoreAtt by its Beta;
// Blackman, Chebyshev and Exponent by a measured design) fails CheckFilter with
// ferWindowAttenuation, and the design raises its message; for the Hilbert transformer and the
// differentiator the window must reach half the band's deviation. A design still short after the
// added taps raises "Windowed filter design: the template is not met with N taps!" (or
// "Equiripple ..."). A Hilbert transformer by the window method whose band starts at 0 Hz, where its
// antisymmetric taps vanish, raises before it designs "Windowed filter design: a Hilbert transformer
// is 0 at 0 Hz (antisymmetric taps); its band must start above 0!", as the equiripple design does.
// Without the automatic length it is FirLength, whatever the template.
//
// Beta, by window: the Blackman window's alpha, -0.25 .. 0.75 (-0.16 the classic Blackman window,
// 0 the Hanning window; any other value designs the classic one, see Choices); the Kaiser window's beta while
// IgnoreAtt is set (otherwise the beta comes from the bands' deviation). The other windows do not
// use it: the Chebyshev window takes its attenuation from the bands, the rest have no parameter.
//
// Published, in this order (initial value; none has a stream default but IIRFrequencyTransform):
// Input, Filters (owned; writes ignored), Taps (empty; a write copies, nil ignored; in a template
// only with ExternalTaps: designed taps are redesigned from the settings, not stored), UpSample (1),
// UpDelay (0), DownSample (1), DownDelay (0), ExternalTaps (false), FirMethod (fimWindow), IirMethod
// (fimButter), IIRFrequencyTransform (ftStateSpaceAnalog), Window (wtRectangular), Response (rstUnit),
// Beta (4), GridDensity (16), Order (0), NormalizedFrequency (2), UseNormalizedFrequency (true),
// AutoFilterOrder (true), FirLength (1), IgnoreAtt (false), Wavelet (wtHaar), WaveletP1 (0),
// WaveletP2 (0), WaveletDecomp (wtApproximation).
class TSignalFilter : public TSignal {
  ZUNDRA_CLASS(TSignalFilter, TSignal)
public:
  explicit TSignalFilter(TComponent* AOwner);
  ~TSignalFilter() override;

  TFilterList* Filters() const { return FFilters.get(); }
  void SetFilters(TFilterList* Value) { (void)Value; }
  TVec* Taps() const { return FTaps.get(); }
  void SetTaps(TVec* Value);
  // The FIR kinds up-sample by putting UpSample - 1 zeros after every sample and filtering at the
  // new rate, as scipy.signal.upfirdn does: taps of gain 1 give 1/UpSample of the level (scipy's
  // resample_poly scales its taps by the factor instead). To keep the level, design the pass band
  // with a Gain of UpSample (or scale external taps by it).
  int UpSample() const { return FUpSample; }
  // Stores max(Value, 0) and lowers UpDelay to at most the new factor - 1.
  void SetUpSample(int Value);
  int UpDelay() const { return FUpDelay; }
  // min(Value, UpSample - 1).
  void SetUpDelay(int Value);
  int DownSample() const { return FDownSample; }
  void SetDownSample(int Value);
  int DownDelay() const { return FDownDelay; }
  void SetDownDelay(int Value);
  bool ExternalTaps() const { return FExternalTaps; }
  void SetExternalTaps(bool Value) { FExternalTaps = Value; }
  TFirFilterMethod FirMethod() const { return FFirMethod; }
  void SetFirMethod(TFirFilterMethod Value) { FFirMethod = Value; }
  TIirFilterMethod IirMethod() const { return FIirMethod; }
  void SetIirMethod(TIirFilterMethod Value) { FIirMethod = Value; }
  TIirFrequencyTransform IIRFrequencyTransform() const { return FIIRFrequencyTransform; }
  void SetIIRFrequencyTransform(TIirFrequencyTransform Value) { FIIRFrequencyTransform = Value; }
  TSignalWindowType Window() const { return FWindow; }
  void SetWindow(TSignalWindowType Value) { FWindow = Value; }
  TResponseType Response() const { return FResponse; }
  // A new response unprepares the filter; rstSavGolay sets FirLength again (odd).
  void SetResponse(TResponseType Value);
  double Beta() const { return FBeta; }
  // Raises "Beta must be finite" for NaN or an infinity.
  void SetBeta(double Value) {
    FiniteCheck(Value, "Beta");
    FBeta = Value;
  }
  int GridDensity() const { return FGridDensity; }
  void SetGridDensity(int Value) { FGridDensity = Value; }
  int Order() const { return FOrder; }
  // rstSavGolay: min(Value, FirLength - 1); otherwise clamped to 1 .. 50.
  void SetOrder(int Value);
  double NormalizedFrequency() const { return FNormalizedFrequency; }
  // Raises "NormalizedFrequency must be finite" for NaN or an infinity.
  void SetNormalizedFrequency(double Value) {
    FiniteCheck(Value, "NormalizedFrequency");
    FNormalizedFrequency = Value;
  }
  bool UseNormalizedFrequency() const { return FUseNormalizedFrequency; }
  void SetUseNormalizedFrequency(bool Value) { FUseNormalizedFrequency = Value; }
  bool AutoFilterOrder() const { return FAutoFilterOrder; }
  // Whether AutoFilterOrder chooses the FIR length of the current response and method: always for
  // the equiripple designs, for the window method with wtKaiser, and with another window only while
  // FirLength is below 4 (see Choices).
  bool AutoLengthApplies() const;
  void SetAutoFilterOrder(bool Value) { FAutoFilterOrder = Value; }
  int FirLength() const { return FFirLength; }
  // Clamped to 1 .. 10000; with rstSavGolay made odd and Order set again.
  void SetFirLength(int Value);
  bool IgnoreAtt() const { return FIgnoreAtt; }
  void SetIgnoreAtt(bool Value) { FIgnoreAtt = Value; }
  TWaveletType Wavelet() const { return FWavelet; }
  void SetWavelet(TWaveletType Value) { FWavelet = Value; }
  int WaveletP1() const { return FWaveletP1; }
  void SetWaveletP1(int Value) { FWaveletP1 = Value; }
  int WaveletP2() const { return FWaveletP2; }
  void SetWaveletP2(int Value) { FWaveletP2 = Value; }
  TWaveletDecomp WaveletDecomp() const { return FWaveletDecomp; }
  void SetWaveletDecomp(TWaveletDecomp Value) { FWaveletDecomp = Value; }

  bool Prepared() const { return FPrepared; }
  void SetPrepared(bool Value) { FPrepared = Value; }

  // Prepares for Src, then filters Src into Dst by Response. Raises "Src = nil", "Dst = nil", the
  // design's errors, "Taps.Length = 0" for a filter without taps, and what the streaming routine
  // raises; a filter that cannot run never copies (rstUnit does).
  void Process(TVec* Src, TVec* Dst);
  // One sample through the filter, prepared for real data. Raises as Process, and
  // "FirState.ComplexImpulse = True!" for complex FIR taps (see Choices).
  double ProcessSample(double X);
  // Designs Taps for Response from the current template. Raises the design's errors: the band
  // check's FilterErrorMessage, "Windowed filter design: 2 or 3 bands required!",
  // "Filters.Templates.Count < 1", the IIR order error, and those of the routines.
  void ApplyChanges();
  // Starts the state of Response for the input's data; answers whether the filter can run.
  bool Init();
  // Unless prepared: ApplyChanges (unless ExternalTaps) and Init; a failure leaves it unprepared
  // and raises nothing.
  void Prepare();

  std::string EditorClass() const override { return "TFIRDesignForm"; }
  // Consolidates Filters, then the component stream. Raises Add's message, before any change, for
  // a band of the current template made non-finite in place.
  void SaveToStream(TStream& Stream) override;
  // Drops the current template of Filters, then the component stream.
  void LoadFromStream(TStream& Stream) override;
  // Filters Input.Data into Data and sets the output rate. Raises "Input = nil!" without an input.
  bool InternalUpdate() override;
  // Unprepares the filter: the next block designs again.
  void InternalParamUpdate(TObject* Sender) override;
  // The stream defaults, and Order 0 (see Choices).
  void ResetToDefaults() override;

private:
  friend class TBandFilterList;
  // The design window puts the design back after a change that failed.
  friend class TFIRDesignForm;
  // The design in force as one value: taps, sections, length, order, the prepared flag and the
  // running states, so that putting it back continues the stream where it stood.
  struct TKeptDesign {
    std::unique_ptr<TVec> Taps = std::make_unique<TVec>();
    std::unique_ptr<TVec> Sections = std::make_unique<TVec>();
    int FirLength = 1;
    int Order = 0;
    int OrderAsked = 0;
    bool Prepared = false;
    TFirState FirState;
    TIirState IirState;
    TSosState SosState;
    TMedianState MedianState;
    TNSPWtState WaveletState;
  };
  TKeptDesign KeepDesign() const;
  void PutBackDesign(const TKeptDesign& Kept);
  // The design frequency: NormalizedFrequency, or the input's sampling frequency (see Choices).
  double DesignFrequency() const;
  // The design of one response into H; answers FirLength or Order where the design sets them.
  struct TDesign {
    int FirLength;
    int Order;
  };
  TDesign Design(TVec* H, TVec* Sections);
  // Raises FilterErrorMessage when the current bands fail CheckFilter's rules.
  void CheckDesignBands() const;
  // For each band of B (in list order) whether the design of the current settings reads its Gain and
  // AttRipple (see BandValueFault).
  std::vector<bool> BandValuesRead(const TBandFilterRecordArray& B) const;
  // The Beta the window designs take: the classic Blackman alpha in place of a Beta that gives no
  // Blackman window, else Beta.
  double WindowBeta() const;
  // A design by the window method (rstFIR, rstDifferentiator, rstHilbert with fimWindow).
  bool ByWindow() const;
  // ferWindowAttenuation when an automatic window-method design cannot reach the bands (sorted).
  TFilterError WindowReachError(const TBandFilterRecordArray& B, int& BandIndex) const;
  // Sorts the template (the window method takes its bands in order).
  TDesign DesignWindowFir(TVec* H);
  TDesign DesignRemezFir(TVec* H);
  TDesign DesignOneBand(TVec* H);
  // Also fills Sections with the design's second-order sections (none for DC and notch).
  TDesign DesignIir(TVec* H, TVec* Sections);
  // Init and Prepare for blocks like Data (nil: no data known); PrepareFor raises what fails.
  bool InitFor(const TVec* Data);
  void PrepareFor(const TVec* Data);
  bool TemplateChanged() const;
  // Taps are stored but in a template of designed taps.
  bool StoresTaps() const { return !BlockAssign() || FExternalTaps; }
  const TBandFilterList& Bands() const { return *FFilters->Template(); }
  void ReleaseStates();
  double OutputRate(double InputRate) const;

  std::unique_ptr<TFilterList> FFilters;
  std::unique_ptr<TVec> FTaps;
  std::unique_ptr<TVec> FSampleIn;   // ProcessSample's one-sample blocks
  std::unique_ptr<TVec> FSampleOut;
  std::unique_ptr<TVec> FSections;   // the IIR design's second-order sections
  TFirState FFirState;
  TIirState FIirState;
  TSosState FSosState;
  TMedianState FMedianState;
  TNSPWtState FWaveletState;
  int FUpSample = 1;
  int FUpDelay = 0;
  int FDownSample = 1;
  int FDownDelay = 0;
  bool FExternalTaps = false;
  TFirFilterMethod FFirMethod = fimWindow;
  TIirFilterMethod FIirMethod = fimButter;
  TIirFrequencyTransform FIIRFrequencyTransform = ftStateSpaceAnalog;
  TSignalWindowType FWindow = wtRectangular;
  TResponseType FResponse = rstUnit;
  double FBeta = 4;
  int FGridDensity = 16;
  int FOrder = 0;
  int FOrderAsked = 0;  // the order last given to SetOrder
  double FNormalizedFrequency = 2;
  bool FUseNormalizedFrequency = true;
  bool FAutoFilterOrder = true;
  int FFirLength = 1;
  bool FIgnoreAtt = false;
  TWaveletType FWavelet = wtHaar;
  int FWaveletP1 = 0;
  int FWaveletP2 = 0;
  TWaveletDecomp FWaveletDecomp = wtApproximation;
  bool FPrepared = false;
  int FDesignedTemplate = -1;  // the current template of the last design
};

// A list of TSignalFilter items that it owns.
class TSignalFilterList : public TAnalysisList {
  ZUNDRA_CLASS(TSignalFilterList, TAnalysisList)
public:
  explicit TSignalFilterList(TComponent* AOwner) : TAnalysisList(AOwner) {}

  TSignalFilter* Items(int Index) const { return static_cast<TSignalFilter*>(Item(Index)); }
  // Raises ENoOperation: items are made by the list.
  void SetItems(int Index, TSignalFilter* Value);
  TSignalFilter* operator[](int Index) const { return Items(Index); }
  TAnalysis* AddItem() override { return new TSignalFilter(this); }
};

// Registers TSignalFilter by name at start-up (platform/vcl/UnitRegistration.h).
ZUNDRA_REGISTERING_UNIT(SignalFilter)
