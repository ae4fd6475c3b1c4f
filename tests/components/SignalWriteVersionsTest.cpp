// The signal writer by the library's rule for files, on every format: a version no value reached
// replaces nothing and leaves no new file; a version that failed part way, or that a rename could
// not put in place, is kept beside the old file and named by the message, and reads back by that
// name; another user's file in a shared sticky folder is written in place.
#include "components/FileSignal.h"
#include "components/SignalGenerator.h"
#include "components/SignalRouting.h"
#include "tests/components/FileSignalTestUtil.h"
#include "tests/platform/FileSizeLimit.h"
#include "tests/platform/OtherUser.h"
#include "tests/platform/TempFolder.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>

#include <sys/stat.h>

namespace {

const char* const Extensions[] = {".dat", ".bin", ".dbn", ".asc", ".sgl", ".wav", ".sfs"};

std::vector<std::string> Names(const std::filesystem::path& Folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A writer with its source; ".wav" takes 16-bit samples.
struct Writing {
  explicit Writing(const std::string& FileName) {
    Writer.SetInput(&Source);
    Writer.SetFileName(FileName);
    Writer.SetPrecision(prSmallInt);
  }
  // Writes Values as one record (".sgl" takes whole records only) or one block.
  void Write(const std::vector<double>& Values) {
    Fill(Source, Values, 1000);
    if (Writer.FileFormat() == ffSgl)
      Writer.SaveRecord();
    else
      Writer.Pull();
  }
  TSignal Source{nullptr};
  TSignalWrite Writer{nullptr};
};

// The first record's values as the reader reads them.
std::vector<double> ReadBack(const std::string& FileName, int Count) {
  TSignalRead reader(nullptr);
  reader.SetFileName(FileName);
  reader.SetLength(Count);
  reader.SetRecordPosition(0);
  EXPECT_EQ(reader.RecordLength(), Count);
  return DataOf(reader);
}

// The one hidden version beside Name ("" when there is none).
std::string VersionBeside(const std::string& Name) {
  const std::filesystem::path path(Name);
  const std::string stem = "." + path.filename().string() + ".partial-";
  std::string found;
  for (const std::string& n : Names(path.parent_path()))
    if (n.rfind(stem, 0) == 0) found = (path.parent_path() / n).string();
  return found;
}

class SignalWriteVersionsTest : public ::testing::Test {
protected:
  TempFolder Temp;
};

// SaveFile then CloseFile, or a record started without values, leaves an existing file as it was
// and makes no new file.
TEST_F(SignalWriteVersionsTest, AVersionWithoutValuesReplacesNothing) {
  for (const char* ext : Extensions) {
    SCOPED_TRACE(ext);
    const std::string old = Temp.File(std::string("old") + ext);
    const std::string fresh = Temp.File(std::string("new") + ext);
    Writing w(old);
    w.Write({1, 2, 3});
    w.Writer.CloseFile();
    const std::string before = FileBytes(old);
    for (const std::string& name : {old, fresh}) {
      w.Writer.SetFileName(name);
      w.Writer.SaveFile();
      w.Writer.CloseFile();
      w.Writer.SaveFile();
      w.Writer.InitRecord();
      w.Writer.CloseFile();
    }
    EXPECT_EQ(FileBytes(old), before);
    EXPECT_FALSE(std::filesystem::exists(fresh));
    EXPECT_EQ(ReadBack(old, 3), (std::vector<double>{1, 2, 3}));
  }
  std::vector<std::string> expected;
  for (const char* ext : Extensions) expected.push_back(std::string("old") + ext);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(Temp.Path()), expected);
}

// A new file whose first write fails raises and leaves no file: at its first byte (a file-size
// limit of 0), or behind the header (a limit of 50 bytes, before the 100 values). ".sgl" and
// ".sfs", which write at CloseFile, write their values at the next CloseFile that has room.
TEST_F(SignalWriteVersionsTest, AFirstWriteThatFailsLeavesNoNewFile) {
  for (const uint64_t room : {0, 50}) {
    for (const char* ext : Extensions) {
      SCOPED_TRACE(std::string(ext) + ", room " + std::to_string(room));
      const std::string name = Temp.File(std::string("new") + ext);
      Writing w(name);
      std::string message;
      {
        const FileSizeLimit limit(room);
        message = MessageOf([&] {
          w.Write(Ramp(100, 1));
          w.Writer.CloseFile();
        });
      }
      EXPECT_NE(message.find("File too large"), std::string::npos) << message;
      // ".sgl" and ".sfs" keep their lines for a CloseFile with room.
      w.Writer.CloseFile();
      if (w.Writer.FileFormat() == ffSgl || w.Writer.FileFormat() == ffSfs) {
        EXPECT_EQ(ReadBack(name, 100), Ramp(100, 1));
        std::filesystem::remove(name);
      }
      EXPECT_EQ(Names(Temp.Path()), std::vector<std::string>{});
    }
  }
}

// An existing file whose new version fails part way stays as it was; CloseFile keeps the values
// written beside it and names where, and they read back by that name.
TEST_F(SignalWriteVersionsTest, AVersionThatFailsPartWayIsKeptBesideTheFile) {
  for (const char* file : {"part.dat", "part.wav", "part.bin", "part.asc"}) {
    SCOPED_TRACE(file);
    const std::string name = Temp.File(file);
    Writing w(name);
    w.Write({7, 8});
    w.Writer.CloseFile();
    const std::string before = FileBytes(name);
    // The size of three blocks of 1000 values in this format, and a part of a fourth.
    const std::string probe = Temp.File(std::string("probe") + std::filesystem::path(file).extension().string());
    {
      Writing p(probe);
      for (int b = 0; b < 3; ++b) p.Write(Ramp(1000, 1000 * b));
    }
    const uintmax_t room = std::filesystem::file_size(probe) + 100;
    std::filesystem::remove(probe);
    std::string message;
    {
      const FileSizeLimit limit(room);
      for (int b = 0; b < 8 && message.empty(); ++b) message = MessageOf([&] { w.Write(Ramp(1000, 1000 * b)); });
    }
    const std::string kept = VersionBeside(name);
    ASSERT_NE(kept, "");
    // Raised through a pull by a writer without a name: the message alone.
    EXPECT_EQ(message, "Cannot write file \"" + name + "\". File too large; \"" + name +
                           "\" stays as it was, and the values written are kept in \"" + kept + "\"");
    EXPECT_EQ(MessageOf([&] { w.Writer.CloseFile(); }),
              "Cannot replace file \"" + name +
                  "\". A write failed: the file is as it was, and the values written are kept in \"" + kept + "\"");
    EXPECT_EQ(FileBytes(name), before);
    const std::vector<double> got = ReadBack(kept, 3000);
    EXPECT_EQ(got, Ramp(3000));
    std::filesystem::remove(kept);
  }
}

// A rename that fails at CloseFile (the name now holds a folder) keeps the new version beside it,
// named by the message, whether CloseFile runs or the writer is destroyed; it reads back by that
// name.
TEST_F(SignalWriteVersionsTest, ARenameThatFailsKeepsTheValues) {
  for (const bool destroyed : {false, true}) {
    for (const char* file : {"rec.dat", "rec.wav", "rec.asc"}) {
      SCOPED_TRACE(std::string(file) + (destroyed ? ", destroyed" : ", closed"));
      const std::string name = Temp.File(file);
      std::filesystem::remove_all(name);
      auto w = std::make_unique<Writing>(name);
      w->Write({5});
      w->Writer.CloseFile();
      w->Write(Ramp(100));
      w->Write(Ramp(100, 100));
      std::filesystem::remove(name);
      std::filesystem::create_directories(name + "/inside");
      std::string message;
      if (destroyed)
        w.reset();
      else
        message = MessageOf([&] { w->Writer.CloseFile(); });
      const std::string kept = VersionBeside(name);
      ASSERT_NE(kept, "");
      if (!destroyed) {
        EXPECT_EQ(message,
                  "Cannot replace file \"" + name + "\". Is a directory; the new version is kept in \"" + kept + "\"");
      }
      EXPECT_EQ(ReadBack(kept, 200), Ramp(200));
      std::filesystem::remove(kept);
    }
  }
}

// Another user's file, writable by all, in a folder with the sticky bit (a shared project folder,
// the system's temporary folder): a rename over it is refused, so every format writes it in place.
TEST_F(SignalWriteVersionsTest, AnotherUsersFileInAStickyFolderIsWrittenInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "changing users needs root";
  const passwd* found = getpwnam("nobody");
  if (!found) GTEST_SKIP() << "no user \"nobody\"";
  const passwd nobody = *found;
  const std::string shared = Temp.File("shared");
  std::filesystem::create_directories(shared);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  for (const char* ext : Extensions) {
    SCOPED_TRACE(ext);
    const std::string name = shared + "/theirs" + ext;
    {
      Writing w(name);
      w.Write({1, 2});
    }
    ASSERT_EQ(chmod(name.c_str(), 0666), 0);
    EXPECT_EQ(AsUser(nobody,
                     [&] {
                       Writing w(name);
                       w.Write(Ramp(50, 10));
                       w.Writer.CloseFile();
                       return 0;
                     }),
              0);
    EXPECT_EQ(ReadBack(name, 50), Ramp(50, 10));
    struct stat st {};
    ASSERT_EQ(stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
  }
  EXPECT_EQ(Names(shared).size(), std::size(Extensions));
}

// A file with a second name (a hard link) is written in place in every format: both names keep
// naming the one file, which holds the new values.
TEST_F(SignalWriteVersionsTest, AFileWithASecondNameIsWrittenInPlace) {
  for (const char* ext : Extensions) {
    SCOPED_TRACE(ext);
    const std::string name = Temp.File(std::string("linked") + ext);
    const std::string other = Temp.File(std::string("other") + ext);
    {
      Writing w(name);
      w.Write({1, 2});
    }
    std::filesystem::create_hard_link(name, other);
    {
      Writing w(name);
      w.Write(Ramp(20, 5));
    }
    EXPECT_EQ(ReadBack(other, 20), Ramp(20, 5));
    EXPECT_EQ(FileBytes(other), FileBytes(name));
    EXPECT_EQ(std::filesystem::hard_link_count(name), 2u);
  }
  EXPECT_EQ(Names(Temp.Path()).size(), 2 * std::size(Extensions));
}

// Two writers on one name: the name keeps the file the first to close found (or made), and the
// other's version is kept beside it, named by its CloseFile; nothing is lost either way round.
TEST_F(SignalWriteVersionsTest, TwoWritersOnOneName) {
  for (const char* ext : Extensions) {
    SCOPED_TRACE(ext);
    const std::string name = Temp.File(std::string("both") + ext);
    {
      Writing w(name);
      w.Write({1});
    }
    Writing first(name), second(name);
    first.Write(Ramp(10, 100));
    second.Write(Ramp(12, 200));
    second.Writer.CloseFile();
    const std::string message = MessageOf([&] { first.Writer.CloseFile(); });
    EXPECT_EQ(ReadBack(name, 12), Ramp(12, 200));
    const std::string kept = VersionBeside(name);
    ASSERT_NE(kept, "");
    EXPECT_EQ(message, "Cannot replace file \"" + name +
                           "\". It changed while the new version was written; the new version is kept in \"" + kept +
                           "\"");
    EXPECT_EQ(ReadBack(kept, 10), Ramp(10, 100));
    std::filesystem::remove(kept);
  }
  EXPECT_EQ(Names(Temp.Path()).size(), std::size(Extensions));
}

// Writer A makes a new file and writes it in place; writer B, on the same name, finds that file and
// writes a replacement. When A writes after B began, B's rename would lose A's values: the name
// keeps A's file, whichever closes first, and B's CloseFile names where its version is. When B's
// rename took the name while A was idle, A's CloseFile copies A's file beside the name and says so.
TEST_F(SignalWriteVersionsTest, TwoWritersOnOneNewName) {
  const auto keptIn = [](const std::string& Message, const std::string& Prefix) {
    EXPECT_EQ(Message.rfind(Prefix + "; the new version is kept in \"", 0), 0u) << Message;
    return Message.size() > Prefix.size() + 31 ? Message.substr(Prefix.size() + 30, Message.size() - Prefix.size() - 31)
                                               : std::string();
  };
  for (const char* ext : {".dat", ".bin", ".dbn", ".asc", ".wav"}) {
    for (const bool bFirst : {true, false}) {
      SCOPED_TRACE(std::string(ext) + (bFirst ? ", B closes first" : ", A closes first"));
      const std::string name = Temp.File(std::string("new") + ext);
      Writing a(name), b(name);
      a.Write(Ramp(100, 1));
      b.Write(Ramp(30, 5001));
      a.Write(Ramp(100, 101));
      std::string messageA, messageB;
      if (bFirst) messageB = MessageOf([&] { b.Writer.CloseFile(); });
      messageA = MessageOf([&] { a.Writer.CloseFile(); });
      if (!bFirst) messageB = MessageOf([&] { b.Writer.CloseFile(); });
      EXPECT_EQ(messageA, "");
      EXPECT_EQ(ReadBack(name, 200), Ramp(200, 1));
      const std::string kept =
          keptIn(messageB, "Cannot replace file \"" + name + "\". It changed while the new version was written");
      EXPECT_EQ(kept, VersionBeside(name));
      EXPECT_EQ(ReadBack(kept, 30), Ramp(30, 5001));
      std::filesystem::remove(kept);
      std::filesystem::remove(name);
    }
    SCOPED_TRACE(std::string(ext) + ", B's rename while A is idle");
    const std::string name = Temp.File(std::string("idle") + ext);
    Writing a(name), b(name);
    a.Write(Ramp(200, 1));
    b.Write(Ramp(30, 5001));
    b.Writer.CloseFile();
    const std::string kept =
        keptIn(MessageOf([&] { a.Writer.CloseFile(); }),
               "Cannot write file \"" + name + "\". It was replaced or removed while it was written");
    EXPECT_EQ(ReadBack(name, 30), Ramp(30, 5001));
    EXPECT_EQ(kept, VersionBeside(name));
    EXPECT_EQ(ReadBack(kept, 200), Ramp(200, 1));
    std::filesystem::remove(kept);
    std::filesystem::remove(name);
  }
  EXPECT_EQ(Names(Temp.Path()), std::vector<std::string>{});
}

// A session whose only block or record holds 0 values leaves the file as it was, on every format
// and path: a pull through a streaming buffer of Length 0 (with and without AppendFile), SaveRecord
// and AppendRecord of an input holding nothing, and a record started with AppendFile that no
// value reached. No record of 0 values is written.
TEST_F(SignalWriteVersionsTest, ASessionOfNoValuesLeavesTheFileAsItWas) {
  TSignalGenerator generator(nullptr);
  generator.SetSamplingFrequency(8000);
  generator.SetLength(64);
  TSignalBuffer buffer(nullptr);
  buffer.SetInput(&generator);
  buffer.SetLength(0);
  TSignal empty(nullptr);
  Fill(empty, {}, 8000);
  const auto pull = [&](TSignalWrite& W) { W.SetInput(&buffer), W.Pull(), W.CloseFile(); };
  const struct {
    const char* Session;
    bool Append;
    std::function<void(TSignalWrite&)> Run;
  } sessions[] = {
      {"a pull of an empty block", false, pull},
      {"a pull of an empty block, AppendFile", true, pull},
      {"SaveRecord of no values", false, [&](TSignalWrite& W) { W.SetInput(&empty), W.SaveRecord(), W.CloseFile(); }},
      {"AppendRecord of no values", false, [&](TSignalWrite& W) { W.SetInput(&empty), W.AppendRecord(); }},
      {"InitRecord, AppendFile", true,
       [&](TSignalWrite& W) { W.SetInput(&empty), W.SaveFile(), W.InitRecord(), W.CloseFile(); }},
  };
  for (const char* ext : Extensions) {
    const std::string name = Temp.File(std::string("good") + ext);
    {
      Writing w(name);
      w.Write(Ramp(64, 1));
    }
    const std::string before = FileBytes(name);
    for (const auto& s : sessions) {
      SCOPED_TRACE(std::string(ext) + ": " + s.Session);
      TSignalWrite writer(nullptr);
      writer.SetFileName(name);
      writer.SetPrecision(prSmallInt);
      writer.SetAppendFile(s.Append);
      const std::string message = MessageOf([&] { s.Run(writer); });
      const bool appends = s.Append || std::string(s.Session).rfind("AppendRecord", 0) == 0;
      if (std::string(ext) == ".wav" && appends)
        EXPECT_EQ(message, "AppendFile: a \".wav\" file holds one record, so nothing can be appended to " + name);
      else if (std::string(ext) == ".sgl" && std::string(s.Session).rfind("a pull", 0) == 0)
        EXPECT_EQ(message, "Block save not supported for this FileFormat!");
      else
        EXPECT_EQ(message, "");
      EXPECT_EQ(FileBytes(name), before);
    }
    EXPECT_EQ(ReadBack(name, 64), Ramp(64, 1));
  }
  EXPECT_EQ(Names(Temp.Path()).size(), std::size(Extensions));
}

// ".sgl" and ".sfs" write their lines at CloseFile. One that fails (a file-size limit) keeps them:
// the writer stays open, the message says so, the file is as it was and nothing is left beside
// it; a CloseFile with room writes them, and so does the destructor.
TEST_F(SignalWriteVersionsTest, AFailingCloseOfLinesKeepsThem) {
  const struct {
    const char* File;
    bool Exists;
    bool Append;
    bool Destroyed;  // the writer goes instead of a second CloseFile
  } cases[] = {
      {"lines.sfs", false, false, false}, {"lines.sfs", true, false, false}, {"lines.sfs", true, false, true},
      {"lines.sgl", false, false, false}, {"lines.sgl", true, false, true},  {"lines.sgl", true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.File) + (c.Exists ? ", existing" : ", new") + (c.Append ? ", AppendFile" : "") +
                 (c.Destroyed ? ", destroyed" : ""));
    const std::string name = Temp.File(c.File);
    std::filesystem::remove(name);
    if (c.Exists) Writing(name).Write({7, 8});  // closed by its destructor
    const std::string before = c.Exists ? FileBytes(name) : "";
    auto w = std::make_unique<Writing>(name);
    w->Writer.SetAppendFile(c.Append);
    for (int k = 0; k < 10; ++k) w->Write(Ramp(100, 100 * k));
    std::string message;
    {
      const FileSizeLimit limit(2000);
      message = MessageOf([&] { w->Writer.CloseFile(); });
    }
    EXPECT_EQ(message, "Cannot write file \"" + name + "\". File too large; \"" + name +
                           "\" stays as it was, and the writer keeps the values until a CloseFile writes them");
    EXPECT_TRUE(w->Writer.FileIsOpen());
    EXPECT_EQ(std::filesystem::exists(name), c.Exists);
    if (c.Exists) {
      EXPECT_EQ(FileBytes(name), before);
    }
    EXPECT_EQ(Names(Temp.Path()).size(), c.Exists ? 1u : 0u);
    if (c.Destroyed)
      w.reset();
    else
      w->Writer.CloseFile();
    TSignalRead reader(nullptr);
    reader.SetFileName(name);
    reader.OpenFile();
    const int records = c.File == std::string("lines.sgl") ? 10 : 1;
    ASSERT_EQ(reader.NumberOfRecords(), (c.Append ? 1 : 0) + records);
    std::vector<double> all;
    for (int r = c.Append ? 1 : 0; r < reader.NumberOfRecords(); ++r) {
      reader.SetRecordNumber(r);
      reader.SetLength(reader.RecordLength());
      reader.FirstFrame();
      const std::vector<double> got = DataOf(reader);
      all.insert(all.end(), got.begin(), got.end());
    }
    EXPECT_EQ(all, Ramp(1000));
    EXPECT_EQ(Names(Temp.Path()).size(), 1u);
    std::filesystem::remove(name);
  }
}

}  // namespace

namespace {

// The destructor's last try: lines it cannot write whole stay beside the file, as far as they got,
// and the file under the name stays as it was.
TEST_F(SignalWriteVersionsTest, ADestructorThatCannotWriteTheLinesKeepsThemBeside) {
  for (const char* file : {"gone.sfs", "gone.sgl"}) {
    SCOPED_TRACE(file);
    const std::string name = Temp.File(file);
    Writing(name).Write({7, 8});
    const std::string before = FileBytes(name);
    auto w = std::make_unique<Writing>(name);
    for (int k = 0; k < 10; ++k) w->Write(Ramp(100, 100 * k));
    {
      const FileSizeLimit limit(2000);
      w.reset();
    }
    EXPECT_EQ(FileBytes(name), before);
    const std::string kept = VersionBeside(name);
    ASSERT_FALSE(kept.empty());
    EXPECT_GT(std::filesystem::file_size(kept), 1000u);
    std::filesystem::remove(kept);
    std::filesystem::remove(name);
  }
}

}  // namespace
