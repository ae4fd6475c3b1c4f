// Feeds arbitrary bytes to the settings store as its file. Every read answers or raises
// ERegistryException; a write keeps what it does not understand and stores a file that the next
// write reads and stores again byte for byte.

#include "fuzz/FuzzSupport.h"
#include "platform/vcl/Settings.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("ZUNDRA_CONFIG_DIR", FuzzFolder().c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 65536) return 0;
  const std::string path = FileOf("registry.ini", Data, Size);
  try {
    TRegistry reg;
    reg.KeyExists("\\Software\\Orvanth\\Quorbel");
    if (reg.OpenKeyReadOnly("\\Software\\Orvanth\\Quorbel")) {
      reg.ReadString("DemoPath");
      if (reg.ValueExists("Count")) reg.ReadInteger("Count");
      reg.CloseKey();
    }
    TRegIniFile ini("\\Software\\Orvanth\\Quorbel");
    ini.ReadString("QuorbelEditor", "Format", "");
    ini.ReadInteger("QuorbelEditor", "Width", 0);
    ini.ReadBool("DrawIt", "Visible", false);
  } catch (const ERegistryException&) {
  }
  // Writes read the whole file and store it again; a second equal write changes nothing.
  MustNotRaise([&] {
    TRegistry reg;
    reg.OpenKey("\\Fuzz", true);
    reg.WriteString("Value", "x");
    const std::string first = FileText(path);
    reg.WriteString("Value", "x");
    FUZZ_CHECK(FileText(path) == first);
  });
  return 0;
}
