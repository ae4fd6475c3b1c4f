#include "components/FileSignal.h"
#include "platform/vcl/FloatText.h"
#include "tests/components/FileSignalTestUtil.h"
#include "tests/platform/TempFolder.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <limits>

#include <sys/resource.h>

namespace {

class SignalWriteTest : public ::testing::Test {
protected:
  SignalWriteTest() { Writer.SetInput(&Source); }
  // Pulls one block of Values through the writer.
  void Push(const std::vector<double>& Values, double Fs = 1000, int Channels = 1) {
    Fill(Source, Values, Fs, Channels);
    ASSERT_TRUE(Writer.Pull());
  }
  TempFolder Temp;
  TSignal Source{nullptr};
  TSignalWrite Writer{nullptr};
};

// Three blocks of 256 make one record whose count is 768.
TEST_F(SignalWriteTest, DatRecordThroughAChain) {
  const std::string name = Temp.File("chain.dat");
  Writer.SetFileName(name);
  for (int b = 0; b < 3; ++b) Push(Ramp(256, 256 * b), 500);
  Writer.CloseFile();
  std::string expected = DatHeader(768, 500, prDouble, 0, 1);
  for (double x : Ramp(768)) expected += Bytes(x);
  EXPECT_EQ(FileBytes(name), expected);
  TSignalRead reader(nullptr);
  reader.SetFileName(name);
  reader.OpenFile();
  EXPECT_EQ(reader.RecordLength(), 768);
}

// Integer precisions round by Rounding and saturate.
TEST_F(SignalWriteTest, DatRoundingAndSaturation) {
  struct Case {
    TRounding Rounding;
    int16_t Expected[4];
  } cases[] = {{rnTrunc, {1, -1, 32767, -32768}}, {rnTruncNeg, {1, -2, 32767, -32768}}, {rnRound, {2, -2, 32767, -32768}}};
  for (const Case& c : cases) {
    const std::string name = Temp.File("round.dat");
    Writer.SetFileName(name);
    Writer.SetPrecision(prSmallInt);
    Writer.SetRounding(c.Rounding);
    Fill(Source, {1.5, -1.5, 40000, -1e9}, 10);
    Writer.SaveRecord();
    Writer.CloseFile();
    std::string expected = DatHeader(4, 10, prSmallInt, 0, 1);
    for (int16_t x : c.Expected) expected += Bytes(x);
    EXPECT_EQ(FileBytes(name), expected) << c.Rounding;
    Writer.SetFileName("");
  }
}

// Two blocks of 100 at 1000 Hz: N = 200, record time 0.2 s, read back at 1000 Hz.
TEST_F(SignalWriteTest, BinBlocksPatchCountAndTime) {
  const std::string name = Temp.File("blocks.bin");
  Writer.SetFileName(name);
  Push(Ramp(100));
  // Readable after every block.
  EXPECT_EQ(FileBytes(name).substr(0, 12), Bytes(int32_t(100)) + Bytes(0.1));
  Push(Ramp(100, 100));
  Writer.CloseFile();
  const std::string bytes = FileBytes(name);
  ASSERT_EQ(bytes.size(), 12u + 800u);
  EXPECT_EQ(bytes.substr(0, 12), Bytes(int32_t(200)) + Bytes(200 * 0.001));
  EXPECT_EQ(bytes.substr(12 + 4 * 150, 4), Bytes(150.0f));
  TSignalRead reader(nullptr);
  reader.SetFileName(name);
  reader.OpenFile();
  EXPECT_DOUBLE_EQ(reader.SamplingFrequency(), 1000);
  EXPECT_EQ(reader.RecordLength(), 200);
}

// ".asc" from blocks of 4 at 10 Hz: times run on across blocks; "." whatever the separator.
TEST_F(SignalWriteTest, AscLinesAcrossBlocks) {
  const std::string name = Temp.File("a.asc");
  Writer.SetFileName(name);
  DecimalSeparator = ',';
  Push({0.5, 1, 2, 3}, 10);
  Push({4, 5, 6, 7}, 10);
  DecimalSeparator = '.';
  Writer.CloseFile();
  EXPECT_EQ(FileBytes(name),
            "0\t0.5\r\n0.1\t1\r\n0.2\t2\r\n0.3\t3\r\n0.4\t4\r\n0.5\t5\r\n0.6\t6\r\n0.7\t7\r\n");
  // SaveRecord and AppendRecord write their lines too.
  Writer.SetFileName(Temp.File("b.asc"));
  Writer.AppendRecord();
  EXPECT_EQ(FileBytes(Temp.File("b.asc")), "0\t4\r\n0.1\t5\r\n0.2\t6\r\n0.3\t7\r\n");
}

TEST_F(SignalWriteTest, SglRecordsOnlyWhole) {
  const std::string name = Temp.File("a.sgl");
  Writer.SetFileName(name);
  Fill(Source, {1, 2.5}, 4);
  EXPECT_EQ(MessageOf([&] { Writer.Pull(); }), "Block save not supported for this FileFormat!");
  Writer.CloseFile();
  Writer.AppendRecord();
  Fill(Source, {3}, 10);
  Writer.AppendRecord();
  EXPECT_EQ(FileBytes(name), "2\r\n0.5\r\n1;2.5\r\n1\r\n0.1\r\n3\r\n");
}

// ".bin", ".dbn", ".sfs", ".asc" and ".sgl" hold no channel count: two interleaved channels used to
// come back as one channel of twice the length. They are refused before the file is made; ".dat"
// keeps the count.
TEST_F(SignalWriteTest, FormatsWithoutAChannelCountRefuseSeveralChannels) {
  for (const char* ext : {".bin", ".dbn", ".sfs", ".asc", ".sgl"}) {
    SCOPED_TRACE(ext);
    const std::string name = Temp.File(std::string("stereo") + ext);
    Writer.SetFileName(name);
    Fill(Source, Ramp(8), 1000, 2);
    const std::string expected = std::string("ChannelCount = 2: a \"") + ext + "\" file holds one channel: demultiplex first";
    EXPECT_EQ(MessageOf([&] { Writer.SaveRecord(); }), expected);
    if (std::string(ext) != ".sgl") {
      EXPECT_EQ(MessageOf([&] { Writer.Pull(); }), expected);
    }
    Writer.CloseFile();
    EXPECT_FALSE(std::filesystem::exists(name));
  }
  const std::string name = Temp.File("stereo.dat");
  Writer.SetFileName(name);
  Push(Ramp(8), 1000, 2);
  Writer.CloseFile();
  TSignalRead reader(nullptr);
  reader.SetFileName(name);
  reader.OpenFile();
  EXPECT_EQ(reader.ChannelCount(), 2);
}

// AppendRecord puts a ".sgl" record behind the file's last whole record, which stays as it is;
// blank lines behind it go. A file whose last record is cut short, or whose last line has no line
// break (its last value may be cut short, whether a kill or a hand left it so), is refused and left
// as it is.
TEST_F(SignalWriteTest, SglAppendGoesBehindTheRecords) {
  struct Case {
    const char* Name;
    std::string Old;
    std::string New;      // empty: refused
    const char* Refusal;  // behind "Cannot append to a damaged file: <file>: "
  } cases[] = {
      {"whole.sgl", "1\r\n0.1\r\n7\r\n", "1\r\n0.1\r\n7\r\n2\r\n0.5\r\n1;2.5\r\n", ""},
      {"blank.sgl", "1\r\n0.1\r\n7\r\n\r\n  ", "1\r\n0.1\r\n7\r\n2\r\n0.5\r\n1;2.5\r\n", ""},
      {"blank3.sgl", "1\r\n0.1\r\n7\r\n\r\n\r\n\r\n", "1\r\n0.1\r\n7\r\n2\r\n0.5\r\n1;2.5\r\n", ""},
      {"blank5.sgl", "1\r\n0.1\r\n7\r\n\r\n\t\r\n \r\n\r\n\r\n", "1\r\n0.1\r\n7\r\n2\r\n0.5\r\n1;2.5\r\n", ""},
      {"blanks.sgl", "\r\n\r\n\r\n", "2\r\n0.5\r\n1;2.5\r\n", ""},
      {"lf.sgl", "1\n0.1\n7\n", "1\n0.1\n7\n2\r\n0.5\r\n1;2.5\r\n", ""},
      {"empty.sgl", "", "2\r\n0.5\r\n1;2.5\r\n", ""},
      {"hand.sgl", "1\n0.1\n7", "", "the last line has no line break: the last value of record 0 may be cut short"},
      {"cut.sgl", "1\r\n0.1\r\n7\r\n2\r\n0.5\r\n1", "",
       "record 1 is cut short: its last line has no line break, and record 1 holds 1 values, not 2"},
      {"lines.sgl", "1\r\n0.1\r\n7\r\n2\r\n", "", "record 1 is cut short: it has 1 of its 3 lines"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string name = Temp.File(c.Name);
    WriteBytes(name, c.Old);
    Writer.SetFileName(name);
    Fill(Source, {1, 2.5}, 4);
    const std::string message = MessageOf([&] { Writer.AppendRecord(); });
    if (c.New.empty()) {
      EXPECT_EQ(message, "Cannot append to a damaged file: " + name + ": " + c.Refusal);
      EXPECT_EQ(FileBytes(name), c.Old);
    } else {
      EXPECT_EQ(message, "");
      EXPECT_EQ(FileBytes(name), c.New);
    }
    EXPECT_FALSE(Writer.FileIsOpen());
  }
}

// Values that are not finite: the formats that hold them read them back as written. ".sfs", whose
// reader refuses them, refuses them before anything is written, naming the record and the value's
// index in it, so a good file under the name stays as it was; the blocks taken before a refused one
// make a file that reads back.
TEST_F(SignalWriteTest, NonFiniteValuesReadBackOrAreRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const std::vector<double> odd{1, nan, inf, -inf};
  for (const char* ext : {".dat", ".bin", ".dbn", ".sgl", ".asc"}) {
    SCOPED_TRACE(ext);
    const std::string name = Temp.File(std::string("odd") + ext);
    Writer.SetFileName(name);
    Fill(Source, odd, 4);
    Writer.AppendRecord();
    TSignalRead reader(nullptr);
    reader.SetFileName(name);
    reader.SetLength(4);
    reader.SetRecordPosition(0);
    const std::vector<double> read = DataOf(reader);
    ASSERT_EQ(read.size(), odd.size());
    for (size_t i = 0; i < odd.size(); ++i) EXPECT_TRUE(read[i] == odd[i] || (std::isnan(read[i]) && std::isnan(odd[i])));
  }
  const std::string name = Temp.File("good.sfs");
  Writer.SetFileName(name);
  Push({1, 2, 3});
  Writer.CloseFile();
  const std::string good = FileBytes(name);
  const auto refusal = [&](int Index, const char* Value) {
    return name + ": record 0, value " + std::to_string(Index) + " is " + Value +
           ": a \".sfs\" file holds finite numbers only";
  };
  Fill(Source, {5, 6, nan, 8}, 1000);
  EXPECT_EQ(MessageOf([&] { Writer.AppendRecord(); }), refusal(2, "NAN"));
  EXPECT_FALSE(Writer.FileIsOpen());
  Fill(Source, {-inf}, 1000);
  EXPECT_EQ(MessageOf([&] { Writer.SaveRecord(); }), refusal(0, "-INF"));
  Writer.CloseFile();
  EXPECT_EQ(FileBytes(name), good);
  // Through a chain: the second block is refused, the first is written.
  Push({5, 6, 7});
  Fill(Source, {8, inf}, 1000);
  EXPECT_EQ(MessageOf([&] { Writer.Pull(); }), refusal(4, "INF"));
  Writer.CloseFile();
  TSignalRead reader(nullptr);
  reader.SetFileName(name);
  reader.SetLength(3);
  reader.SetRecordPosition(0);
  EXPECT_EQ(reader.RecordLength(), 3);
  EXPECT_EQ(DataOf(reader), (std::vector<double>{5, 6, 7}));
}

// A ".wav" file holds one record: AppendFile is refused and the file is left as it is.
TEST_F(SignalWriteTest, WavRefusesAppendFile) {
  const std::string name = Temp.File("one.wav");
  Writer.SetFileName(name);
  Writer.SetPrecision(prSmallInt);
  Push({1, 2, 3}, 8000);
  Writer.CloseFile();
  const std::string old = FileBytes(name);
  ASSERT_FALSE(old.empty());
  const std::string refused = "AppendFile: a \".wav\" file holds one record, so nothing can be appended to " + name;
  Fill(Source, {4, 5}, 8000);
  EXPECT_EQ(MessageOf([&] { Writer.AppendRecord(); }), refused);
  EXPECT_FALSE(Writer.AppendFile());
  Writer.SetAppendFile(true);
  EXPECT_EQ(MessageOf([&] { Writer.Pull(); }), refused);
  EXPECT_EQ(FileBytes(name), old);
  EXPECT_FALSE(Writer.FileIsOpen());
}

// ".sfs": the count and a full-precision record time are patched at close; closing twice changes nothing.
TEST_F(SignalWriteTest, SfsPatchesCountAndTime) {
  const std::string name = Temp.File("a.sfs");
  Writer.SetFileName(name);
  Push({1, 2, 3}, 3000);
  Push({4, 5, 6}, 3000);
  Writer.CloseFile();
  const std::string expected = "6\r\n0.002\r\n\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n";
  EXPECT_EQ(FileBytes(name), expected);
  Writer.CloseFile();
  EXPECT_EQ(FileBytes(name), expected);
  TSignalRead reader(nullptr);
  reader.SetFileName(name);
  reader.OpenFile();
  EXPECT_DOUBLE_EQ(reader.SamplingFrequency(), 3000);
}

// A ".sfs" file holds one whole record: a writer that has none to write (inactive, or its record
// refused after the file was opened) leaves the file as it was, never an empty file its reader refuses.
TEST_F(SignalWriteTest, SfsWithoutItsRecordLeavesTheFileAsItWas) {
  const std::string name = Temp.File("keep.sfs");
  Writer.SetFileName(name);
  Push({1, 2, 3}, 3000);
  Writer.CloseFile();
  const std::string good = FileBytes(name);

  Fill(Source, Ramp(8), 1000, 2);  // a ".sfs" file holds one channel
  EXPECT_EQ(MessageOf([&] { Writer.AppendRecord(); }),
            "ChannelCount = 2: a \".sfs\" file holds one channel: demultiplex first");
  EXPECT_FALSE(Writer.FileIsOpen());
  Writer.CloseFile();
  EXPECT_EQ(FileBytes(name), good);

  Fill(Source, Ramp(8), 1000);
  Writer.SetActive(false);
  Writer.AppendRecord();
  EXPECT_EQ(FileBytes(name), good);
  Writer.SetActive(true);
  Writer.SaveFile();
  Writer.CloseFile();
  EXPECT_EQ(FileBytes(name), good);
}

TEST_F(SignalWriteTest, AppendFileKeepsRecords) {
  const std::string name = Temp.File("app.dat");
  Writer.SetFileName(name);
  Fill(Source, {1, 2}, 10);
  Writer.SaveRecord();
  Writer.CloseFile();
  Fill(Source, {3}, 20);
  Writer.AppendRecord();
  EXPECT_EQ(FileBytes(name), DatHeader(2, 10, prDouble, 0, 1) + Bytes(1.0) + Bytes(2.0) +
                                 DatHeader(1, 20, prDouble, 0, 1) + Bytes(3.0));
  EXPECT_FALSE(Writer.AppendFile());
}

TEST_F(SignalWriteTest, BinRecordNumberAtRecordStart) {
  const std::string name = Temp.File("r.dbn");
  Writer.SetFileName(name);
  Fill(Source, {1, 2}, 10);
  Writer.SaveFile();
  Writer.SaveRecord();
  Writer.InitRecord();
  Writer.SaveBlock();
  Writer.SetRecordNumber(1);
  Fill(Source, {9, 8, 7}, 10);
  Writer.InitRecord();
  Writer.SaveBlock();
  Writer.CloseFile();
  // The third record overwrote the second from its start.
  EXPECT_EQ(FileBytes(name), Bytes(int32_t(2)) + Bytes(0.2) + Bytes(1.0) + Bytes(2.0) + Bytes(int32_t(3)) +
                                 Bytes(3 * Source.Dt()) + Bytes(9.0) + Bytes(8.0) + Bytes(7.0));
}

// An existing file of three records opened with AppendFile: record 1 is found by walking the
// records in the file and overwritten in place; a record beyond the end raises and moves nothing.
TEST_F(SignalWriteTest, RecordNumberInAnExistingFile) {
  const std::string name = Temp.File("three.dbn");
  const auto record = [](double First, double Time) {
    return Bytes(int32_t(2)) + Bytes(Time) + Bytes(First) + Bytes(First + 1);
  };
  WriteBytes(name, record(1, 0.2) + record(3, 0.2) + record(5, 0.2));
  Writer.SetFileName(name);
  Writer.SetAppendFile(true);
  Writer.SaveFile();
  EXPECT_EQ(MessageOf([&] { Writer.SetRecordNumber(4); }), "Record number: 4 not found!");
  EXPECT_EQ(Writer.RecordNumber(), 0);
  Writer.SetRecordNumber(1);
  Fill(Source, {8, 9}, 10);
  Writer.SaveRecord();
  Writer.CloseFile();
  EXPECT_EQ(FileBytes(name), record(1, 0.2) + record(8, 2 * Source.Dt()) + record(5, 0.2));
}

// The ".wav" layout, byte by byte: "fmt ", "data" with its pad byte, "LIST"/"INFO".
TEST_F(SignalWriteTest, WavLayoutEightBits) {
  const std::string name = Temp.File("a.wav");
  Writer.SetFileName(name);
  Writer.SetPrecision(prByte);
  Writer.SetRounding(rnRound);
  const std::vector<double> values{0, -128, 127, 300, -0.5};
  Push(values, 8000);
  EXPECT_EQ(DataOf(Source), values);  // the input is left as it was
  Writer.CloseFile();
  const std::string fmt = Bytes(uint16_t(1)) + Bytes(uint16_t(1)) + Bytes(uint32_t(8000)) + Bytes(uint32_t(8000)) +
                          Bytes(uint16_t(1)) + Bytes(uint16_t(8));
  const std::string list = "LIST" + Bytes(uint32_t(20)) + "INFO" + "ICRD" + Bytes(uint32_t(0)) + "ISFT" + Bytes(uint32_t(0));
  const std::string body = "WAVE" + std::string("fmt ") + Bytes(uint32_t(16)) + fmt + "data" + Bytes(uint32_t(5)) +
                           std::string("\x80\x00\xff\xff\x80", 5) + '\0' + list;
  EXPECT_EQ(FileBytes(name), "RIFF" + Bytes(uint32_t(body.size())) + body);
}

TEST_F(SignalWriteTest, WavFailures) {
  Writer.SetFileName(Temp.File("d.wav"));
  Fill(Source, {1}, 10);
  EXPECT_EQ(MessageOf([&] { Writer.SaveFile(); }),
            "Wav format error: Precision <> prInteger (32), prSmallInt (16), prByte (8)");
  Writer.SetFileName("");
  EXPECT_EQ(MessageOf([&] { Writer.SaveFile(); }), "FileName = '' !");
  const std::string missing = Temp.File("missing/dir/e.wav");
  Writer.SetFileName(missing);
  Writer.SetPrecision(prSmallInt);
  EXPECT_EQ(MessageOf([&] { Writer.SaveFile(); }),
            "Error creating wave file! Cannot create file \"" + missing + "\". No such file or directory");
  EXPECT_FALSE(Writer.FileIsOpen());
}

// Every format written and read back gives the same samples and sampling frequency.
TEST_F(SignalWriteTest, RoundTrips) {
  struct Case {
    const char* Name;
    TPrecision Precision;
    int Channels;
  } cases[] = {{"r.dat", prDouble, 2}, {"s.dat", prSmallInt, 1}, {"r.bin", prDouble, 1}, {"r.dbn", prDouble, 1},
               {"r.sgl", prDouble, 1}, {"r.sfs", prDouble, 1},    {"r.asc", prDouble, 1}, {"r.wav", prSmallInt, 2},
               {"b.wav", prByte, 1},   {"i.wav", prInteger, 1}};
  const std::vector<double> values{-3, 2.5, 0.125, 100, -77.75, 1, 0, 6};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Integer precisions get whole numbers (their rounding is tested on its own).
    std::vector<double> expected = values;
    if (c.Precision != prDouble)
      for (double& x : expected) x = std::trunc(x);
    TSignalWrite writer(nullptr);
    TSignal source(nullptr);
    writer.SetInput(&source);
    writer.SetFileName(Temp.File(c.Name));
    writer.SetPrecision(c.Precision);
    Fill(source, expected, 800, c.Channels);
    if (writer.FileFormat() == ffSgl)
      writer.AppendRecord();
    else
      ASSERT_TRUE(writer.Pull());
    writer.CloseFile();
    TSignalRead reader(nullptr);
    reader.SetFileName(Temp.File(c.Name));
    reader.SetLength(8);
    reader.SetRecordPosition(0);
    EXPECT_EQ(reader.ChannelCount(), c.Channels);
    EXPECT_DOUBLE_EQ(reader.SamplingFrequency(), 800);
    EXPECT_EQ(DataOf(reader), expected);
  }
}

// A write that fails (here: past the process's file size limit) raises, and the file holds the
// blocks written before it, with a header that says so.
TEST_F(SignalWriteTest, FailedWriteLeavesAReadableFile) {
  for (const char* file : {"full.dat", "full.wav"}) {
    SCOPED_TRACE(file);
    const std::string name = Temp.File(file);
    TSignalWrite writer(nullptr);
    TSignal source(nullptr);
    writer.SetInput(&source);
    writer.SetFileName(name);
    writer.SetPrecision(prSmallInt);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 44 + 3 * 2000 + 500;  // room for three blocks of 1000 two-byte values, and a bit
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string none;  // what MessageOf answers when nothing was raised
    std::string message = none;
    for (int b = 0; b < 5 && message == none; ++b) {
      Fill(source, Ramp(1000, 1000 * b), 1000);
      message = MessageOf([&] { writer.Pull(); });
    }
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, handler);
    // The message names the file and the reason.
    EXPECT_EQ(message, "Cannot write file \"" + name + "\". File too large");
    writer.CloseFile();
    TSignalRead reader(nullptr);
    reader.SetFileName(name);
    reader.SetLength(3000);
    reader.SetRecordPosition(0);
    EXPECT_EQ(reader.RecordLength(), 3000);
    EXPECT_EQ(DataOf(reader), Ramp(3000));
  }
}

TEST_F(SignalWriteTest, ListMakesWriters) {
  TSignalWriteList list(nullptr);
  list.SetCount(1);
  EXPECT_EQ(list[0]->ClassName(), "TSignalWrite");
  EXPECT_THROW(list.SetItems(0, nullptr), ENoOperation);
  EXPECT_NE(GetClass("TSignalWrite"), nullptr);
}

}  // namespace
