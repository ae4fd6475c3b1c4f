#pragma once
// Unit Wavoras, the framework of the signal components: `TAnalysis` with the pull protocol, the
// input collections, the owned component lists, and (WavorasStores.h) the mark lists and template
// stores.
//
// The pull protocol: `Pull` clears and re-marks the component dirty; `MakeDirty` marks it and, while
// `Continuous`, its upstream chain up to the first component already dirty; `InternalPull` answers
// true at once for a component that is clean or inactive, otherwise (while `Continuous`) asks its
// inputs' `InternalPull` first and then runs `Update`. `Update` checks the inputs (while
// `UsesInputs`), fires `OnBeforeUpdate`, runs `BeforeInternalUpdate` and `InternalUpdate` (whose
// answer it returns: false is the end of data and travels down to the caller of `Pull`), fires
// `OnAfterUpdate`, `OnDisplayUpdate` (while an editor is open) and `OnNotifyUpdate` (unless
// suspended), and clears `Dirty`. A failure leaves the component dirty and comes out as an
// Exception "Name: message".
//
// Choices:
// - When an input is destroyed, the items that referenced it forget it without touching the dying
//   component (its handler slot is going away with it).
// - A collection item that dies unhooks the handler it installed on its input's `OnNotifyUpdate`
//   (and only that one: a handler someone installed after it stays).
// - `TAnalysisList.Delete` raises "Index < 0" for a negative index; lists whose `AddItem` makes no
//   item raise `ENoOperation` when they are asked to grow, and `Add` refuses nil with "Item = nil!"
//   and an item it holds already with "Item is already in the list".
//   A negative `Count` raises "Count < 0"; while a list is read from a stream, a `Count` that the
//   rest of the stream cannot hold is a damaged stream (EReadError "Invalid stream format").
// - `SetInputs` on a component without `Inputs` (MultiChannel off) raises "MultiChannel = False!".
// - `TSignal` and `TSpectrum`, the time signal and the spectrum, follow `TAnalysis`; their own
//   choices stand in their class comments. Their code is in WavorasSignal.cpp and
//   WavorasSpectrum.cpp.

#include "components/WavorasStores.h"
#include "componentbase/ZundraBaseComp.h"

#include "core/Quorbel.h"

#include <memory>
#include <string>
#include <vector>

// "Operation not supported!"
class ENoOperation : public Exception {
public:
  ENoOperation() : Exception("Operation not supported!") {}
};

// Column width of the text listings of signals and spectra.
extern int SignalTextColumnWidth;

class TSignal;
class TSpectrum;
class TSignalCollection;

class TAnalysis : public TZundraComponent {
  ZUNDRA_CLASS(TAnalysis, TZundraComponent)

  explicit TAnalysis(TComponent* AOwner);
  ~TAnalysis() override;

  bool Dirty() const { return FDirty; }
  void SetDirty(bool Value) { FDirty = Value; }
  // An inactive component is skipped by the pull and counts as computed.
  bool Active() const { return FActive; }
  void SetActive(bool Value) { FActive = Value; }
  // While set, a pull first pulls the inputs and MakeDirty travels upstream.
  bool Continuous() const { return FContinuous; }
  void SetContinuous(bool Value) { FContinuous = Value; }
  // While set, Update insists on the input references.
  bool UsesInputs() const { return FUsesInputs; }
  void SetUsesInputs(bool Value) { FUsesInputs = Value; }
  bool SuspendNotifyUpdate() const { return FSuspendNotifyUpdate; }
  void SetSuspendNotifyUpdate(bool Value) { FSuspendNotifyUpdate = Value; }

  // Selects the collection Inputs (created on the change to true, freed on the change to false)
  // instead of the single Input.
  bool MultiChannel() const { return FInputs != nullptr; }
  void SetMultiChannel(bool Value);
  // The single upstream component, not owned. Setting it does nothing while BlockAssign is set.
  TSignal* Input() const { return FInput; }
  void SetInput(TSignal* Value);
  // nullptr unless MultiChannel.
  TSignalCollection* Inputs() const { return FInputs; }
  // Copies the items' input references; nothing while BlockAssign is set.
  void SetInputs(TSignalCollection* Value);

  TNotifyEvent OnBeforeUpdate;
  TNotifyEvent OnAfterUpdate;
  TNotifyEvent OnParameterUpdate;
  TNotifyEvent OnDisplayUpdate;
  // The one listener slot of charts and collections (a slot, not a list).
  TNotifyEvent OnNotifyUpdate;

  // The pull step; see the header comment.
  virtual bool InternalPull();
  // The component's own computation; the base answers true.
  virtual bool InternalUpdate() { return true; }
  // Reaction to a parameter change; the base does nothing.
  virtual void InternalParamUpdate(TObject* Sender) { (void)Sender; }
  // Preparation before InternalUpdate (signals and spectra copy timing from the input here).
  virtual void BeforeInternalUpdate() {}
  // Fires OnNotifyUpdate, whatever SuspendNotifyUpdate says.
  virtual void UpdateNotify();
  // Clears and re-marks Dirty, then InternalPull. False: the end of data.
  virtual bool Pull();
  // Marks this component and, while Continuous, its upstream chain up to one already dirty.
  virtual void MakeDirty();
  // Pulls until the end of data; answers false.
  virtual bool PullUntilEnd();
  // The update sequence; raises "Name: message" on failure, leaving the component dirty.
  bool Update() override;

  // InternalParamUpdate, then OnParameterUpdate with the given Sender.
  void ParamUpdate(TObject* Sender);

  // Raises "MultiChannel <> TAnalysis(Source).MultiChannel!" between components that differ in it.
  void Assign(const TPersistent* Source) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  void CheckInputs() const;
  void RunUpdate();

  bool FDirty = true;
  bool FActive = true;
  bool FContinuous = true;
  bool FUsesInputs = true;
  bool FSuspendNotifyUpdate = false;
  TSignal* FInput = nullptr;
  TSignalCollection* FInputs = nullptr;
};

// ---- Time signal and spectrum ----

// A time signal: one block of samples of all channels interleaved in Data, its sampling frequency,
// the timing values that follow from the block length, and the marks that chart tools place.
//
// Timing: every setter ends in SetSamplingTime and every change of Data's length or complex flag
// (by whatever routine) in UpdateSetLength, so with N = Length, C = ChannelCount, T = SamplingTime:
// SamplingFrequency = N / C / T, Dt = T / (N / C), HzRes = 1 / T (complex: 1 / (2 T)), BandWidth =
// SamplingFrequency / 2 (complex: SamplingFrequency), BandWidthH = BandWidthL + BandWidth. While
// BlockAssign is set (templates) the sizing and timing setters do nothing, the binary data
// "SignalBinaryData" (marks, then Data) is neither written nor read, and Assign copies no samples.
//
// Choices:
// - A sampling time below 0 is stored as 0; a channel count of 0 or below leaves the sampling time
//   at 0 and the derived values as they were, like a sampling frequency of 0 or below.
// - Values and CValues check the index (they read Data through its checked accessors).
// - Peak and Crest run MinMax first, so they never use extremes of older data.
// - The binary data is read whole before it replaces the marks and Data: a damaged block loses
//   nothing. While BlockAssign is set it is skipped on reading too, so a full stream loaded as a
//   template brings no samples.
// - Length and Complex mirror Data also while BlockAssign is set (SetData still copies then).
// - BandWidthH follows also when a duration on empty data zeroes the bandwidth.
// - While LoadFromStream reads, a Length whose samples the rest of the stream could not hold is a
//   damaged stream (EReadError "Invalid stream format"): the samples follow in the same stream,
//   so nothing is allocated for a length no stream of this class can justify. (TSpectrum alike.)
class TSignal : public TAnalysis {
  ZUNDRA_CLASS(TSignal, TAnalysis)

  explicit TSignal(TComponent* AOwner);
  ~TSignal() override;

  virtual int GetChannelCount() const { return FChannelCount; }
  // Keeps Dt: the duration follows the new count. Nothing while BlockAssign or for the same count.
  virtual void SetChannelCount(int Value);
  int ChannelCount() const { return GetChannelCount(); }
  double BandWidth() const { return FBandWidth; }
  // The samples, owned. SetData copies Value (TVec::Assign) also while BlockAssign; nil is ignored.
  TVec* Data() const { return FData.get(); }
  void SetData(TVec* Value);
  int Length() const { return FLength; }
  // Sizes Data (unless BlockAssign); the sampling frequency stays.
  void SetLength(int Value);
  double SamplingFrequency() const { return FSamplingFrequency; }
  // N / C / F as the new duration; F is stored also when it is 0 or below (duration 0 then).
  virtual void SetSamplingFrequency(double Value);
  bool Complex() const { return FComplex; }
  void SetComplex(bool Value);

  double SamplingTime() const { return FSamplingTime; }
  // The one routine that recomputes the timing values (see the class comment).
  void SetSamplingTime(double Value);
  double Dt() const { return FDt; }
  void SetDt(double Value);
  double HzRes() const { return FHzRes; }
  void SetHzRes(double Value);
  double BandWidthL() const { return FBandWidthL; }
  void SetBandWidthL(double Value);
  double BandWidthH() const { return FBandWidthH; }
  double MinValue() const { return FMinValue; }
  double MaxValue() const { return FMaxValue; }
  // Real sample i and complex sample i of Data; raise "Indx > Length-1" / "Indx < 0 ".
  double Values(int i) const { return FData->Values(i); }
  void SetValues(int i, double X) { FData->SetValues(i, X); }
  TCplx CValues(int i) const { return FData->CValues(i); }
  void SetCValues(int i, const TCplx& Z) { FData->SetCValues(i, Z); }
  // The marks, sorted by time, owned.
  TMarkList& Marks() const { return *FMarks; }

  // Takes Complex, Length and SamplingFrequency of Src (not the channel count).
  void Size(TSignal* Src);
  // MinValue, MaxValue := extremes of Data (complex: magnitudes of the complex extremes).
  void MinMax();
  // The larger distance of the extremes from the mean of Data (complex: by the complex order).
  double Peak();
  // Peak over the standard deviation of Data; 0 when the deviation is 0.
  double Crest();

  // One line per mark: its time and amplitude formatted with Format, the time padded to
  // SignalTextColumnWidth; a header line first when either header is not empty.
  virtual void MarksToStrings(TStrings& Strings, const std::string& Format, const std::string& TimeHeader,
                              const std::string& AmplitudeHeader);
  // "SignalBinaryData": the mark list stream, then the vector stream of Data (Doubles).
  virtual void SaveBinaryStream(TStream& Stream);
  // Raises the stream errors of the mark list and of the vector stream; nothing changes then.
  virtual void LoadBinaryStream(TStream& Stream);
  // The hook of Data's OnSetLength: the sampling frequency stays (when above 0), else Dt.
  virtual void UpdateSetLength(TObject* Sender);

  // Settings through the component stream; then, unless BlockAssign, Source's Data.
  void Assign(const TPersistent* Source) override;
  void DefineProperties(TFiler& Filer) override;
  // Takes channel count, complex flag, BandWidthL and sampling frequency of the input (of Inputs
  // item 0 with MultiChannel), while UsesInputs.
  void BeforeInternalUpdate() override;
  // The component stream; a Length that the rest of the stream cannot hold raises EReadError.
  void LoadFromStream(TStream& Stream) override;

private:
  TStream* FReading = nullptr;  // the stream being read, for the length check
  std::unique_ptr<TVec> FData;
  std::unique_ptr<TMarkList> FMarks;
  int FChannelCount = 1;
  int FLength = 0;
  bool FComplex = false;
  double FSamplingFrequency = 0;
  double FSamplingTime = 0;
  double FDt = 0;
  double FHzRes = 0;
  double FBandWidth = 0;
  double FBandWidthL = 0;
  double FBandWidthH = 0;
  double FMinValue = 0;
  double FMaxValue = 0;
};

// How the phase of a spectrum is kept: not at all (Phase emptied), the angle, or the phase or
// group delay (computed by the spectrum analyzer).
ZUNDRA_ENUM(TPhaseMode, pmIgnore, pm360, pmPhaseDelay, pmGroupDelay)
ZUNDRA_ENUM(TPhaseUnits, puRad, puDeg)

// A spectrum: amplitudes Amplt and phases Phase of N = Length bins, the frequency axis of the
// transform that produced them, and the detected peaks (Marks, sorted by frequency), with the
// conversions from a complex transform, arithmetic between spectra, integration, the decibel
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
//   They answer 0 for a complex Amplt too. RMS, like the others, answers 0 without marks.
// - ValuesToStrings leaves the phase column empty for bins that Phase does not hold (pmIgnore).
// - The arithmetic raises "Spectrum = nil" for a nil operand.
// - As for TSignal: damaged binary data changes nothing, a template never reads it, and Length
//   mirrors Amplt also while BlockAssign is set.
class TSpectrum : public TAnalysis {
  ZUNDRA_CLASS(TSpectrum, TAnalysis)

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
  void SetHarmonics(int Value) { FHarmonics = Value; }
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
  // The peaks, sorted by frequency, owned.
  TMarkList& Marks() const { return *FMarks; }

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
  // Decibels (Base 10) of the amplitudes: relative to Reference with the floor -Span, or absolute
  // with the floor log(Reference) - Span; a Reference of 0 or below sets every value to -Span.
  // Raises "Complex = True" for a complex Amplt.
  virtual void LogAmplt(double Base, double Span, double Reference, bool Relative);

  // The distortion measures (see the class comment); 0 without marks or on any failure.
  double SNR();
  double SINAD();
  virtual double THD();
  virtual double THDN();
  double SFDR();
  double NF();
  double RMS();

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
  // The component stream; a Length that the rest of the stream cannot hold raises EReadError.
  void LoadFromStream(TStream& Stream) override;

private:
  TStream* FReading = nullptr;
  double Factor() const { return FComplex ? 1.0 : 2.0; }
  void ToDegrees();
  // Amplitudes of the complex transform X (squared with Squared) and, by PhaseMode, its phase or
  // delay: the one fill behind AmpltSpectrum and PowerSpectrum.
  void FillFromTransform(TVec* X, bool Squared);
  template <bool Integrating>
  void ScaleByFrequency();
  // Sum of |A| (Squares: A^2) over the bins From..To; nothing when From > To; raises for a bin
  // outside Amplt.
  double BandSum(int64_t From, int64_t To, bool Squares) const;
  // The first and last bin of the main lobe of a mark at F.
  int64_t LobeLeft(double F) const;
  int64_t LobeRight(double F) const;
  double NoiseBetweenMarks(int Widen, bool Squares);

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

// What an item installs in its input's OnNotifyUpdate: the collection's handler, tagged with the
// item so that the item can take it out again when it dies.
struct TInputNotifyHook {
  const void* Item;
  TNotifyEvent Handler;
  void operator()(TObject* Sender) const { Handler(Sender); }
};

// An item of an input collection: one input reference. Taking an input installs the collection's
// OnSetInput handler in the input's OnNotifyUpdate slot and unhooks the previous input.
template <class TInputClass>
class TInputItemBase : public TCollectionItem {
public:
  TInputClass* Input() const { return FInput; }
  void SetInput(TInputClass* Value);
  // Forgets the input without touching its OnNotifyUpdate.
  void Reset() { FInput = nullptr; }
  // Carried for the item; nothing reads it.
  TNotifyEvent OnSetInput;

protected:
  explicit TInputItemBase(TCollection* Collection) : TCollectionItem(Collection) {}
  ~TInputItemBase() override;
  // The handler that the owning collection hands its inputs.
  virtual TNotifyEvent CollectionHandler() const = 0;

private:
  TInputClass* FInput = nullptr;
};

class TSignalItem : public TInputItemBase<TSignal> {
  ZUNDRA_CLASS(TSignalItem, TCollectionItem)
  // Raises "Collection = nil!" unless Collection is a TSignalCollection.
  explicit TSignalItem(TCollection* Collection);
  // From another TSignalItem: its input; anything else is the assignment error.
  void Assign(const TPersistent* Source) override;

protected:
  TNotifyEvent CollectionHandler() const override;
};

class TSpectrumItem : public TInputItemBase<TSpectrum> {
  ZUNDRA_CLASS(TSpectrumItem, TCollectionItem)
  // Raises "Collection = nil!" unless Collection is a TSpectrumCollection.
  explicit TSpectrumItem(TCollection* Collection);
  void Assign(const TPersistent* Source) override;

protected:
  TNotifyEvent CollectionHandler() const override;
};

// The inputs of a multi-input component, streamed as a property of their owner.
class TSignalCollection : public TCollection {
  ZUNDRA_CLASS(TSignalCollection, TCollection)
  explicit TSignalCollection(TComponent* AOwner);

  TPersistent* GetOwner() const override { return FOwner; }
  TSignalItem* Add();
  TSignalItem* Items(int Index) const;
  // Assigns Value to item Index.
  void SetItems(int Index, const TSignalItem* Value);
  const TNotifyEvent& OnSetInput() const { return FOnSetInput; }
  // Stores the handler and copies it into every item's OnSetInput.
  void SetOnSetInput(TNotifyEvent Handler);

private:
  TComponent* FOwner;
  TNotifyEvent FOnSetInput;
};

class TSpectrumCollection : public TCollection {
  ZUNDRA_CLASS(TSpectrumCollection, TCollection)
  explicit TSpectrumCollection(TComponent* AOwner);

  TPersistent* GetOwner() const override { return FOwner; }
  TSpectrumItem* Add();
  TSpectrumItem* Items(int Index) const;
  void SetItems(int Index, const TSpectrumItem* Value);
  const TNotifyEvent& OnSetInput() const { return FOnSetInput; }
  // Stores the handler and copies it into every item's OnSetInput.
  void SetOnSetInput(TNotifyEvent Handler);

private:
  TComponent* FOwner;
  TNotifyEvent FOnSetInput;
};

// A list of analysis components that it owns, updated and pulled as one. Streams itself (Count,
// PropagateInputs) and then every item in index order.
class TAnalysisList : public TZundraComponent {
  ZUNDRA_CLASS(TAnalysisList, TZundraComponent)

  explicit TAnalysisList(TComponent* AOwner);
  ~TAnalysisList() override;

  // Appends Item and takes it over; answers its index.
  int Add(TAnalysis* Item);
  int Count() const { return static_cast<int>(FItems.size()); }
  // Grows with AddItem, shrinks by deleting the tail.
  void SetCount(int Value);
  // Assign (true) or AssignTemplate (false) in Propagate.
  bool PropagateInputs() const { return FPropagateInputs; }
  void SetPropagateInputs(bool Value) { FPropagateInputs = Value; }
  TAnalysis* Item(int Index) const;

  // A new item owned by the list; the base makes none (nullptr).
  virtual TAnalysis* AddItem() { return nullptr; }
  // Destroys and removes item Index: "Index >= AList.Count", "Index < 0".
  virtual void Delete(int Index);
  virtual void Clear();
  // Items 1.. take the settings (and, with PropagateInputs, the inputs) of item 0.
  virtual void Propagate();
  // The AND of the items' Pull, short-circuited.
  virtual bool Pull();
  virtual void MakeDirty();
  // The AND of the items' Update, short-circuited; true for an empty list.
  bool Update() override;
  // Passes the flag to every item; the list's own flag stays.
  void SetBlockAssign(bool Value) override;
  void SaveToStream(TStream& Stream) override;
  void LoadFromStream(TStream& Stream) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  std::vector<TAnalysis*> FItems;
  bool FPropagateInputs = false;
  TStream* FLoading = nullptr;  // the stream being read, for the count check
};

// A list of TSignal items.
class TSignalList : public TAnalysisList {
  ZUNDRA_CLASS(TSignalList, TAnalysisList)
  explicit TSignalList(TComponent* AOwner) : TAnalysisList(AOwner) {}

  TSignal* Items(int Index) const { return static_cast<TSignal*>(Item(Index)); }
  // Raises ENoOperation: items are made by the list.
  void SetItems(int Index, TSignal* Value);
  TSignal* operator[](int Index) const { return Items(Index); }
  TAnalysis* AddItem() override { return new TSignal(this); }
};
