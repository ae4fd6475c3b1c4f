// Feeds arbitrary bytes to the band-template and peak-list loaders of the spectrum analyzer. The
// first byte picks the loader and the peak settings; the rest is the stream. Every loader must
// either read the stream or raise one of the library's exceptions; what it read saves, loads into a
// new object and saves again to the same bytes, and then goes through the band RMS and the peak
// analysis of a real spectrum without fault.

#include "fuzz/FuzzSupport.h"
#include "components/SignalAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

TSpectrumBands* BandListOf(TSpectrumAnalyzer& A) { return A.Bands()->Template(); }
TSpectrumBandsAnalyzer* BandStoreOf(TSpectrumAnalyzer& A) { return A.Bands(); }
TMarkList* MarksOf(TSpectrumAnalyzer& A) { return &A.Marks(); }

// Two sines and a little DC in 256 samples at 1000 Hz.
void FeedSignal(TSignal& Signal) {
  std::vector<double> x(256);
  for (size_t k = 0; k < x.size(); ++k)
    x[k] = 0.1 + std::sin(0.37 * static_cast<double>(k)) + 0.3 * std::sin(1.91 * static_cast<double>(k) + 1);
  Signal.Data()->SetIt(false, std::span<const double>(x.data(), x.size()));
  Signal.SetSamplingFrequency(1000);
}

// Keeps a streamed analyzer's work small: the peak and band code is what is fuzzed here.
void Bound(TSpectrumAnalyzer& A) {
  A.SetMethod(smFFT);
  A.SetZeroPadding(std::clamp(A.ZeroPadding(), 1, 4));
  A.SetHarmonics(std::clamp(A.Harmonics(), -1, 64));
}

// Every band template through the RMS, then the store saved again.
void ExerciseBands(TSpectrumAnalyzer& A) {
  TSpectrumBandsAnalyzer& bands = *A.Bands();
  for (int i = -1; i < bands.Templates()->Count(); ++i) {
    bands.SetTemplateIndex(i);
    A.Update();
  }
  TMemoryStream again;
  bands.SaveToStream(again);
}

// The peak operations on the loaded marks, with the settings that Selector picks.
void ExercisePeaks(TSpectrumAnalyzer& A, uint8_t Selector) {
  TSpectrumPeaksAnalyzer& peaks = *A.Peaks();
  peaks.Interpolation()->SetMethod(static_cast<TInterpolationMethod>((Selector >> 3) % 7));
  peaks.SetTraceInterval((Selector & 1) ? 100 : 3);
  peaks.SetUseFullBandwidth((Selector & 2) == 0);
  peaks.SetBandwidthL(-100 + (Selector & 4) * 100);
  peaks.SetBandwidthH(300);
  A.SetHarmonics(5);
  TMarkList saved;
  saved.Assign(A.Marks());
  for (int i = 0; i < saved.Count(); ++i) peaks.Approximate(saved.GetValue(i).Frequency);
  peaks.Trace();
  A.Marks().Assign(saved);
  peaks.FreqHarmonics();
  A.Marks().Assign(saved);
  peaks.LogAmplt();
  peaks.Interpolation()->SetMethod(imNumeric);
  if (saved.Count() > 0) peaks.Filter(0);
  peaks.SetOrderTracing(static_cast<TOrderTracing>(Selector % 4));
  peaks.SetOrderActive(true);
  peaks.ApplyOrder();
  TMemoryStream again;
  A.Marks().SaveToStream(again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1 || Size > MaxFuzzInput) return 0;
  TMemoryStream stream = StreamOf(Data + 1, Size - 1);
  try {
    TSignal signal(nullptr);
    signal.SetUsesInputs(false);
    FeedSignal(signal);
    TSpectrumAnalyzer analyzer(nullptr);
    switch (Data[0] % 4) {
      case 0:  // a band list as the working list
        analyzer.Bands()->AddTemplate("Fuzz");
        analyzer.Bands()->Template()->LoadFromStream(stream);
        ExpectStreamRoundTrip(*analyzer.Bands()->Template(), [] { return PartOfNew(BandListOf); });
        analyzer.SetInput(&signal);
        ExerciseBands(analyzer);
        break;
      case 1:  // a band template store
        analyzer.Bands()->LoadFromStream(stream);
        ExpectStreamRoundTrip(*analyzer.Bands(), [] { return PartOfNew(BandStoreOf); });
        analyzer.SetInput(&signal);
        ExerciseBands(analyzer);
        break;
      case 2:  // a peak list
        analyzer.SetInput(&signal);
        analyzer.Update();
        analyzer.Marks().LoadFromStream(stream);
        ExpectStreamRoundTrip(analyzer.Marks(), [] { return PartOfNew(MarksOf); });
        ExercisePeaks(analyzer, Data[0]);
        break;
      default:  // an analyzer with its bands, peak settings and marks
        analyzer.LoadFromStream(stream);
        ExpectStreamRoundTrip(analyzer, [] { return std::make_unique<TSpectrumAnalyzer>(nullptr); });
        Bound(analyzer);
        analyzer.SetInput(&signal);
        ExerciseBands(analyzer);
        ExercisePeaks(analyzer, Data[0]);
        break;
    }
  } catch (const Exception&) {
  }
  return 0;
}
