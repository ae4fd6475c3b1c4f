// Feeds arbitrary bytes to the band-template loaders of the signal filter. The first byte picks the
// loader; the rest is the stream. Every loader must either read the stream or raise one of the
// library's exceptions; what it read saves, loads into a new object and saves again to the same
// bytes, and then checks, sorts, prunes and streams again without fault.

#include "components/SignalProcessing.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

TFilterList* FiltersOf(TSignalFilter& F) { return F.Filters(); }

// The checks and edits the design window runs on a loaded template.
void Exercise(TSignalFilter& Filter) {
  TFilterList& filters = *Filter.Filters();
  for (int i = 0; i < filters.Templates()->Count(); ++i) {
    filters.SetTemplateIndex(i);
    int band = -1;
    filters.Template()->CheckFilter(band);
    filters.Template()->DeleteOverlapingBands();
  }
  TMemoryStream again;
  Filter.SaveToStream(again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1 || Size > MaxFuzzInput) return 0;
  TMemoryStream stream = StreamOf(Data + 1, Size - 1);
  try {
    TSignalFilter filter(nullptr);
    switch (Data[0] % 3) {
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
        Exercise(filter);
        break;
      default:
        filter.LoadFromStream(stream);
        ExpectStreamRoundTrip(filter, [] { return std::make_unique<TSignalFilter>(nullptr); });
        Exercise(filter);
        break;
    }
  } catch (const Exception&) {
  }
  return 0;
}
