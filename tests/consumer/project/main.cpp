// Finds the signal components by name, as loading a stream that names them does, and sums a vector.
#include "components/SignalProcessing.h"

#include <cstdio>
#include <memory>

int main() {
  for (const char* name : {"TSignalFilter", "TSignalGenerator", "TSignalDecimator", "TSignalMux"}) {
    if (!GetClass(name)) {
      std::printf("%s is not registered\n", name);
      return 1;
    }
  }
  TVec taps;
  taps.Size(3, false);
  taps.SetVal(1.0 / 3);
  return taps.Sum() > 0.99 && taps.Sum() < 1.01 ? 0 : 1;
}
