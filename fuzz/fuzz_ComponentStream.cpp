// Feeds arbitrary bytes to the component stream reader. The class the stream names picks the
// instance it is read into: the library's signal, spectrum and signal list, or a test component with
// a property of every kind. A damaged stream may only end in a read or filer error; whatever was
// read writes, reads into a new instance and writes again to the same bytes.

#include "components/Wavoras.h"
#include "fuzz/FuzzSupport.h"
#include "tests/platform/StreamTestComponents.h"

#include <cstring>
#include <string>

namespace {

// The root class named after the signature: a length byte and the name.
std::string StreamClass(const uint8_t* Data, size_t Size) {
  if (Size < 5 || std::memcmp(Data, "TPF0", 4) != 0 || Size < 5u + Data[4]) return {};
  return std::string(reinterpret_cast<const char*>(Data) + 5, Data[4]);
}

// A form holding a sibling "B" (for references) and the root, of the class the stream names.
struct TFuzzForm {
  TComponent Form{nullptr};
  TComponent* Root;
  explicit TFuzzForm(const std::string& ClassName) {
    Form.SetName("Form1");
    (new TTestComponent(&Form))->SetName("B");
    if (ClassName == "TSignal")
      Root = new TSignal(&Form);
    else if (ClassName == "TSpectrum")
      Root = new TSpectrum(&Form);
    else if (ClassName == "TSignalList")
      Root = new TSignalList(&Form);
    else
      Root = new TTestComponent(&Form);
  }
};

std::string Written(TComponent& Root) {
  TMemoryStream out;
  WriteComponent(out, Root);
  return Contents(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > MaxFuzzInput) return 0;
  const std::string className = StreamClass(Data, Size);
  TFuzzForm form(className);
  TMemoryStream in = StreamOf(Data, Size);
  try {
    ReadComponent(in, form.Root);
  } catch (const EReadError&) {
    Written(*form.Root);  // what a failed read left must still write
    return 0;
  } catch (const EFilerError&) {
    Written(*form.Root);
    return 0;
  }
  TFuzzForm again(className);
  ExpectRoundTrip(
      *form.Root, [&] { return again.Root; }, [](TComponent& To, TStream& S) { ReadComponent(S, &To); },
      [](TComponent& From) { return Written(From); });
  return 0;
}
