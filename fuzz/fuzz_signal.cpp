// Feeds arbitrary bytes to the stream loaders of the time signal and the spectrum, then runs what
// reads the loaded data: measures, listings and conversions. The first byte picks the loader; the
// rest is the stream. Every path must read the stream or raise one of the library's exceptions:
// no crash, no undefined behaviour, no allocation the stream cannot justify.

#include "components/Wavoras.h"

#include <cstddef>
#include <cstdint>

namespace {

void Exercise(TSignal& S) {
  S.Peak();
  S.Crest();
  TStringList lines;
  S.MarksToStrings(lines, "0.000", "t", "a");
  TMemoryStream again;
  S.SaveToStream(again);
}

void Exercise(TSpectrum& S) {
  S.SNR();
  S.SINAD();
  S.THD();
  S.THDN();
  S.SFDR();
  S.NF();
  S.RMS();
  TStringList lines;
  S.MarksToStrings(lines, "0.0", "f", "a", "p");
  S.ValuesToStrings(lines, "0.0", "f", "a", "p");
  S.SetConjExtend(true);
  S.Integrate();
  S.SetConjFlip(false);
  S.Differentiate();
  S.MinMax();
  S.LogAmplt(10, 120, 1, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1 || Size > (1u << 20)) return 0;
  TMemoryStream stream;
  if (Size > 1) stream.WriteBuffer(Data + 1, static_cast<int>(Size - 1));
  stream.SetPosition(0);
  try {
    switch (Data[0] % 4) {
      case 0: {
        TSignal signal(nullptr);
        signal.LoadFromStream(stream);
        Exercise(signal);
        break;
      }
      case 1: {
        TSpectrum spectrum(nullptr);
        spectrum.LoadFromStream(stream);
        Exercise(spectrum);
        break;
      }
      case 2: {
        TSignal signal(nullptr);
        signal.LoadBinaryStream(stream);
        Exercise(signal);
        break;
      }
      default: {
        TSpectrum spectrum(nullptr);
        spectrum.LoadBinaryStream(stream);
        Exercise(spectrum);
        break;
      }
    }
  } catch (const Exception&) {
  }
  return 0;
}
