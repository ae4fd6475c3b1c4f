#pragma once
// TSignal, the time signal component of unit Wavoras (code in WavorasSignal.cpp).

#include "components/WavorasAnalysis.h"
#include "components/WavorasStores.h"

#include <memory>
#include <string>
#include <vector>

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
// - A change of Data's shape keeps the sampling frequency bit for bit (the duration follows), so a
//   saved signal reloads with the same sampling frequency. SamplingFrequency is written whenever it
//   is not 1, the value of a new signal (0 included).
// - A stream read refuses, before SetLength runs, a Length whose samples (8 bytes each at least)
//   the rest of the stream could not hold (EReadError "Error reading Length: Invalid stream
//   format"): the samples follow in the same stream, so nothing is allocated for a length no stream
//   of this class can justify. (TSpectrum alike.)
//
// Published, after TAnalysis's, in this order (in brackets the declared default, not stored while equal):
//   ChannelCount (1), BandWidth (read-only), Data (not stored), Length (128), SamplingFrequency,
//   Complex (false)
class TSignal : public TAnalysis {
  ZUNDRA_CLASS(TSignal, TAnalysis)
public:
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
  // Raises "SamplingFrequency must be finite" for NaN or an infinity, changing nothing.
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
  const TMarkList& Marks() const { return *FMarks; }
  TMarkList& Marks() { return *FMarks; }

  // Takes Complex, Length and SamplingFrequency of Src (not the channel count).
  void Size(TSignal* Src);
  // MinValue, MaxValue := extremes of Data (complex: magnitudes of the complex extremes).
  void MinMax();
  // The larger distance of the extremes from the mean of Data (complex: by the complex order).
  double Peak();
  // Peak over the sample standard deviation of Data (n - 1 in the divisor): the largest distance
  // from the mean over the deviation, numpy max(x.max() - x.mean(), x.mean() - x.min()) /
  // x.std(ddof=1), not the usual max|x| / RMS; 0 when the deviation is 0.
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

private:
  // The least bytes a stream holds for each unit of Length (one real Double); 0 while BlockAssign,
  // whose Length sizes nothing.
  int StreamedValueBytes() const { return BlockAssign() ? 0 : 8; }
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
