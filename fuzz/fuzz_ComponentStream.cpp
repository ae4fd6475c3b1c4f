// Feeds arbitrary bytes to the component stream reader. A damaged stream may only end in a read
// or filer error; whatever was read must be writable again.
#include "tests/platform/StreamTestComponents.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > (1u << 20)) return 0;
  TComponent form(nullptr);
  form.SetName("Form1");
  auto* sibling = new TTestComponent(&form);
  sibling->SetName("B");
  auto* root = new TTestComponent(&form);
  TMemoryStream in;
  in.WriteBuffer(Data, static_cast<int>(Size));
  in.SetPosition(0);
  try {
    ReadComponent(in, root);
  } catch (const EReadError&) {
  } catch (const EFilerError&) {
  }
  TMemoryStream out;
  WriteComponent(out, *root);
  return 0;
}
