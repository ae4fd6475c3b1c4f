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
#include <functional>
#include <limits>
#include <random>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The format a writer picks for a file name.
TFileFormat FormatOf(const std::string& Name) {
  TSignalWrite writer(nullptr);
  writer.SetFileName(Name);
  return writer.FileFormat();
}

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
// raises, the three records stay whole, and the fourth holds the blocks written before the limit;
// a fourth record whose first block failed leaves no header (it would read as a record of 0 values).
TEST_F(SignalFileDamageTest, FullDiskKeepsTheRecordsBefore) {
  for (const TFormatCase& f : Formats) {
    const int header = f.Extension == std::string(".dat") ? 24 : 12;
    const int blockBytes = BlockLength * f.Channels * SizeOfPrecision(f.Precision, false);
    struct Room {
      int Bytes;   // room left in the file for the fourth record
      int Length;  // samples per channel it then holds; -1: no fourth record
    } rooms[] = {{0, -1},      {header / 2, -1},
                 {header, -1}, {header + 5, -1},
                 {header + 2 * blockBytes + 7, 2 * BlockLength}};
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
          return std::string(e.Message()) == "Cannot write file \"" + name + "\". File too large" ? 0 : 1;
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

// A writer of Name at Precision with a source of its own.
struct TTestWriter {
  explicit TTestWriter(const std::string& Name, TPrecision Precision = prSmallInt) {
    Writer.SetInput(&Source);
    Writer.SetFileName(Name);
    Writer.SetPrecision(Precision);
  }
  TSignal Source{nullptr};
  TSignalWrite Writer{nullptr};
};

// One record of 1000 samples (prSmallInt) written to Name through a pull (".sgl": SaveRecord);
// the file closed, or the process ended at once as if killed (no destructor closes the file).
void WriteThousand(const std::string& Name, bool Close) {
  TTestWriter w(Name);
  TSignal& source = w.Source;
  TSignalWrite& writer = w.Writer;
  Fill(source, Ramp(1000), 1000);
  if (writer.FileFormat() == ffSgl)
    writer.SaveRecord();
  else
    writer.Pull();
  if (Close) writer.CloseFile();
  else _exit(5);
}

// A message raised directly or through a pull (which passes an unnamed writer's message on as it is).
bool IsMessage(const std::string& Message, const std::string& Expected) { return Message == Expected; }

// Every format written anew over a file that exists keeps that file whole until the new version is
// complete: a write that fails at once leaves the old file (the message names
// the file asked for), a writer killed after its first block leaves the old file and its samples in
// the hidden ".<name>.partial-<pid>-<n>", and a writer that closes the file replaces it.
TEST_F(SignalFileDamageTest, RewrittenFilesStayOldUntilTheNewOneIsWhole) {
  const std::string oldBytes = "what was there before";
  for (const char* file : {"a.sfs", "b.sgl", "c.wav", "d.dat", "e.bin", "f.dbn", "g.asc"}) {
    SCOPED_TRACE(file);
    const std::filesystem::path folder = Temp.Path() / (std::string(file) + "_folder");
    std::filesystem::create_directories(folder);
    const std::string name = (folder / file).string();
    WriteBytes(name, oldBytes);
    // Room for a ".wav" header (44 bytes), not for the samples. ".sgl" and ".sfs" keep their lines
    // for a CloseFile with room.
    const bool lines = FormatOf(file) == ffSgl || FormatOf(file) == ffSfs;
    const std::string kept =
        "; \"" + name + "\" stays as it was, and the writer keeps the values until a CloseFile writes them";
    const std::string tooLarge = "Cannot write file \"" + name + "\". File too large" + (lines ? kept : "");
    EXPECT_EQ(WithFileSizeLimit(
                  500, [&] { WriteThousand(name, true); },
                  [&](const std::string& Message) { return IsMessage(Message, tooLarge); }),
              0);
    EXPECT_EQ(FileBytes(name), oldBytes);
    if (lines) {
      // The writer's destructor, still under the limit, keeps the part of the lines it wrote.
      const std::vector<std::string> beside = Names(folder);
      ASSERT_EQ(beside.size(), 2u);
      EXPECT_EQ(beside[0].rfind("." + std::string(file) + ".partial-", 0), 0u) << beside[0];
      std::filesystem::remove(folder / beside[0]);
    }
    EXPECT_EQ(Names(folder), std::vector<std::string>{file});
    EXPECT_EQ(ExitCode(Child([&] {
                WriteThousand(name, false);
                return 0;
              })),
              5);
    EXPECT_EQ(FileBytes(name), oldBytes);
    const std::vector<std::string> names = Names(folder);
    // ".sgl" and ".sfs" collect their lines until CloseFile.
    ASSERT_EQ(names.size(), lines ? 1u : 2u);
    if (!lines) {
      EXPECT_EQ(names[0].rfind("." + std::string(file) + ".partial-", 0), 0u) << names[0];
      TSignalRead partial(nullptr);
      partial.SetAutoFileFormat(false);
      partial.SetFileFormat(FormatOf(file));
      partial.SetFileName((folder / names[0]).string());
      partial.OpenFile();
      EXPECT_EQ(partial.RecordLength(), 1000);
      std::filesystem::remove(folder / names[0]);
    }
    // A writer that closes the file replaces it.
    WriteThousand(name, true);
    TSignalRead reader(nullptr);
    reader.SetFileName(name);
    reader.OpenFile();
    EXPECT_EQ(reader.RecordLength(), 1000);
    EXPECT_EQ(Names(folder), std::vector<std::string>{file});
  }
}

// A file of three records written anew: while the new version is being written the old records
// read back whole, and a writer killed after its first block leaves them as they were.
TEST_F(SignalFileDamageTest, RewriteKeepsTheOldRecordsWhileItWrites) {
  for (const TFormatCase& f : Formats) {
    SCOPED_TRACE(f.Extension);
    const std::filesystem::path folder = Temp.Path() / (std::string("three") + f.Extension);
    std::filesystem::create_directories(folder);
    const std::string name = (folder / (std::string("three") + f.Extension)).string();
    WriteRecords(name, f, 0, 3, false);
    const std::string old = FileBytes(name);
    // A new version of one block.
    const auto write = [&](bool Killed) {
      TTestWriter w(name, f.Precision);
      TSignal& source = w.Source;
      TSignalWrite& writer = w.Writer;
      Fill(source, Block(7, 0, f.Channels), 1000, f.Channels);
      writer.Pull();
      if (Killed) _exit(5);
      EXPECT_EQ(CheckRecords(name, f), std::vector<int>(3, RecordLength));
    };
    EXPECT_EQ(ExitCode(Child([&] {
                write(true);
                return 0;
              })),
              5);
    EXPECT_EQ(FileBytes(name), old);
    for (const std::string& n : Names(folder))
      if (n[0] == '.') std::filesystem::remove(folder / n);
    write(false);
    // Closed by its destructor, the new version replaced the three records.
    TSignalRead reader(nullptr);
    reader.SetFileName(name);
    reader.OpenFile();
    EXPECT_EQ(reader.NumberOfRecords(), 1);
    EXPECT_EQ(reader.RecordLength(), BlockLength);
  }
}

// A new ".wav" file is written under its name: a writer killed after 41 acknowledged blocks leaves
// the file, which reads back with at least those blocks' samples, and nothing else.
TEST_F(SignalFileDamageTest, KilledNewWavLeavesItsSamplesUnderItsName) {
  constexpr int Acknowledged = 41;
  constexpr int Block = 256;
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE("kill " + std::to_string(k));
    const std::filesystem::path folder = Temp.Path() / ("kill" + std::to_string(k));
    std::filesystem::create_directories(folder);
    const std::string name = (folder / "take.wav").string();
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t pid = Child([&] {
      close(pipeEnds[0]);
      TTestWriter w(name);
      TSignal& source = w.Source;
      TSignalWrite& writer = w.Writer;
      for (int b = 0; b < 100000; ++b) {
        Fill(source, Ramp(Block, (b * Block) % 30000), 8000);
        writer.Pull();
        if (write(pipeEnds[1], "+", 1) != 1) return 2;
      }
      return 0;
    });
    ASSERT_GT(pid, 0);
    close(pipeEnds[1]);
    char ack = 0;
    for (int b = 0; b < Acknowledged + k; ++b) ASSERT_EQ(read(pipeEnds[0], &ack, 1), 1);
    kill(pid, SIGKILL);
    ExitCode(pid);
    close(pipeEnds[0]);
    EXPECT_EQ(Names(folder), std::vector<std::string>{"take.wav"});
    TSignalRead reader(nullptr);
    reader.SetFileName(name);
    reader.OpenFile();
    ASSERT_TRUE(reader.FileIsOpen());
    const int length = reader.RecordLength();
    EXPECT_GE(length, (Acknowledged + k) * Block);
    reader.SetLength(length);
    reader.SetRecordPosition(0);
    const std::vector<double> samples = DataOf(reader);
    for (int i = 0; i < length; ++i)
      if (samples[static_cast<size_t>(i)] != (i / Block * Block) % 30000 + i % Block) {
        ADD_FAILURE() << "sample " << i << " is " << samples[static_cast<size_t>(i)];
        break;
      }
  }
}

// A ".wav" whose sizes were never written (its writer stopped before it patched them: a "RIFF"
// size of 0, or of the header alone, and a data chunk of size 0) opens like one cut short: with
// the samples up to the end of the file, and FileDamage says so.
TEST_F(SignalFileDamageTest, WavWhoseSizesWereNeverWrittenOpensCutShort) {
  std::string samples;
  for (int16_t i = 0; i < 100; ++i) samples += Bytes(i);
  for (uint32_t riffSize : {0u, 36u}) {
    SCOPED_TRACE("RIFF size " + std::to_string(riffSize));
    std::string image = WavImage(1, 1, 8000, 16, samples);
    image.replace(4, 4, Bytes(riffSize));
    image.replace(40, 4, Bytes(uint32_t(0)));  // the data chunk's size
    const std::string name = Temp.File("unpatched.wav");
    WriteBytes(name, image);
    TSignalRead reader(nullptr);
    reader.SetFileName(name);
    reader.OpenFile();
    EXPECT_EQ(reader.FileDamage(),
              name + ": the sizes were never written: the data chunk holds the 200 bytes up to the end of the file");
    reader.SetLength(100);
    reader.SetRecordPosition(0);
    EXPECT_EQ(reader.RecordLength(), 100);
    EXPECT_EQ(DataOf(reader), Ramp(100));
  }
}

// A ".wav" version whose closing "LIST" chunk does not fit (a file size limit that holds the header
// and all ten blocks): CloseFile keeps the samples, patches the sizes and says what was left out,
// for a new file and over an old one.
TEST_F(SignalFileDamageTest, WavWhoseListDoesNotFitKeepsItsSamples) {
  for (bool over : {false, true}) {
    SCOPED_TRACE(over ? "over an old file" : "new file");
    const std::filesystem::path folder = Temp.Path() / (over ? "over" : "new");
    std::filesystem::create_directories(folder);
    const std::string name = (folder / "ten.wav").string();
    if (over) WriteBytes(name, "old");
    const std::string expected = "Error closing wav file! Cannot write file \"" + name +
                                 "\". File too large (the samples are kept; the \"LIST\" chunk is left out)";
    // 44 header bytes and 10 x 200 sample bytes fit; the 28 bytes of the list do not.
    EXPECT_EQ(WithFileSizeLimit(
                  2050,
                  [&] {
                    TTestWriter w(name);
                    TSignal& source = w.Source;
                    TSignalWrite& writer = w.Writer;
                    for (int b = 0; b < 10; ++b) {
                      Fill(source, Ramp(100, 100 * b), 1000);
                      writer.Pull();
                    }
                    writer.CloseFile();
                  },
                  [&](const std::string& Message) { return Message == expected; }),
              0);
    EXPECT_EQ(Names(folder), std::vector<std::string>{"ten.wav"});
    EXPECT_EQ(FileBytes(name).size(), 2044u);
    TSignalRead reader(nullptr);
    reader.SetFileName(name);
    reader.OpenFile();
    EXPECT_EQ(reader.FileDamage(), "");
    reader.SetLength(1000);
    reader.SetRecordPosition(0);
    EXPECT_EQ(DataOf(reader), Ramp(1000));
  }
}

// A new ".wav" whose header does not fit (a file size limit of 30 bytes): SaveFile names the file
// and the reason, and leaves no file the reader would refuse.
TEST_F(SignalFileDamageTest, NewWavWhoseHeaderDoesNotFitLeavesNoFile) {
  const std::filesystem::path folder = Temp.Path() / "header";
  std::filesystem::create_directories(folder);
  const std::string name = (folder / "short.wav").string();
  const std::string expected = "Error creating wave file! Cannot write file \"" + name + "\". File too large";
  EXPECT_EQ(WithFileSizeLimit(
                30, [&] { TTestWriter(name).Writer.SaveFile(); },
                [&](const std::string& Message) { return Message == expected; }),
            0);
  EXPECT_EQ(Names(folder), std::vector<std::string>{});
}

// Writing a good file anew, a first SaveRecord that fails (file size limits that hold nothing, part
// of the header or part of the samples of a 512-sample version) is never put in place: neither
// CloseFile nor the destructor replaces the good file.
TEST_F(SignalFileDamageTest, VersionWhoseFirstWriteFailedIsNeverCommitted) {
  for (const char* file : {"good.wav", "good.dat"}) {
    const std::filesystem::path folder = Temp.Path() / (std::string(file) + "_folder");
    std::filesystem::create_directories(folder);
    const std::string name = (folder / file).string();
    {
      TTestWriter w(name);
      TSignal& source = w.Source;
      TSignalWrite& writer = w.Writer;
      Fill(source, Ramp(512), 1000);
      writer.SaveRecord();
    }
    const std::string good = FileBytes(name);
    for (rlim_t limit : {rlim_t{100}, rlim_t{150}, rlim_t{600}}) {
      for (bool close : {true, false}) {
        SCOPED_TRACE(std::string(file) + " limit " + std::to_string(limit) + (close ? " CloseFile" : " destructor"));
        EXPECT_EQ(WithFileSizeLimit(
                      limit,
                      [&] {
                        TTestWriter w(name);
                        TSignal& source = w.Source;
                        TSignalWrite& writer = w.Writer;
                        Fill(source, Ramp(512, 7), 1000);
                        try {
                          writer.SaveRecord();
                        } catch (const Exception&) {
                          if (close) writer.CloseFile();
                          throw;
                        }
                      },
                      [&](const std::string& Message) {
                        return Message.find("\"" + name + "\". File too large") != std::string::npos;
                      }),
                  0);
        EXPECT_EQ(FileBytes(name), good);
        EXPECT_EQ(Names(folder), std::vector<std::string>{file});
      }
    }
  }
}

// A device given as the file name, or a link to one, is written in place: the system's full device
// (1, 7) refuses the writes with its own reason, named by the name given, and the node stays a
// device; the null device (1, 3) takes a whole file and stays a device too.
TEST_F(SignalFileDamageTest, DeviceGivenAsTheFileNameIsWrittenInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
  const std::string full = Temp.File("full");
  const std::string null = Temp.File("null");
  ASSERT_EQ(mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
  ASSERT_EQ(mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  const auto isDevice = [](const std::string& Name) {
    struct stat st {};
    return lstat(Name.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
  };
  struct Case {
    const char* Extension;
    const char* Before;  // what the message has before the file error
  } cases[] = {{".wav", "Error creating wave file! "}, {".sfs", ""}, {".dat", ""}};
  for (const Case& c : cases) {
    const std::string direct = Temp.File(std::string("device") + c.Extension);
    ASSERT_EQ(mknod(direct.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
    const std::string link = Temp.File(std::string("link") + c.Extension);
    std::filesystem::create_symlink(full, link);
    for (const std::string& name : {direct, link}) {
      SCOPED_TRACE(name);
      const std::string message = MessageOf([&] { WriteThousand(name, true); });
      EXPECT_TRUE(IsMessage(message, c.Before + ("Cannot write file \"" + name + "\". No space left on device")))
          << message;
      EXPECT_TRUE(isDevice(direct));
      EXPECT_TRUE(isDevice(full));
      EXPECT_TRUE(std::filesystem::is_symlink(link));
    }
    const std::string toNull = Temp.File(std::string("null") + c.Extension);
    std::filesystem::create_symlink(null, toNull);
    WriteThousand(toNull, true);
    EXPECT_TRUE(isDevice(null));
  }
  EXPECT_EQ(Names(Temp.Path()), (std::vector<std::string>{"device.dat", "device.sfs", "device.wav", "full", "link.dat",
                                                          "link.sfs", "link.wav", "null", "null.dat", "null.sfs",
                                                          "null.wav"}));
}

// ".sfs" and ".sgl" collect their records until CloseFile: a file that cannot be written is
// refused when it is opened, before a record is collected for it.
TEST_F(SignalFileDamageTest, LineFormatsRefuseAnUnwritableFileWhenOpened) {
  const std::string folder = Temp.File("folder.sfs");
  std::filesystem::create_directories(folder);
  struct Case {
    std::string Name;
    const char* Reason;
  } cases[] = {{folder, "Is a directory"},
               {Temp.File("missing/a.sfs"), "No such file or directory"},
               {Temp.File("missing/b.sgl"), "No such file or directory"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestWriter w(c.Name);
    EXPECT_EQ(MessageOf([&] { w.Writer.SaveFile(); }), "Cannot create file \"" + c.Name + "\". " + c.Reason);
    EXPECT_FALSE(w.Writer.FileIsOpen());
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

namespace {

// Two ".sgl" records as a writer of the previous version wrote them.
const std::string TwoSglRecords = "4\r\n5e-04\r\n0;1;2;3\r\n4\r\n5e-04\r\n100;101;102;103\r\n";

// A ".sgl" writer with AppendFile collects its record between SaveFile and CloseFile; meanwhile the
// file changes (another writer appends a record, the file is cut back, removed or made). The record
// goes behind the records the file holds when it is written: none is erased, nothing is padded.
TEST_F(SignalFileDamageTest, SglAppendGoesBehindTheFileAsItIsAtCloseFile) {
  const std::string ours = "2\r\n0.5\r\n1;2.5\r\n";
  const std::string theirs = "4\r\n0.004\r\n300;301;302;303\r\n";
  struct Case {
    const char* Name;
    bool Exists;                                // before SaveFile: TwoSglRecords
    std::function<void(const std::string&)> Meanwhile;
    std::string After;                          // the file after CloseFile
  } cases[] = {
      {"appended.sgl", true, [](const std::string& N) { AppendSgl(N, 4, 300); }, TwoSglRecords + theirs + ours},
      {"shrunk.sgl", true, [](const std::string& N) { CutTo(N, 19); }, TwoSglRecords.substr(0, 19) + ours},
      {"removed.sgl", true, [](const std::string& N) { std::filesystem::remove(N); }, ours},
      {"made.sgl", false, [](const std::string& N) { AppendSgl(N, 4, 300); }, theirs + ours},
      {"blank.sgl", true, [](const std::string& N) { WriteBytes(N, TwoSglRecords + "\r\n\r\n\r\n"); },
       TwoSglRecords + ours},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string name = Temp.File(c.Name);
    if (c.Exists) WriteBytes(name, TwoSglRecords);
    TTestWriter w(name, prDouble);
    w.Writer.SetAppendFile(true);
    Fill(w.Source, {1, 2.5}, 4);
    w.Writer.SaveFile();
    w.Writer.SaveRecord();
    c.Meanwhile(name);
    w.Writer.CloseFile();
    EXPECT_EQ(FileBytes(name), c.After);
    TSignalRead reader(nullptr);
    reader.SetFileName(name);
    reader.OpenFile();
    EXPECT_EQ(reader.FileDamage(), "");
  }
}

// A ".dat", ".bin" or ".dbn" file of three records whose second header has a bad field is damage
// no stopped writer leaves (a header goes to the file in one write): an append by AppendRecord, or
// by a writer started again that appends blocks, is refused and the file stays as it was, its third
// record too. A tail shorter than a header is what a stopped writer leaves, and goes (see
// AppendAfterAKillKeepsEveryRecord).
TEST_F(SignalFileDamageTest, AppendRefusesAWholeHeaderItCannotRead) {
  struct Case {
    const char* Extension;
    int Field;           // byte offset in the header
    std::string Bytes;   // written there
    const char* Damage;  // behind "<file>: "
  } cases[] = {
      {".dat", 12, Bytes(int32_t(99)), "record 1 has a bad precision"},
      {".dat", 20, Bytes(int32_t(0)), "record 1 has a bad channel count"},
      {".dat", 4, Bytes(-1000.0), "record 1 has a bad sampling frequency"},
      {".bin", 0, Bytes(int32_t(-5)), "record 1 has a negative value count"},
      {".dbn", 4, Bytes(std::numeric_limits<double>::quiet_NaN()), "record 1 has a bad record time"},
  };
  for (const Case& c : cases) {
    const TFormatCase& f = *std::find_if(std::begin(Formats), std::end(Formats),
                                         [&](const TFormatCase& F) { return F.Extension == std::string(c.Extension); });
    const int header = f.Extension == std::string(".dat") ? 24 : 12;
    const size_t second = static_cast<size_t>(header) + static_cast<size_t>(RecordLength) * f.Channels *
                                                            static_cast<size_t>(SizeOfPrecision(f.Precision, false));
    for (bool blocks : {false, true}) {
      SCOPED_TRACE(std::string(c.Damage) + c.Extension + (blocks ? " blocks" : " record"));
      const std::string name = Temp.File(std::string("bad") + c.Extension);
      std::filesystem::remove(name);
      WriteRecords(name, f, 0, 3, false);
      std::string bytes = FileBytes(name);
      bytes.replace(second + static_cast<size_t>(c.Field), c.Bytes.size(), c.Bytes);
      WriteBytes(name, bytes);
      const std::string damage = name + ": " + c.Damage + " (the records before it are whole)";
      TSignalRead reader(nullptr);
      reader.SetFileName(name);
      reader.OpenFile();
      EXPECT_EQ(reader.FileDamage(), damage);
      reader.CloseFile();
      const std::string message = MessageOf([&] {
        if (blocks)
          WriteRecords(name, f, 3, 1, true);
        else
          AppendOne(name, Block(3, 0, f.Channels), f.Channels, f.Precision);
      });
      EXPECT_TRUE(IsMessage(message, "Cannot append to a damaged file: " + damage)) << message;
      EXPECT_EQ(FileBytes(name), bytes);
    }
  }
}

// A ".wav" file opened by SaveFile before its first block (the writer's settings still its
// defaults) takes the input's channels and sampling frequency at that block, as one opened by its
// first pull does: 48 kHz stereo, three blocks of 480 samples a channel, read back as written.
TEST_F(SignalFileDamageTest, WavOpenedBySaveFileTakesTheInputsFormat) {
  for (bool saveFileFirst : {true, false}) {
    SCOPED_TRACE(saveFileFirst ? "SaveFile first" : "opened by the first pull");
    const std::string name = Temp.File(saveFileFirst ? "savefile.wav" : "pull.wav");
    TTestWriter w(name);
    if (saveFileFirst) w.Writer.SaveFile();
    std::vector<double> all;
    for (int b = 0; b < 3; ++b) {
      std::vector<double> block;
      for (int i = 0; i < 480; ++i) {
        block.push_back(b * 480 + i);
        block.push_back(-(b * 480 + i));
      }
      all.insert(all.end(), block.begin(), block.end());
      Fill(w.Source, block, 48000, 2);
      ASSERT_TRUE(w.Writer.Pull());
    }
    w.Writer.CloseFile();
    // The "fmt " contents (RIFF/WAVE layout): PCM, 2 channels, 48000 Hz, 192000 bytes a second,
    // 4 bytes a frame, 16 bits.
    const std::string fmt = Bytes(uint16_t(1)) + Bytes(uint16_t(2)) + Bytes(uint32_t(48000)) + Bytes(uint32_t(192000)) +
                            Bytes(uint16_t(4)) + Bytes(uint16_t(16));
    EXPECT_EQ(FileBytes(name).substr(20, 16), fmt);
    TSignalRead reader(nullptr);
    reader.SetFileName(name);
    reader.OpenFile();
    EXPECT_EQ(reader.ChannelCount(), 2);
    EXPECT_EQ(reader.SamplingFrequency(), 48000);
    EXPECT_EQ(reader.RecordLength(), 1440);
    EXPECT_DOUBLE_EQ(reader.RecordTime(), 0.03);
    reader.SetLength(2880);
    reader.SetRecordPosition(0);
    EXPECT_EQ(DataOf(reader), all);
  }
}

}  // namespace

namespace {

// Runs Body in a child that is stopped after 20 s: a writer that waits for ever (reading a FIFO
// without a writer, or a device without end) fails the test instead of hanging it.
template <class F>
int WithinTwentySeconds(F Body) {
  return ExitCode(Child([&] {
    alarm(20);
    return Body();
  }));
}

// How each format writes to a name: ".sgl" by AppendRecord, or by SaveRecord when anew; ".sfs" by
// SaveRecord; the others by pulls.
void WriteSmall(const std::string& Name, bool Append) {
  TTestWriter w(Name);
  w.Writer.SetAppendFile(Append);
  Fill(w.Source, {1, 2, 3, 4}, 1000);
  if (w.Writer.FileFormat() == ffSgl && Append)
    w.Writer.AppendRecord();
  else if (w.Writer.FileFormat() == ffSgl || w.Writer.FileFormat() == ffSfs)
    w.Writer.SaveRecord();
  else
    w.Writer.Pull();
  w.Writer.CloseFile();
}

// A FIFO given as the file name: the formats written from start to end (".asc", ".sgl", ".sfs")
// send into it what they write into a file, appended or not, without reading it first; the formats
// that go back to complete a header once its values are written are refused by SaveFile, before
// they open it, with a message that says why.
TEST_F(SignalFileDamageTest, FifoTakesTheFormatsWrittenFromStartToEnd) {
  struct Case {
    const char* Extension;
    bool Append;
    bool Refused;
  } cases[] = {{".asc", false, false}, {".asc", true, false}, {".sgl", false, false}, {".sgl", true, false},
               {".sfs", false, false}, {".dat", false, true},  {".dat", true, true},   {".bin", false, true},
               {".dbn", true, true},   {".wav", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Extension) + (c.Append ? " appended" : " anew"));
    const std::string file = Temp.File(std::string("file") + c.Extension);
    std::filesystem::remove(file);
    WriteSmall(file, c.Append);
    const std::string fifo = Temp.File(std::string("fifo") + c.Extension);
    std::filesystem::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The reading end is open, so a writer's open does not wait.
    const int reading = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reading, 0);
    const std::string refusal = fifo + ": a \"" + c.Extension +
                                "\" file cannot be written to a pipe: its header is completed once its values are "
                                "written, and a pipe cannot go back to it (\".asc\", \".sgl\" and \".sfs\" can be "
                                "written to a pipe)";
    EXPECT_EQ(WithinTwentySeconds([&] {
                const std::string message = MessageOf([&] { WriteSmall(fifo, c.Append); });
                if (!IsMessage(message, c.Refused ? refusal : "")) {
                  std::fprintf(stderr, "raised: %s\n", message.c_str());
                  return 1;
                }
                return 0;
              }),
              0);
    std::string sent(100000, '\0');
    const ssize_t got = read(reading, sent.data(), sent.size());
    sent.resize(got > 0 ? static_cast<size_t>(got) : 0);
    close(reading);
    EXPECT_EQ(sent, c.Refused ? "" : FileBytes(file));
  }
}

// Devices given as a ".sgl" file name to append to (through links, as they need no root to make):
// the records go into the device unread; the null device takes them, the zero device too (reading
// it would never end).
TEST_F(SignalFileDamageTest, SglAppendToADeviceDoesNotReadIt) {
  for (const char* device : {"/dev/null", "/dev/zero"}) {
    SCOPED_TRACE(device);
    const std::string link = Temp.File(std::string(device + 5) + ".sgl");
    std::filesystem::create_symlink(device, link);
    EXPECT_EQ(WithinTwentySeconds([&] {
                const std::string message = MessageOf([&] { WriteSmall(link, true); });
                if (!message.empty()) std::fprintf(stderr, "raised: %s\n", message.c_str());
                return message.empty() ? 0 : 1;
              }),
              0);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_TRUE(std::filesystem::is_character_file(device));
  }
}

}  // namespace
