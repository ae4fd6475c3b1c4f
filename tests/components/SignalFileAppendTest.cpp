// Appending to signal files: two writers at once, damage in the middle of a file, a killed
// writer's record. Every acknowledged record reads back whole, a damaged file is left as it was.
#include "components/FileSignal.h"
#include "tests/components/FileSignalTestUtil.h"
#include "tests/platform/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

class SignalFileAppendTest : public ::testing::Test {
protected:
  TempFolder Temp;
};

// Value I of record R of writer W: unique to the three, exact as a ".bin" float and as text.
double Value(int W, int R, int I) { return (W + 1) * 100000 + R * 100 + I; }

std::vector<double> Values(int W, int R, int From, int Count) {
  std::vector<double> v;
  for (int i = From; i < From + Count; ++i) v.push_back(Value(W, R, i));
  return v;
}

constexpr int SessionLength = 16;

// One session of writer W: record R appended by AppendRecord, or by a writer with AppendFile set
// that pulls it in two blocks and closes the file.
void AppendSession(const std::string& Name, bool Blocks, int W, int R) {
  TSignal source(nullptr);
  TSignalWrite writer(nullptr);
  writer.SetInput(&source);
  writer.SetFileName(Name);
  if (!Blocks) {
    Fill(source, Values(W, R, 0, SessionLength), 1000);
    writer.AppendRecord();
    return;
  }
  writer.SetAppendFile(true);
  for (int half = 0; half < 2; ++half) {
    Fill(source, Values(W, R, half * SessionLength / 2, SessionLength / 2), 1000);
    if (!writer.Pull()) ERaise("the pull failed");
  }
  writer.CloseFile();
}

// Every value of every record of the file, in order; FileDamage must be empty.
std::vector<double> AllValues(const std::string& Name) {
  std::vector<double> all;
  TSignalRead reader(nullptr);
  reader.SetFileName(Name);
  reader.OpenFile();
  EXPECT_EQ(reader.FileDamage(), "");
  for (int r = 0; r < reader.NumberOfRecords(); ++r) {
    reader.SetRecordNumber(r);
    if (reader.RecordLength() == 0) continue;
    reader.SetLength(reader.RecordLength());
    reader.SetRecordPosition(0);
    const std::vector<double> values = DataOf(reader);
    all.insert(all.end(), values.begin(), values.end());
  }
  return all;
}

// Whether record R of writer W stands whole, in order, among All.
bool HoldsRecord(const std::vector<double>& All, int W, int R) {
  const std::vector<double> want = Values(W, R, 0, SessionLength);
  return std::search(All.begin(), All.end(), want.begin(), want.end()) != All.end();
}

// Two processes, released at the same moment, each append Records sessions to one file that holds
// a record already, or to a name with no file yet: every format, by AppendRecord and by a writer
// that appends blocks. The second appender waits for the first: each session is acknowledged,
// every acknowledged record reads back whole, and the file reads without damage.
TEST_F(SignalFileAppendTest, TwoProcessesAppendingAtOnceKeepEveryRecord) {
  constexpr int Records = 8;
  struct Case {
    const char* Extension;
    bool Blocks;
    bool NewName;
  } cases[] = {{".dat", false, false}, {".dat", true, true},   {".bin", false, true},  {".bin", true, false},
               {".dbn", false, false}, {".dbn", true, true},   {".asc", false, true},  {".asc", true, false},
               {".sgl", false, false}, {".sgl", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Extension) + (c.Blocks ? " blocks" : " records") + (c.NewName ? " new" : ""));
    const std::string name =
        Temp.File(std::string("two") + (c.Blocks ? "-blocks" : "") + (c.NewName ? "-new" : "") + c.Extension);
    if (!c.NewName) AppendSession(name, false, 2, 0);
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t pid[2];
    for (int w = 0; w < 2; ++w) {
      pid[w] = fork();
      if (pid[w] == 0) {
        close(go[1]);
        char byte;
        if (read(go[0], &byte, 1) < 0) _exit(255);
        int acknowledged = 0;
        try {
          for (; acknowledged < Records; ++acknowledged) AppendSession(name, c.Blocks, w, acknowledged);
        } catch (const Exception& e) {
          std::fprintf(stderr, "writer %d after %d sessions: %s\n", w, acknowledged, e.Message().c_str());
        }
        _exit(acknowledged);
      }
    }
    close(go[0]);
    close(go[1]);  // both start now
    int acknowledged[2] = {-1, -1};
    for (int w = 0; w < 2; ++w) {
      int status = 0;
      if (waitpid(pid[w], &status, 0) == pid[w] && WIFEXITED(status)) acknowledged[w] = WEXITSTATUS(status);
    }
    EXPECT_EQ(acknowledged[0], Records);
    EXPECT_EQ(acknowledged[1], Records);
    const std::vector<double> all = AllValues(name);
    EXPECT_EQ(all.size(), static_cast<size_t>(2 * Records + (c.NewName ? 0 : 1)) * SessionLength);
    EXPECT_TRUE(c.NewName || HoldsRecord(all, 2, 0));
    int lost = 0;
    for (int w = 0; w < 2; ++w)
      for (int r = 0; r < acknowledged[w]; ++r) lost += HoldsRecord(all, w, r) ? 0 : 1;
    EXPECT_EQ(lost, 0);
  }
}

// Within one program a second appender to a file another writer is appending to is refused at
// once, naming the file (waiting could never end on one thread), and the file is left to the first
// writer, whose record stays whole; once it closed, the second appends.
TEST_F(SignalFileAppendTest, SecondAppenderInOneProgramIsRefused) {
  for (const char* extension : {".dat", ".bin", ".dbn", ".asc"}) {
    SCOPED_TRACE(extension);
    const std::string name = Temp.File(std::string("one") + extension);
    AppendSession(name, false, 2, 0);
    TSignal first(nullptr);
    TSignalWrite recorder(nullptr);
    recorder.SetInput(&first);
    recorder.SetFileName(name);
    recorder.SetAppendFile(true);
    Fill(first, Values(0, 0, 0, SessionLength / 2), 1000);
    ASSERT_TRUE(recorder.Pull());
    EXPECT_EQ(MessageOf([&] { AppendSession(name, false, 1, 0); }),
              "Cannot append to \"" + name + "\": another writer of this program is appending to it");
    Fill(first, Values(0, 0, SessionLength / 2, SessionLength / 2), 1000);
    ASSERT_TRUE(recorder.Pull());
    recorder.CloseFile();
    AppendSession(name, false, 1, 0);
    const std::vector<double> all = AllValues(name);
    EXPECT_EQ(all.size(), 3u * SessionLength);
    EXPECT_TRUE(HoldsRecord(all, 2, 0));
    EXPECT_TRUE(HoldsRecord(all, 0, 0));
    EXPECT_TRUE(HoldsRecord(all, 1, 0));
  }
}

// An appending session that receives no value leaves no file under a name that had none, and the
// file it found as it was.
TEST_F(SignalFileAppendTest, SessionWithoutValuesLeavesTheNameAsItWas) {
  for (const char* extension : {".dat", ".asc", ".sgl"}) {
    SCOPED_TRACE(extension);
    const std::string name = Temp.File(std::string("nothing") + extension);
    TSignal source(nullptr);
    TSignalWrite writer(nullptr);
    writer.SetInput(&source);
    writer.SetFileName(name);
    writer.SetAppendFile(true);
    writer.SaveFile();
    writer.CloseFile();
    EXPECT_FALSE(std::filesystem::exists(name));
    AppendSession(name, false, 0, 0);
    const std::string bytes = FileBytes(name);
    writer.SaveFile();
    writer.CloseFile();
    EXPECT_EQ(FileBytes(name), bytes);
  }
}

// An empty file (what a kill leaves of a ".sgl" file made to hold the lock) takes an append as a
// file with no records: the record is its first.
TEST_F(SignalFileAppendTest, EmptyFileTakesAnAppend) {
  for (const char* extension : {".dat", ".bin", ".dbn", ".asc", ".sgl"}) {
    SCOPED_TRACE(extension);
    const std::string name = Temp.File(std::string("empty") + extension);
    WriteBytes(name, "");
    AppendSession(name, false, 0, 0);
    EXPECT_EQ(AllValues(name), Values(0, 0, 0, SessionLength));
  }
}

// The bytes of Records records (writer 0, records 0, 1, ...) appended to a new file.
std::string GoodFile(const std::string& Name, int Records) {
  std::filesystem::remove(Name);
  for (int r = 0; r < Records; ++r) AppendSession(Name, false, 0, r);
  return FileBytes(Name);
}

// Bytes with the count of the binary record whose header is at Offset set to Count.
std::string WithCount(std::string Bytes, size_t Offset, int32_t Count) {
  std::memcpy(&Bytes[Offset], &Count, 4);
  return Bytes;
}

// Damage in the middle of a file, which no stopped writer leaves, is refused by an append with what
// the reader finds, and the file stays as it was: a text record or line the reader refuses behind
// good ones, and a binary count raised (one field) over records that follow its values.
TEST_F(SignalFileAppendTest, AppendRefusesDamageInTheMiddle) {
  const std::string sgl = "16\r\n0.016\r\n";  // a record's first two lines
  const auto sglValues = [](int R) {
    std::string line;
    for (int i = 0; i < SessionLength; ++i) line += (i ? ";" : "") + std::to_string(static_cast<int>(Value(0, R, i)));
    return line + "\r\n";
  };
  const std::string sgl0 = sgl + sglValues(0), sgl1 = sgl + sglValues(1), sgl2 = sgl + sglValues(2);
  const std::string asc = "0\t100000\r\n0.001\t100001\r\n0.002\t100002\r\n0.003\t100003\r\n";
  const size_t dat = 24 + 8 * SessionLength, bin = 12 + 4 * SessionLength, dbn = 12 + 8 * SessionLength;
  struct Case {
    const char* Name;
    std::function<std::string(const std::string&)> Damaged;  // the file's bytes, from its name
    std::string Damage;                                       // behind "<file>: "
  } cases[] = {
      {"count.sgl", [&](const std::string&) { return sgl0 + "17\r\n0.016\r\n" + sglValues(1) + sgl2; },
       "record 1 holds 16 values, not 17"},
      {"value.sgl", [&](const std::string&) { return sgl0 + sgl + "100100;1o1\r\n" + sgl2; }, "'1o1' is not a number"},
      {"time.sgl", [&](const std::string&) { return sgl0 + "16\r\nx\r\n" + sglValues(1) + sgl2; },
       "record 1: 'x' is not a number"},
      {"blank.sgl", [&](const std::string&) { return sgl0 + "\r\n\r\n\r\n" + sgl1; },
       "record 1: '' is not a value count"},
      {"novalue.asc", [&](const std::string&) { return "0\t1\r\n0.001\r\n" + asc; }, "line 2 has no value"},
      {"value.asc", [&](const std::string&) { return "0\t1\r\n0.001\t2\r\n0.002\tx\r\n" + asc; }, "'x' is not a number"},
      {"times.asc", [&](const std::string&) { return "0\t1\r\n0\t2\r\n" + asc; },
       "the first two times give no sampling frequency"},
      {"million.dat", [&](const std::string& N) { return WithCount(GoodFile(N, 3), 0, 1000000); },
       "record 0 counts 1000000 values, but whole records follow the first 16 of them"},
      {"max.dat", [&](const std::string& N) { return WithCount(GoodFile(N, 3), dat, 2147483647); },
       "record 1 counts 2147483647 values, but whole records follow the first 16 of them"},
      {"million.bin", [&](const std::string& N) { return WithCount(GoodFile(N, 3), bin, 1000000); },
       "record 1 counts 1000000 values, but whole records follow the first 16 of them"},
      {"max.bin", [&](const std::string& N) { return WithCount(GoodFile(N, 3), 0, 2147483647); },
       "record 0 counts 2147483647 values, but whole records follow the first 16 of them"},
      {"million.dbn", [&](const std::string& N) { return WithCount(GoodFile(N, 4), dbn, 1000000); },
       "record 1 counts 1000000 values, but whole records follow the first 16 of them"},
      {"max.dbn", [&](const std::string& N) { return WithCount(GoodFile(N, 3), 0, 2147483647); },
       "record 0 counts 2147483647 values, but whole records follow the first 16 of them"},
      // Raised a little: the record before the last runs into the last one's header.
      {"one.dbn", [&](const std::string& N) { return WithCount(GoodFile(N, 3), dbn, SessionLength + 1); },
       "record 1 counts 17 values, but whole records follow the first 16 of them"},
      {"two.bin", [&](const std::string& N) { return WithCount(GoodFile(N, 3), bin, SessionLength + 2); },
       "record 1 counts 18 values, but whole records follow the first 16 of them"},
  };
  for (const Case& c : cases) {
    for (bool blocks : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (blocks ? " blocks" : " record"));
      if (blocks && std::string(c.Name).ends_with(".sgl")) continue;  // ".sgl" takes whole records only
      const std::string name = Temp.File(c.Name);
      const std::string bytes = c.Damaged(name);
      WriteBytes(name, bytes);
      EXPECT_EQ(MessageOf([&] { AppendSession(name, blocks, 1, 0); }),
                "Cannot append to a damaged file: " + name + ": " + c.Damage);
      EXPECT_EQ(FileBytes(name), bytes);
    }
  }
}

// A killed writer's record, its count promising more than the file holds, takes an append also
// when the values that reached the file look like headers of empty records (silence: zeros) or are
// anything else: no whole record with values follows them. The record keeps its whole samples.
TEST_F(SignalFileAppendTest, KilledWritersRecordStillTakesAnAppend) {
  for (const char* extension : {".dat", ".bin", ".dbn"}) {
    for (double fill : {0.0, 1.0, -3.5e300}) {
      SCOPED_TRACE(std::string(extension) + " " + std::to_string(fill));
      const std::string name = Temp.File(std::string("killed") + extension);
      GoodFile(name, 2);
      // A third record of 64 values whose writer was killed after 40 and a half of them.
      TSignal source(nullptr);
      {
        TSignalWrite writer(nullptr);
        writer.SetInput(&source);
        writer.SetFileName(name);
        Fill(source, std::vector<double>(64, fill), 1000);
        writer.AppendRecord();
      }
      const size_t value = std::string(extension) == ".bin" ? 4 : 8;
      std::filesystem::resize_file(name, FileBytes(name).size() - 64 * value + 40 * value + value / 2);
      AppendSession(name, false, 1, 0);
      TSignalRead reader(nullptr);
      reader.SetFileName(name);
      reader.OpenFile();
      EXPECT_EQ(reader.FileDamage(), "");
      ASSERT_EQ(reader.NumberOfRecords(), 4);
      reader.SetRecordNumber(2);
      EXPECT_EQ(reader.RecordLength(), 40);
      const std::vector<double> all = AllValues(name);
      EXPECT_TRUE(HoldsRecord(all, 0, 1));
      EXPECT_TRUE(HoldsRecord(all, 1, 0));
    }
  }
}

}  // namespace
