/*
 * Checks the sample conversions of the Pellan layer: doubles to 8-, 16- and 32-bit integers in a
 * chosen rounding mode, saturating at the ends of each range, integers back to doubles, and G.711
 * mu-law and A-law coding in both directions. ToInt reads one converted value back as a signed or
 * unsigned integer so each case is a single number; the G.711 tests decode against tables,
 * round-trip all 256 codes and probe the encoder's edges.
 */
#include "platform/pellan/Pellan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One double through nspdbFloatToInt, read back as a 64-bit integer.
int64_t ToInt(double x, int bits, int flags) {
  // Four bytes hold the widest result, 32 bits; narrower widths use only the first one or two.
  unsigned char buf[4] = {};
  nspdbFloatToInt(&x, buf, 1, bits, flags);
  // The unsigned flag decides whether the bytes are read back sign-extended, so an 8-bit all-ones
  // result reads as 255 or as -1.
  const bool u = flags & NSP_Unsigned;
  switch (bits) {
    case 8: return u ? int64_t{buf[0]} : int64_t{static_cast<int8_t>(buf[0])};
    case 16: {
      uint16_t v;
      // memcpy reads the bytes without an unaligned or type-punned access.
      std::memcpy(&v, buf, 2);
      return u ? int64_t{v} : int64_t{static_cast<int16_t>(v)};
    }
    default: {
      uint32_t v;
      std::memcpy(&v, buf, 4);
      return u ? int64_t{v} : int64_t{static_cast<int32_t>(v)};
    }
  }
}

}  // namespace

TEST(PellanConvert, FloatToIntRoundsAndSaturates) {
  const int sat = NSP_Clip;
  // Traces from the cases: -1.5 gives -2 with rnd, -1 with trz and -2 with trn, and 2.5 with rnd
  // gives 2, so ties go to even.
  const int rnd = sat | NSP_Round, trz = sat | NSP_TruncZero, trn = sat | NSP_TruncNeg;
  struct Case {
    double x;
    int bits, flags;
    int64_t expected;
  };
  // Trace: 40000 at 16 bits is past 32767 and clips to it; 0.6 at 16 bits with flags 0 gives 1, so
  // with no mode flag the value is rounded to nearest.
  const Case cases[] = {
      // The stored-values examples: 1.5, -1.5, 40000 at 16 bits in the three modes.
      {1.5, 16, rnd, 2}, {-1.5, 16, rnd, -2}, {40000.0, 16, rnd, 32767},
      {1.5, 16, trz, 1}, {-1.5, 16, trz, -1}, {1.5, 16, trn, 1}, {-1.5, 16, trn, -2},
      // Ties go to the even neighbour.
      {2.5, 16, rnd, 2}, {-2.5, 16, rnd, -2}, {0.5, 16, rnd, 0}, {2.5000000001, 16, rnd, 3},
      {2147483646.5, 32, rnd, 2147483646},
      // Saturation at both ends of every width.
      {127.6, 8, rnd, 127}, {-128.4, 8, rnd, -128}, {-129.0, 8, trz, -128}, {1e300, 8, rnd, 127},
      {-0.7, 8, trz | NSP_Unsigned, 0}, {-0.7, 8, trn | NSP_Unsigned, 0}, {255.9, 8, trz | NSP_Unsigned, 255},
      {300.0, 8, rnd | NSP_Unsigned, 255}, {-32768.5, 16, trn, -32768}, {32767.9, 16, trz, 32767},
      {65535.4, 16, rnd | NSP_Unsigned, 65535}, {70000.0, 16, rnd | NSP_Unsigned, 65535},
      {2147483647.0, 32, rnd, 2147483647}, {2147483648.0, 32, rnd, 2147483647},
      {-2147483649.0, 32, trz, -2147483647 - 1}, {4294967295.4, 32, rnd | NSP_Unsigned, 4294967295},
      {4294967296.0, 32, rnd | NSP_Unsigned, 4294967295}, {-1.0, 32, rnd | NSP_Unsigned, 0},
      // Infinities saturate, NaN becomes 0; saturation holds without the clip flag too.
      {kInf, 32, rnd, 2147483647}, {-kInf, 16, trn, -32768}, {kNaN, 32, rnd, 0}, {kNaN, 8, rnd | NSP_Unsigned, 0},
      {1e10, 32, NSP_TruncZero, 2147483647}, {0.6, 16, 0, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ToInt(c.x, c.bits, c.flags), c.expected) << c.x << " bits " << c.bits << " flags " << c.flags;
}

TEST(PellanConvert, IntToFloatIsExactForEveryWidth) {
  // Each pair holds the two ends of its type; a double holds every 32-bit integer exactly, so the
  // checks use exact equality.
  const int8_t s8[] = {-128, 127};
  const uint8_t u8[] = {0, 255};
  const int16_t s16[] = {-32768, 32767};
  const uint16_t u16[] = {0, 65535};
  const int32_t s32[] = {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
  const uint32_t u32[] = {0, 4294967295u};
  double d[2];
  // The same two-element d is reused; each call overwrites both entries.
  nspdbIntToFloat(s8, d, 2, 8, 0);
  EXPECT_EQ(d[0], -128.0);
  EXPECT_EQ(d[1], 127.0);
  // With NSP_Unsigned the byte 255 reads as 255, not -1.
  nspdbIntToFloat(u8, d, 2, 8, NSP_Unsigned);
  EXPECT_EQ(d[1], 255.0);
  nspdbIntToFloat(s16, d, 2, 16, 0);
  EXPECT_EQ(d[0], -32768.0);
  nspdbIntToFloat(u16, d, 2, 16, NSP_Unsigned);
  EXPECT_EQ(d[1], 65535.0);
  nspdbIntToFloat(s32, d, 2, 32, 0);
  EXPECT_EQ(d[0], -2147483648.0);
  nspdbIntToFloat(u32, d, 2, 32, NSP_Unsigned);
  EXPECT_EQ(d[1], 4294967295.0);
}

TEST(PellanConvert, BadWordSizeAndFlagsRaise) {
  double x = 1;
  unsigned char buf[8];
  // 24 is not an accepted width; 64 is refused on the way back too.
  EXPECT_THROW(nspdbFloatToInt(&x, buf, 1, 24, NSP_Round), Exception);
  EXPECT_THROW(nspdbIntToFloat(buf, &x, 1, 64, 0), Exception);
  // Round together with TruncNeg asks for two rounding modes at once and raises.
  EXPECT_THROW(nspdbFloatToInt(&x, buf, 1, 16, NSP_Round | NSP_TruncNeg), Exception);
}

// Decoder outputs of ITU-T G.711 (11/88): mu-law Table 2 gives the 14-bit decoder values 0, 2, ...,
// 33, 99, 231, 495, 1023, 2079, 4191 (segment starts) and 8031 (maximum), here times 4 as 16-bit
// values; A-law Table 1 gives the 13-bit values 1, 3, ..., 33, 66, 132, 264, 528, 1056, 2112 and
// 4032, here times 8. Codes are the transmitted characters (mu-law all bits inverted, A-law even
// bits inverted).
struct TCodePair {
  // The code byte as transmitted.
  uint8_t code;
  // The decoded value, a 16-bit linear sample held as a double.
  double value;
};

// The last entries have negative values and check the sign half of each law.
const TCodePair kMuLaw[] = {
    {0xFF, 0},      {0x7F, 0},      {0xFE, 8},      {0xF0, 120},     {0xEF, 132},     {0xDF, 396},
    {0xCF, 924},    {0xBF, 1980},   {0xAF, 4092},   {0x9F, 8316},    {0x8F, 16764},   {0x80, 32124},
    {0x00, -32124}, {0x6F, -132},   {0x7E, -8},
};

const TCodePair kALaw[] = {
    {0xD5, 8},     {0x55, -8},    {0xD4, 24},    {0xDA, 248},   {0xC5, 264},    {0xF5, 528},
    {0xE5, 1056},  {0x95, 2112},  {0x85, 4224},  {0xB5, 8448},  {0xA5, 16896},  {0xAA, 32256},
    {0x2A, -32256}, {0x45, -264},
};

TEST(PellanG711, DecodesTheStandardTables) {
  for (const auto& p : kMuLaw) {
    double v;
    // Decodes one code at a time, with a count of 1.
    nspdbMuLawToLin(&p.code, &v, 1);
    EXPECT_EQ(v, p.value) << "mu-law code " << int(p.code);
  }
  for (const auto& p : kALaw) {
    double v;
    nspdbALawToLin(&p.code, &v, 1);
    EXPECT_EQ(v, p.value) << "A-law code " << int(p.code);
  }
}

TEST(PellanG711, EncodesDecoderValuesBackToTheirCodes) {
  // All 256 codes: decoding then encoding again must give the code back, so every decoder value
  // falls in its own code's interval.
  for (int c = 0; c < 256; ++c) {
    const auto code = static_cast<uint8_t>(c);
    double v;
    uint8_t again;
    nspdbMuLawToLin(&code, &v, 1);
    nspdbLinToMuLaw(&v, &again, 1);
    EXPECT_EQ(again, code == 0x7F ? 0xFF : code) << "mu-law " << c;  // both zeros encode as +0
    nspdbALawToLin(&code, &v, 1);
    nspdbLinToALaw(&v, &again, 1);
    // For A-law every one of the 256 codes comes back unchanged.
    EXPECT_EQ(again, code) << "A-law " << c;
  }
}

TEST(PellanG711, EncoderEdges) {
  // Decision values of G.711 scaled to 16 bits: mu-law steps at 4 (14-bit 1), A-law at 16 (13-bit 2).
  struct Case {
    double x;
    uint8_t mu, a;
  };
  // At 3 mu-law still gives the zero code and at 4 the next one, while A-law keeps both at its
  // first code; 3.5 already encodes like 4 and 2.5 like 0; NaN encodes like 0, and 1e9 and
  // -infinity saturate like 32767 and -32768.
  const Case cases[] = {
      {0, 0xFF, 0xD5},        {-1, 0x7F, 0x55},         {3, 0xFF, 0xD5},         {4, 0xFE, 0xD5},
      {16, 0xFD, 0xD4},       {32767, 0x80, 0xAA},      {-32768, 0x00, 0x2A},    {1e9, 0x80, 0xAA},
      {-kInf, 0x00, 0x2A},    {kNaN, 0xFF, 0xD5},       {3.5, 0xFE, 0xD5},       {2.5, 0xFF, 0xD5},
  };
  for (const auto& c : cases) {
    uint8_t mu, a;
    nspdbLinToMuLaw(&c.x, &mu, 1);
    nspdbLinToALaw(&c.x, &a, 1);
    EXPECT_EQ(mu, c.mu) << c.x;
    EXPECT_EQ(a, c.a) << c.x;
  }
}
