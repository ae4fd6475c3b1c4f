// Signal files whose writer was stopped: killed at random points, or refused by a full disk (a file
// size limit). Every record written whole reads back, the record being written holds the samples
// that reached the file, and nothing else is lost.
#include "components/FileSignal.h"
#include "tests/components/FileSignalTestUtil.h"
#include "tests/platform/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>
#include <thread>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int BlockLength = 64;  // samples per channel
constexpr int BlocksPerRecord = 8;
constexpr int RecordsWritten = 30;
constexpr int RecordLength = BlockLength * BlocksPerRecord;

struct TFormatCase {
  const char* Extension;
  TPrecision Precision;  // of ".dat"
  int Channels;
};
const TFormatCase Formats[] = {{".dat", prSmallInt, 2}, {".bin", prSingle, 1}, {".dbn", prDouble, 1}};

// Sample I of record R, channel C: whole numbers within 16 bits, exact in every precision.
double Sample(int R, int I, int C) { return (C == 0 ? 1 : -1) * (R * 600 + I); }

// Block B of record R, channels interleaved.
std::vector<double> Block(int R, int B, int Channels) {
  std::vector<double> v;
  for (int i = B * BlockLength; i < (B + 1) * BlockLength; ++i)
    for (int c = 0; c < Channels; ++c) v.push_back(Sample(R, i, c));
  return v;
}

// Runs Body in a child process and answers its pid; the child ends with Body's exit code.
template <class F>
pid_t Child(F Body) {
  const pid_t pid = fork();
  if (pid == 0) {
    int code = 3;
    try {
      code = Body();
    } catch (...) {
    }
    _exit(code);
  }
  return pid;
}

// Appends Records records from record First on, a block at a time through a chain.
void WriteRecords(const std::string& Name, const TFormatCase& F, int First, int Records, bool Append) {
  TSignal source(nullptr);
  TSignalWrite writer(nullptr);
  writer.SetInput(&source);
  writer.SetFileName(Name);
  writer.SetPrecision(F.Precision);
  writer.SetAppendFile(Append);
  for (int r = First; r < First + Records; ++r) {
    if (r > First) writer.InitRecord();
    for (int b = 0; b < BlocksPerRecord; ++b) {
      Fill(source, Block(r, b, F.Channels), 1000, F.Channels);
      writer.Pull();
    }
  }
  writer.CloseFile();
}

// Checks every record of the file: records before the last are whole, the last holds the start of
// what was written into it. Answers the lengths of the records.
std::vector<int> CheckRecords(const std::string& Name, const TFormatCase& F) {
  std::vector<int> lengths;
  TSignalRead reader(nullptr);
  reader.SetFileName(Name);
  reader.OpenFile();
  for (int r = 0; r < reader.NumberOfRecords(); ++r) {
    SCOPED_TRACE("record " + std::to_string(r));
    reader.SetRecordNumber(r);
    const int length = reader.RecordLength();
    lengths.push_back(length);
    if (r + 1 < reader.NumberOfRecords()) {
      EXPECT_EQ(length, RecordLength);
    }
    EXPECT_LE(length, RecordLength);
    EXPECT_EQ(reader.ChannelCount(), F.Channels);
    if (length == 0) continue;  // a header without values: no sampling frequency for ".bin"
    EXPECT_DOUBLE_EQ(reader.SamplingFrequency(), 1000);
    reader.SetLength(length * F.Channels);
    reader.SetRecordPosition(0);
    std::vector<double> want;
    for (int i = 0; i < length; ++i)
      for (int c = 0; c < F.Channels; ++c) want.push_back(Sample(r, i, c));
    EXPECT_EQ(DataOf(reader), want);
  }
  return lengths;
}

class SignalFileDamageTest : public ::testing::Test {
protected:
  TempFolder Temp;
};

// A writer killed at 24 random points of each format: the file opens and every record reads back.
TEST_F(SignalFileDamageTest, KilledWritersLeaveReadableFiles) {
  std::mt19937 random(20261215);
  std::uniform_int_distribution<int> delay(0, 20000);  // microseconds, about the writing's duration
  for (const TFormatCase& f : Formats) {
    for (int k = 0; k < 24; ++k) {
      SCOPED_TRACE(std::string(f.Extension) + " kill " + std::to_string(k));
      const std::string name = Temp.File("kill" + std::to_string(k) + f.Extension);
      const pid_t pid = Child([&] {
        WriteRecords(name, f, 0, RecordsWritten, false);
        return 0;
      });
      ASSERT_GT(pid, 0);
      // Once the writing has begun, the kill lands at a random point of it.
      for (int wait = 0; wait < 50000 && FileBytes(name).empty() && waitpid(pid, nullptr, WNOHANG) == 0; ++wait)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
      kill(pid, SIGKILL);
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      if (FileBytes(name).empty()) continue;  // killed before its first header
      CheckRecords(name, f);
    }
  }
}

// A file size limit reached while a fourth record is appended to a file of three: the writer
// raises, the three records stay whole, and the fourth holds the blocks written before the limit.
TEST_F(SignalFileDamageTest, FullDiskKeepsTheRecordsBefore) {
  for (const TFormatCase& f : Formats) {
    const int header = f.Extension == std::string(".dat") ? 24 : 12;
    const int blockBytes = BlockLength * f.Channels * SizeOfPrecision(f.Precision, false);
    struct Room {
      int Bytes;   // room left in the file for the fourth record
      int Length;  // samples per channel it then holds; -1: no fourth record
    } rooms[] = {{0, -1}, {header / 2, -1}, {header + 5, 0}, {header + 2 * blockBytes + 7, 2 * BlockLength}};
    for (const Room& room : rooms) {
      SCOPED_TRACE(std::string(f.Extension) + " room " + std::to_string(room.Bytes));
      const std::string name = Temp.File(std::string("full") + f.Extension);
      WriteRecords(name, f, 0, 3, false);
      const rlim_t limit = FileBytes(name).size() + static_cast<rlim_t>(room.Bytes);
      const pid_t pid = Child([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit small{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &small) != 0) return 2;
        try {
          WriteRecords(name, f, 3, 1, true);
        } catch (const Exception& e) {
          return std::string(e.Message()).find("Stream write error") != std::string::npos ? 0 : 1;
        }
        return 1;  // the limit was never reached
      });
      ASSERT_GT(pid, 0);
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0);
      std::vector<int> want(3, RecordLength);
      if (room.Length >= 0) want.push_back(room.Length);
      EXPECT_EQ(CheckRecords(name, f), want);
      TSignalRead reader(nullptr);
      reader.SetFileName(name);
      reader.OpenFile();
      EXPECT_EQ(reader.FileDamage(), "");
    }
  }
}

}  // namespace
