// Vector and matrix streams: byte layouts, stored forms, damaged streams, files.

#include "core/Quorbel.h"
#include "platform/vcl/ComponentStream.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Copies the whole buffer, whatever the stream position is.
std::vector<uint8_t> Bytes(TMemoryStream& S) { return {S.Memory(), S.Memory() + S.Size()}; }

// Reads the i-th 4-byte float from the start of the buffer. The header is checked as a run of such
// slots.
float Slot(TMemoryStream& S, int i) {
  float f;
  std::memcpy(&f, S.Memory() + 4 * i, 4);
  return f;
}

// Overwrites slot i in place, leaving the stream size and position as they were.
void PutSlot(TMemoryStream& S, int i, float f) { std::memcpy(S.Memory() + 4 * i, &f, 4); }

// Rewinds after saving, so the caller can load straight away. By default the values are stored as
// doubles with truncation.
TMemoryStream Saved(TVec& V, TPrecision P = prDouble, TRounding R = rnTrunc) {
  TMemoryStream s;
  V.SaveToStream(s, P, R);
  s.SetPosition(0);
  return s;
}

TMemoryStream Saved(TZundra& M, TPrecision P = prDouble, TRounding R = rnTrunc) {
  TMemoryStream s;
  M.SaveToStream(s, P, R);
  s.SetPosition(0);
  return s;
}

// A fixed name in the system temp folder, so two tests using the same Name would share one file.
std::string TempPath(const char* Name) {
  return (std::filesystem::temp_directory_path() / (std::string("quorbel_streams_") + Name)).string();
}

}  // namespace

TEST(VectorStream, LayoutIsByteExact) {
  // Expected bytes from Python's struct.pack('<11f', 0, 3, 0, 1, 0, 150, 8, 0, 64019, 0, 0) +
  // pack('<i', 2) + b'ab' + pack('<3d', 1, -2.5, 3).
  const std::vector<uint8_t> expected = {
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x16, 0x43, 0x00, 0x00, 0x00, 0x41, 0x00, 0x00, 0x00, 0x00, 0x00, 0x13, 0x7A, 0x47, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x61, 0x62, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0,
      0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x40};
  TVec v;
  v.SetIt(false, {1, -2.5, 3});
  v.SetCaption("ab");
  // 74 bytes is 11 header floats (44), the caption length (4), the caption "ab" (2) and three
  // doubles (24).
  TMemoryStream s = Saved(v);
  EXPECT_EQ(s.Size(), 74);
  EXPECT_EQ(Bytes(s), expected);

  TVec w;
  w.LoadFromStream(s);
  // Loading ends exactly at byte 74, so nothing is left unread and nothing is read past the end.
  EXPECT_EQ(s.Position(), 74);
  EXPECT_EQ(w.Length(), 3);
  EXPECT_EQ(w[1], -2.5);
  EXPECT_EQ(w.Caption(), "ab");
}

TEST(VectorStream, SettingsAndComplexValuesRoundTrip) {
  TVec v;
  v.SetCplx({{1, 2}, {-3, 4.25}});
  v.SetTag(-77);
  v.SetConditionCheck(false);
  TMemoryStream s = Saved(v);
  // For a complex vector of length 2, slots 0 and 1 hold 1 and 2. Slot 3 holds 0 after
  // ConditionCheck is turned off, and slot 7 holds the tag as a float.
  EXPECT_EQ(Slot(s, 0), 1.0f);
  EXPECT_EQ(Slot(s, 1), 2.0f);
  EXPECT_EQ(Slot(s, 3), 0.0f);
  EXPECT_EQ(Slot(s, 7), -77.0f);
  TVec w;
  int events = 0;
  w.OnSetLength = [&](TObject*) { ++events; };
  w.LoadFromStream(s);
  EXPECT_TRUE(w.Complex());
  EXPECT_EQ(w.Length(), 2);
  EXPECT_EQ(w.CValues(1).Im, 4.25);
  EXPECT_EQ(w.Tag(), -77);
  EXPECT_FALSE(w.ConditionCheck());
  // Loading fires OnSetLength twice, in the order the trailing note gives.
  EXPECT_EQ(events, 2);  // Complex, then Length
}

TEST(MatrixStream, HeaderSlots) {
  TZundra m;
  m.SetIt(2, 3, false, {1, 2, 3, 4, 5, 6});
  m.SetAutoZundraType(true);
  m.SetEigGenType(etBAz);
  m.SetBalance(btScale);
  m.SetConditionCheck(false);
  m.SetConditionNumber(cnNormInf);
  m.SetRefineSolution(true);
  m.SetTriangleForm(tfLower);
  m.SetTriangleUnit(true);
  m.SetSuperDiag(4);
  m.SetSubDiag(5);
  m.SetTag(9);
  m.SetCaption("M");
  // prSmallInt with rnRound is saved, so the values are stored as 2-byte integers.
  TMemoryStream s = Saved(m, prSmallInt, rnRound);
  const std::array<float, 26> expected = {0, 2, 3, 0, 1, 2, 1, 0, 2, 4, 1, 0, 1, 4, 5, 8, 150, 9, 64019,
                                          0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 26; ++i) EXPECT_EQ(Slot(s, i), expected[i]) << "slot " << i;
  // The header is 26 slots of 4 bytes (104), then a 4-byte caption length, 1 caption byte and 6
  // values of 2 bytes, 121 bytes in all.
  EXPECT_EQ(s.Size(), 104 + 4 + 1 + 6 * 2);

  TZundra n;
  n.LoadFromStream(s);
  EXPECT_EQ(n.Rows(), 2);
  EXPECT_EQ(n.Cols(), 3);
  // The last of the six values passed to SetIt comes back at row 1, column 2.
  EXPECT_EQ(n(1, 2), 6.0);
  EXPECT_TRUE(n.AutoZundraType());
  EXPECT_EQ(n.EigGenType(), etBAz);
  EXPECT_EQ(n.Balance(), btScale);
  EXPECT_FALSE(n.ConditionCheck());
  EXPECT_EQ(n.ConditionNumber(), cnNormInf);
  EXPECT_TRUE(n.RefineSolution());
  EXPECT_EQ(n.TriangleForm(), tfLower);
  EXPECT_TRUE(n.TriangleUnit());
  EXPECT_EQ(n.SuperDiag(), 4);
  EXPECT_EQ(n.SubDiag(), 5);
  EXPECT_EQ(n.Tag(), 9);
  EXPECT_EQ(n.Caption(), "M");
}

TEST(MatrixStream, ComplexRoundTrip) {
  TZundra m;
  // Complex values are given as re, im pairs: {1, -2, 3.5, 4} means 1-2i and 3.5+4i.
  m.SetIt(1, 2, true, {1, -2, 3.5, 4});
  TMemoryStream s = Saved(m);
  TZundra n;
  n.LoadFromStream(s);
  ASSERT_TRUE(n.Complex());
  EXPECT_EQ(n.Cols(), 2);
  EXPECT_EQ(n.CValues()[1].Re, 3.5);
  EXPECT_EQ(n.CValues()[0].Im, -2);
}

// Each integer form with each rounding mode; expected values from numpy: trunc / floor / rint (ties
// to even), then clip to the type's range.
struct TIntCase {
  TPrecision Precision;
  TRounding Rounding;
  std::vector<int64_t> Expected;
};

TEST(StoredForms, IntegersRoundAndSaturate) {
  // 2.5, -2.5 and 0.5 are ties, so round-to-even gives 2, -2 and 0. 255.5 rounds to 256 because
  // 256 is even. 1e10 and 300 test clipping to each type's range.
  const std::vector<double> values = {1.5, -1.5, 2.5, -2.5, 0.5, -0.7, 40000.0, -40000.0, 1e10, -1e10, 300.0, -300.0, 255.5};
  const std::vector<TIntCase> cases = {
      {prInteger, rnTrunc, {1, -1, 2, -2, 0, 0, 40000, -40000, 2147483647, -2147483648, 300, -300, 255}},
      {prInteger, rnTruncNeg, {1, -2, 2, -3, 0, -1, 40000, -40000, 2147483647, -2147483648, 300, -300, 255}},
      {prInteger, rnRound, {2, -2, 2, -2, 0, -1, 40000, -40000, 2147483647, -2147483648, 300, -300, 256}},
      {prCardinal, rnTrunc, {1, 0, 2, 0, 0, 0, 40000, 0, 4294967295, 0, 300, 0, 255}},
      {prCardinal, rnTruncNeg, {1, 0, 2, 0, 0, 0, 40000, 0, 4294967295, 0, 300, 0, 255}},
      {prCardinal, rnRound, {2, 0, 2, 0, 0, 0, 40000, 0, 4294967295, 0, 300, 0, 256}},
      {prSmallInt, rnTrunc, {1, -1, 2, -2, 0, 0, 32767, -32768, 32767, -32768, 300, -300, 255}},
      {prSmallInt, rnTruncNeg, {1, -2, 2, -3, 0, -1, 32767, -32768, 32767, -32768, 300, -300, 255}},
      {prSmallInt, rnRound, {2, -2, 2, -2, 0, -1, 32767, -32768, 32767, -32768, 300, -300, 256}},
      {prWord, rnTrunc, {1, 0, 2, 0, 0, 0, 40000, 0, 65535, 0, 300, 0, 255}},
      {prWord, rnTruncNeg, {1, 0, 2, 0, 0, 0, 40000, 0, 65535, 0, 300, 0, 255}},
      {prWord, rnRound, {2, 0, 2, 0, 0, 0, 40000, 0, 65535, 0, 300, 0, 256}},
      {prShortInt, rnTrunc, {1, -1, 2, -2, 0, 0, 127, -128, 127, -128, 127, -128, 127}},
      {prShortInt, rnTruncNeg, {1, -2, 2, -3, 0, -1, 127, -128, 127, -128, 127, -128, 127}},
      {prShortInt, rnRound, {2, -2, 2, -2, 0, -1, 127, -128, 127, -128, 127, -128, 127}},
      {prByte, rnTrunc, {1, 0, 2, 0, 0, 0, 255, 0, 255, 0, 255, 0, 255}},
      {prByte, rnTruncNeg, {1, 0, 2, 0, 0, 0, 255, 0, 255, 0, 255, 0, 255}},
      {prByte, rnRound, {2, 0, 2, 0, 0, 0, 255, 0, 255, 0, 255, 0, 255}},
  };
  TVec v;
  v.SetIt(false, std::span<const double>(values));
  for (const TIntCase& c : cases) {
    // The numeric precision and rounding values go into the trace, so a failure names the form and
    // mode that broke.
    SCOPED_TRACE(std::to_string(c.Precision) + "/" + std::to_string(c.Rounding));
    TMemoryStream s;
    v.WriteValues(s, c.Precision, c.Rounding);
    // One value's byte width. The stream must hold exactly that width for each of the 13 values,
    // with no header.
    const int size = SizeOfPrecision(c.Precision, false);
    ASSERT_EQ(s.Size(), static_cast<int64_t>(values.size()) * size);
    // Casting to uint64_t gives two's complement bytes: -1 in 2 bytes becomes 0xFF 0xFF, and
    // -2147483648 keeps its low 4 bytes.
    for (size_t i = 0; i < values.size(); ++i) {
      // Little-endian two's complement bytes of the expected integer.
      for (int b = 0; b < size; ++b)
        EXPECT_EQ(s.Memory()[i * size + b], static_cast<uint8_t>(static_cast<uint64_t>(c.Expected[i]) >> (8 * b)))
            << "value " << i << " byte " << b;
    }
    // Read back exactly, signed or unsigned by type.
    TVec w;
    // The target must already hold 13 elements, since ReadValues fills existing slots and returns
    // how many it filled.
    w.Size(static_cast<int>(values.size()), false);
    s.SetPosition(0);
    EXPECT_EQ(w.ReadValues(s, c.Precision), static_cast<int>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(w[static_cast<int>(i)], static_cast<double>(c.Expected[i]));
  }
}

TEST(StoredForms, ComplexSmallIntExample) {
  TVec v;
  v.SetCplx({{1.5, -1.5}, {40000.0, 0}});
  // 1.5-1.5i rounds to 2-2i, truncates to 1-1i and truncates toward negative to 1-2i. The real
  // part 40000 clips to 32767 in every mode.
  for (auto [rounding, a, b] : {std::tuple{rnRound, 2, -2}, {rnTrunc, 1, -1}, {rnTruncNeg, 1, -2}}) {
    TMemoryStream s;
    v.WriteValues(s, prSmallInt, rounding);
    // 8 bytes is 2 complex values, times 2 parts, times 2 bytes.
    ASSERT_EQ(s.Size(), 8);
    int16_t n[4];
    std::memcpy(n, s.Memory(), 8);
    EXPECT_EQ(n[0], a);
    EXPECT_EQ(n[1], b);
    EXPECT_EQ(n[2], 32767);
  }
}

TEST(StoredForms, SingleAndSizes) {
  const int sizes[] = {8, 4, 4, 4, 2, 2, 1, 1, 1, 1};
  // sizes is indexed by the precision's position from prDouble to prALaw. Complex storage doubles
  // each width.
  for (int p = prDouble; p <= prALaw; ++p) {
    EXPECT_EQ(SizeOfPrecision(static_cast<TPrecision>(p), false), sizes[p]);
    EXPECT_EQ(SizeOfPrecision(static_cast<TPrecision>(p), true), 2 * sizes[p]);
  }
  TVec v;
  v.SetIt(false, {0.1, -1e300});
  TMemoryStream s;
  v.WriteValues(s, prSingle, rnTrunc);
  float f[2];
  std::memcpy(f, s.Memory(), 8);
  EXPECT_EQ(f[0], 0.1f);
  // A value beyond float range becomes -INF in single precision rather than being clipped like the
  // integer forms.
  EXPECT_EQ(f[1], -INF);
}

// G.711 codes; expected values from Python's audioop.lin2ulaw / lin2alaw and their decoders.
TEST(StoredForms, MuLawAndALawCodes) {
  const std::vector<double> linear = {0, 100, -100, 1000, -1000, 5000, -5000, 32767, -32768, 20000};
  const std::vector<uint8_t> mu = {0xFF, 0xF2, 0x72, 0xCE, 0x4E, 0xAB, 0x2B, 0x80, 0x00, 0x8C};
  const std::vector<uint8_t> a = {0xD5, 0xD3, 0x53, 0xFA, 0x7A, 0x86, 0x06, 0xAA, 0x2A, 0xA6};
  const std::vector<double> muBack = {0, 104, -104, 988, -988, 5116, -5116, 32124, -32124, 19836};
  const std::vector<double> aBack = {8, 104, -104, 1008, -1008, 4992, -4992, 32256, -32256, 19968};
  TVec v;
  v.SetIt(false, std::span<const double>(linear));
  // Each law is written with rnTrunc and read back. The read-back values are quantized, so 100
  // returns as 104, not 100.
  for (auto [precision, codes, back] : {std::tuple{prMuLaw, &mu, &muBack}, {prALaw, &a, &aBack}}) {
    TMemoryStream s;
    v.WriteValues(s, precision, rnTrunc);
    EXPECT_EQ(Bytes(s), *codes);
    TVec w;
    w.Size(static_cast<int>(linear.size()), false);
    s.SetPosition(0);
    w.ReadValues(s, precision);
    for (size_t i = 0; i < linear.size(); ++i) EXPECT_EQ(w[static_cast<int>(i)], (*back)[i]) << i;
  }
}

TEST(VectorStream, OldVersionHasNoCaptionNorTag) {
  TVec v;
  v.SetIt(false, {7, 8});
  v.SetCaption("");
  // This saves 44 header bytes, a 4-byte caption length with no caption bytes, and 16 bytes of
  // values.
  TMemoryStream s = Saved(v);
  // Drop the empty caption's length field to make a version-104 stream.
  TMemoryStream old;
  // Copies the header, skips bytes 44 to 48 (the caption length) and appends the values, giving 60
  // bytes.
  old.Write(s.Memory(), 44);
  old.Write(s.Memory() + 48, 16);
  // Slot 5 is set to 104 for the version. Slots 7 and 8 are then given the values this older
  // layout is read with.
  PutSlot(old, 5, 104);
  PutSlot(old, 7, 5);
  PutSlot(old, 8, 0);
  old.SetPosition(0);
  TVec w;
  w.SetTag(3);
  w.SetCaption("keep");
  w.LoadFromStream(old);
  // The older layout carries no tag or caption, so the tag and caption set before loading survive.
  EXPECT_EQ(w.Tag(), 3);
  EXPECT_EQ(w.Caption(), "keep");
  EXPECT_EQ(w[1], 8);
}

TEST(VectorStream, LongCaptionIsSkippedPastItsKeptPart) {
  TVec v;
  v.SetIt(false, {1, 2});
  v.SetCaption(std::string(300, 'c'));
  TMemoryStream s = Saved(v);
  // 364 bytes: 44 header bytes, a 4-byte length, all 300 caption bytes and two doubles.
  EXPECT_EQ(s.Size(), 44 + 4 + 300 + 16);  // written whole
  TVec w;
  w.LoadFromStream(s);
  // Only 254 characters are kept. The rest of the caption is skipped, so the values that follow
  // are still read in the right place.
  EXPECT_EQ(w.Caption(), std::string(254, 'c'));
  EXPECT_EQ(w[0], 1);
  EXPECT_EQ(w[1], 2);
  EXPECT_EQ(s.Position(), s.Size());
}

// A damaged stream raises and leaves the object as it was.
struct TDamage {
  const char* Name;
  // A slot of -1 means the case cuts bytes off the end of the stream instead of overwriting a
  // slot.
  int Slot;  // -1: cut the stream instead
  float Value;
  // A null Message means the case expects the platform's read error rather than a format message.
  const char* Message;  // nullptr: the platform's read error
};

TEST(VectorStream, DamagedStreamsRaiseAndChangeNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<TDamage> cases = {
      {"no magic", 8, 0, "Wrong file format!"},
      {"negative length", 1, -1, "Wrong file format!"},
      {"NaN length", 1, nan, "Wrong file format!"},
      {"huge length", 1, 1e9f, "Wrong file format!"},
      {"precision 10", 4, 10, "Wrong file format!"},
      {"precision -1", 4, -1, "Wrong file format!"},
      {"length beyond the values", 1, 1000, nullptr},
      {"values cut short", -1, 0, nullptr},
  };
  TVec src;
  src.SetIt(false, {1, 2, 3});
  for (const TDamage& d : cases) {
    SCOPED_TRACE(d.Name);
    TMemoryStream s = Saved(src);
    if (d.Slot >= 0)
      PutSlot(s, d.Slot, d.Value);
    else
      s.SetSize(s.Size() - 3);
    s.SetPosition(0);
    TVec w;
    w.SetIt(false, {9, 9});
    w.SetCaption("old");
    try {
      w.LoadFromStream(s);
      ADD_FAILURE() << "no exception";
    } catch (const EReadError&) {
      EXPECT_EQ(d.Message, nullptr);
    } catch (const Exception& e) {
      ASSERT_NE(d.Message, nullptr);
      EXPECT_EQ(e.Message(), d.Message);
    }
    // Whatever the damage, the target must keep its old length, values and caption.
    EXPECT_EQ(w.Length(), 2);
    EXPECT_EQ(w[0], 9);
    EXPECT_EQ(w.Caption(), "old");
  }
  TMemoryStream shortHeader;
  shortHeader.Write("abc", 3);
  shortHeader.SetPosition(0);
  TVec w;
  // Three bytes are too few for the header, so loading fails with the stream-read message.
  ExpectRaise([&] { w.LoadFromStream(shortHeader); }, "Error reading stream!");
}

TEST(MatrixStream, DamagedStreamsRaiseAndChangeNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<TDamage> cases = {
      {"no magic", 18, 0, "Wrong file format!"},
      {"negative rows", 1, -2, "Wrong file format!"},
      {"NaN cols", 2, nan, "Wrong file format!"},
      {"rows above 2^24", 1, 3e7f, "Wrong file format!"},
      {"rows at 2^24 beyond the values", 1, 16777216, nullptr},
      {"precision 10", 9, 10, "Wrong file format!"},
      {"balance 4", 6, 4, "Wrong file format!"},
      {"rows beyond the values", 1, 100, nullptr},
      {"values cut short", -1, 0, nullptr},
  };
  TZundra src;
  src.SetIt(2, 2, false, {1, 2, 3, 4});
  for (const TDamage& d : cases) {
    SCOPED_TRACE(d.Name);
    TMemoryStream s = Saved(src);
    if (d.Slot >= 0)
      PutSlot(s, d.Slot, d.Value);
    else
      s.SetSize(s.Size() - 1);
    s.SetPosition(0);
    TZundra w;
    w.SetIt(1, 1, false, {9});
    try {
      w.LoadFromStream(s);
      ADD_FAILURE() << "no exception";
    } catch (const EReadError&) {
      EXPECT_EQ(d.Message, nullptr);
    } catch (const Exception& e) {
      ASSERT_NE(d.Message, nullptr);
      EXPECT_EQ(e.Message(), d.Message);
    }
    EXPECT_EQ(w.Rows(), 1);
    EXPECT_EQ(w(0, 0), 9);
  }
  TMemoryStream shortHeader;
  shortHeader.Write("abc", 3);
  shortHeader.SetPosition(0);
  TZundra w;
  // The matrix loader's message carries the TZundra prefix, unlike the vector loader's.
  ExpectRaise([&] { w.LoadFromStream(shortHeader); }, "TZundra: Error reading stream!");
}

TEST(VectorStream, ReadValuesOnAShortStreamKeepsTheRest) {
  TVec v;
  v.SetIt(false, {5, 6, 7});
  TMemoryStream s;
  const double two[2] = {1, 2};
  // 12 bytes hold one full double and half of another.
  s.Write(two, 12);  // one and a half numbers
  s.SetPosition(0);
  // Only the one complete double counts. Elements 1 and 2 keep their old values, 6 and 7.
  EXPECT_EQ(v.ReadValues(s, prDouble), 1);
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[1], 6);
  EXPECT_EQ(v[2], 7);
}

TEST(VectorStream, TooLongToStoreIsRefused) {
  TVec v;
  v.SetLength(MaxStreamCount + 1);
  TMemoryStream s;
  ExpectRaise([&] { v.SaveToStream(s, prByte, rnTrunc); }, "Length > 16777216");
  // The length check fails before anything is written, so the stream stays empty.
  EXPECT_EQ(s.Size(), 0);
}

TEST(StreamFiles, AppendKeepsBothStreamsAndLoadReadsTheFirst) {
  const std::string path = TempPath("append.vec");
  std::filesystem::remove(path);
  TVec a, b, c;
  a.SetIt(false, {1, 2});
  b.SetIt(false, {3, 4, 5});
  a.SaveToFile(path, true);  // a missing file is created
  b.SaveToFile(path, true);
  // Each stream with an empty caption has 48 header bytes (44 + 4). So two headers plus five
  // doubles make 136 bytes.
  EXPECT_EQ(std::filesystem::file_size(path), 2u * 48 + 5 * 8);
  c.LoadFromFile(path);
  // LoadFromFile reads only the first stream in the file, the 2-element one.
  EXPECT_EQ(c.Length(), 2);
  b.SaveToFile(path, false);  // replaces
  // Without append, the file holds only b: 48 + 24 = 72 bytes.
  EXPECT_EQ(std::filesystem::file_size(path), 48u + 3 * 8);

  TZundra m, n;
  m.SetIt(1, 2, false, {1, 2});
  // A matrix overwrites the same path and must load back through TZundra.
  m.SaveToFile(path, false);
  n.LoadFromFile(path);
  EXPECT_EQ(n.Cols(), 2);
  std::filesystem::remove(path);
  // Once the file is gone, loading raises EFOpenError.
  EXPECT_THROW(n.LoadFromFile(path), EFOpenError);
}

namespace {

// A component that owns one vector and one matrix for its whole lifetime and exposes them through
// raw-pointer getters.
class TDataHolder : public TComponent {
  ZUNDRA_CLASS(TDataHolder, TComponent)
public:
  explicit TDataHolder(TComponent* AOwner) : TComponent(AOwner) {}
  TVec* Vec() const { return FVec.get(); }
  TZundra* Zundra() const { return FZundra.get(); }

private:
  std::unique_ptr<TVec> FVec = std::make_unique<TVec>();
  std::unique_ptr<TZundra> FZundra = std::make_unique<TZundra>();
};

}  // namespace

// Registers the getters as properties named Vec and Zundra; the test below finds their data under
// those names in a component stream.
ZUNDRA_PUBLISH(TDataHolder) {
  P.Prop("Vec", &TDataHolder::Vec);
  P.Prop("Zundra", &TDataHolder::Zundra);
}

TEST(DataValues, ValuesPersistInsideAComponentStream) {
  TDataHolder source(nullptr);
  source.SetName("Holder");
  source.Vec()->SetCplx({{1, -1}, {2.5, 0}});
  source.Vec()->SetCaption("v");
  source.Zundra()->SetIt(2, 1, false, {3, 4});
  TMemoryStream stream;
  WriteComponent(stream, source);
  const std::string bytes(reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
  // The component stream must hold entries named Vec.DataValues and Zundra.DataValues.
  EXPECT_NE(bytes.find("Vec.DataValues"), std::string::npos);
  EXPECT_NE(bytes.find("Zundra.DataValues"), std::string::npos);

  TDataHolder target(nullptr);
  stream.SetPosition(0);
  // Reading into a fresh holder must restore the complex values, the caption and the matrix shape.
  ReadComponent(stream, &target);
  ASSERT_TRUE(target.Vec()->Complex());
  EXPECT_EQ(target.Vec()->CValues(1).Re, 2.5);
  EXPECT_EQ(target.Vec()->Caption(), "v");
  EXPECT_EQ(target.Zundra()->Rows(), 2);
  EXPECT_EQ((*target.Zundra())(1, 0), 4);
}
