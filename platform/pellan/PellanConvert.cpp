// Sample-format conversions and the G.711 mu-law and A-law codecs. A double that does not fit the
// integer type is never cast (that is undefined): it is rounded and clamped in double first.

#include "platform/pellan/Pellan.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

enum TRound { rndNearest, rndZero, rndNeg };

TRound RoundingOf(int flags) {
  const int r = flags & (NSP_Round | NSP_TruncZero | NSP_TruncNeg);
  switch (r) {
    case 0:
    case NSP_Round: return rndNearest;
    case NSP_TruncZero: return rndZero;
    case NSP_TruncNeg: return rndNeg;
    default: ERaise("nspdbFloatToInt: more than one rounding flag");
  }
}

// Ties to even, independent of the FPU's rounding mode. x - floor(x) is exact for every double.
double RoundHalfEven(double x) {
  const double f = std::floor(x);
  const double d = x - f;
  if (d > 0.5) return f + 1.0;
  if (d < 0.5) return f;
  return std::fmod(f, 2.0) == 0.0 ? f : f + 1.0;
}

double RoundBy(double x, TRound mode) {
  switch (mode) {
    case rndZero: return std::trunc(x);
    case rndNeg: return std::floor(x);
    default: return RoundHalfEven(x);
  }
}

// Rounded and saturated; NaN gives 0.
template <typename T>
T Saturate(double x, TRound mode) {
  if (std::isnan(x)) return 0;
  const double r = RoundBy(x, mode);
  constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
  constexpr double hi = static_cast<double>(std::numeric_limits<T>::max());
  if (r <= lo) return std::numeric_limits<T>::min();
  if (r >= hi) return std::numeric_limits<T>::max();
  return static_cast<T>(r);
}

// Toward zero: clamping into the range first makes the truncating cast exact and defined, and the
// loop has no branch, so it vectorises.
template <typename T>
void ToIntTruncated(const double* src, void* dst, int len) {
  constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
  constexpr double hi = static_cast<double>(std::numeric_limits<T>::max());
  auto* out = static_cast<unsigned char*>(dst);
  for (int i = 0; i < len; ++i) {
    const double x = src[i];
    double r = x < lo ? lo : x;
    r = r > hi ? hi : r;
    r = x == x ? r : 0.0;  // NaN gives 0
    const T v = static_cast<T>(r);
    std::memcpy(out + static_cast<size_t>(i) * sizeof(T), &v, sizeof(T));
  }
}

template <typename T>
void ToInt(const double* src, void* dst, int len, TRound mode) {
  if (mode == rndZero) {
    ToIntTruncated<T>(src, dst, len);
    return;
  }
  auto* out = static_cast<unsigned char*>(dst);
  for (int i = 0; i < len; ++i) {
    const T v = Saturate<T>(src[i], mode);
    std::memcpy(out + static_cast<size_t>(i) * sizeof(T), &v, sizeof(T));
  }
}

template <typename T>
void FromInt(const void* src, double* dst, int len) {
  const auto* in = static_cast<const unsigned char*>(src);
  for (int i = 0; i < len; ++i) {
    T v;
    std::memcpy(&v, in + static_cast<size_t>(i) * sizeof(T), sizeof(T));
    dst[i] = static_cast<double>(v);
  }
}

[[noreturn]] void BadWordSize(const char* name, int wordSize) {
  ERaise(std::string(name) + ": word size " + std::to_string(wordSize) + " is not 8, 16 or 32");
}

// G.711 works on sign and magnitude; the 16-bit linear value is first brought to an integer.
int16_t Linear16(double x) { return Saturate<int16_t>(x, rndNearest); }

// Segment of a magnitude: the first seg with mag < 0x100 << seg (8 when beyond 0x7FFF).
int Segment(int mag) {
  int seg = 0;
  while (seg < 8 && mag >= (0x100 << seg)) ++seg;
  return seg;
}

// mu-law: magnitude clipped to 32635, biased by 0x84, segment and four mantissa bits, all bits
// inverted (positive values have the sign bit set).
uint8_t MuLawEncode(int16_t pcm) {
  const int mask = pcm < 0 ? 0x7F : 0xFF;
  int mag = pcm < 0 ? -static_cast<int>(pcm) : pcm;
  if (mag > 32635) mag = 32635;
  mag += 0x84;
  const int seg = Segment(mag);
  const int code = (seg << 4) | ((mag >> (seg + 3)) & 0x0F);
  return static_cast<uint8_t>(code ^ mask);
}

int MuLawDecode(uint8_t code) {
  const int u = ~code & 0xFF;
  const int t = (((u & 0x0F) << 3) + 0x84) << ((u & 0x70) >> 4);
  return (u & 0x80) ? 0x84 - t : t - 0x84;
}

// A-law: negative values by their one's complement, segments 0 and 1 share the step, even bits
// inverted (0x55), positive values with the sign bit set.
uint8_t ALawEncode(int16_t pcm) {
  int mask = 0xD5;
  int mag = pcm;
  if (pcm < 0) {
    mask = 0x55;
    mag = -static_cast<int>(pcm) - 1;
  }
  const int seg = Segment(mag);
  if (seg >= 8) return static_cast<uint8_t>(0x7F ^ mask);
  const int shift = seg < 2 ? 4 : seg + 3;
  const int code = (seg << 4) | ((mag >> shift) & 0x0F);
  return static_cast<uint8_t>(code ^ mask);
}

int ALawDecode(uint8_t code) {
  const int a = code ^ 0x55;
  int t = (a & 0x0F) << 4;
  const int seg = (a & 0x70) >> 4;
  if (seg == 0) {
    t += 8;
  } else {
    t = (t + 0x108) << (seg - 1);
  }
  return (a & 0x80) ? t : -t;
}

}  // namespace

void nspdbFloatToInt(const double* src, void* dst, int len, int wordSize, int flags) {
  const TRound mode = RoundingOf(flags);
  const bool isUnsigned = (flags & NSP_Unsigned) != 0;
  switch (wordSize) {
    case 8: isUnsigned ? ToInt<uint8_t>(src, dst, len, mode) : ToInt<int8_t>(src, dst, len, mode); break;
    case 16: isUnsigned ? ToInt<uint16_t>(src, dst, len, mode) : ToInt<int16_t>(src, dst, len, mode); break;
    case 32: isUnsigned ? ToInt<uint32_t>(src, dst, len, mode) : ToInt<int32_t>(src, dst, len, mode); break;
    default: BadWordSize("nspdbFloatToInt", wordSize);
  }
}

void nspdbIntToFloat(const void* src, double* dst, int len, int wordSize, int flags) {
  const bool isUnsigned = (flags & NSP_Unsigned) != 0;
  switch (wordSize) {
    case 8: isUnsigned ? FromInt<uint8_t>(src, dst, len) : FromInt<int8_t>(src, dst, len); break;
    case 16: isUnsigned ? FromInt<uint16_t>(src, dst, len) : FromInt<int16_t>(src, dst, len); break;
    case 32: isUnsigned ? FromInt<uint32_t>(src, dst, len) : FromInt<int32_t>(src, dst, len); break;
    default: BadWordSize("nspdbIntToFloat", wordSize);
  }
}

void nspdbLinToMuLaw(const double* src, uint8_t* dst, int len) {
  for (int i = 0; i < len; ++i) dst[i] = MuLawEncode(Linear16(src[i]));
}

void nspdbMuLawToLin(const uint8_t* src, double* dst, int len) {
  for (int i = 0; i < len; ++i) dst[i] = MuLawDecode(src[i]);
}

void nspdbLinToALaw(const double* src, uint8_t* dst, int len) {
  for (int i = 0; i < len; ++i) dst[i] = ALawEncode(Linear16(src[i]));
}

void nspdbALawToLin(const uint8_t* src, double* dst, int len) {
  for (int i = 0; i < len; ++i) dst[i] = ALawDecode(src[i]);
}
