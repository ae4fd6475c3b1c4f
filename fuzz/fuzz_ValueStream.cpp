// Feeds arbitrary bytes to the vector and matrix stream loaders. The first byte picks the loader
// (even: vector, odd: matrix); the rest is the stream. A load either succeeds or raises one of the
// library's exceptions: no crash, no undefined behaviour, no allocation the stream's bytes cannot
// justify. A stream that loads saves, loads again and saves again to the same bytes, shape, caption
// and values.

#include "core/Quorbel.h"
#include "fuzz/FuzzSupport.h"

#include <cstring>
#include <memory>

namespace {

template <class T>
std::string Saved(T& Object) {
  TMemoryStream s;
  Object.SaveToStream(s, prDouble, rnTrunc);
  return Contents(s);
}

template <class T>
void RoundTrip(T& Loaded, T& Again) {
  ExpectRoundTrip(
      Loaded, [&] { return &Again; }, [](T& To, TStream& S) { To.LoadFromStream(S); },
      [](T& From) { return Saved(From); });
  FUZZ_CHECK(Again.Caption() == Loaded.Caption() && Again.Tag() == Loaded.Tag());
}

bool Same(const double* A, const double* B, int64_t Count) {
  return Count <= 0 || std::memcmp(A, B, static_cast<size_t>(Count) * sizeof(double)) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1 || Size > MaxFuzzInput) return 0;
  TMemoryStream s = StreamOf(Data + 1, Size - 1);
  try {
    if ((Data[0] & 1) == 0) {
      TVec v, w;
      v.LoadFromStream(s);
      RoundTrip(v, w);
      FUZZ_CHECK(w.Length() == v.Length() && w.Complex() == v.Complex());
      FUZZ_CHECK(Same(v.Values(), w.Values(), static_cast<int64_t>(v.Length()) * (v.Complex() ? 2 : 1)));
    } else {
      TZundra m, n;
      m.LoadFromStream(s);
      RoundTrip(m, n);
      FUZZ_CHECK(n.Rows() == m.Rows() && n.Cols() == m.Cols() && n.Complex() == m.Complex());
      FUZZ_CHECK(Same(m.Values(), n.Values(), static_cast<int64_t>(m.Rows()) * m.Cols() * (m.Complex() ? 2 : 1)));
    }
  } catch (const Exception&) {
  }
  return 0;
}
