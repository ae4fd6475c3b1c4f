/*
 * Tests TSignal's timing arithmetic, checked element access, statistics, mark listing and
 * streaming, and how Update takes an input's timing. The timing checks follow one chain: values
 * and channel count give frames, and frames with sampling frequency give duration, Dt, frequency
 * resolution and bandwidth. VectorImage and MarksImage build the exact byte images that
 * SaveBinaryStream is expected to write. ExpectTiming checks the four derived values together and
 * that BandWidthH is BandWidthL plus BandWidth. The stream tests check that a damaged or oversized
 * stream raises and leaves the target unchanged, and that template and design-time streams omit
 * samples.
 */
#include "components/Wavoras.h"
#include "tests/support/TestHelpers.h"

#include "platform/vcl/Strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// The vector stream of a caption-less vector with Tag 0 and ConditionCheck on, values as Doubles.
std::string VectorImage(bool Complex, const std::vector<double>& Doubles) {
  // For complex data the length counts complex values, so it is half the number of Doubles.
  const int length = static_cast<int>(Complex ? Doubles.size() / 2 : Doubles.size());
  std::string s;
  // Eleven float header fields, of which the first is the complex flag and the second the length.
  // The damaged-stream test overwrites the length at byte 4 and zeroes the field at byte 32. A
  // 32-bit zero and then every Double follow.
  for (float f : {Complex ? 1.0f : 0.0f, float(length), 0.0f, 1.0f, 0.0f, 150.0f, 8.0f, 0.0f, 64019.0f, 0.0f, 0.0f})
    s += Bytes(f);
  s += Bytes(int32_t{0});
  for (double d : Doubles) s += Bytes(d);
  return s;
}

// The mark list stream: a header record (0, 0, 0, Count), then the marks.
std::string MarksImage(const std::vector<TMarkRecord>& Marks) {
  // Four Doubles with the mark count last. Each mark is then written as Frequency, Amplitude,
  // Phase, Time, 32 bytes per mark.
  std::string s = Bytes(0.0) + Bytes(0.0) + Bytes(0.0) + Bytes(double(Marks.size()));
  for (const TMarkRecord& m : Marks) s += Bytes(m.Frequency) + Bytes(m.Amplitude) + Bytes(m.Phase) + Bytes(m.Time);
  return s;
}

void ExpectTiming(const TSignal& S, double T, double Dt, double HzRes, double BandWidth) {
  EXPECT_DOUBLE_EQ(S.SamplingTime(), T);
  EXPECT_DOUBLE_EQ(S.Dt(), Dt);
  EXPECT_DOUBLE_EQ(S.HzRes(), HzRes);
  EXPECT_DOUBLE_EQ(S.BandWidth(), BandWidth);
  EXPECT_DOUBLE_EQ(S.BandWidthH(), S.BandWidthL() + BandWidth);
}

}  // namespace

// Defaults are 128 real values at 1 Hz, giving T = 128, Dt = 1, HzRes = 1/128 and BandWidth 0.5.
TEST(Signal, NewSignalHasTheDocumentedTiming) {
  TSignal s(nullptr);
  EXPECT_EQ(s.ChannelCount(), 1);
  EXPECT_EQ(s.Length(), 128);
  EXPECT_EQ(s.Data()->Length(), 128);
  EXPECT_FALSE(s.Complex());
  EXPECT_DOUBLE_EQ(s.SamplingFrequency(), 1);
  EXPECT_DOUBLE_EQ(s.BandWidthL(), 0);
  ExpectTiming(s, 128, 1, 1.0 / 128, 0.5);
  EXPECT_EQ(s.Marks().Count(), 0);
  EXPECT_EQ(s.Marks().SortType(), srtTime);
}

// Closed forms: fs = N / C / T, Dt = T / (N / C), HzRes = 1/T (complex 1/(2T)), BandWidth fs/2 (complex fs).
TEST(Signal, TimingFollowsEverySetter) {
  TSignal s(nullptr);
  s.SetLength(1024);
  ExpectTiming(s, 1024, 1, 1.0 / 1024, 0.5);

  s.SetChannelCount(2);  // 1024 values, Dt 1: the duration halves
  ExpectTiming(s, 512, 1, 1.0 / 512, 0.5);
  s.SetSamplingFrequency(8000);
  // 512 frames at 8000 Hz: T = 0.064, Dt = 1/8000, HzRes = 1/0.064 = 15.625, and BandWidth is fs/2
  // = 4000.
  ExpectTiming(s, 0.064, 0.000125, 15.625, 4000);

  s.SetComplex(true);  // the storage now reads as 512 complex values
  EXPECT_EQ(s.Length(), 512);
  EXPECT_DOUBLE_EQ(s.SamplingFrequency(), 8000);
  // 512 complex values over 2 channels give 256 frames, so T = 256/8000 = 0.032. HzRes is 1/(2T) =
  // 15.625, and BandWidth is the full 8000.
  ExpectTiming(s, 0.032, 0.000125, 1 / (2 * 0.032), 8000);
  s.SetComplex(false);
  EXPECT_EQ(s.Length(), 1024);
  ExpectTiming(s, 0.064, 0.000125, 15.625, 4000);

  // Only shifts where the band starts, so BandWidthH is 100 + 4000.
  s.SetBandWidthL(100);
  EXPECT_DOUBLE_EQ(s.BandWidthH(), 4100);
  s.SetHzRes(10);  // real: T = 1/10
  EXPECT_DOUBLE_EQ(s.SamplingTime(), 0.1);
  // 512 frames over T = 0.1 give fs = 5120, so BandWidth is 2560 above BandWidthL 100.
  EXPECT_DOUBLE_EQ(s.SamplingFrequency(), 5120);
  EXPECT_DOUBLE_EQ(s.BandWidthH(), 100 + 2560);
}

TEST(Signal, DtAndChannelCountKeepTheStep) {
  TSignal s(nullptr);
  s.SetLength(100);
  // 100 frames at Dt 0.5 give T = 50 and fs = 2.
  s.SetDt(0.5);
  EXPECT_DOUBLE_EQ(s.SamplingTime(), 50);
  EXPECT_DOUBLE_EQ(s.SamplingFrequency(), 2);

  TSignal c(nullptr);
  c.SetLength(100);
  // 100 values over 2 channels give 50 frames. With Dt kept at 1, T halves to 50 and fs stays 1.
  c.SetChannelCount(2);
  EXPECT_DOUBLE_EQ(c.Dt(), 1);
  EXPECT_DOUBLE_EQ(c.SamplingTime(), 50);
  EXPECT_DOUBLE_EQ(c.SamplingFrequency(), 1);
}

TEST(Signal, ResizingDataDirectlyUpdatesTheSignal) {
  TSignal s(nullptr);
  s.SetSamplingFrequency(1000);
  // Resizing the data vector updates the signal too: 250/1000 gives T = 0.25, HzRes 4 and
  // BandWidth 500.
  s.Data()->SetLength(250);
  EXPECT_EQ(s.Length(), 250);
  ExpectTiming(s, 0.25, 0.001, 4, 500);
  // Sizing the data to 10 complex values gives T = 0.01, HzRes = 1/(2 x 0.01) = 50 and BandWidth =
  // fs = 1000.
  s.Data()->Size(10, true);
  EXPECT_TRUE(s.Complex());
  EXPECT_EQ(s.Length(), 10);
  ExpectTiming(s, 0.01, 0.001, 50, 1000);
}

TEST(Signal, EmptyDataAndZeroFrequency) {
  TSignal s(nullptr);
  s.SetLength(0);  // step 3 stops first: the derived values stay
  EXPECT_DOUBLE_EQ(s.SamplingTime(), 0);
  EXPECT_DOUBLE_EQ(s.Dt(), 1);
  EXPECT_DOUBLE_EQ(s.HzRes(), 1.0 / 128);
  EXPECT_DOUBLE_EQ(s.BandWidth(), 0.5);
  s.SetSamplingTime(5);  // on empty data all four become 0
  ExpectTiming(s, 0, 0, 0, 0);
  EXPECT_DOUBLE_EQ(s.SamplingFrequency(), 1);

  TSignal z(nullptr);
  // With zero frequency the duration is 0, and a later length change keeps it 0 while Dt stays 1.
  z.SetSamplingFrequency(0);
  EXPECT_DOUBLE_EQ(z.SamplingFrequency(), 0);
  EXPECT_DOUBLE_EQ(z.SamplingTime(), 0);
  z.SetLength(64);
  EXPECT_DOUBLE_EQ(z.SamplingTime(), 0);
  EXPECT_DOUBLE_EQ(z.Dt(), 1);  // left as it was
}

// A channel count of 0 once made the duration infinite and the frequency NaN; a negative
// duration was stored. Both now leave the sampling time at 0 and the rest as it was.
TEST(Signal, BadChannelCountsAndDurationsLeaveTheTimingSound) {
  TSignal s(nullptr);
  s.SetSamplingFrequency(8000);
  // With zero channels there are no frames to time: T becomes 0, while fs 8000 and Dt 1/8000 stay.
  s.SetChannelCount(0);
  EXPECT_EQ(s.ChannelCount(), 0);
  EXPECT_DOUBLE_EQ(s.SamplingTime(), 0);
  EXPECT_DOUBLE_EQ(s.SamplingFrequency(), 8000);
  EXPECT_DOUBLE_EQ(s.Dt(), 0.000125);
  s.SetLength(256);
  EXPECT_DOUBLE_EQ(s.SamplingTime(), 0);
  EXPECT_FALSE(std::isnan(s.SamplingFrequency()));
  s.SetSamplingFrequency(1000);
  EXPECT_DOUBLE_EQ(s.SamplingTime(), 0);
  EXPECT_DOUBLE_EQ(s.SamplingFrequency(), 1000);

  TSignal n(nullptr);
  // A negative duration is stored as 0, and fs stays at 1.
  n.SetSamplingTime(-3);
  EXPECT_DOUBLE_EQ(n.SamplingTime(), 0);
  EXPECT_DOUBLE_EQ(n.SamplingFrequency(), 1);
  n.SetDt(-1);
  EXPECT_DOUBLE_EQ(n.SamplingTime(), 0);
}

TEST(Signal, BlockAssignStopsTheSizingButNotData) {
  TSignal s(nullptr);
  // While block assign is on, the sizing and timing setters below change nothing, but SetData
  // still takes the vector's 3 values.
  s.SetBlockAssign(true);
  s.SetLength(10);
  s.SetComplex(true);
  s.SetChannelCount(3);
  s.SetSamplingFrequency(44100);
  s.SetSamplingTime(7);
  EXPECT_EQ(s.Data()->Length(), 128);
  EXPECT_EQ(s.ChannelCount(), 1);
  EXPECT_DOUBLE_EQ(s.SamplingFrequency(), 1);
  TVec v;
  v.SetIt(false, {1, 2, 3});
  s.SetData(&v);
  EXPECT_EQ(s.Data()->Length(), 3);
  s.SetBlockAssign(false);
  // With block assign off, SetData(nullptr) leaves the current 3 values in place.
  s.SetData(nullptr);
  EXPECT_EQ(s.Data()->Length(), 3);
  EXPECT_EQ(s.Length(), 3);
}

TEST(Signal, ElementAccessIsChecked) {
  TSignal s(nullptr);
  s.SetLength(4);
  // Index 3 of 4 is valid. Indices 4 and -1 raise with the exact messages below.
  s.SetValues(3, 2.5);
  EXPECT_DOUBLE_EQ(s.Values(3), 2.5);
  EXPECT_EQ(MessageOf([&] { (void)s.Values(4); }), "Indx > Length-1");
  EXPECT_EQ(MessageOf([&] { (void)s.Values(-1); }), "Indx < 0 ");
  // The 4 Doubles now read as 2 complex values, so index 2 is out of range.
  s.SetComplex(true);  // 2 complex values
  s.SetCValues(1, {1, -1});
  EXPECT_EQ(s.CValues(1).Im, -1);
  EXPECT_EQ(MessageOf([&] { (void)s.CValues(2); }), "Indx > Length-1");
}

// Mean 1, extremes 4 and -3, sample deviation sqrt(26/3): Peak 4, Crest 4/sqrt(26/3).
TEST(Signal, PeakAndCrestReadTheCurrentData) {
  TSignal s(nullptr);
  s.Data()->SetIt(false, {0, 0, 0, 0});
  // The expectations below show that Peak and the extremes come from the new data, not from the
  // extremes MinMax finds for these zeros.
  s.MinMax();
  s.Data()->SetIt(false, {1, -3, 2, 4});  // the extremes above are stale now
  EXPECT_DOUBLE_EQ(s.Peak(), 4);
  EXPECT_DOUBLE_EQ(s.MaxValue(), 4);
  EXPECT_DOUBLE_EQ(s.MinValue(), -3);
  // The deviations from mean 1 are 0, -4, 1, 3, and their squares sum to 26. 26/3 is the sample
  // variance, so Crest = 4/sqrt(26/3), about 1.3587.
  EXPECT_NEAR(s.Crest(), 1.3587324409735149, 1e-14);
  s.Data()->SetIt(false, {2, 2, 2});
  // Constant data has zero deviation, and Crest is expected to be 0 rather than a division by
  // zero.
  EXPECT_DOUBLE_EQ(s.Crest(), 0);

  // Complex: extremes by the complex order (0,±2) and (±1,0), mean 0, deviation sqrt(10/3).
  s.Data()->SetCplx({{1, 0}, {-1, 0}, {0, 2}, {0, -2}});
  s.MinMax();
  EXPECT_DOUBLE_EQ(s.MaxValue(), 2);
  EXPECT_DOUBLE_EQ(s.MinValue(), 1);
  EXPECT_DOUBLE_EQ(s.Peak(), 2);
  // The squared magnitudes 1, 1, 4, 4 sum to 10, so the deviation is sqrt(10/3) and Crest =
  // 2/sqrt(10/3), about 1.0954.
  EXPECT_NEAR(s.Crest(), 1.0954451150103321, 1e-14);
}

TEST(Signal, MarksListing) {
  TSignal s(nullptr);
  // Fields in TMarkRecord order: Frequency, Amplitude, Phase, Time.
  s.Marks().Add({0, 0.5, 0, 1.25});
  s.Marks().Add({0, -2, 0, 3});
  TStringList lines;
  // Each line is the time in the given format, padded to 25 characters, followed by the amplitude.
  // With empty headers, no header line is added.
  s.MarksToStrings(lines, "0.00", "", "");
  ASSERT_EQ(lines.Count(), 2);
  EXPECT_EQ(lines.Strings(0), "1.25" + std::string(21, ' ') + "0.50");
  EXPECT_EQ(lines.Strings(1), "3.00" + std::string(21, ' ') + "-2.00");

  TStringList headed;
  const std::string longHeader(30, 't');
  // A header longer than the 25-character column gets no padding, and the amplitude header follows
  // it directly. The header line is added before the 2 mark lines.
  s.MarksToStrings(headed, "0", longHeader, "A");
  ASSERT_EQ(headed.Count(), 3);
  EXPECT_EQ(headed.Strings(0), longHeader + "A");
  s.MarksToStrings(headed, "0", "Time", "");
  EXPECT_EQ(headed.Strings(3), "Time" + std::string(21, ' '));
}

TEST(Signal, BinaryDataIsTheMarksThenTheSamples) {
  TSignal s(nullptr);
  s.Data()->SetIt(false, {1.5, -2, 0.25});
  s.Marks().Add({10, 0.5, 90, 0.002});
  TMemoryStream m;
  s.SaveBinaryStream(m);
  EXPECT_EQ(Contents(m), MarksImage({{10, 0.5, 90, 0.002}}) + VectorImage(false, {1.5, -2, 0.25}));

  // An empty mark list is still written as its header record with count 0.
  s.Data()->SetCplx({{1, 2}});
  s.Marks().Clear();
  TMemoryStream c;
  s.SaveBinaryStream(c);
  EXPECT_EQ(Contents(c), MarksImage({}) + VectorImage(true, {1, 2}));
}

TEST(Signal, DamagedBinaryDataChangesNothing) {
  TSignal s(nullptr);
  s.Data()->SetIt(false, {1, 2, 3, 4});
  s.Marks().Add({1, 2, 3, 4});
  TMemoryStream m;
  s.SaveBinaryStream(m);
  const std::string whole = Contents(m);

  TSignal target(nullptr);
  target.SetSamplingFrequency(100);
  // The cuts fall in the mark list, in the vector header and in the last Double. After each
  // failure the target keeps its 128 default values and gets no marks.
  for (size_t cut : {size_t{10}, whole.size() - 40, whole.size() - 1}) {
    TMemoryStream part;
    part.WriteBuffer(whole.data(), static_cast<int>(cut));
    part.SetPosition(0);
    EXPECT_ANY_THROW(target.LoadBinaryStream(part)) << cut;
    EXPECT_EQ(target.Length(), 128) << cut;
    EXPECT_EQ(target.Marks().Count(), 0) << cut;
  }
  // A length the stream cannot hold is refused before anything is allocated.
  std::string huge = whole;
  const float bigLength = 1e9f;
  // With one mark, the mark list takes 64 bytes, so the vector header starts there and its length
  // float sits 4 bytes in. 1e9 values cannot fit in the stream.
  std::memcpy(huge.data() + 64 + 4, &bigLength, 4);
  TMemoryStream h;
  h.WriteBuffer(huge.data(), static_cast<int>(huge.size()));
  h.SetPosition(0);
  EXPECT_EQ(MessageOf([&] { target.LoadBinaryStream(h); }), "Wrong file format!");
  std::string wrong = whole;
  const float noMagic = 0;
  // Zeroes the vector header field 32 bytes in, which makes the stream fail the format check.
  std::memcpy(wrong.data() + 64 + 32, &noMagic, 4);
  TMemoryStream w;
  w.WriteBuffer(wrong.data(), static_cast<int>(wrong.size()));
  w.SetPosition(0);
  EXPECT_EQ(MessageOf([&] { target.LoadBinaryStream(w); }), "Wrong file format!");
  // Neither refused stream changed the target's length.
  EXPECT_EQ(target.Length(), 128);
}

// A stream round trip sets the length before the sampling frequency: the frequency may move by an
// ulp through the duration, hence the tolerance.
TEST(Signal, StreamRoundTripRestoresSamplesMarksAndTiming) {
  TSignal s(nullptr);
  s.SetChannelCount(2);
  s.Data()->SetIt(false, {1, 2, 3, 4, 5, 6});
  s.SetSamplingFrequency(44100.3);
  s.Marks().Add({0, 1.5, 0, 0.01});
  TMemoryStream m;
  s.SaveToStream(m);
  // The samples and marks travel under a property named SignalBinaryData.
  EXPECT_NE(Contents(m).find("SignalBinaryData"), std::string::npos);
  m.SetPosition(0);

  TSignal r(nullptr);
  r.LoadFromStream(m);
  EXPECT_EQ(r.ChannelCount(), 2);
  ASSERT_EQ(r.Length(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(r.Values(i), i + 1);
  EXPECT_NEAR(r.SamplingFrequency(), 44100.3, 44100.3 * 1e-15);
  EXPECT_NEAR(r.SamplingTime(), s.SamplingTime(), 1e-18);
  ASSERT_EQ(r.Marks().Count(), 1);
  EXPECT_EQ(r.Marks().GetValue(0).Amplitude, 1.5);

  TSignal complex(nullptr);
  complex.Data()->SetCplx({{1, -1}, {2, -2}});
  complex.SetSamplingFrequency(3);
  TMemoryStream cm;
  complex.SaveToStream(cm);
  cm.SetPosition(0);
  TSignal rc(nullptr);
  rc.LoadFromStream(cm);
  EXPECT_TRUE(rc.Complex());
  EXPECT_EQ(rc.CValues(1).Im, -2);
  EXPECT_NEAR(rc.SamplingFrequency(), 3, 3e-15);
}

TEST(Signal, TemplatesAndDesignTimeStreamsCarryNoSamples) {
  TSignal s(nullptr);
  s.Data()->SetIt(false, {1, 2, 3});
  s.SetSamplingFrequency(500);
  // A template stream carries Active but no samples, no marks and no sampling frequency, so r
  // keeps 128 values at 1 Hz.
  s.SetActive(false);
  s.Marks().Add({1, 1, 1, 1});
  TMemoryStream t;
  s.SaveTemplateToStream(t);
  EXPECT_EQ(Contents(t).find("SignalBinaryData"), std::string::npos);
  t.SetPosition(0);
  TSignal r(nullptr);
  r.LoadTemplateFromStream(t);
  EXPECT_FALSE(r.Active());
  EXPECT_EQ(r.Length(), 128);
  EXPECT_EQ(r.Marks().Count(), 0);
  EXPECT_DOUBLE_EQ(r.SamplingFrequency(), 1);

  // A full stream read as a template leaves the samples alone too.
  TMemoryStream full;
  s.SaveToStream(full);
  full.SetPosition(0);
  // Reading a full stream as a template skips its binary data as well.
  r.LoadTemplateFromStream(full);
  EXPECT_EQ(r.Length(), 128);
  EXPECT_EQ(r.Data()->Length(), 128);

  // In design mode, SaveToStream writes no binary data.
  s.SetDesigning(true);
  TMemoryStream d;
  s.SaveToStream(d);
  EXPECT_EQ(Contents(d).find("SignalBinaryData"), std::string::npos);
}

TEST(Signal, AssignCopiesSamplesUnlessTemplate) {
  TSignal s(nullptr);
  s.Data()->SetIt(false, {7, 8});
  s.SetSamplingFrequency(10);
  TSignal a(nullptr);
  // Assign copies the samples and the timing.
  a.Assign(&s);
  EXPECT_EQ(a.Length(), 2);
  EXPECT_EQ(a.Values(1), 8);
  EXPECT_NEAR(a.SamplingFrequency(), 10, 1e-13);

  TSignal t(nullptr);
  // AssignTemplate leaves the default length of 128 and 1 Hz.
  t.AssignTemplate(&s);
  EXPECT_EQ(t.Length(), 128);
  EXPECT_DOUBLE_EQ(t.SamplingFrequency(), 1);

  TSignal sized(nullptr);
  // Size takes the length and sampling frequency but not the values, which read as 0.
  sized.Size(&s);
  EXPECT_EQ(sized.Length(), 2);
  EXPECT_DOUBLE_EQ(sized.SamplingFrequency(), 10);
  EXPECT_EQ(sized.Values(0), 0);
}

TEST(Signal, UpdateTakesTheInputsTimingButKeepsItsLength) {
  TSignal source(nullptr);
  source.SetUsesInputs(false);
  source.SetChannelCount(2);
  source.Data()->SetCplx({{1, 0}, {2, 0}, {3, 0}, {4, 0}});
  source.SetSamplingFrequency(8000);
  source.SetBandWidthL(50);

  TSignal sink(nullptr);
  sink.SetLength(16);
  sink.SetInput(&source);
  // The sink takes the input's channel count, complex flag, frequency and band start, but keeps
  // its own 16 Doubles, which now read as 8 complex values. Complex BandWidth is fs, so BandWidthH
  // is 50 + 8000.
  ASSERT_TRUE(sink.Pull());
  EXPECT_EQ(sink.ChannelCount(), 2);
  EXPECT_TRUE(sink.Complex());
  EXPECT_EQ(sink.Length(), 8);  // its own 16 Doubles read as 8 complex values
  EXPECT_DOUBLE_EQ(sink.SamplingFrequency(), 8000);
  EXPECT_DOUBLE_EQ(sink.BandWidthL(), 50);
  EXPECT_DOUBLE_EQ(sink.BandWidthH(), 50 + 8000);

  TSignal multi(nullptr);
  // A multi-channel signal reads its input from the Inputs list, and the frequency still comes
  // through.
  multi.SetMultiChannel(true);
  multi.Inputs()->Add()->SetInput(&source);
  multi.Pull();
  EXPECT_DOUBLE_EQ(multi.SamplingFrequency(), 8000);
}

TEST(Signal, StreamedLengthMustFitTheStream) {
  TSignal big(nullptr);
  big.SetLength(100000);
  // The length is written but no samples follow, so reading back fails because a length of 100000
  // does not fit in the stream.
  big.SetDesigning(true);  // no samples follow the length
  TMemoryStream m;
  big.SaveToStream(m);
  m.SetPosition(0);
  TSignal r(nullptr);
  EXPECT_EQ(MessageOf([&] { r.LoadFromStream(m); }), "Error reading Length: Invalid stream format");
  r.SetLength(100000);  // outside a stream read any length goes
  EXPECT_EQ(r.Length(), 100000);

  TSpectrum spectrum(nullptr);
  spectrum.SetLength(100000);
  spectrum.SetDesigning(true);
  TMemoryStream sm;
  spectrum.SaveToStream(sm);
  sm.SetPosition(0);
  TSpectrum rs(nullptr);
  EXPECT_EQ(MessageOf([&] { rs.LoadFromStream(sm); }), "Error reading Length: Invalid stream format");
  // The failed read leaves the spectrum at its default length of 64.
  EXPECT_EQ(rs.Length(), 64);
}
