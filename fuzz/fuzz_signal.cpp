// Feeds arbitrary bytes to the stream loaders of the time signal and the spectrum, then runs what
// reads the loaded data: measures, listings and conversions. The first byte picks the loader; the
// rest is the stream. Every path must read the stream or raise one of the library's exceptions:
// no crash, no undefined behaviour, no allocation the stream cannot justify. What loads saves,
// loads into a new component and saves again to the same bytes, with the same timing and values.

#include "components/Wavoras.h"
#include "fuzz/FuzzSupport.h"

#include <cstring>
#include <memory>

namespace {

std::string Saved(TZundraComponent& C) {
  TMemoryStream m;
  C.SaveToStream(m);
  return Contents(m);
}

bool SameBits(double A, double B) { return std::memcmp(&A, &B, sizeof A) == 0; }

bool SameValues(const TVec& A, const TVec& B) {
  if (A.Length() != B.Length() || A.Complex() != B.Complex()) return false;
  const size_t n = static_cast<size_t>(A.Length()) * (A.Complex() ? 2 : 1);
  return n == 0 || std::memcmp(A.Values(), B.Values(), n * sizeof(double)) == 0;
}

template <class C>
std::unique_ptr<C> Reloaded(C& Loaded) {
  auto fresh = std::make_unique<C>(nullptr);
  ExpectRoundTrip(
      Loaded, [&] { return fresh.get(); }, [](C& To, TStream& S) { To.LoadFromStream(S); },
      [](C& From) { return Saved(From); });
  return fresh;
}

void RoundTrip(TSignal& S) {
  const auto back = Reloaded(S);
  FUZZ_CHECK(SameBits(back->SamplingFrequency(), S.SamplingFrequency()));
  FUZZ_CHECK(back->ChannelCount() == S.ChannelCount());
  FUZZ_CHECK(SameValues(*back->Data(), *S.Data()));
  FUZZ_CHECK(back->Marks().Count() == S.Marks().Count());
}

void RoundTrip(TSpectrum& S) {
  const auto back = Reloaded(S);
  FUZZ_CHECK(SameBits(back->SamplingFrequency(), S.SamplingFrequency()));
  FUZZ_CHECK(back->ZeroPadding() == S.ZeroPadding() && back->Complex() == S.Complex());
  FUZZ_CHECK(SameValues(*back->Amplt(), *S.Amplt()) && SameValues(*back->Phase(), *S.Phase()));
  FUZZ_CHECK(back->Marks().Count() == S.Marks().Count());
}

void Exercise(TSignal& S) {
  RoundTrip(S);
  S.Peak();
  S.Crest();
  TStringList lines;
  S.MarksToStrings(lines, "0.000", "t", "a");
}

void Exercise(TSpectrum& S) {
  RoundTrip(S);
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
  if (Size < 1 || Size > MaxFuzzInput) return 0;
  TMemoryStream stream = StreamOf(Data + 1, Size - 1);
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
