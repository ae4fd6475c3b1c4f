// The README as a newcomer follows it: its Dependencies name every Debian package that build.sh
// installs, so that a project of one's own that adds the libraries finds them; its demo section says
// that Sigdemo needs a desktop session and how to run it without one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadFile(const std::filesystem::path& Path) {
  std::ifstream file(Path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

const std::filesystem::path Root = (std::filesystem::path(ZUNDRA_TEST_DATA) / ".." / ".." / "..").lexically_normal();

// The text of the README's section Title, up to the next section.
std::string Section(const std::string& Readme, const std::string& Title) {
  const size_t start = Readme.find("\n## " + Title + "\n");
  if (start == std::string::npos) return {};
  const size_t end = Readme.find("\n## ", start + 4);
  return Readme.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The packages of the arrays build.sh installs (NAME_PACKAGES=(...)).
std::vector<std::string> BuildPackages(const std::string& Script) {
  std::vector<std::string> packages;
  const std::regex array("[A-Z_]+_PACKAGES=\\(([^)]*)\\)");
  for (std::sregex_iterator m(Script.begin(), Script.end(), array), end; m != end; ++m) {
    std::istringstream words((*m)[1].str());
    for (std::string w; words >> w;) packages.push_back(w);
  }
  return packages;
}

}  // namespace

TEST(Readme, DependenciesNameEveryPackageTheBuildInstalls) {
  const std::string readme = ReadFile(Root / "README.md");
  const std::string dependencies = Section(readme, "Dependencies");
  ASSERT_FALSE(dependencies.empty());
  const std::vector<std::string> packages = BuildPackages(ReadFile(Root / "build.sh"));
  ASSERT_GT(packages.size(), 10u);
  for (const std::string& p : packages) EXPECT_NE(dependencies.find("`" + p + "`"), std::string::npos) << p;
}

TEST(Readme, TheDemoSectionSaysSigdemoNeedsADesktopSession) {
  const std::string demo = Section(ReadFile(Root / "README.md"), "The demo program");
  ASSERT_FALSE(demo.empty());
  EXPECT_NE(demo.find("desktop session"), std::string::npos);
  EXPECT_NE(demo.find("could not connect to display"), std::string::npos);  // the words a user sees
  EXPECT_NE(demo.find("xvfb-run"), std::string::npos);                        // a way without one
}
