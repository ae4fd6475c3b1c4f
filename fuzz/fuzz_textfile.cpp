// Signal files of text lines: ".sgl", ".sfs", ".asc".
#include "fuzz/SignalFileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  return FuzzSignalFile(Data, Size, {".sgl", ".sfs", ".asc"});
}
