// Feeds arbitrary bytes to the component stream reader. The class the stream names picks the
// instance it is read into: the library's signal, spectrum and signal list (through their own
// LoadFromStream), or a test component with a property of every kind (through the plain reader). A damaged stream may only end in a read or filer error; whatever was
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

// The library's classes read through their own LoadFromStream (the class-name header, then the
// component stream), which also refuses lengths the stream cannot hold; the test component through
// the plain reader.
void Read(TComponent& Root, TStream& Stream) {
  auto* component = dynamic_cast<TZundraComponent*>(&Root);
  if (!component) {
    ReadComponent(Stream, &Root);
    return;
  }
  TMemoryStream headed;
  WriteClassNameHeader(headed, Root.ClassName());
  headed.CopyFrom(Stream, 0);
  headed.SetPosition(0);
  component->LoadFromStream(headed);
}

// Each class written as it reads: the library's through SaveToStream, the test component plainly.
std::string Written(TComponent& Root) {
  TMemoryStream out;
  if (auto* component = dynamic_cast<TZundraComponent*>(&Root))
    component->SaveToStream(out);
  else
    WriteComponent(out, Root);
  return Contents(out);
}

void ReadBack(TComponent& Root, TStream& Stream) {
  if (auto* component = dynamic_cast<TZundraComponent*>(&Root))
    component->LoadFromStream(Stream);
  else
    ReadComponent(Stream, &Root);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > MaxFuzzInput) return 0;
  const std::string className = StreamClass(Data, Size);
  TFuzzForm form(className);
  TMemoryStream in = StreamOf(Data, Size);
  try {
    Read(*form.Root, in);
  } catch (const EReadError&) {
    Written(*form.Root);  // what a failed read left must still write
    return 0;
  } catch (const EFilerError&) {
    Written(*form.Root);
    return 0;
  } catch (const Exception&) {
    // The library's loaders also refuse an item of a list stream of another class; the plain reader
    // raises read and filer errors only.
    if (!dynamic_cast<TZundraComponent*>(form.Root)) throw;
    return 0;
  }
  TFuzzForm again(className);
  ExpectRoundTrip(
      *form.Root, [&] { return again.Root; }, [](TComponent& To, TStream& S) { ReadBack(To, S); },
      [](TComponent& From) { return Written(From); });
  return 0;
}
