#pragma once
// The band analysis that every spectrum analyzer owns (published as `Bands`): a template store whose
// working list holds band records, each given the RMS of the spectrum under its trapezoidal shape
// after every analyzer update (code in SpectrumBands.cpp).
//
// Band list stream (little-endian), Count + 1 records of 47 bytes in one block:
//   offset 0 Active (byte), 1 StartTrans, 9 Start, 17 End, 25 EndTrans, 33 RMS (Float64 each),
//   41 Reference (byte), 42 AdjustForSpectrumType (byte), 43 PeakNumber (Int32)
// The first record is zero but for its RMS, which holds Count as a Float64.
//
// Choices:
// - The band RMS is divided by the square root of the transform length over the input length, the
//   factor by which zero padding widens a sine's main lobe, so a sine of amplitude A reads
//   A sqrt(2)/2 with any padding.
// - The edges are read in the unit of the spectrum's frequency axis: while order tracking has put
//   the axis in orders, edges in hertz (fnSamplingFrequency) are divided by the order frequency and
//   edges in orders (fnOrder) are taken as they stand.
// - The four edge bins are put in ascending order before the RMS is taken, so reversed edges cover
//   the same bins as ordered ones. A negative PeakNumber names no mark (all four bins 0), and so
//   does a spectrum without resolution.
// - TBandRecord is aligned in memory: a packed record would make every reference to its Doubles
//   and its Int32 a misaligned access. Only its stream form is the 47-byte record.
// - A band list stream whose count is not a number, negative or larger than the rest of the stream
//   holds raises EReadError "Invalid stream format"; a failed load leaves the list as it was.

#include "components/WavorasStores.h"

#include <cstdint>
#include <memory>

// How the four edges of a band are read: in hertz, relative to the sampling frequency, in orders of
// the peak analysis' order frequency, or relative to the frequency of mark PeakNumber. One byte in
// records and streams; any other value gives a band without bins.
enum TBandReference : uint8_t { fnSamplingFrequency, fnNyquist, fnOrder, fnNthPeak };
ZUNDRA_ENUM_INFO(TBandReference, fnSamplingFrequency, fnNyquist, fnOrder, fnNthPeak)

// One band: a rising edge from StartTrans to Start, a flat part to End and a falling edge to
// EndTrans. A plain struct in memory (its fields naturally aligned); streams read and write its 47
// bytes field by field.
struct TBandRecord {
  bool Active = false;
  double StartTrans = 0;
  double Start = 0;
  double End = 0;
  double EndTrans = 0;
  double RMS = 0;  // the result of the last update
  TBandReference Reference = fnSamplingFrequency;
  bool AdjustForSpectrumType = false;  // for the editor; the computation does not read it
  int32_t PeakNumber = 0;              // the mark of fnNthPeak, from 0
};

// Bytes of one band in a stream.
inline constexpr int BandRecordSize = 47;

class TSpectrumAnalyzer;
class TSpectrumBandsAnalyzer;

// The bands of one template, in list order; the list owns every record.
class TSpectrumBands : public TStreamedList {
  ZUNDRA_CLASS(TSpectrumBands, TStreamedList)

public:
  // Bands (may be nil) leads Update to its spectrum analyzer.
  explicit TSpectrumBands(TSpectrumBandsAnalyzer* Bands = nullptr) : FBands(Bands) {}
  ~TSpectrumBands() override;

  // Appends a copy of Rec; answers its index.
  int Add(const TBandRecord& Rec);
  // Appends Rec itself: the list takes it over (it must come from new). Raises "Rec = nil".
  int AddPointer(TBandRecord* Rec);
  // Frees and removes band Index (EListError for a bad index).
  void Delete(int Index) override;
  // Band Index (EListError "List index out of bounds (i)" for a bad index).
  TBandRecord& Items(int Index);
  const TBandRecord& Items(int Index) const;
  // Raises "Operation not supported!".
  void SetItems(int Index, const TBandRecord& Rec);

  // The band list stream of the header comment.
  void SaveToStream(TStream& Stream) override;
  void LoadFromStream(TStream& Stream) override;
  // The RMS of every active band from the analyzer's linear amplitudes; nothing without an analyzer.
  // Raises the messages of RmsOfSpectrum (a complex spectrum type among them).
  void Update() override;

private:
  TSpectrumBandsAnalyzer* FBands;
};

// The named band templates of a spectrum analyzer; the working list is a TSpectrumBands of its own.
// Published (inherited): Templates, TemplateIndex, TemplateName, Template.
class TSpectrumBandsAnalyzer : public TStreamTemplates {
  ZUNDRA_CLASS(TSpectrumBandsAnalyzer, TStreamTemplates)

public:
  explicit TSpectrumBandsAnalyzer(TSpectrumAnalyzer* Analyzer);
  ~TSpectrumBandsAnalyzer() override;

  TSpectrumAnalyzer* Analyzer() const { return FAnalyzer; }
  // The bands of the current template.
  TSpectrumBands* Template() const { return FBands.get(); }
  // Raises "Operation not supported!".
  void SetTemplate(TSpectrumBands* Value);
  // Band Index of the working list.
  TBandRecord& Items(int Index) { return FBands->Items(Index); }
  const TBandRecord& Items(int Index) const { return FBands->Items(Index); }
  // Raises "Operation not supported!" (through the list).
  void SetItems(int Index, const TBandRecord& Rec) { FBands->SetItems(Index, Rec); }

private:
  TSpectrumAnalyzer* FAnalyzer;
  std::unique_ptr<TSpectrumBands> FBands;
};
