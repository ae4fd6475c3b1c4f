// Feeds arbitrary bytes to the component and template stream loaders. The first byte picks the
// loader; the rest is the stream. Every loader must either read the stream or raise one of the
// library's exceptions: no crash, no undefined behaviour, no allocation the stream cannot justify.
// Whatever loads saves, loads into a new object and saves again to the same bytes.

#include "components/Wavoras.h"
#include "fuzz/FuzzStores.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// A component keeping a store and inputs as published properties.
class TFuzzMixer : public TSignal {
  ZUNDRA_CLASS(TFuzzMixer, TSignal)
public:
  explicit TFuzzMixer(TComponent* AOwner) : TSignal(AOwner) { SetMultiChannel(true); }
  TFuzzTemplates* Store() const { return const_cast<TFuzzTemplates*>(&FStore); }

private:
  TFuzzTemplates FStore;
};

}  // namespace

ZUNDRA_PUBLISH(TFuzzMixer) {
  P.Prop("Input", &TAnalysis::Input, &TAnalysis::SetInput);
  P.Prop("Inputs", &TAnalysis::Inputs, &TAnalysis::SetInputs);
  P.Prop("Store", &TFuzzMixer::Store);
}

namespace {

template <class T>
std::string SavedTemplate(T& Object) {
  TMemoryStream m;
  Object.SaveTemplateToStream(m);
  return Contents(m);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1 || Size > MaxFuzzInput) return 0;
  TMemoryStream stream = StreamOf(Data + 1, Size - 1);
  try {
    switch (Data[0] % 6) {
      case 0: {
        TSignalList list(nullptr);
        list.LoadFromStream(stream);
        ExpectStreamRoundTrip(list, [] { return std::make_unique<TSignalList>(nullptr); });
        list.Update();
        break;
      }
      case 1: {
        TComponent form(nullptr);
        auto* mixer = new TFuzzMixer(&form);
        (new TSignal(&form))->SetName("Source");
        mixer->LoadFromStream(stream);
        TComponent otherForm(nullptr);
        (new TSignal(&otherForm))->SetName("Source");
        ExpectStreamRoundTrip(*mixer, [&] { return new TFuzzMixer(&otherForm); });
        mixer->Store()->Consolidate();
        break;
      }
      case 2: {
        TFuzzTemplates store;
        store.LoadFromStream(stream);
        ExpectStreamRoundTrip(store, [] { return std::make_unique<TFuzzTemplates>(); });
        break;
      }
      case 3: {
        TMarkList marks;
        marks.LoadFromStream(stream);
        ExpectStreamRoundTrip(marks, [] { return std::make_unique<TMarkList>(); });
        marks.SortTime();
        break;
      }
      case 4: {
        TStringStreamList list;
        list.LoadFromStream(stream);
        ExpectStreamRoundTrip(list, [] { return std::make_unique<TStringStreamList>(); });
        break;
      }
      default: {
        TSignal signal(nullptr);
        signal.LoadTemplateFromStream(stream);
        ExpectRoundTrip(
            signal, [] { return std::make_unique<TSignal>(nullptr); },
            [](TSignal& To, TStream& S) { To.LoadTemplateFromStream(S); },
            [](TSignal& From) { return SavedTemplate(From); });
        break;
      }
    }
  } catch (const Exception&) {
  }
  return 0;
}
