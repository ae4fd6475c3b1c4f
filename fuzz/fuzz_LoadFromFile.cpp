// Feeds arbitrary bytes to every LoadFromFile through a temporary file: vectors, matrices,
// signals, spectra, signal lists (plain and as templates), template stores and string lists. The
// first byte picks the loader; the rest is the file. A load reads the file or raises one of the
// library's exceptions; what loads saves to a file, loads from it into a new object and saves again
// to the same bytes.

#include "fuzz/FuzzStores.h"
#include "fuzz/FuzzSupport.h"

#include "core/Quorbel.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

// Load from the input file; save to a file, load that into a fresh object, save again: same bytes.
template <class T, class Make, class Load, class Save>
void RoundTrip(const std::string& Input, Make&& MakeFresh, Load&& LoadFile, Save&& SaveFile) {
  auto loaded = MakeFresh();
  LoadFile(*loaded, Input);
  MustNotRaise([&] {
    const std::string first = (FuzzFolder() / "first").string(), second = (FuzzFolder() / "second").string();
    SaveFile(*loaded, first);
    auto fresh = MakeFresh();
    LoadFile(*fresh, first);
    SaveFile(*fresh, second);
    ExpectSameImages(FileText(first), FileText(second));
  });
}

template <class T, class... Args>
auto Maker(Args... A) {
  return [=] { return std::make_unique<T>(A...); };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1 || Size > MaxFuzzInput) return 0;
  const std::string input = FileOf("input", Data + 1, Size - 1);
  const auto load = [](auto& Object, const std::string& F) { Object.LoadFromFile(F); };
  const auto save = [](auto& Object, const std::string& F) { Object.SaveToFile(F); };
  try {
    switch (Data[0] % 8) {
      case 0:
        RoundTrip<TVec>(input, Maker<TVec>(), load, [](TVec& V, const std::string& F) { V.SaveToFile(F, false); });
        break;
      case 1:
        RoundTrip<TZundra>(input, Maker<TZundra>(), load,
                           [](TZundra& M, const std::string& F) { M.SaveToFile(F, false); });
        break;
      case 2:
        RoundTrip<TSignal>(input, Maker<TSignal>(nullptr), load, save);
        break;
      case 3:
        RoundTrip<TSpectrum>(input, Maker<TSpectrum>(nullptr), load, save);
        break;
      case 4:
        RoundTrip<TSignalList>(input, Maker<TSignalList>(nullptr), load, save);
        break;
      case 5:
        RoundTrip<TSignal>(
            input, Maker<TSignal>(nullptr), [](TSignal& S, const std::string& F) { S.LoadTemplateFromFile(F); },
            [](TSignal& S, const std::string& F) { S.SaveTemplateToFile(F); });
        break;
      case 6:
        RoundTrip<TFuzzTemplates>(input, Maker<TFuzzTemplates>(), load, save);
        break;
      default:
        RoundTrip<TStringList>(input, Maker<TStringList>(), load, save);
        break;
    }
  } catch (const Exception&) {
  }
  return 0;
}
