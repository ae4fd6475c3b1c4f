// Files written by the one rule: an existing regular file is written anew beside itself and renamed
// over it (the target is the old file or the new one, whole); a new file, a device or a FIFO, and a
// file a rename cannot replace are written in place; a version that holds nothing is dropped, one a
// rename could not place is kept and named; permissions are those a plain open meets, and the new
// file keeps the old one's mode, owner and group.
#include "platform/vcl/FileReplacement.h"
#include "FileSizeLimit.h"
#include "TempFolder.h"
#include "tests/platform/OtherUser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <tuple>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string Slurp(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Spit(const std::string& name, const std::string& content) { std::ofstream(name, std::ios::binary) << content; }

// The names in the folder.
std::vector<std::string> Names(const std::filesystem::path& Folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::function<void(TStream&)> Writing(const std::string& Text) {
  return [Text](TStream& S) { S.WriteBuffer(Text.data(), static_cast<int>(Text.size())); };
}

class FileReplacementTest : public ::testing::Test {
protected:
  TempFolder Dir;
};

TEST_F(FileReplacementTest, ReplacesTheFileAndKeepsItsPermissions) {
  const std::string name = Dir.File("a.sfs");
  Spit(name, "old content, longer than the new");
  ASSERT_EQ(chmod(name.c_str(), 0640), 0);
  ReplaceFile(name, Writing("new"));
  EXPECT_EQ(Slurp(name), "new");
  struct stat st {};
  ASSERT_EQ(stat(name.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(Names(Dir.Path()), std::vector<std::string>{"a.sfs"});
  // A new file is made too.
  ReplaceFile(Dir.File("b.sgl"), Writing("b"));
  EXPECT_EQ(Slurp(Dir.File("b.sgl")), "b");
}

// The temporary file lies hidden beside the target and ends in no data extension; until Commit the
// target is the old file.
TEST_F(FileReplacementTest, TheTargetIsOldUntilCommit) {
  const std::string name = Dir.File("a.wav");
  Spit(name, "old");
  TFileReplacement file(name);
  EXPECT_TRUE(file.Replacing());
  EXPECT_EQ(std::filesystem::path(file.TempName()).parent_path(), Dir.Path());
  const std::string temporary = std::filesystem::path(file.TempName()).filename().string();
  EXPECT_EQ(temporary.rfind(".a.wav.partial-" + std::to_string(getpid()) + "-", 0), 0u) << temporary;
  EXPECT_EQ(temporary.find(".wav", 6), std::string::npos) << temporary;
  file.Stream()->WriteBuffer("new", 3);
  EXPECT_EQ(Slurp(name), "old");
  file.Commit();
  EXPECT_EQ(Slurp(name), "new");
  EXPECT_EQ(Names(Dir.Path()), std::vector<std::string>{"a.wav"});
}

// A failure while writing, or a replacement dropped without Commit, leaves the old file and no
// temporary file.
TEST_F(FileReplacementTest, FailuresLeaveTheOldFileAndNoTemporaryFile) {
  const std::string name = Dir.File("a.sfs");
  Spit(name, "old");
  EXPECT_THROW(ReplaceFile(name, [](TStream& S) {
                 Writing("half")(S);
                 throw EWriteError("disk full");
               }),
               EWriteError);
  {
    TFileReplacement dropped(name);
    Spit(dropped.TempName(), "new");
  }
  EXPECT_EQ(Slurp(name), "old");
  EXPECT_EQ(Names(Dir.Path()), std::vector<std::string>{"a.sfs"});
}

// A target that cannot be written (a folder; a folder that is missing) is refused before anything
// is written, naming the target and the reason.
TEST_F(FileReplacementTest, RefusalsNameTheTarget) {
  const std::string folder = Dir.File("folder.sfs");
  std::filesystem::create_directories(folder + "/inside");
  try {
    ReplaceFile(folder, Writing("new"));
    ADD_FAILURE() << "no error";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), "Cannot create file \"" + folder + "\". Is a directory");
  }
  EXPECT_TRUE(std::filesystem::is_directory(folder + "/inside"));
  EXPECT_EQ(Names(Dir.Path()), std::vector<std::string>{"folder.sfs"});
  const std::string missing = Dir.File("missing/a.sfs");
  try {
    ReplaceFile(missing, Writing("new"));
    ADD_FAILURE() << "no error";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), "Cannot create file \"" + missing + "\". No such file or directory");
  }
}

// A link is replaced where it points; the link stays a link.
TEST_F(FileReplacementTest, ReplacesWhereALinkPoints) {
  const std::string file = Dir.File("data.sfs");
  const std::string link = Dir.File("link.sfs");
  Spit(file, "old");
  std::filesystem::create_symlink(file, link);
  ReplaceFile(link, Writing("new"));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(Slurp(file), "new");
}

// A new file is written in place: what was written stays under the name, also without Commit.
TEST_F(FileReplacementTest, NewFileIsWrittenInPlace) {
  const std::string name = Dir.File("new.wav");
  {
    TFileReplacement file(name);
    EXPECT_TRUE(file.NewFile());
    EXPECT_FALSE(file.Replacing());
    file.Stream()->WriteBuffer("samples", 7);
  }
  EXPECT_EQ(Slurp(name), "samples");
  EXPECT_EQ(Names(Dir.Path()), std::vector<std::string>{"new.wav"});
}

// A FIFO is written in place, not replaced by a file.
TEST_F(FileReplacementTest, FifoIsWrittenInPlace) {
  const std::string fifo = Dir.File("pipe.sfs");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ReplaceFile(fifo, Writing("through"));
  char got[16] = {};
  EXPECT_EQ(read(reader, got, sizeof got), 7);
  EXPECT_EQ(std::string(got), "through");
  close(reader);
  struct stat st {};
  ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(Names(Dir.Path()), std::vector<std::string>{"pipe.sfs"});
}

// A character device, named or linked to, is written in place: the system's full device (1, 7)
// refuses the write with its own reason, named by the name given, and stays a device.
TEST_F(FileReplacementTest, DeviceIsWrittenInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
  const std::string device = Dir.File("full");
  ASSERT_EQ(mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
  const std::string link = Dir.File("take.sfs");
  std::filesystem::create_symlink(device, link);
  for (const std::string& name : {device, link}) {
    SCOPED_TRACE(name);
    try {
      ReplaceFile(name, Writing("new"));
      ADD_FAILURE() << "no error";
    } catch (const EWriteError& e) {
      EXPECT_EQ(e.Message(), "Cannot write file \"" + name + "\". No space left on device");
    }
    struct stat st {};
    ASSERT_EQ(lstat(device.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(Names(Dir.Path()), (std::vector<std::string>{"full", "take.sfs"}));
  }
}

// Permissions are those of a plain open for writing, in a folder the user may write: another
// user's read-only file is refused and stays as it was; a write-only file of the user's own is
// written and keeps its mode; a file replaced by root keeps its owner, group and mode.
TEST_F(FileReplacementTest, PermissionsAreThoseOfAPlainOpen) {
  if (geteuid() != 0) GTEST_SKIP() << "changing users needs root";
  const passwd* found = getpwnam("nobody");
  if (!found) GTEST_SKIP() << "no user \"nobody\"";
  const passwd nobody = *found;
  const std::string folder = Dir.File("shared");
  std::filesystem::create_directories(folder);
  ASSERT_EQ(chown(folder.c_str(), nobody.pw_uid, nobody.pw_gid), 0);
  const auto ownerAndMode = [](const std::string& Name) {
    struct stat st {};
    EXPECT_EQ(stat(Name.c_str(), &st), 0);
    return std::tuple{st.st_uid, st.st_gid, st.st_mode & 07777};
  };

  const std::string theirs = folder + "/theirs.sfs";
  Spit(theirs, "old");
  ASSERT_EQ(chmod(theirs.c_str(), 0644), 0);
  EXPECT_EQ(AsUser(nobody,
                     [&] {
                       try {
                         ReplaceFile(theirs, Writing("new"));
                       } catch (const EFCreateError& e) {
                         return e.Message() == "Cannot create file \"" + theirs + "\". Permission denied" ? 0 : 1;
                       }
                       return 4;
                     }),
            0);
  EXPECT_EQ(Slurp(theirs), "old");
  EXPECT_EQ(ownerAndMode(theirs), std::tuple(0u, 0u, 0644u));

  const std::string mine = folder + "/mine.sfs";
  Spit(mine, "old");
  ASSERT_EQ(chown(mine.c_str(), nobody.pw_uid, nobody.pw_gid), 0);
  ASSERT_EQ(chmod(mine.c_str(), 0200), 0);
  EXPECT_EQ(AsUser(nobody,
                     [&] {
                       ReplaceFile(mine, Writing("new"));
                       return 0;
                     }),
            0);
  EXPECT_EQ(Slurp(mine), "new");
  EXPECT_EQ(ownerAndMode(mine), std::tuple(nobody.pw_uid, nobody.pw_gid, 0200u));

  ASSERT_EQ(chmod(mine.c_str(), 0640), 0);
  ReplaceFile(mine, Writing("by root"));
  EXPECT_EQ(Slurp(mine), "by root");
  EXPECT_EQ(ownerAndMode(mine), std::tuple(nobody.pw_uid, nobody.pw_gid, 0640u));
  EXPECT_EQ(Names(folder), (std::vector<std::string>{"mine.sfs", "theirs.sfs"}));
}

// A file a rename cannot replace is written in place, as a plain open writes it, decided when the
// file opens: a file with a second name (both names see the new version), another user's file in
// a folder with the sticky bit (a rename over it is refused), a mount point (a rename over it is
// refused as busy). Nothing is left beside the file.
TEST_F(FileReplacementTest, AFileARenameCannotReplaceIsWrittenInPlace) {
  // Hard links: the second name keeps seeing the file.
  {
    const std::string name = Dir.File("linked.sfs");
    const std::string other = Dir.File("other-name.sfs");
    Spit(name, "old content");
    std::filesystem::create_hard_link(name, other);
    ReplaceFile(name, Writing("new"));
    EXPECT_EQ(Slurp(name), "new");
    EXPECT_EQ(Slurp(other), "new");
    EXPECT_EQ(std::filesystem::hard_link_count(name), 2u);
    EXPECT_EQ(Names(Dir.Path()), (std::vector<std::string>{"linked.sfs", "other-name.sfs"}));
  }
  if (geteuid() != 0) GTEST_SKIP() << "another user's file and a mount point need root";
  // Root's file, writable by all, in a sticky folder, rewritten by "nobody".
  if (const passwd* found = getpwnam("nobody")) {
    const passwd nobody = *found;
    const std::string shared = Dir.File("sticky");
    std::filesystem::create_directories(shared);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    const std::string theirs = shared + "/theirs.sfs";
    Spit(theirs, "old content");
    ASSERT_EQ(chmod(theirs.c_str(), 0666), 0);
    EXPECT_EQ(AsUser(nobody,
                     [&] {
                       TFileReplacement file(theirs);
                       if (file.Replacing()) return 3;
                       file.Stream()->WriteBuffer("new", 3);
                       file.Commit();
                       return 0;
                     }),
              0);
    EXPECT_EQ(Slurp(theirs), "new");
    EXPECT_EQ(Names(shared), std::vector<std::string>{"theirs.sfs"});
  }
  // A file mounted over another.
  const std::string source = Dir.File("source.sfs");
  const std::string mounted = Dir.File("mounted.sfs");
  Spit(source, "source");
  Spit(mounted, "old content");
  if (mount(source.c_str(), mounted.c_str(), nullptr, MS_BIND, nullptr) != 0)
    GTEST_SKIP() << "no bind mount here: " << std::strerror(errno);
  std::string error;
  try {
    ReplaceFile(mounted, Writing("new"));
  } catch (const Exception& e) {
    error = e.Message();
  }
  EXPECT_EQ(Slurp(mounted), "new");
  umount(mounted.c_str());
  EXPECT_EQ(error, "");
  EXPECT_EQ(Slurp(source), "new");
}

// A rename that Commit cannot make (the name now holds a folder) leaves the target as it is and
// keeps the new version, named by the message.
TEST_F(FileReplacementTest, ACommitThatCannotRenameKeepsTheNewVersion) {
  const std::string name = Dir.File("a.dat");
  Spit(name, "old");
  TFileReplacement file(name);
  file.Stream()->WriteBuffer("new version", 11);
  const std::string temporary = file.TempName();
  std::filesystem::remove(name);
  std::filesystem::create_directories(name + "/inside");
  try {
    file.Commit();
    ADD_FAILURE() << "no error";
  } catch (const EWriteError& e) {
    EXPECT_EQ(e.Message(), "Cannot replace file \"" + name + "\". Is a directory; the new version is kept in \"" +
                               temporary + "\"");
  }
  EXPECT_EQ(Slurp(temporary), "new version");
  EXPECT_TRUE(std::filesystem::is_directory(name + "/inside"));
}

// Discard drops a version that holds nothing: the old file stays, a new file goes; Keep leaves a
// version beside the old file.
TEST_F(FileReplacementTest, DiscardAndKeep) {
  const std::string old = Dir.File("old.wav");
  Spit(old, "old");
  TFileReplacement(old).Discard();
  {
    TFileReplacement file(Dir.File("new.wav"));
    EXPECT_TRUE(file.NewFile());
    file.Discard();
  }
  EXPECT_EQ(Names(Dir.Path()), std::vector<std::string>{"old.wav"});
  EXPECT_EQ(Slurp(old), "old");

  TFileReplacement file(old);
  file.Stream()->WriteBuffer("part", 4);
  const std::string kept = file.Keep();
  EXPECT_EQ(kept, file.TempName());
  EXPECT_EQ(Slurp(kept), "part");
  EXPECT_EQ(Slurp(old), "old");
}

// A version held whole goes through a temporary file when the file is new too: a failure leaves
// no file, not one cut short.
TEST_F(FileReplacementTest, AWholeVersionThatFailsLeavesNoNewFile) {
  const std::string name = Dir.File("new.sfs");
  EXPECT_THROW(ReplaceFile(name, [](TStream& S) {
                 Writing("half")(S);
                 throw EWriteError("disk full");
               }),
               EWriteError);
  EXPECT_EQ(Names(Dir.Path()), std::vector<std::string>{});
  ReplaceFile(name, Writing("whole"));
  EXPECT_EQ(Slurp(name), "whole");
  EXPECT_EQ(Names(Dir.Path()), std::vector<std::string>{"new.sfs"});
}

// A version held whole that goes over a file with a second name (written in place) cuts it only
// once all of it is written: a write that fails (a file-size limit) or a version that fails while
// it is made leaves both names naming the old contents, and nothing beside them.
TEST_F(FileReplacementTest, AWholeVersionWrittenInPlaceLeavesTheFileAsItWasWhenItFails) {
  const std::string old(1000, 'o');
  const struct {
    const char* Case;
    std::string New;
    uint64_t Room;  // 0: no limit
    bool Raises;    // while the version is made
  } cases[] = {
      {"as long, room for half", std::string(1000, 'n'), 500, false},
      {"longer, room for more than the old", std::string(3000, 'n'), 2000, false},
      {"longer, room for less than the old", std::string(3000, 'n'), 400, false},
      {"fails while it is made", std::string(10, 'n'), 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    const std::string name = Dir.File("linked.cfg");
    const std::string other = Dir.File("other.cfg");
    std::filesystem::remove(name);
    std::filesystem::remove(other);
    Spit(name, old);
    std::filesystem::create_hard_link(name, other);
    std::string message;
    try {
      const FileSizeLimit limit(c.Room > 0 ? c.Room : RLIM_INFINITY);
      ReplaceFile(name, [&](TStream& S) {
        Writing(c.New)(S);
        if (c.Raises) throw EWriteError("made part way");
      });
    } catch (const Exception& e) {
      message = e.Message();
    }
    EXPECT_EQ(message, c.Raises ? "made part way" : "Cannot write file \"" + name + "\". File too large");
    EXPECT_EQ(Slurp(name), old);
    EXPECT_EQ(Slurp(other), old);
    EXPECT_EQ(std::filesystem::hard_link_count(name), 2u);
    EXPECT_EQ(Names(Dir.Path()), (std::vector<std::string>{"linked.cfg", "other.cfg"}));
  }
  // One that is written whole, shorter than the old, is the file under both names.
  ReplaceFile(Dir.File("linked.cfg"), Writing("short"));
  EXPECT_EQ(Slurp(Dir.File("other.cfg")), "short");
}

// A replacement whose old file went before Commit makes the file anew with the mode a new file
// gets (0666 less the umask), as Keep does with a version it keeps; neither is left at 0600.
TEST_F(FileReplacementTest, AFileThatWentMeanwhileIsMadeWithTheModeOfANewFile) {
  const mode_t was = umask(002);
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "Keep" : "Commit");
    const std::string name = Dir.File(keep ? "kept.dat" : "made.dat");
    Spit(name, "old");
    ASSERT_EQ(chmod(name.c_str(), 0640), 0);
    TFileReplacement file(name);
    ASSERT_TRUE(file.Replacing());
    file.Stream()->WriteBuffer("new", 3);
    std::filesystem::remove(name);
    const std::string at = keep ? file.Keep() : (file.Commit(), name);
    struct stat st {};
    ASSERT_EQ(stat(at.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    EXPECT_EQ(Slurp(at), "new");
  }
  umask(was);
}

// At Commit the name must still name the file found when the writer began. A replacement is not
// renamed over a file that changed or appeared meanwhile; a file written in place that lost its
// name to another version, or lost it altogether, is copied beside the name. Either version is
// kept under its temporary name, the message says where, and what holds the name stays.
TEST_F(FileReplacementTest, AVersionIsKeptWhenTheNameNoLongerNamesTheFileFound) {
  // Another file renamed over the name, as a writer's replacement is.
  const auto replaced = [](const std::string& N) {
    Spit(N + ".other", "other");
    std::filesystem::rename(N + ".other", N);
  };
  const struct {
    const char* Case;
    bool Exists;  // a file is under the name when the writer begins
    TVersionKind Kind;
    std::function<void(const std::string&)> Meanwhile;
    const char* Reason;
    const char* StaysUnderTheName;  // nullptr: no file
  } cases[] = {
      {"a replaced file grew", true, vkGrowing, [](const std::string& N) { std::ofstream(N, std::ios::app) << "+"; },
       "Cannot replace file \"%\". It changed while the new version was written", "old+"},
      {"a replaced file was replaced", true, vkGrowing, replaced,
       "Cannot replace file \"%\". It changed while the new version was written", "other"},
      {"a free name was taken", false, vkWhole, [](const std::string& N) { Spit(N, "other"); },
       "Cannot replace file \"%\". Another file took its name while the new version was written", "other"},
      {"a new file was replaced", false, vkGrowing, replaced,
       "Cannot write file \"%\". It was replaced or removed while it was written", "other"},
      {"a new file was removed", false, vkGrowing, [](const std::string& N) { std::filesystem::remove(N); },
       "Cannot write file \"%\". It was replaced or removed while it was written", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    const std::string name = Dir.File("taken.dat");
    std::filesystem::remove(name);
    if (c.Exists) Spit(name, "old");
    std::string message;
    {
      TFileReplacement file(name, c.Kind);
      file.Stream()->WriteBuffer("mine", 4);
      c.Meanwhile(name);
      try {
        file.Commit();
      } catch (const EWriteError& e) {
        message = e.Message();
      }
    }
    const std::string prefix = std::string(c.Reason).replace(std::string(c.Reason).find('%'), 1, name);
    ASSERT_EQ(message.rfind(prefix + "; the new version is kept in \"", 0), 0u) << message;
    const std::string kept = message.substr(prefix.size() + 30, message.size() - prefix.size() - 31);
    EXPECT_EQ(TemporaryFileOf(kept), name);
    EXPECT_EQ(Slurp(kept), "mine");
    if (c.StaysUnderTheName) EXPECT_EQ(Slurp(name), c.StaysUnderTheName);
    else EXPECT_FALSE(std::filesystem::exists(name));
    std::filesystem::remove(kept);
    EXPECT_EQ(Names(Dir.Path()).size(), c.StaysUnderTheName ? 1u : 0u);
  }
}

// The name a left-over version stands for, from which readers take its format.
TEST_F(FileReplacementTest, TemporaryFileOfNamesTheFile) {
  const struct {
    const char* Name;
    const char* File;
  } cases[] = {
      {"/d/.a.dat.partial-123-4", "/d/a.dat"},
      {".x.wav.partial-1-2", "x.wav"},
      {"/d/.a.b.sgl.partial-9-10", "/d/a.b.sgl"},
      {"/d/a.dat", "/d/a.dat"},                          // no temporary file
      {"/d/.a.dat.partial-12", "/d/.a.dat.partial-12"},  // no counter
      {"/d/.a.dat.partial-x-1", "/d/.a.dat.partial-x-1"},
      {"/d/a.dat.partial-1-1", "/d/a.dat.partial-1-1"},  // not hidden
      {"/d/..partial-1-1", "/d/..partial-1-1"},          // no name inside
  };
  for (const auto& c : cases) EXPECT_EQ(TemporaryFileOf(c.Name), c.File) << c.Name;
}

}  // namespace
