// Feeds arbitrary bytes to the component and template stream loaders. The first byte picks the
// loader; the rest is the stream. Every loader must either read the stream or raise one of the
// library's exceptions: no crash, no undefined behaviour, no allocation the stream cannot justify.

#include "components/Wavoras.h"

#include <cstddef>
#include <cstdint>

namespace {

// A record list of Int32 values in the shape of the band, filter and formula lists.
class TFuzzList : public TStreamedList {
  ZUNDRA_CLASS(TFuzzList, TStreamedList)
public:
  TFuzzList() = default;
  ~TFuzzList() override { Clear(); }
  void Delete(int Index) override {
    delete static_cast<int32_t*>(Items(Index));
    TList::Delete(Index);
  }
  void SaveToStream(TStream& S) override {
    const int32_t n = Count();
    S.WriteBuffer(&n, 4);
    for (int i = 0; i < n; ++i) S.WriteBuffer(Items(i), 4);
  }
  void LoadFromStream(TStream& S) override {
    Clear();
    int32_t n = 0;
    S.ReadBuffer(&n, 4);
    if (n < 0 || n > (S.Size() - S.Position()) / 4) throw EReadError("Invalid stream format");
    for (int i = 0; i < n; ++i) {
      int32_t v = 0;
      S.ReadBuffer(&v, 4);
      TList::Add(new int32_t(v));
    }
  }
};

class TFuzzTemplates : public TStreamTemplates {
  ZUNDRA_CLASS(TFuzzTemplates, TStreamTemplates)
public:
  TFuzzTemplates() : TStreamTemplates(nullptr) { SetTemplate(&FList); }

private:
  TFuzzList FList;
};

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

ZUNDRA_PUBLISH(TFuzzList) {}
ZUNDRA_PUBLISH(TFuzzTemplates) {}
ZUNDRA_PUBLISH(TFuzzMixer) {
  P.Prop("Input", &TAnalysis::Input, &TAnalysis::SetInput);
  P.Prop("Inputs", &TAnalysis::Inputs, &TAnalysis::SetInputs);
  P.Prop("Store", &TFuzzMixer::Store);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1 || Size > (1u << 20)) return 0;
  TMemoryStream stream;
  if (Size > 1) stream.WriteBuffer(Data + 1, static_cast<int>(Size - 1));
  stream.SetPosition(0);
  try {
    switch (Data[0] % 6) {
      case 0: {
        TSignalList list(nullptr);
        list.LoadFromStream(stream);
        list.Update();
        break;
      }
      case 1: {
        TComponent form(nullptr);
        auto* mixer = new TFuzzMixer(&form);
        new TSignal(&form);
        mixer->LoadFromStream(stream);
        mixer->Store()->Consolidate();
        break;
      }
      case 2: {
        TFuzzTemplates store;
        store.LoadFromStream(stream);
        TMemoryStream again;
        store.SaveToStream(again);
        break;
      }
      case 3: {
        TMarkList marks;
        marks.LoadFromStream(stream);
        marks.SortTime();
        break;
      }
      case 4: {
        TStringStreamList list;
        list.LoadFromStream(stream);
        break;
      }
      default: {
        TSignal signal(nullptr);
        signal.LoadTemplateFromStream(stream);
        break;
      }
    }
  } catch (const Exception&) {
  }
  return 0;
}
