// Files written anew beside their target and renamed over it: the target is the old file or the
// new one, whole, and no temporary file outlives a failure.
#include "platform/vcl/FileReplacement.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <sys/stat.h>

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

// The temporary file lies beside the target and keeps its extension; until Commit the target is
// the old file.
TEST_F(FileReplacementTest, TheTargetIsOldUntilCommit) {
  const std::string name = Dir.File("a.wav");
  Spit(name, "old");
  TFileReplacement file(name);
  EXPECT_EQ(std::filesystem::path(file.TempName()).parent_path(), Dir.Path());
  EXPECT_EQ(std::filesystem::path(file.TempName()).extension(), ".wav");
  EXPECT_EQ(std::filesystem::path(file.TempName()).filename().string().rfind("a.partial-", 0), 0u);
  Spit(file.TempName(), "new");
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

// A rename that fails (the target is a folder) names the target and the reason.
TEST_F(FileReplacementTest, FailedRenameNamesTheTarget) {
  const std::string folder = Dir.File("folder.sfs");
  std::filesystem::create_directories(folder + "/inside");
  try {
    ReplaceFile(folder, Writing("new"));
    ADD_FAILURE() << "no error";
  } catch (const EWriteError& e) {
    EXPECT_EQ(e.Message(), "Cannot replace file \"" + folder + "\". Is a directory");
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

}  // namespace
