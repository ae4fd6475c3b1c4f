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

namespace {

// A file cut to Size bytes, as a writer killed there (a write stopped at a page boundary) leaves it.
void CutTo(const std::string& Name, size_t Size) { std::filesystem::resize_file(Name, Size); }

// One record of Values through AppendRecord.
void AppendOne(const std::string& Name, const std::vector<double>& Values, int Channels = 1,
               TPrecision Precision = prDouble) {
  TSignal source(nullptr);
  TSignalWrite writer(nullptr);
  writer.SetInput(&source);
  writer.SetFileName(Name);
  writer.SetPrecision(Precision);
  Fill(source, Values, 1000, Channels);
  writer.AppendRecord();
}

// The samples per channel of the file's records; each record r holds Sample(Ids[r], i, c) from i = 0.
std::vector<int> ReadRecords(const std::string& Name, const TFormatCase& F, const std::vector<int>& Ids) {
  std::vector<int> lengths;
  TSignalRead reader(nullptr);
  reader.SetFileName(Name);
  reader.OpenFile();
  EXPECT_EQ(reader.FileDamage(), "");
  for (int r = 0; r < reader.NumberOfRecords() && r < static_cast<int>(Ids.size()); ++r) {
    SCOPED_TRACE("record " + std::to_string(r));
    reader.SetRecordNumber(r);
    const int length = reader.RecordLength();
    lengths.push_back(length);
    EXPECT_EQ(reader.ChannelCount(), F.Channels);
    if (length == 0) continue;
    EXPECT_DOUBLE_EQ(reader.SamplingFrequency(), 1000);
    reader.SetLength(length * F.Channels);
    reader.SetRecordPosition(0);
    std::vector<double> want;
    for (int i = 0; i < length; ++i)
      for (int c = 0; c < F.Channels; ++c) want.push_back(Sample(Ids[static_cast<size_t>(r)], i, c));
    EXPECT_EQ(DataOf(reader), want);
  }
  if (reader.NumberOfRecords() > static_cast<int>(Ids.size())) lengths.push_back(-1);
  return lengths;
}

// Three records of which the third is cut as a kill leaves it, then a fourth appended: by
// AppendRecord, or by a writer started again that appends blocks. The records before the cut stay
// whole, the cut one keeps the whole samples that reached the file (or is gone when its header did
// not), and the new record follows whole.
TEST_F(SignalFileDamageTest, AppendAfterAKillKeepsEveryRecord) {
  for (const TFormatCase& f : Formats) {
    const int header = f.Extension == std::string(".dat") ? 24 : 12;
    const int sample = f.Channels * SizeOfPrecision(f.Precision, false);
    const size_t third = 2 * (static_cast<size_t>(header) + static_cast<size_t>(RecordLength) * sample);
    struct Cut {
      size_t Bytes;  // of the third record that stay
      int Length;    // its whole samples then; -1: no third record
    } cuts[] = {
        {static_cast<size_t>(header) / 2, -1},
        {static_cast<size_t>(header), 0},
        {static_cast<size_t>(header) + 100u * sample, 100},
        {static_cast<size_t>(header) + 100u * sample + 1, 100},
        {static_cast<size_t>(header) + 300u * sample + static_cast<size_t>(sample) - 1, 300},
    };
    for (const Cut& cut : cuts) {
      for (bool blocks : {false, true}) {
        SCOPED_TRACE(std::string(f.Extension) + " cut " + std::to_string(cut.Bytes) + (blocks ? " blocks" : " record"));
        const std::string name = Temp.File(std::string("cut") + f.Extension);
        std::filesystem::remove(name);
        WriteRecords(name, f, 0, 3, false);
        CutTo(name, third + cut.Bytes);
        if (blocks)
          WriteRecords(name, f, 3, 1, true);
        else
          AppendOne(name, Block(3, 0, f.Channels), f.Channels, f.Precision);
        std::vector<int> want{RecordLength, RecordLength};
        std::vector<int> ids{0, 1};
        if (cut.Length >= 0) {
          want.push_back(cut.Length);
          ids.push_back(2);
        }
        want.push_back(blocks ? RecordLength : BlockLength);
        ids.push_back(3);
        EXPECT_EQ(ReadRecords(name, f, ids), want);
      }
    }
  }
}

// A file the reader refuses from its first record on is not appended to: the writer raises and the
// file stays as it was.
TEST_F(SignalFileDamageTest, AppendRefusesAFileWithoutAWholeRecord) {
  const std::string name = Temp.File("text.dat");
  const std::string text = "not a signal file at all, just some words";
  WriteBytes(name, text);
  const std::string message = MessageOf([&] { AppendOne(name, {1, 2, 3}); });
  EXPECT_EQ(message.rfind("Cannot append to a damaged file: " + name + ": record 0 has", 0), 0u) << message;
  EXPECT_EQ(FileBytes(name), text);
}

// ".asc" lines written whole, then the file cut inside its last line as a kill leaves it. The
// reader leaves a last line that does not read out, reads one that does with FileDamage saying its
// value may be cut short, and an append is refused until the file is mended.
TEST_F(SignalFileDamageTest, AscCutInsideItsLastLine) {
  const std::string name = Temp.File("cut.asc");
  // Times 0, 0.1, 0.2, ...; values 7358 + i.
  const auto write = [&] {
    std::filesystem::remove(name);
    TSignal source(nullptr);
    TSignalWrite writer(nullptr);
    writer.SetInput(&source);
    writer.SetFileName(name);
    Fill(source, Ramp(20, 7358), 10);
    ASSERT_TRUE(writer.Pull());
    writer.CloseFile();
  };
  write();
  const std::string whole = FileBytes(name);
  const size_t last = whole.rfind('\n', whole.size() - 2) + 1;  // "1.9\t7377\r\n"
  ASSERT_EQ(whole.substr(last), "1.9\t7377\r\n");
  struct Case {
    size_t Keep;         // bytes of the last line that stay
    int Length;          // samples read
    double LastValue;    // the last of them
    const char* Damage;  // behind "<file>: "; empty: none
  } cases[] = {
      {2, 19, 7376, "line 20 is cut short: it has no line break, and line 20 has no value"},
      {4, 19, 7376, "line 20 is cut short: it has no line break, and line 20 has no value"},
      {6, 20, 73, "the last line has no line break: its value may be cut short"},
      {8, 20, 7377, "the last line has no line break: its value may be cut short"},
      {9, 20, 7377, ""},  // cut between CR and LF: the line is whole
      {10, 20, 7377, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("keep " + std::to_string(c.Keep));
    write();
    CutTo(name, last + c.Keep);
    const std::string cut = FileBytes(name);
    TSignalRead reader(nullptr);
    reader.SetFileName(name);
    reader.OpenFile();
    EXPECT_EQ(reader.RecordLength(), c.Length);
    EXPECT_DOUBLE_EQ(reader.SamplingFrequency(), 10);
    EXPECT_EQ(reader.FileDamage(), c.Damage[0] ? name + ": " + c.Damage : "");
    reader.SetLength(c.Length);
    reader.SetRecordPosition(0);
    EXPECT_EQ(reader.Data()->Values()[c.Length - 1], c.LastValue);
    reader.CloseFile();
    const std::string message = MessageOf([&] { AppendOne(name, {1, 2}); });
    if (c.Damage[0]) {
      EXPECT_EQ(message, "Cannot append to a damaged file: " + name + ": " + c.Damage);
      EXPECT_EQ(FileBytes(name), cut);
    } else {
      EXPECT_EQ(message, "");
      EXPECT_EQ(FileBytes(name), cut + "0\t1\r\n0.001\t2\r\n");
    }
  }
}

// A ".sgl" file cut inside the digits of its last value reads with FileDamage saying so; AppendRecord
// refuses it rather than make the cut value permanent, and the file stays as it was.
TEST_F(SignalFileDamageTest, SglCutInsideItsLastValue) {
  const std::string name = Temp.File("cut.sgl");
  AppendOne(name, {105, 106, 207});
  AppendOne(name, {305, 306, 207});
  CutTo(name, FileBytes(name).size() - 3);  // "305;306;20"
  const std::string cut = FileBytes(name);
  const std::string damage = name + ": the last line has no line break: the last value of record 1 may be cut short";
  TSignalRead reader(nullptr);
  reader.SetFileName(name);
  reader.OpenFile();
  EXPECT_EQ(reader.FileDamage(), damage);
  reader.CloseFile();
  EXPECT_EQ(MessageOf([&] { AppendOne(name, {1, 2}); }), "Cannot append to a damaged file: " + damage);
  EXPECT_EQ(FileBytes(name), cut);
}

}  // namespace
