// Feeds arbitrary bytes to the formula-template loaders of the signal generator. The first byte
// picks the loader; the rest is the stream. Every loader must either read the stream or raise one of
// the library's exceptions; what it read saves, loads into a new object and saves again to the same
// bytes, and each formula must then prepare, compute a block and stream again without fault
// (formula errors end in ComputeMessage, preparation errors in an Exception).

#include "fuzz/FuzzSupport.h"
#include "components/SignalProcessing.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

TFuncSignalList* LinesOf(TSignalGenerator& G) { return G.Sounds()->Template(); }
TSignalSounds* SoundsOf(TSignalGenerator& G) { return G.Sounds(); }

// Blocks longer than this are skipped: a stream may ask for any length.
constexpr int MaxBlock = 4096;

void RunFormulas(TSignalGenerator& Gen) {
  TSignalSounds& sounds = *Gen.Sounds();
  for (int i = 0; i < sounds.Templates()->Count(); ++i) {
    sounds.SetTemplateIndex(i);
    Gen.SetPrepared(false);
    if (Gen.Length() > MaxBlock) Gen.SetLength(MaxBlock);
    try {
      Gen.Update();
      Gen.Update();
    } catch (const Exception&) {
    }
  }
  TMemoryStream again;
  Gen.SaveToStream(again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1 || Size > MaxFuzzInput) return 0;
  TMemoryStream stream = StreamOf(Data + 1, Size - 1);
  try {
    TSignalGenerator gen(nullptr);
    gen.SetLength(64);
    switch (Data[0] % 3) {
      case 0: {
        TFuncSignalList& lines = *gen.Sounds()->Template();
        gen.Sounds()->AddTemplate("Fuzz");
        lines.LoadFromStream(stream);
        ExpectStreamRoundTrip(lines, [] { return PartOfNew(LinesOf); });
        RunFormulas(gen);
        break;
      }
      case 1:
        gen.Sounds()->LoadFromStream(stream);
        ExpectStreamRoundTrip(*gen.Sounds(), [] { return PartOfNew(SoundsOf); });
        RunFormulas(gen);
        break;
      default:
        gen.LoadFromStream(stream);
        ExpectStreamRoundTrip(gen, [] { return std::make_unique<TSignalGenerator>(nullptr); });
        RunFormulas(gen);
        break;
    }
  } catch (const Exception&) {
  }
  return 0;
}
