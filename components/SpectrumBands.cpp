// The band analysis of the spectrum analyzer: band records, their stream and their RMS.

#include "components/SpectrumBands.h"
#include "components/RecordBytes.h"

#include "components/SpectrumAnalyzer.h"
#include "core/QuorbelPooled.h"
#include "core/ScalarMath.h"
#include "routines/SignalUtils.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// ---- Records in streams ----

void EncodeBand(uint8_t* P, const TBandRecord& Band) {
  // Fills all 47 bytes of the record, since the Int32 at 43 ends at byte 46, so a record slot
  // needs no zeroing before it is encoded.
  P[0] = Band.Active ? 1 : 0;
  PutField<double>(P + 1, Band.StartTrans);
  PutField<double>(P + 9, Band.Start);
  PutField<double>(P + 17, Band.End);
  PutField<double>(P + 25, Band.EndTrans);
  PutField<double>(P + 33, Band.RMS);
  P[41] = Band.Reference;
  P[42] = Band.AdjustForSpectrumType ? 1 : 0;
  PutField<int32_t>(P + 43, Band.PeakNumber);
}

TBandRecord DecodeBand(const uint8_t* P) {
  TBandRecord band;
  band.Active = P[0] != 0;
  band.StartTrans = GetField<double>(P + 1);
  band.Start = GetField<double>(P + 9);
  band.End = GetField<double>(P + 17);
  band.EndTrans = GetField<double>(P + 25);
  band.RMS = GetField<double>(P + 33);
  // The byte is cast without a range check; a value outside the four references falls to the
  // default case of EdgeFactor, which gives the band no bins.
  band.Reference = static_cast<TBandReference>(P[41]);
  band.AdjustForSpectrumType = P[42] != 0;
  band.PeakNumber = GetField<int32_t>(P + 43);
  return band;
}

// ---- RMS under the band shape ----

using TEdgeBins = std::array<int, 4>;

// The factor that turns an edge value of Band into a frequency on the analyzer's axis; false when
// the band has no reference point.
bool EdgeFactor(TSpectrumAnalyzer& A, const TBandRecord& Band, double& M) {
  // A bin is (Edge * M - BandWidthL) / HzRes, so M carries an edge into the axis unit: with
  // fnNyquist and a sampling frequency of 1000, an edge of 0.5 gives 500.
  const double axis = A.HzPerAxisUnit();
  const TMarkList& marks = A.Marks();
  switch (Band.Reference) {
    case fnSamplingFrequency:
      M = 1 / axis;
      return true;
    case fnNyquist:
      M = A.SamplingFrequency();
      return true;
    case fnOrder:
      M = A.Peaks()->OrderFrequency() / axis;
      return true;
    case fnNthPeak:
      // A mark index outside the list gives no factor, so EdgeBins answers four zero bins.
      if (Band.PeakNumber < 0 || Band.PeakNumber >= marks.Count()) return false;
      M = marks.GetValue(Band.PeakNumber).Frequency;
      return true;
    default:
      return false;
  }
}

// The bins of StartTrans, Start, End and EndTrans within the spectrum, in ascending order.
TEdgeBins EdgeBins(TSpectrumAnalyzer& A, const TBandRecord& Band) {
  const double h = A.HzRes(), f0 = A.BandWidthL();
  const int n = A.Amplt()->Length();
  double m = 0;
  // The test !(h > 0) also rejects a NaN resolution; zero bins make every part of the band empty,
  // so its RMS is 0.
  if (!(h > 0) || n == 0 || !EdgeFactor(A, Band, m)) return {0, 0, 0, 0};
  // With m = 1, f0 = 0 and h = 2.5, an edge of 100 gives bin 40; clamping keeps edges beyond the
  // spectrum on its first or last bin.
  auto bin = [&](double Edge) { return std::clamp(RoundToInt((Edge * m - f0) / h), 0, n - 1); };
  TEdgeBins b = {bin(Band.StartTrans), bin(Band.Start), bin(Band.End), bin(Band.EndTrans)};
  // Sorting keeps the three lengths b2 - b1, b3 - b2 and b4 - b3 non-negative.
  std::sort(b.begin(), b.end());
  return b;
}

// RMS of the Len amplitudes from From under a linear edge: weights i / Len rising, 1 - i / Len
// falling.
double EdgeRms(TVec* Amplt, int From, int Len, bool Rising, TSpectrumType Type, TVec* Work) {
  // Len may be 0. For a rising edge with Len = 4 the weights are 0, 0.25, 0.5 and 0.75, and full
  // weight begins at the flat part's first bin.
  Work->Size(Len, false);
  const double* a = Amplt->Values() + From;
  double* w = Work->Values();
  for (int i = 0; i < Len; ++i) {
    const double t = static_cast<double>(i) / Len;
    w[i] = (Rising ? t : 1 - t) * a[i];
  }
  return RmsOfSpectrum(Work, Type, 0, Len);
}

// The parts cover bins [b1, b2), [b2, b3) and [b3, b4), so bin b4 itself is left out. Their RMS
// values add as squares: r1 = 0, r2 = 3 and r3 = 4 give 5, and a noise bandwidth of 4 turns that
// into 2.5.
double BandRms(TSpectrumAnalyzer& A, const TBandRecord& Band, TVec* Work) {
  const auto [b1, b2, b3, b4] = EdgeBins(A, Band);
  TVec* amplt = A.Amplt();
  const TSpectrumType type = A.SpectrumType();
  const double r1 = EdgeRms(amplt, b1, b2 - b1, true, type, Work);
  const double r2 = RmsOfSpectrum(amplt, type, b2, b3 - b2);
  const double r3 = EdgeRms(amplt, b3, b4 - b3, false, type, Work);
  const double b = A.NoiseBandwidth();
  return std::sqrt(r1 * r1 + r2 * r2 + r3 * r3) / (b > 0 ? std::sqrt(b) : 1);
}

}  // namespace

// ---- TSpectrumBands ----

ZUNDRA_PUBLISH(TSpectrumBands) {}

TSpectrumBands::~TSpectrumBands() { Clear(); }

int TSpectrumBands::Add(const TBandRecord& Rec) {
  // The unique_ptr frees the copy if TList::Add raises; it is released only once the list holds
  // the pointer.
  auto band = std::make_unique<TBandRecord>(Rec);
  const int index = TList::Add(band.get());
  band.release();
  return index;
}

int TSpectrumBands::AddPointer(TBandRecord* Rec) {
  NilCheck(Rec, "Rec = nil");
  return TList::Add(Rec);
}

// The index is checked by TList::Items before anything is removed, and the record is freed only
// after the list no longer holds it.
void TSpectrumBands::Delete(int Index) {
  auto* band = static_cast<TBandRecord*>(TList::Items(Index));
  TList::Delete(Index);
  delete band;
}

TBandRecord& TSpectrumBands::Items(int Index) { return *static_cast<TBandRecord*>(TList::Items(Index)); }

const TBandRecord& TSpectrumBands::Items(int Index) const {
  return *static_cast<const TBandRecord*>(TList::Items(Index));
}

void TSpectrumBands::SetItems(int, const TBandRecord&) { ERaise("Operation not supported!"); }

void TSpectrumBands::SaveToStream(TStream& Stream) {
  // The extra record is the header. For 3 bands the block is 4 * 47 = 188 bytes; int64 arithmetic
  // keeps the size check from overflowing.
  const int64_t size = static_cast<int64_t>(Count() + 1) * BandRecordSize;
  if (size > INT32_MAX) throw EWriteError("Stream write error");
  std::vector<uint8_t> block(static_cast<size_t>(size), 0);
  PutField<double>(block.data() + 33, Count());
  for (int i = 0; i < Count(); ++i) EncodeBand(block.data() + static_cast<size_t>(i + 1) * BandRecordSize, Items(i));
  Stream.WriteBuffer(block.data(), static_cast<int>(size));
}

void TSpectrumBands::LoadFromStream(TStream& Stream) {
  uint8_t header[BandRecordSize];
  Stream.ReadBuffer(header, BandRecordSize);
  const double stored = GetField<double>(header + 33);
  // Room counts the whole records left in the stream. With 94 bytes after the header, room is 2: a
  // stored 2.4 rounds to 2 and loads, while 2.6 is refused.
  const int64_t room = std::min<int64_t>(Stream.Size() - Stream.Position(), INT32_MAX) / BandRecordSize;
  if (!(stored > -0.5) || stored >= static_cast<double>(room) + 0.5) BadRecordStream();
  const int count = RoundToInt(stored);
  std::vector<uint8_t> block(static_cast<size_t>(count) * BandRecordSize);
  if (count > 0) Stream.ReadBuffer(block.data(), static_cast<int>(block.size()));
  // Clear runs only after the count is checked and the whole block is read, so a raise during
  // reading leaves the old bands in place.
  Clear();
  for (int i = 0; i < count; ++i) Add(DecodeBand(block.data() + static_cast<size_t>(i) * BandRecordSize));
}

void TSpectrumBands::Update() {
  if (!FBands || !FBands->Analyzer() || Count() == 0) return;  // no band: no work vector either
  TSpectrumAnalyzer& analyzer = *FBands->Analyzer();
  // One pooled vector serves as the edge buffer for every band.
  TPooled<TVec> work;
  for (int i = 0; i < Count(); ++i) {
    TBandRecord& band = Items(i);
    // An inactive band keeps the RMS of its last computation.
    if (band.Active) band.RMS = BandRms(analyzer, band, work.Get());
  }
}

// ---- TSpectrumBandsAnalyzer ----

ZUNDRA_PUBLISH(TSpectrumBandsAnalyzer) {}

TSpectrumBandsAnalyzer::TSpectrumBandsAnalyzer(TSpectrumAnalyzer* Analyzer)
    : TStreamTemplates(Analyzer), FAnalyzer(Analyzer), FBands(std::make_unique<TSpectrumBands>(this)) {
  TStreamTemplates::SetTemplate(FBands.get());
}

// The store forgets the working list here, before FBands is destroyed after this body.
TSpectrumBandsAnalyzer::~TSpectrumBandsAnalyzer() { TStreamTemplates::SetTemplate(nullptr); }

// The working list stays the one the constructor set.
void TSpectrumBandsAnalyzer::SetTemplate(TSpectrumBands*) { ERaise("Operation not supported!"); }
