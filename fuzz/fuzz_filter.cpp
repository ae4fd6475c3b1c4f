// Feeds arbitrary bytes to the band-template loaders of the signal filter. The first byte picks the
// loader; the rest is the stream. Every loader must either read the stream or raise one of the
// library's exceptions; what it read must then check, sort, prune and stream again without fault.

#include "components/SignalProcessing.h"

#include <cstddef>
#include <cstdint>

namespace {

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
  if (Size < 1 || Size > (1u << 20)) return 0;
  TMemoryStream stream;
  if (Size > 1) stream.WriteBuffer(Data + 1, static_cast<int>(Size - 1));
  stream.SetPosition(0);
  try {
    TSignalFilter filter(nullptr);
    switch (Data[0] % 3) {
      case 0: {
        TBandFilterList bands;
        bands.LoadFromStream(stream);
        bands.Sort();
        TMemoryStream again;
        bands.SaveToStream(again);
        break;
      }
      case 1:
        filter.Filters()->LoadFromStream(stream);
        Exercise(filter);
        break;
      default:
        filter.LoadFromStream(stream);
        Exercise(filter);
        break;
    }
  } catch (const Exception&) {
  }
  return 0;
}
