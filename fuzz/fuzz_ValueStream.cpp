// Feeds arbitrary bytes to the vector and matrix stream loaders. The first byte picks the loader
// (even: vector, odd: matrix); the rest is the stream. A load either succeeds or raises one of the
// library's exceptions: no crash, no undefined behaviour, no allocation the stream's bytes cannot
// justify. A stream that loads must save and load again to the same shape and values.

#include "core/Quorbel.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

TMemoryStream StreamOf(const uint8_t* Data, size_t Size) {
  TMemoryStream s;
  if (Size > 0) s.Write(Data, static_cast<int>(Size));
  s.SetPosition(0);
  return s;
}

template <class T>
void RoundTrip(T& Loaded, T& Again) {
  TMemoryStream s;
  Loaded.SaveToStream(s, prDouble, rnTrunc);
  s.SetPosition(0);
  Again.LoadFromStream(s);
}

void Same(const double* A, const double* B, int64_t Count) {
  if (Count > 0 && std::memcmp(A, B, static_cast<size_t>(Count) * sizeof(double)) != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1 || Size > (1u << 20)) return 0;
  TMemoryStream s = StreamOf(Data + 1, Size - 1);
  try {
    if ((Data[0] & 1) == 0) {
      TVec v, w;
      v.LoadFromStream(s);
      RoundTrip(v, w);
      if (w.Length() != v.Length() || w.Complex() != v.Complex() || w.Caption() != v.Caption()) __builtin_trap();
      Same(v.Values(), w.Values(), static_cast<int64_t>(v.Length()) * (v.Complex() ? 2 : 1));
    } else {
      TZundra m, n;
      m.LoadFromStream(s);
      RoundTrip(m, n);
      if (n.Rows() != m.Rows() || n.Cols() != m.Cols() || n.Complex() != m.Complex()) __builtin_trap();
      Same(m.Values(), n.Values(), static_cast<int64_t>(m.Rows()) * m.Cols() * (m.Complex() ? 2 : 1));
    }
  } catch (const Exception&) {
  }
  return 0;
}
