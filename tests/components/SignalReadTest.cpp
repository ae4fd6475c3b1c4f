#include "components/FileSignal.h"
#include "tests/components/FileSignalTestUtil.h"
#include "tests/platform/TempFolder.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <memory>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

class SignalReadTest : public ::testing::Test {
protected:
  // A ".dbn" file of one record holding 0, 1, ..., Count - 1 at 1000 Hz.
  std::string RampFile(int Count) {
    const std::string name = Temp.File("ramp.dbn");
    std::string bytes = Bytes(int32_t(Count)) + Bytes(Count / 1000.0);
    for (int i = 0; i < Count; ++i) bytes += Bytes(double(i));
    WriteBytes(name, bytes);
    return name;
  }
  // A reader of frames of 4 values, opened on Bytes written to the file Name.
  TSignalRead& OpenWritten(const char* Name, const std::string& Bytes) {
    const std::string name = Temp.File(Name);
    WriteBytes(name, Bytes);
    Opened = std::make_unique<TSignalRead>(nullptr);
    Opened->SetFileName(name);
    Opened->SetLength(4);
    Opened->OpenFile();
    return *Opened;
  }
  std::unique_ptr<TSignalRead> Opened;
  // The first sample of each frame the pulls deliver, and whether each pull answered true.
  std::vector<std::pair<double, bool>> Pulls(TSignalRead& R, int Count) {
    std::vector<std::pair<double, bool>> frames;
    for (int i = 0; i < Count; ++i) {
      const bool more = R.Pull();
      frames.emplace_back(R.Data()->Values()[0], more);
    }
    return frames;
  }
  TempFolder Temp;
  TSignalRead Reader{nullptr};
};

TEST_F(SignalReadTest, UnknownExtensionRaisesAndKeepsTheName) {
  Reader.SetFileName(Temp.File("a.dat"));
  EXPECT_EQ(MessageOf([&] { Reader.SetFileName(Temp.File("b.xyz")); }), "Unknown file file format extension: .xyz");
  EXPECT_EQ(Reader.FileName(), Temp.File("a.dat"));
  Reader.SetFileName(Temp.File("C.WAV"));
  EXPECT_EQ(Reader.FileFormat(), ffWav);
  Reader.SetScaleFactor(0);
  EXPECT_EQ(Reader.ScaleFactor(), 1);
}

TEST_F(SignalReadTest, DialogFilter) {
  EXPECT_EQ(SignalDialogFilter,
            "Binary multi precision records (*.dat)|*.dat|Multi record ASCII (*.sgl)|*.sgl|Binary single precision "
            "records (*.bin)|*.bin|Binary double precision records (*.dbn)|*.dbn|Single column ASCII (*.sfs)|*.sfs|"
            "Two column ASCII (*.asc)|*.asc|Windows PCM (*.wav)|*.wav|All files (*.*)|*.*");
}

// Frames of 256 from a record of 1000: the fourth comes zero-padded, the fifth pull is the end of
// data and leaves the fourth frame in place.
TEST_F(SignalReadTest, FramesWithoutLoop) {
  Reader.SetFileName(RampFile(1000));
  Reader.SetLength(256);
  Reader.OpenFile();
  EXPECT_EQ(Reader.RecordLength(), 1000);
  EXPECT_EQ(Reader.MaxFrames(), 2);  // trunc(744 / 256)
  EXPECT_DOUBLE_EQ(Reader.SamplingFrequency(), 1000);
  const auto frames = Pulls(Reader, 5);
  EXPECT_EQ(frames, (std::vector<std::pair<double, bool>>{
                        {0, true}, {256, true}, {512, true}, {768, true}, {768, false}}));
  EXPECT_EQ(Reader.Data()->Values()[231], 999);
  EXPECT_EQ(Reader.Data()->Values()[232], 0);
  EXPECT_FALSE(Reader.FileIsOpen());
  // The next pull opens the file again and starts at 0.
  EXPECT_TRUE(Reader.Pull());
  EXPECT_EQ(Reader.Data()->Values()[0], 0);
}

TEST_F(SignalReadTest, FramesWithLoopNeverEnd) {
  Reader.SetFileName(RampFile(1000));
  Reader.SetLength(256);
  Reader.SetLoop(true);
  const auto frames = Pulls(Reader, 6);
  EXPECT_EQ(frames, (std::vector<std::pair<double, bool>>{
                        {0, true}, {256, true}, {512, true}, {0, true}, {256, true}, {512, true}}));
}

TEST_F(SignalReadTest, OverlapAndFrameNumbers) {
  Reader.SetFileName(RampFile(1000));
  Reader.SetLength(256);
  Reader.SetOverlappingPercent(50);
  EXPECT_EQ(Reader.OverlappingSamples(), 128);
  const auto frames = Pulls(Reader, 3);
  EXPECT_EQ(frames[1].first, 128);
  EXPECT_EQ(frames[2].first, 256);
  Reader.SetOverlappingPercent(30);
  for (int k : {1, 2, 3, 4, 5}) {
    Reader.SetFrameNumber(k);
    EXPECT_EQ(Reader.FrameNumber(), k);
    EXPECT_EQ(Reader.RecordPosition(), static_cast<int>(256 * 0.7 * k));
  }
  // A step of 0 (100 %) still moves by one sample.
  Reader.SetOverlappingPercent(100);
  Reader.FirstFrame();
  EXPECT_EQ(Reader.RecordPosition(), 1);
}

TEST_F(SignalReadTest, ScaleFactorAndPositionEvent) {
  Reader.SetFileName(RampFile(10));
  Reader.SetLength(4);
  Reader.SetScaleFactor(2);
  int fired = 0;
  Reader.OnRecordPositionChange = [&](TObject*) { ++fired; };
  Reader.SetRecordPosition(3);
  EXPECT_EQ(DataOf(Reader), (std::vector<double>{6, 8, 10, 12}));
  EXPECT_EQ(fired, 1);
  EXPECT_DOUBLE_EQ(Reader.RecordTimePosition(), 0.003);
  // Past the end the frame is zero.
  Reader.SetRecordPosition(50);
  EXPECT_EQ(Reader.RecordPosition(), 10);
  EXPECT_EQ(DataOf(Reader), (std::vector<double>{0, 0, 0, 0}));
}

TEST_F(SignalReadTest, BinRecordsAndRecordNumbers) {
  const std::string name = Temp.File("two.bin");
  std::string bytes = Bytes(int32_t(3)) + Bytes(0.003);
  for (float x : {1.f, 2.f, 3.f}) bytes += Bytes(x);
  ASSERT_EQ(bytes.size(), 24u);  // record 1 starts at byte 24
  bytes += Bytes(int32_t(5)) + Bytes(0.01);
  for (float x : {4.f, 5.f, 6.f, 7.f, 8.f}) bytes += Bytes(x);
  WriteBytes(name, bytes);
  Reader.SetFileName(name);
  Reader.SetRecordNumber(1);  // closed: no effect
  EXPECT_EQ(Reader.RecordNumber(), 0);
  Reader.SetLength(4);
  Reader.OpenFile();
  EXPECT_EQ(Reader.NumberOfRecords(), 2);
  EXPECT_EQ(Reader.RecordLength(), 3);
  EXPECT_EQ(Reader.Precision(), prSingle);
  Reader.SetRecordNumber(7);  // clamped to the last record
  EXPECT_EQ(Reader.RecordNumber(), 1);
  EXPECT_EQ(Reader.RecordLength(), 5);
  EXPECT_DOUBLE_EQ(Reader.SamplingFrequency(), 500);
  Reader.SetRecordPosition(0);
  EXPECT_EQ(DataOf(Reader), (std::vector<double>{4, 5, 6, 7}));
  Reader.SetFraming(frAcrossAllRecords);
  EXPECT_EQ(Reader.MaxFrames(), 2);
  Reader.SetFrameNumber(0);
  EXPECT_EQ(Reader.RecordNumber(), 0);
  EXPECT_EQ(DataOf(Reader), (std::vector<double>{1, 2, 3, 0}));
}

// Opening positions record 0 with its header, also on a fresh reader.
TEST_F(SignalReadTest, DatOpensOnRecordZero) {
  const std::string name = Temp.File("rec.dat");
  std::string bytes = DatHeader(4, 8000, prSmallInt, 0, 2);
  for (int16_t x : {1, -1, 2, -2}) bytes += Bytes(x);
  bytes += DatHeader(2, 100, prDouble, 1, 1) + Bytes(1.0) + Bytes(2.0) + Bytes(3.0) + Bytes(4.0);
  WriteBytes(name, bytes);
  Reader.SetFileName(name);
  Reader.SetLength(4);
  Reader.OpenFile();
  EXPECT_EQ(Reader.NumberOfRecords(), 2);
  EXPECT_EQ(Reader.RecordLength(), 2);
  EXPECT_EQ(Reader.ChannelCount(), 2);
  EXPECT_DOUBLE_EQ(Reader.SamplingFrequency(), 8000);
  EXPECT_EQ(Reader.Precision(), prSmallInt);
  Reader.SetRecordPosition(0);
  EXPECT_EQ(DataOf(Reader), (std::vector<double>{1, -1, 2, -2}));
  Reader.SetRecordNumber(1);
  EXPECT_TRUE(Reader.Complex());
  EXPECT_EQ(Reader.ChannelCount(), 1);
  Reader.SetRecordPosition(0);
  EXPECT_EQ(DataOf(Reader), (std::vector<double>{1, 2, 3, 4, 0, 0, 0, 0}));
}

TEST_F(SignalReadTest, WavEightAndSixteenBits) {
  const std::string eight = Temp.File("eight.wav");
  WriteBytes(eight, WavImage(1, 1, 8000, 8, std::string("\x00\x80\xff", 3)));
  Reader.SetFileName(eight);
  Reader.SetLength(4);
  Reader.SetRecordPosition(0);
  EXPECT_EQ(DataOf(Reader), (std::vector<double>{-128, 0, 127, 0}));
  EXPECT_EQ(Reader.Precision(), prByte);
  const std::string sixteen = Temp.File("sixteen.wav");
  WriteBytes(sixteen, WavImage(1, 2, 44100, 16, Bytes(int16_t(-32768)) + Bytes(int16_t(7))));
  Reader.SetFileName(sixteen);
  Reader.SetRecordPosition(0);
  EXPECT_EQ(Reader.ChannelCount(), 2);
  EXPECT_EQ(Reader.RecordLength(), 1);
  EXPECT_EQ(DataOf(Reader), (std::vector<double>{-32768, 7, 0, 0}));
}

// A file longer than the reader's read-ahead (256 KB): frames read in order across its windows, then
// back and forth and across a window's edge, each hold the samples of their position.
TEST_F(SignalReadTest, WavFramesAcrossReadAheadWindows) {
  const int count = 300001;
  auto sample = [](int i) { return static_cast<int16_t>(int64_t{i} * 7919 % 65536 - 32768); };
  std::string data;
  for (int i = 0; i < count; ++i) data += Bytes(sample(i));
  const std::string name = Temp.File("long.wav");
  WriteBytes(name, WavImage(1, 1, 48000, 16, data));
  const int length = 3000;
  Reader.SetFileName(name);
  Reader.SetLength(length);
  auto expectFrameAt = [&](int pos) {
    SCOPED_TRACE(pos);
    const std::vector<double> got = DataOf(Reader);
    for (int k = 0; k < length; ++k) ASSERT_EQ(got[static_cast<size_t>(k)], pos + k < count ? sample(pos + k) : 0) << k;
  };
  for (int pos = 0; pos < count; pos += length) {
    ASSERT_TRUE(Reader.Pull());
    expectFrameAt(pos);
  }
  for (int pos : {131000, 0, (1 << 17) - 1500, 250000, 100, count - 10}) {
    Reader.SetRecordPosition(pos);
    expectFrameAt(pos);
  }
}

// Chunks are found behind others, and three channels stay three.
TEST_F(SignalReadTest, WavChunksAnywhereAndThreeChannels) {
  const std::string name = Temp.File("three.wav");
  std::string data;
  for (int16_t x : {1, 2, 3, 4, 5, 6}) data += Bytes(x);
  WriteBytes(name, WavImage(1, 3, 1000, 16, data, "junk" + Bytes(uint32_t(3)) + "abc" + '\0'));
  Reader.SetFileName(name);
  Reader.SetLength(6);
  Reader.SetRecordPosition(0);
  EXPECT_EQ(Reader.ChannelCount(), 3);
  EXPECT_EQ(Reader.RecordLength(), 2);
  EXPECT_EQ(DataOf(Reader), (std::vector<double>{1, 2, 3, 4, 5, 6}));
}

// Samples keep the file's scale; FullScale says what a full-scale sample is in it (2^(bits - 1)
// for PCM, 1 for float), so a player can take each file to its own scale. The file's most negative
// sample is -FullScale; formats without a full scale answer 0.
TEST_F(SignalReadTest, WavFullScaleOfEveryPrecision) {
  struct Case {
    const char* Name;
    uint16_t Tag;
    uint16_t Bits;
    std::string MostNegative;
    double FullScale;
  };
  const std::vector<Case> cases = {
      {"8.wav", 1, 8, std::string(1, '\0'), 128},
      {"16.wav", 1, 16, Bytes(int16_t(-32768)), 32768},
      {"24.wav", 1, 24, std::string("\x00\x00\x80", 3), 8388608},
      {"32.wav", 1, 32, Bytes(int32_t(INT32_MIN)), 2147483648.0},
      {"f32.wav", 3, 32, Bytes(-1.0f), 1},
      {"f64.wav", 3, 64, Bytes(-1.0), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string name = Temp.File(c.Name);
    WriteBytes(name, WavImage(c.Tag, 1, 8000, c.Bits, c.MostNegative));
    TSignalRead reader(nullptr);
    reader.SetFileName(name);
    reader.SetLength(1);
    reader.SetRecordPosition(0);
    EXPECT_EQ(reader.FullScale(), c.FullScale);
    EXPECT_EQ(DataOf(reader), std::vector<double>{-c.FullScale});
  }
  const std::string asc = Temp.File("values.asc");
  WriteBytes(asc, "0\t1.5\n0.1\t-2\n");
  TSignalRead reader(nullptr);
  reader.SetFileName(asc);
  reader.OpenFile();
  EXPECT_EQ(reader.FullScale(), 0);
}

// An extensible format (tag 0xFFFE) reads as the PCM or float format its sub-format names.
TEST_F(SignalReadTest, WavExtensibleReadsLikeItsSubFormat) {
  struct Case {
    const char* Name;
    uint16_t SubTag;
    uint16_t Bits;
    std::string Data;
    TPrecision Precision;
  } cases[] = {
      {"pcm.wav", 1, 16, Bytes(int16_t(-32768)) + Bytes(int16_t(7)) + Bytes(int16_t(1)) + Bytes(int16_t(-2)), prSmallInt},
      {"float.wav", 3, 32, Bytes(0.5f) + Bytes(-1.25f) + Bytes(3.f) + Bytes(-4.f), prSingle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string name = Temp.File(c.Name);
    WriteBytes(name, WavImage(0xFFFE, 2, 48000, c.Bits, c.Data, "", ExtensibleFmt(c.Bits, c.SubTag)));
    TSignalRead reader(nullptr);
    reader.SetFileName(name);
    reader.SetLength(4);
    reader.SetRecordPosition(0);
    EXPECT_EQ(reader.ChannelCount(), 2);
    EXPECT_EQ(reader.RecordLength(), 2);
    EXPECT_EQ(reader.Precision(), c.Precision);
    EXPECT_DOUBLE_EQ(reader.SamplingFrequency(), 48000);
    const std::vector<double> want =
        c.SubTag == 1 ? std::vector<double>{-32768, 7, 1, -2} : std::vector<double>{0.5, -1.25, 3, -4};
    EXPECT_EQ(DataOf(reader), want);
  }
}

TEST_F(SignalReadTest, TextFormats) {
  const std::string asc = Temp.File("a.asc");
  WriteBytes(asc, "0\t1.5\r\n0.1 -2\n0.2\t 3+1i\n");
  Reader.SetFileName(asc);
  Reader.SetLength(3);
  Reader.SetRecordPosition(0);
  EXPECT_DOUBLE_EQ(Reader.SamplingFrequency(), 10);
  EXPECT_EQ(Reader.RecordLength(), 3);
  EXPECT_TRUE(Reader.Complex());
  EXPECT_EQ(DataOf(Reader), (std::vector<double>{1.5, 0, -2, 0, 3, 1}));

  const std::string sgl = Temp.File("a.sgl");
  WriteBytes(sgl, "2\r\n0.5\r\n1;2\r\n3\r\n1.5\r\n4;5;6\r\n");
  Reader.SetFileName(sgl);
  Reader.OpenFile();
  EXPECT_EQ(Reader.NumberOfRecords(), 2);
  Reader.SetRecordNumber(1);
  Reader.SetRecordPosition(0);
  EXPECT_DOUBLE_EQ(Reader.SamplingFrequency(), 2);
  EXPECT_EQ(DataOf(Reader), (std::vector<double>{4, 5, 6}));

  const std::string sfs = Temp.File("a.sfs");
  WriteBytes(sfs, "3\r\n0.75\r\n\r\n7\r\n8\r\n9\r\n");
  Reader.SetFileName(sfs);
  Reader.SetLength(4);
  Reader.SetRecordPosition(1);
  EXPECT_DOUBLE_EQ(Reader.SamplingFrequency(), 4);
  EXPECT_EQ(DataOf(Reader), (std::vector<double>{8, 9, 0, 0}));
}

// Bad files raise a clear message and leave the reader as it was.
TEST_F(SignalReadTest, BadFilesRaiseAndKeepTheReader) {
  Reader.SetFileName(RampFile(1000));
  Reader.SetLength(8);
  Reader.OpenFile();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* Name;
    std::string Bytes;
    const char* Message;
  } cases[] = {
      {"short.dat", DatHeader(10, 100, prDouble, 0, 1).substr(0, 20), "record 0 is truncated"},
      {"nan.dat", DatHeader(1, nan, prDouble, 0, 1) + Bytes(1.0), "record 0 has a bad sampling frequency"},
      {"neg.dat", DatHeader(-1, 100, prDouble, 0, 1), "record 0 has a negative value count"},
      {"prec.dat", DatHeader(1, 100, 12, 0, 1) + Bytes(1.0), "record 0 has a bad precision"},
      {"chan.dat", DatHeader(1, 100, prDouble, 0, 0) + Bytes(1.0), "record 0 has a bad channel count"},
      {"divide.dat", DatHeader(8, 100, prByte, 0, 0x7fffffff) + std::string(8, 'x'), "record 0 has a bad channel count"},
      {"three.dat", DatHeader(8, 100, prByte, 0, 3) + std::string(8, 'x'), "record 0 has a bad channel count"},
      {"short.bin", Bytes(int32_t(1)) + Bytes(1.0f), "record 0 is truncated"},
      {"time.dbn", Bytes(int32_t(1)) + Bytes(-1.0) + Bytes(1.0), "record 0 has a bad record time"},
      // Record times too small for their counts: the sampling frequency would be infinite.
      {"rate.dbn", Bytes(int32_t(1)) + Bytes(1e-320) + Bytes(1.0), "record 0 has a bad sampling frequency"},
      {"rate.bin", Bytes(int32_t(2)) + Bytes(1e-310) + Bytes(1.f) + Bytes(2.f), "record 0 has a bad sampling frequency"},
      {"rate.sgl", "1\r\n1e-320\r\n5\r\n", "record 0 has a bad sampling frequency"},
      {"rate.sfs", "1\r\n1e-320\r\n\r\n5\r\n", "the record has a bad sampling frequency"},
      {"rate.asc", "0 1\r\n1e-320 2\r\n", "the first two times give a bad sampling frequency"},
      {"empty.dat", "", "empty.dat: Record number: 0 not found!"},
      {"count.sfs", "x\r\n1\r\n\r\n", "line 1: 'x' is not a value count"},
      {"short.sfs", "3\r\n1\r\n\r\n1\r\n", "holds 1 of 3 values"},
      {"one.asc", "0 1\r\n", "the first two times give no sampling frequency"},
      {"magic.wav", "RIFX" + Bytes(uint32_t(4)) + "WAVE", "magic.wav: not a RIFF/WAVE file (Error in mmIoDescend!)"},
      {"nofmt.wav", "RIFF" + Bytes(uint32_t(4)) + "WAVE", "nofmt.wav: no format chunk (Error in mmIoDescend!)"},
      {"adpcm.wav", WavImage(2, 1, 8000, 4, "ab"), "The file is not uncompressed Windows PCM file!"},
      {"bits.wav", WavImage(1, 1, 8000, 12, "ab"), "The file is not uncompressed Windows PCM file!"},
      {"adpcmx.wav", WavImage(0xFFFE, 1, 8000, 4, "ab", "", ExtensibleFmt(4, 2)),
       "The file is not uncompressed Windows PCM file!"},
      {"guid.wav", WavImage(0xFFFE, 1, 8000, 16, "ab", "", ExtensibleFmt(16, 1, std::string(14, '\x01'))),
       "The file is not uncompressed Windows PCM file!"},
      {"shortx.wav", WavImage(0xFFFE, 1, 8000, 16, "ab"), "The file is not uncompressed Windows PCM file!"},
      {"rate.wav", WavImage(1, 1, 0, 16, "ab"), "Error reading wav file: bad format chunk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string name = Temp.File(c.Name);
    WriteBytes(name, c.Bytes);
    TSignalRead reader(nullptr);
    reader.SetFileName(RampFile(1000));
    reader.SetLength(8);
    reader.OpenFile();
    reader.SetFileName(name);
    const std::string message = MessageOf([&] { reader.OpenFile(); });
    EXPECT_NE(message.find(c.Message), std::string::npos) << message;
    EXPECT_FALSE(reader.FileIsOpen());
    EXPECT_EQ(reader.RecordLength(), 1000);
    EXPECT_DOUBLE_EQ(reader.SamplingFrequency(), 1000);
    // A pull reports the same failure instead of delivering stale data.
    EXPECT_NE(MessageOf([&] { reader.Pull(); }).find(c.Message), std::string::npos);
  }
  Reader.SetFileName(Temp.File("missing.dat"));
  EXPECT_EQ(MessageOf([&] { Reader.OpenFile(); }), "File not found: " + Temp.File("missing.dat"));
  EXPECT_EQ(MessageOf([&] { Reader.Pull(); }), "File not found: " + Temp.File("missing.dat"));
}

// A file cut short behind whole records opens with them; the last record has the whole samples
// that are there, and FileDamage says what is missing.
TEST_F(SignalReadTest, CutShortFilesKeepTheirWholeRecords) {
  std::string dat;
  const auto shorts = [](std::vector<int16_t> Values) {
    std::string b;
    for (int16_t x : Values) b += Bytes(x);
    return b;
  };
  for (int16_t r = 0; r < 3; ++r) dat += DatHeader(4, 100, prSmallInt, 0, 2) + shorts({r, int16_t(-r), r, int16_t(-r)});
  std::string bin;
  for (int r = 0; r < 3; ++r) bin += Bytes(int32_t(2)) + Bytes(0.2) + Bytes(float(r)) + Bytes(float(r));
  struct Case {
    const char* Name;
    std::string Bytes;
    int Records;
    int LastLength;                 // samples per channel of the last record
    double LastTime;                // its duration in seconds
    std::vector<double> LastFrame;  // its first 4 values (zero behind its end)
    const char* Damage;
  } cases[] = {
      // A writer killed inside a block of 6 values of 2 channels: 2 whole samples and half of one.
      {"block.dat", dat + DatHeader(6, 100, prSmallInt, 0, 2) + shorts({7, 8, 9, 10, 11}), 4, 2, 0.02, {7, 8, 9, 10}, "record 3 is cut short: it holds 4 of 6 values"},
      // Bytes behind the last record that make no header (an old writer killed before its count).
      {"tail.dat", dat + std::string(7, '\x01'), 3, 2, 0.02, {2, -2, 2, -2}, "record 3 is truncated"},
      {"junk.dat", dat + DatHeader(1, 100, 77, 0, 1) + Bytes(1.0), 3, 2, 0.02, {2, -2, 2, -2},
       "record 3 has a bad precision"},
      // A header whose values never came.
      {"header.dat", dat + DatHeader(4, 100, prDouble, 0, 1), 4, 0, 0, {0, 0, 0, 0},
       "record 3 is cut short: it holds 0 of 4 values"},
      // ".bin": 3 of 5 values at 10 Hz keep the sampling frequency, so the record lasts 0.3 s.
      {"block.bin", bin + Bytes(int32_t(5)) + Bytes(0.5) + Bytes(1.f) + Bytes(2.f) + Bytes(3.f) + std::string(2, 'x'),
       4, 3, 0.3, {1, 2, 3, 0}, "record 3 is cut short: it holds 3 of 5 values"},
      {"tail.bin", bin + Bytes(int32_t(5)), 3, 2, 0.2, {2, 2, 0, 0}, "record 3 is truncated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TSignalRead& reader = OpenWritten(c.Name, c.Bytes);
    EXPECT_EQ(reader.NumberOfRecords(), c.Records);
    EXPECT_NE(reader.FileDamage().find(c.Damage), std::string::npos) << reader.FileDamage();
    reader.SetRecordNumber(1);
    reader.SetRecordPosition(0);
    EXPECT_EQ(DataOf(reader)[0], 1);
    reader.SetRecordNumber(c.Records - 1);
    EXPECT_EQ(reader.RecordLength(), c.LastLength);
    EXPECT_NEAR(reader.RecordTime(), c.LastTime, 1e-12);
    reader.SetRecordPosition(0);
    EXPECT_EQ(DataOf(reader), c.LastFrame);
  }
  // A whole file has no damage.
  WriteBytes(Temp.File("whole.dat"), dat);
  Reader.SetFileName(Temp.File("whole.dat"));
  Reader.OpenFile();
  EXPECT_EQ(Reader.FileDamage(), "");
}

// ".sgl" records are appended, so a writer stopped while appending leaves the last record cut
// short: it is left out, the records before it open, and FileDamage says what is missing. Here
// three whole records of 4 values and a fourth cut inside its values.
TEST_F(SignalReadTest, SglCutShortOpensWithItsWholeRecords) {
  std::string whole;
  for (int r = 0; r < 3; ++r) {
    const int v = 100 * r;
    whole += "4\r\n5e-04\r\n" + std::to_string(v) + ";" + std::to_string(v + 1) + ";" + std::to_string(v + 2) + ";" +
             std::to_string(v + 3) + "\r\n";
  }
  struct Case {
    const char* Name;
    std::string Bytes;
    int Records;
    const char* Damage;  // empty: none
  } cases[] = {
      // The bytes a full disk left of a fourth append.
      {"values.sgl", whole + "4\r\n5e-04\r\n300;30", 3,
       "record 3 is cut short: its last line has no line break, and record 3 holds 2 values, not 4"},
      {"number.sgl", whole + "4\r\n5e-04\r\n300;301;302;3e", 3, "record 3 is cut short: its last line has no line break, and '3e' is not a number"},
      {"count.sgl", whole + "4", 3, "record 3 is cut short: it has 1 of its 3 lines"},
      {"time.sgl", whole + "4\r\n5e-0", 3, "record 3 is cut short: it has 2 of its 3 lines"},
      {"break.sgl", whole + "4\r\n5e-04\r\n", 3, "record 3 is cut short: it has 2 of its 3 lines"},
      // All the values there, but no line break: a file made by hand, or a last value cut short.
      {"last.sgl", whole + "4\r\n5e-04\r\n300;301;302;30", 4,
       "the last line has no line break: the last value of record 3 may be cut short"},
      {"whole.sgl", whole, 3, ""},
      {"blank.sgl", whole + "\r\n", 3, ""},
      // Blank lines behind the last record make no record, however many there are.
      {"blank3.sgl", whole + "\r\n\r\n\r\n", 3, ""},
      {"blank7.sgl", whole + "\r\n \r\n\t\r\n\n\r\n\r\n  \r\n", 3, ""},
      {"blank6.sgl", whole + "\r\n\r\n\r\n\r\n\r\n ", 3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TSignalRead& reader = OpenWritten(c.Name, c.Bytes);
    EXPECT_EQ(reader.NumberOfRecords(), c.Records);
    EXPECT_EQ(reader.FileDamage(), c.Damage[0] ? Temp.File(c.Name) + ": " + c.Damage : "");
    reader.SetRecordNumber(2);
    reader.SetRecordPosition(0);
    EXPECT_EQ(DataOf(reader), (std::vector<double>{200, 201, 202, 203}));
    EXPECT_DOUBLE_EQ(reader.SamplingFrequency(), 8000);
  }
}

// A ".bin" or ".dbn" sampling frequency is the header's count over its record time. When the file
// does not hold that count (a damaged header, or a text file read as ".bin"), FileDamage says the
// frequency comes from it.
TEST_F(SignalReadTest, RateFromACountTheFileDoesNotHoldIsTold) {
  std::string six;
  for (int i = 0; i < 6; ++i) six += Bytes(float(i));
  const std::string text = "4\r\n5e-04\r\n0;1;2;3\r\n4\r\n5e-04\r\n100;101;102;103\r\n";
  struct Case {
    const char* Name;
    std::string Bytes;
    double Frequency;
    const char* Damage;
  } cases[] = {
      // 2^31 - 1 values in 6 ms: 357.9 GHz, of which the file holds 6 values.
      {"count.bin", Bytes(int32_t(2147483647)) + Bytes(0.006) + six, 2147483647 / 0.006,
       "record 0 is cut short: it holds 6 of 2147483647 values, and its sampling frequency of 3.57914e+11 Hz comes "
       "from that count of 2147483647 values, which the file does not hold"},
      // The first 4 bytes "4\r\n5" read as the count 889851188, the next 8 as 1.3267e-23 s.
      {"text.bin", text, 889851188 / 1.3267368199671138e-23,
       "record 0 is cut short: it holds 8 of 889851188 values, and its sampling frequency of 6.70707e+31 Hz comes "
       "from that count of 889851188 values, which the file does not hold"},
      // A ".dat" record stores its frequency: nothing comes from the count.
      {"count.dat", DatHeader(1000, 100, prSingle, 0, 1) + six, 100, "record 0 is cut short: it holds 6 of 1000 values"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string name = Temp.File(c.Name);
    WriteBytes(name, c.Bytes);
    TSignalRead reader(nullptr);
    reader.SetFileName(name);
    reader.OpenFile();
    EXPECT_DOUBLE_EQ(reader.SamplingFrequency(), c.Frequency);
    EXPECT_EQ(reader.FileDamage(), name + ": " + c.Damage);
  }
}

// Settings stream; loading positions nothing (the file opens with the first pull).
TEST_F(SignalReadTest, SettingsStream) {
  Reader.SetFileName(RampFile(1000));
  Reader.SetLength(100);
  Reader.SetLoop(true);
  Reader.SetScaleFactor(0.5);
  Reader.SetOverlappingPercent(20);
  Reader.SetRecordPosition(300);
  TMemoryStream stream;
  Reader.SaveToStream(stream);
  stream.SetPosition(0);
  TSignalRead loaded(nullptr);
  loaded.LoadFromStream(stream);
  EXPECT_EQ(loaded.FileName(), Reader.FileName());
  EXPECT_EQ(loaded.FileFormat(), ffDbn);
  EXPECT_TRUE(loaded.Loop());
  EXPECT_EQ(loaded.ScaleFactor(), 0.5);
  EXPECT_EQ(loaded.OverlappingSamples(), 20);
  EXPECT_FALSE(loaded.FileIsOpen());
  ASSERT_TRUE(loaded.Pull());
  EXPECT_EQ(loaded.Data()->Values()[1], 0.5);
}

// OverlappingPercent comes back exactly, though OverlappingSamples (rounded) is read after it.
TEST_F(SignalReadTest, OverlapRoundTripsExactly) {
  for (double percent : {30.0, 25.0, 33.3, 0.1}) {
    SCOPED_TRACE(percent);
    TSignalRead reader(nullptr);
    reader.SetLength(4096);
    reader.SetOverlappingPercent(percent);
    TMemoryStream stream;
    reader.SaveToStream(stream);
    stream.SetPosition(0);
    TSignalRead loaded(nullptr);
    loaded.LoadFromStream(stream);
    EXPECT_EQ(loaded.OverlappingPercent(), percent);
    EXPECT_EQ(loaded.OverlappingSamples(), reader.OverlappingSamples());
  }
}

// A load that fails (here: its stream cut short) leaves the reader exactly as it was: settings,
// frame, position and open file, with its file there or missing.
TEST_F(SignalReadTest, FailedLoadLeavesTheReaderAsItWas) {
  for (bool present : {true, false}) {
    SCOPED_TRACE(present ? "file present" : "file missing");
    TSignalRead reader(nullptr);
    reader.SetFileName(present ? RampFile(1000) : Temp.File("gone.dbn"));
    reader.SetTag(7);
    reader.SetLength(100);
    reader.SetSamplingFrequency(500);
    reader.SetLoop(true);
    reader.SetScaleFactor(0.5);
    reader.SetOverlappingPercent(25);
    if (present) reader.SetRecordPosition(300);
    TMemoryStream before;
    reader.SaveToStream(before);
    const std::vector<double> frame = DataOf(reader);
    const int position = reader.RecordPosition();

    TSignalRead other(nullptr);
    other.SetFileName(RampFile(1000));
    other.SetLength(64);
    other.SetOverlappingPercent(10);
    TMemoryStream stream;
    other.SaveToStream(stream);
    for (int64_t cut : {stream.Size() / 2, stream.Size() - 3}) {
      SCOPED_TRACE(cut);
      TMemoryStream damaged;
      damaged.WriteBuffer(stream.Memory(), static_cast<int>(cut));
      damaged.SetPosition(0);
      EXPECT_THROW(reader.LoadFromStream(damaged), Exception);
      EXPECT_EQ(reader.FileIsOpen(), present);
      EXPECT_EQ(reader.RecordPosition(), position);
      EXPECT_EQ(reader.OverlappingPercent(), 25);
      EXPECT_EQ(reader.Tag(), 7);
      EXPECT_EQ(DataOf(reader), frame);
      TMemoryStream after;
      reader.SaveToStream(after);
      EXPECT_TRUE(after.Size() == before.Size() && std::memcmp(after.Memory(), before.Memory(), after.Size()) == 0);
    }
    // The open file still reads on from where it was.
    if (present) {
      ASSERT_TRUE(reader.Pull());
      EXPECT_EQ(reader.Data()->Values()[0], 0.5 * position);
    }
  }
}

TEST_F(SignalReadTest, ListMakesReaders) {
  TSignalReadList list(nullptr);
  list.SetCount(2);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list[1]->ClassName(), "TSignalRead");
  EXPECT_THROW(list.SetItems(0, nullptr), ENoOperation);
  EXPECT_NE(GetClass("TSignalRead"), nullptr);
}

}  // namespace
