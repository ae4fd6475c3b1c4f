// Every SaveToFile a user keeps a file with writes by the library's one rule: a save that fails
// (a file-size limit of half the file) leaves the old file whole and nothing beside it, also when
// the file has a second name and is written in place, and a new file that could not be written
// whole leaves no file.
#include "components/SignalFilter.h"
#include "components/SignalMultiRate.h"
#include "core/Quorbel.h"
#include "tests/components/FileSignalTestUtil.h"
#include "tests/platform/FileSizeLimit.h"
#include "tests/platform/TempFolder.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

namespace {

std::vector<std::string> Names(const std::filesystem::path& Folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Folder)) names.push_back(entry.path().filename().string());
  return names;
}

TEST(SaveToFile, AFailedSaveLeavesTheOldFileWhole) {
  TempFolder dir;
  TSignalDecimator decimator(nullptr);
  TSignalFilter filter(nullptr);
  filter.Filters()->AddCopyTemplate("first");
  TStringList lines;
  for (int i = 0; i < 50; ++i) lines.Add("line " + std::to_string(i));
  TVec vec;
  vec.SetLength(100);
  TZundra matrix;
  matrix.Size(10, 10, false);
  const struct {
    const char* Name;
    std::function<void(const std::string&)> Save;
  } cases[] = {
      {"TZundraComponent (TSignalDecimator)", [&](const std::string& F) { decimator.SaveToFile(F); }},
      {"TStreamTemplates (TFilterList)", [&](const std::string& F) { filter.Filters()->SaveToFile(F); }},
      {"TStrings", [&](const std::string& F) { lines.SaveToFile(F); }},
      {"TVecs", [&](const std::string& F) { vec.SaveToFile(F, false); }},
      {"TZundra", [&](const std::string& F) { matrix.SaveToFile(F, false); }},
      {"TZundra MatrixMarket", [&](const std::string& F) { matrix.SaveToMatrixMarketFile(F); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string name = dir.File("saved");
    c.Save(name);
    const std::string before = FileBytes(name);
    ASSERT_GT(before.size(), 40u);
    std::string message;
    {
      const FileSizeLimit limit(before.size() / 2);
      message = MessageOf([&] { c.Save(name); });
    }
    EXPECT_EQ(message, "Cannot write file \"" + name + "\". File too large");
    EXPECT_EQ(FileBytes(name), before);
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"saved"});

    // A file with a second name is written in place, and cut only once the new version is whole.
    const std::string link = dir.File("second name");
    std::filesystem::create_hard_link(name, link);
    {
      const FileSizeLimit limit(before.size() / 2);
      message = MessageOf([&] { c.Save(name); });
    }
    EXPECT_EQ(message, "Cannot write file \"" + name + "\". File too large");
    EXPECT_EQ(FileBytes(name), before);
    EXPECT_EQ(FileBytes(link), before);
    std::filesystem::remove(link);

    // A new file that cannot be written whole is not left cut short.
    std::filesystem::remove(name);
    {
      const FileSizeLimit limit(before.size() / 2);
      message = MessageOf([&] { c.Save(name); });
    }
    EXPECT_EQ(message, "Cannot write file \"" + name + "\". File too large");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{});
  }
}

}  // namespace
