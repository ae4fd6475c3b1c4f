// Signal files whose writer was stopped: killed at random points, or refused by a full disk (a file
// size limit). Every record written whole reads back, the record being written holds the samples
// that reached the file, and nothing else is lost.
#include "components/FileSignal.h"
#include "tests/components/FileSignalTestUtil.h"
#include "tests/platform/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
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

// Waits for the child and answers its exit code (-1 when it did not exit).
int ExitCode(pid_t Pid) {
  int status = 0;
  if (Pid <= 0 || waitpid(Pid, &status, 0) != Pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Runs Body in a child whose files cannot grow beyond Limit bytes; the child answers 0 when Body
// raised a message that Expected accepts, 1 when it raised another, 4 when it raised nothing.
template <class F, class M>
int WithFileSizeLimit(rlim_t Limit, F Body, M Expected) {
  return ExitCode(Child([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit small{Limit, Limit};
    if (setrlimit(RLIMIT_FSIZE, &small) != 0) return 2;
    try {
      Body();
    } catch (const Exception& e) {
      if (Expected(e.Message())) return 0;
      std::fprintf(stderr, "raised: %s\n", e.Message().c_str());
      return 1;
    }
    return 4;
  }));
}

// The names in a folder.
std::vector<std::string> Names(const std::filesystem::path& Folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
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
          return std::string(e.Message()) == ": Cannot write file \"" + name + "\". File too large" ? 0 : 1;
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

namespace {

// One ".sgl" record of Count values from First on, at 1000 Hz.
void AppendSgl(const std::string& Name, int Count, double First) {
  TSignal source(nullptr);
  TSignalWrite writer(nullptr);
  writer.SetInput(&source);
  writer.SetFileName(Name);
  Fill(source, Ramp(Count, First), 1000);
  writer.AppendRecord();
}

// A full disk while a ".sgl" record is appended: the writer raises naming the file and the reason,
// and the file is cut back to its records before, whatever room was left.
TEST_F(SignalFileDamageTest, FailedSglAppendKeepsTheRecordsBefore) {
  const std::string name = Temp.File("full.sgl");
  for (int r = 0; r < 3; ++r) AppendSgl(name, 64, 100 * r);
  const std::string old = FileBytes(name);
  for (rlim_t room : {rlim_t{0}, rlim_t{3}, rlim_t{200}}) {
    SCOPED_TRACE("room " + std::to_string(room));
    const std::string tooLarge = "Cannot write file \"" + name + "\". File too large";
    EXPECT_EQ(WithFileSizeLimit(
                  old.size() + room, [&] { AppendSgl(name, 1000, 300); },
                  [&](const std::string& Message) { return Message == tooLarge; }),
              0);
    EXPECT_EQ(FileBytes(name), old);
    TSignalRead reader(nullptr);
    reader.SetFileName(name);
    reader.OpenFile();
    EXPECT_EQ(reader.NumberOfRecords(), 3);
    EXPECT_EQ(reader.FileDamage(), "");
  }
  // With room, the record goes behind the three.
  AppendSgl(name, 4, 300);
  EXPECT_EQ(FileBytes(name), old + "4\r\n0.004\r\n300;301;302;303\r\n");
}

// ".sfs", ".sgl" (without AppendFile) and ".wav" are written beside their file and renamed over it
// when whole: a write that fails, or a writer killed before it closes the file, leaves the old file
// as it was, and a failure leaves no temporary file.
TEST_F(SignalFileDamageTest, RewrittenFilesStayOldUntilTheNewOneIsWhole) {
  struct Case {
    const char* Name;
    rlim_t Limit;         // the file size limit of the failing write
    const char* Failure;  // its message; "" for the write error of the temporary file
  } cases[] = {
      {"a.sfs", 500, ""},
      {"b.sgl", 500, ""},
      // Room for the header and the samples (44 + 2000 bytes), not for the closing "LIST" chunk.
      {"c.wav", 2050, "Error closing wav file!"},
  };
  const std::string oldBytes = "what was there before";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::filesystem::path folder = Temp.Path() / (std::string(c.Name) + "_folder");
    std::filesystem::create_directories(folder);
    const std::string name = (folder / c.Name).string();
    // One record of 1000 samples, the file left open or closed.
    const auto write = [&](bool Close) {
      TSignal source(nullptr);
      TSignalWrite writer(nullptr);
      writer.SetInput(&source);
      writer.SetFileName(name);
      writer.SetPrecision(prSmallInt);
      Fill(source, Ramp(1000), 1000);
      if (writer.FileFormat() == ffSgl)
        writer.SaveRecord();
      else
        writer.Pull();
      if (Close) writer.CloseFile();
      else _exit(5);  // killed: no destructor closes the file
    };
    WriteBytes(name, oldBytes);
    const std::string temporary = "Cannot write file \"" + (folder / std::filesystem::path(c.Name).stem()).string() + ".partial-";
    const auto expected = [&](const std::string& Message) {
      if (c.Failure[0]) return Message == c.Failure;
      const std::string reason = "\". File too large";
      return Message.rfind(temporary, 0) == 0 && Message.size() > reason.size() &&
             Message.compare(Message.size() - reason.size(), reason.size(), reason) == 0;
    };
    EXPECT_EQ(WithFileSizeLimit(c.Limit, [&] { write(true); }, expected), 0);
    EXPECT_EQ(FileBytes(name), oldBytes);
    EXPECT_EQ(Names(folder), std::vector<std::string>{c.Name});
    EXPECT_EQ(ExitCode(Child([&] {
                write(false);
                return 0;
              })),
              5);
    EXPECT_EQ(FileBytes(name), oldBytes);
    // A writer that closes the file replaces it.
    write(true);
    TSignalRead reader(nullptr);
    reader.SetFileName(name);
    reader.OpenFile();
    EXPECT_EQ(reader.RecordLength(), 1000);
  }
}

}  // namespace
