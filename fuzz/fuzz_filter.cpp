// Feeds arbitrary bytes to the loaders of the signal filter, its band templates and the multi-rate
// and buffer components. The first byte picks the loader; the rest is the stream. Every loader must
// either read the stream or raise one of the library's exceptions; what it read saves, loads into a
// new object and saves again to the same bytes. Then blocks run through what was loaded (the rate
// factors and lengths a stream carries reach the kernels), and the filter's templates are checked,
// sorted, pruned and streamed again without fault.

#include "components/SignalProcessing.h"
#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

TFilterList* FiltersOf(TSignalFilter& F) { return F.Filters(); }

// Samples of the blocks run through a loaded component.
constexpr int BlockLength = 64;

// A source of blocks of BlockLength samples at 1000 Hz, complex when Complex.
struct TFuzzSource {
  TSignal Signal{nullptr};
  explicit TFuzzSource(bool Complex) {
    Signal.SetUsesInputs(false);
    Signal.Data()->Size(BlockLength, Complex);
    double* v = Signal.Data()->Values();
    for (int i = 0; i < Signal.Data()->DoubleCount(); ++i) v[i] = std::sin(0.3 * i) + 0.01 * i;
    Signal.SetSamplingFrequency(1000);
  }
};

// Three blocks through Component from Source; a component that cannot run raises, which is fine.
void RunBlocks(TSignal& Component, TFuzzSource& Source) {
  Component.SetInput(&Source.Signal);
  try {
    for (int i = 0; i < 3; ++i) Component.Update();
  } catch (const Exception&) {
  }
  Component.SetInput(nullptr);
}

// Keeps the work of a streamed filter small: the design and the rate factors are what is fuzzed, not
// how long a 10000-tap design takes or how much memory an up-sampling by 2^30 asks for.
void Bound(TSignalFilter& Filter) {
  Filter.SetFirLength(std::min(Filter.FirLength(), 256));
  Filter.SetUpSample(std::min(Filter.UpSample(), 64));
}

// The checks and edits the design window runs on a loaded template, then blocks through the filter.
void Exercise(TSignalFilter& Filter, bool Complex) {
  TFilterList& filters = *Filter.Filters();
  for (int i = 0; i < filters.Templates()->Count(); ++i) {
    filters.SetTemplateIndex(i);
    int band = -1;
    filters.Template()->CheckFilter(band);
    filters.Template()->DeleteOverlapingBands();
  }
  TMemoryStream again;
  Filter.SaveToStream(again);
  Bound(Filter);
  TFuzzSource source(Complex);
  RunBlocks(Filter, source);
}

std::string SavedTemplate(TZundraComponent& Component) {
  TMemoryStream m;
  Component.SaveTemplateToStream(m);
  return Contents(m);
}

// A component of class T read from a component stream, round-tripped, bounded and run.
template <class T, class B>
void LoadAndRun(TStream& Stream, bool Complex, B&& BoundIt) {
  T component(nullptr);
  component.LoadFromStream(Stream);
  ExpectStreamRoundTrip(component, [] { return std::make_unique<T>(nullptr); });
  BoundIt(component);
  TFuzzSource source(Complex);
  RunBlocks(component, source);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1 || Size > MaxFuzzInput) return 0;
  TMemoryStream stream = StreamOf(Data + 1, Size - 1);
  // Bits 0-3 pick the loader, bit 4 complex blocks.
  const bool complex = (Data[0] & 0x10) != 0;
  try {
    TSignalFilter filter(nullptr);
    switch (Data[0] & 0x0f) {
      case 0: {
        TBandFilterList bands;
        bands.LoadFromStream(stream);
        ExpectStreamRoundTrip(bands, [] { return std::make_unique<TBandFilterList>(); });
        bands.Sort();
        TMemoryStream again;
        bands.SaveToStream(again);
        break;
      }
      case 1:
        filter.Filters()->LoadFromStream(stream);
        ExpectStreamRoundTrip(*filter.Filters(), [] { return PartOfNew(FiltersOf); });
        Exercise(filter, complex);
        break;
      case 2:
        filter.LoadFromStream(stream);
        ExpectStreamRoundTrip(filter, [] { return std::make_unique<TSignalFilter>(nullptr); });
        Exercise(filter, complex);
        break;
      case 3:  // a template file (".cfg")
        filter.LoadTemplateFromStream(stream);
        ExpectRoundTrip(
            filter, [] { return std::make_unique<TSignalFilter>(nullptr); },
            [](TSignalFilter& To, TStream& S) { To.LoadTemplateFromStream(S); },
            [](TSignalFilter& From) { return SavedTemplate(From); });
        Exercise(filter, complex);
        break;
      case 4:  // up-sampling by Factor multiplies the block: bounded like the filter's UpSample
        LoadAndRun<TSignalInterpolator>(stream, complex, [](TSignalInterpolator& I) { I.SetFactor(std::min(I.Factor(), 64)); });
        break;
      case 5:
        LoadAndRun<TSignalDecimator>(stream, complex, [](TSignalDecimator&) {});
        break;
      case 6:
        LoadAndRun<TSignalDemodulator>(stream, complex, [](TSignalDemodulator&) {});
        break;
      case 7:
        LoadAndRun<TSignalIncBuffer>(stream, complex, [](TSignalIncBuffer& B) { B.SetFactor(std::min(B.Factor(), 64)); });
        break;
      default:
        LoadAndRun<TSignalDecBuffer>(stream, complex, [](TSignalDecBuffer&) {});
        break;
    }
  } catch (const Exception&) {
  }
  return 0;
}
