// Signal files of binary records: ".dat", ".bin", ".dbn".
#include "fuzz/SignalFileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  return FuzzSignalFile(Data, Size, {".dat", ".bin", ".dbn"});
}
