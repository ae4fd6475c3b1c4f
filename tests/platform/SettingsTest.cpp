/*
 * Exercises the settings store, in which TRegistry and TRegIniFile keep typed values under
 * backslash key paths in one INI-style file that a fresh object reads back. The fixture gives each
 * test its own temporary folder and points the config-folder variable at it, so SettingsFileName
 * resolves there. The tests cover exact round trips of floats and of any text, case-insensitive
 * key paths, deletion, failing typed reads and read-only keys. They also check that a failed write
 * leaves the stored file whole, that unknown lines are kept, that concurrent writers lose nothing,
 * and where the file lives by default.
 */
#include "platform/vcl/Settings.h"
#include "TempFolder.h"
#include "tests/platform/FileSizeLimit.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

namespace {

std::string Slurp(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  // Reads the raw bytes. A file that cannot be opened gives an empty string, because the iterator
  // starts at end of input.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names in a folder, sorted.
std::vector<std::string> FolderNames(const std::filesystem::path& Folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Folder)) names.push_back(entry.path().filename().string());
  // Directory iteration has no fixed order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  return names;
}


}  // namespace

// Each test keeps its settings in a folder of its own: CTest runs tests in parallel processes.
class SettingsTest : public ::testing::Test {
protected:
  TempFolder dir;
  // Members are built in declaration order, so dir already exists when its path is put into the
  // variable.
  EnvOverride config{"ZUNDRA_CONFIG_DIR", dir.Path().c_str()};
  std::string FileName() const { return dir.File("registry.ini"); }
};

TEST_F(SettingsTest, ValuesRoundTripThroughTheFile) {
  {
    // Scoping this object ends it before the second one reads, so the values must come from the
    // file.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Orvanth\\Quorbel", true));
    reg.WriteString("Text", "hello");
    // Spells INT_MIN without an overflowing literal, because 2147483648 does not fit in int.
    reg.WriteInteger("Count", -2147483647 - 1);
    reg.WriteBool("On", true);
    reg.WriteBool("Off", false);
    reg.WriteFloat("Tenth", 0.1);
  }
  EXPECT_EQ(SettingsFileName(), FileName());
  TRegistry reg;  // a fresh object reads what the first one stored
  ASSERT_TRUE(reg.OpenKey("\\Software\\Orvanth\\Quorbel", false));
  EXPECT_EQ(reg.ReadString("Text"), "hello");
  EXPECT_EQ(reg.ReadInteger("Count"), -2147483647 - 1);
  EXPECT_TRUE(reg.ReadBool("On"));
  EXPECT_FALSE(reg.ReadBool("Off"));
  EXPECT_EQ(reg.ReadFloat("Tenth"), 0.1);
  // The section name is the key path without its leading backslash, and booleans are stored as 1
  // and 0. The double is written in its shortest form that reads back exactly, so 0.1 stays 0.1.
  EXPECT_EQ(Slurp(FileName()), "[Software\\Orvanth\\Quorbel]\nText=hello\nCount=-2147483648\nOn=1\nOff=0\nTenth=0.1\n");
}

TEST_F(SettingsTest, FloatsRoundTripExactlyInAnyLocale) {
  // setlocale returns null when the locale is missing; the test then runs in the current locale.
  const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");  // a comma locale, when installed
  const double values[] = {0.1,
                           1.0 / 3.0,
                           -0.0,
                           4.9406564584124654e-324,  // smallest subnormal
                           std::numeric_limits<double>::max(),
                           -1.2345678901234567e-300,
                           M_PI,
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()};
  TRegistry reg;
  reg.OpenKey("\\Floats", true);
  for (double v : values) {
    reg.WriteFloat("v", v);
    const double back = reg.ReadFloat("v");
    // Compares bits rather than values, so -0.0 must keep its sign; == would treat it as equal to
    // 0.0.
    EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << v << " read back as " << back;
    // No decimal comma may reach the file, even while the process locale uses one.
    EXPECT_EQ(reg.ReadString("v").find(','), std::string::npos);
  }
  reg.WriteFloat("nan", std::numeric_limits<double>::quiet_NaN());
  // NaN is checked with isnan, because NaN never compares equal to itself.
  EXPECT_TRUE(std::isnan(reg.ReadFloat("nan")));
  // Restores the C locale only when the switch succeeded; otherwise the locale never changed.
  if (german) std::setlocale(LC_ALL, "C");
}

TEST_F(SettingsTest, AnyTextSurvivesAsNameOrValue) {
  // The texts hold characters that mean something on an INI line: =, [, ;, %, backslash, outer
  // blanks and line breaks. They also hold an embedded NUL (the length of 10 keeps it), non-ASCII
  // UTF-8 bytes and the empty string.
  const std::string texts[] = {"",          "a=b",    "%41 stays %41", "line\r\nbreak\ttab", "[not a section]",
                               "  blanks  ", "x\\y",   std::string("nul\0inside", 10), "Gr\xc3\xbc\xc3\x9f" "e", ";not a comment"};
  {
    TRegistry reg;
    reg.OpenKey("\\Texts", true);
    int i = 0;
    for (const auto& t : texts) {
      reg.WriteString("value" + std::to_string(i++), t);
      // Each non-empty text also serves as a value name, showing that names survive as well as
      // values do. An empty name is skipped.
      if (!t.empty()) reg.WriteString(t, "named");
    }
  }
  TRegistry reg;
  reg.OpenKeyReadOnly("\\Texts");
  int i = 0;
  for (const auto& t : texts) {
    EXPECT_EQ(reg.ReadString("value" + std::to_string(i++)), t);
    if (!t.empty()) {
      EXPECT_EQ(reg.ReadString(t), "named") << t;
    }
  }
}

TEST_F(SettingsTest, KeysArePathsThatIgnoreCase) {
  TRegistry reg;
  // Opening without create fails for a missing key and creates nothing, so the next check also
  // fails.
  EXPECT_FALSE(reg.OpenKey("\\Software\\Halcyra", false));
  EXPECT_FALSE(reg.KeyExists("\\Software"));
  ASSERT_TRUE(reg.OpenKey("\\Software\\Halcyra", true));
  EXPECT_EQ(reg.CurrentPath(), "Software\\Halcyra");
  // A key exists when it, or a stored key below it, matches the path without regard to case.
  EXPECT_TRUE(reg.KeyExists("\\software"));  // a parent of a stored key exists
  EXPECT_TRUE(reg.KeyExists("\\SOFTWARE\\halcyra"));
  // Matching works on whole path parts, so Soft does not match Software.
  EXPECT_FALSE(reg.KeyExists("\\Soft"));
  ASSERT_TRUE(reg.OpenKey("Demo\\\\Sub\\", true));  // relative; empty parts dropped
  EXPECT_EQ(reg.CurrentPath(), "Software\\Halcyra\\Demo\\Sub");
  reg.WriteString("DemoPath", "/home/demo");
  EXPECT_TRUE(reg.ValueExists("demopath"));
  EXPECT_FALSE(reg.ValueExists("Other"));
  // CloseKey resets the current path to the root, so the relative path in the next check resolves
  // from the top.
  reg.CloseKey();
  EXPECT_EQ(reg.CurrentPath(), "");
  EXPECT_TRUE(reg.KeyExists("Software\\Halcyra\\Demo\\Sub"));
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\software\\HALCYRA\\demo\\sub"));
  EXPECT_EQ(reg.ReadString("DEMOPATH"), "/home/demo");
}

TEST_F(SettingsTest, DeleteKeyTakesItsValuesAndSubkeys) {
  TRegistry reg;
  reg.OpenKey("\\Software\\Halcyra\\Sub", true);
  reg.WriteInteger("a", 1);
  reg.OpenKey("\\Software\\Halcyra", true);
  reg.WriteString("DemoPath", "x");
  reg.OpenKey("\\Software\\Halcyrax", true);  // shares a prefix, is no subkey
  reg.WriteString("keep", "me");
  reg.CloseKey();
  // The delete matches without regard to case and takes the subkey Sub with it. The sibling
  // Halcyrax, which only shares a prefix, stays.
  EXPECT_TRUE(reg.DeleteKey("\\Software\\HALCYRA"));
  EXPECT_FALSE(reg.KeyExists("\\Software\\Halcyra"));
  EXPECT_FALSE(reg.KeyExists("\\Software\\Halcyra\\Sub"));
  // Deleting a key that is gone, or the root itself, returns false rather than raising.
  EXPECT_FALSE(reg.DeleteKey("\\Software\\Halcyra"));
  EXPECT_FALSE(reg.DeleteKey("\\"));
  ASSERT_TRUE(reg.OpenKey("\\Software\\Halcyrax", false));
  EXPECT_EQ(reg.ReadString("keep"), "me");
  // DeleteValue ignores case as well, and returns false once the value is gone.
  EXPECT_TRUE(reg.DeleteValue("KEEP"));
  EXPECT_FALSE(reg.DeleteValue("keep"));
  EXPECT_FALSE(reg.ValueExists("keep"));
}

TEST_F(SettingsTest, TypedReadsOfMissingOrForeignValuesRaise) {
  TRegistry reg;
  reg.OpenKey("\\K", true);
  reg.WriteString("text", "abc");
  reg.WriteString("comma", "1,5");
  reg.WriteString("big", "99999999999");
  EXPECT_EQ(reg.ReadString("missing"), "");  // strings read as empty, as the platform's do
  // Each pair holds the name expected in the message and a typed read that must fail. The cases
  // are a missing value, text that is no number, 99999999999 beyond int range, a decimal comma,
  // and text read as a bool.
  const std::pair<std::string, std::function<void()>> cases[] = {
      {"missing", [&] { reg.ReadInteger("missing"); }}, {"text", [&] { reg.ReadInteger("text"); }},
      {"big", [&] { reg.ReadInteger("big"); }},         {"comma", [&] { reg.ReadFloat("comma"); }},
      {"missing", [&] { reg.ReadFloat("missing"); }},   {"text", [&] { reg.ReadBool("text"); }},
  };
  for (const auto& [name, call] : cases)
    EXPECT_EQ(MessageOf<ERegistryException>(call), "Invalid data type for '" + name + "'");
}

TEST_F(SettingsTest, ReadOnlyKeysRefuseWrites) {
  TRegistry reg;
  reg.OpenKey("\\K", true);
  reg.WriteInteger("n", 1);
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\K"));
  // A write through a read-only key raises, while DeleteValue just returns false, so the stored 1
  // survives both.
  EXPECT_EQ(MessageOf<ERegistryException>([&] { reg.WriteInteger("n", 2); }), "Failed to set data for 'n'");
  EXPECT_FALSE(reg.DeleteValue("n"));
  EXPECT_EQ(reg.ReadInteger("n"), 1);
  EXPECT_FALSE(reg.OpenKeyReadOnly("\\Missing"));
}

// A write that fails (here at a file-size limit below the new version's size) leaves the stored
// file whole and nothing beside it.
TEST_F(SettingsTest, AFailedWriteLeavesTheStoredFileWhole) {
  TRegistry reg;
  reg.OpenKey("\\K", true);
  reg.WriteString("a", "first");
  const std::string before = Slurp(FileName());
  std::string message;
  {
    // The limit lasts only for this block. It sits 4 bytes above the stored file, which the new
    // 200-character value cannot fit under.
    const FileSizeLimit limit(before.size() + 4);
    message = MessageOf<ERegistryException>([&] { reg.WriteString("b", std::string(200, 'x')); });
  }
  const std::string reason = "Failed to set data for 'b'. Cannot write file \"" + FileName() + "\". File too large";
  EXPECT_EQ(message, reason);
  // The failed write must leave the old bytes exactly as they were.
  EXPECT_EQ(Slurp(FileName()), before);
  EXPECT_EQ(reg.ReadString("a"), "first");
  EXPECT_FALSE(reg.ValueExists("b"));
  // Only the file and its lock remain, so the failure left no temporary copy behind.
  EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"registry.ini", "registry.ini.lock"}));
  // With the limit gone, the same object writes normally again.
  reg.WriteString("b", "second");
  EXPECT_EQ(reg.ReadString("b"), "second");

  // A settings file with a second name is written over in place: a write that fails puts the old
  // contents back.
  const std::string link = dir.File("linked.ini");
  std::filesystem::create_hard_link(FileName(), link);
  const std::string linked = Slurp(FileName());
  {
    const FileSizeLimit limit(linked.size() + 4);
    message = MessageOf<ERegistryException>([&] { reg.WriteString("c", std::string(200, 'x')); });
  }
  EXPECT_EQ(message, "Failed to set data for 'c'. Cannot write file \"" + FileName() + "\". File too large");
  EXPECT_EQ(Slurp(FileName()), linked);
  // Both names still show the old bytes, so the old contents went back into the one shared file.
  EXPECT_EQ(Slurp(link), linked);
  EXPECT_FALSE(reg.ValueExists("c"));
  reg.WriteString("c", "third");
  // The new value is visible through the second name. Replacing the file by a rename would have
  // cut that link.
  EXPECT_NE(Slurp(link).find("c=third"), std::string::npos);
}

// Two programs never share a temporary name: a name another program left (once the fixed
// "<file>.tmp") blocks nothing.
TEST_F(SettingsTest, AnotherProgramsTemporaryFileBlocksNothing) {
  TRegistry reg;
  reg.OpenKey("\\K", true);
  // A directory under the old fixed temporary name cannot be replaced by a file. The write
  // succeeding therefore shows that another name is used.
  std::filesystem::create_directory(FileName() + ".tmp");
  reg.WriteString("b", "second");
  EXPECT_EQ(reg.ReadString("b"), "second");
  EXPECT_TRUE(std::filesystem::is_directory(FileName() + ".tmp"));
}

TEST_F(SettingsTest, LinesItDoesNotKnowAreKept) {
  {
    std::ofstream out(FileName(), std::ios::binary);
    // A hand-written file with CRLF line ends, a comment, a line that is neither section nor
    // value, a blank line, and a value with an invalid percent escape.
    out << "; written by hand\r\n[Other]\r\nfree text line\r\nx=1\r\n\r\n[K]\r\ny=%zz\r\n";
  }
  TRegistry reg;
  // Section K is found through the lower-case path k.
  ASSERT_TRUE(reg.OpenKey("\\k", false));
  EXPECT_EQ(reg.ReadString("y"), "%zz");  // a broken escape reads back unchanged
  reg.WriteInteger("z", 3);
  const std::string text = Slurp(FileName());
  // After the rewrite the kept lines end in a bare LF, since the text searched for has no CR
  // before the newline.
  EXPECT_NE(text.find("; written by hand\n"), std::string::npos);
  EXPECT_NE(text.find("free text line\n"), std::string::npos);
  reg.OpenKey("\\Other", false);
  EXPECT_EQ(reg.ReadInteger("x"), 1);
}

TEST_F(SettingsTest, KeptLinesEndingInCarriageReturnsStayAsTheyWere) {
  {
    std::ofstream out(FileName(), std::ios::binary);
    // Lines whose newline follows several carriage returns.
    out << "note\r\r\r\n[K]\ntail\r\r\n";
  }
  TRegistry reg;
  reg.OpenKey("\\K", false);
  reg.WriteInteger("z", 3);
  const std::string first = Slurp(FileName());
  reg.WriteInteger("z", 3);
  // A second identical write gives the same bytes, so kept lines neither gain nor lose carriage
  // returns on each rewrite.
  EXPECT_EQ(Slurp(FileName()), first);
  EXPECT_NE(first.find("note\r\r\r\n"), std::string::npos);
  EXPECT_NE(first.find("tail\r\r\n"), std::string::npos);
}

TEST_F(SettingsTest, ConcurrentWritersLoseNothing) {
  constexpr int perThread = 15;
  // Each thread uses its own TRegistry on one key and writes names that no other thread uses.
  // Every value must be present afterwards, so each save must merge in what the other thread
  // stored.
  auto writer = [](int id) {
    TRegistry reg;
    reg.OpenKey("\\Shared", true);
    for (int i = 0; i < perThread; ++i) reg.WriteInteger("t" + std::to_string(id) + "_" + std::to_string(i), i);
  };
  std::thread a(writer, 0), b(writer, 1);
  a.join();
  b.join();
  TRegistry reg;
  reg.OpenKey("\\Shared", false);
  for (int id = 0; id < 2; ++id)
    for (int i = 0; i < perThread; ++i)
      EXPECT_EQ(reg.ReadInteger("t" + std::to_string(id) + "_" + std::to_string(i)), i);
}

TEST_F(SettingsTest, TheFileLivesUnderTheUsersConfigFolder) {
  // With the config-folder variable removed, the location comes from XDG_CONFIG_HOME first, and
  // otherwise from HOME plus .config.
  EnvOverride noOverride("ZUNDRA_CONFIG_DIR", nullptr);
  {
    EnvOverride xdg("XDG_CONFIG_HOME", dir.File("xdg").c_str());
    EXPECT_EQ(SettingsFileName(), dir.File("xdg") + "/zundra/registry.ini");
    TRegistry reg;
    reg.OpenKey("\\K", true);
    reg.WriteString("v", "1");
    // The first write creates the folders that were missing on the way to the file.
    EXPECT_TRUE(std::filesystem::exists(dir.File("xdg/zundra/registry.ini")));
  }
  EnvOverride noXdg("XDG_CONFIG_HOME", nullptr);
  EnvOverride home("HOME", dir.File("home").c_str());
  EXPECT_EQ(SettingsFileName(), dir.File("home") + "/.config/zundra/registry.ini");
}

TEST_F(SettingsTest, IniAccessReadsDefaultsAndWritesSections) {
  // The name given to TRegIniFile is a key path. Sections become subkeys below it and idents
  // become values, as the direct TRegistry read at the end confirms.
  TRegIniFile ini("\\Software\\Orvanth\\Quorbel\\SpecDialog1");
  EXPECT_EQ(ini.FileName(), "\\Software\\Orvanth\\Quorbel\\SpecDialog1");
  EXPECT_EQ(ini.ReadString("Edit1", "ReFormat", "0.00#"), "0.00#");
  EXPECT_EQ(ini.ReadInteger("Edit1", "Width", 64), 64);
  EXPECT_TRUE(ini.ReadBool("Edit1", "Scientific", true));
  EXPECT_FALSE(std::filesystem::exists(FileName()));  // reading writes nothing

  ini.WriteString("Edit1", "ReFormat", "0.0e+0");
  ini.WriteBool("Edit1", "Scientific", false);
  // An empty section name is accepted and reads back under the same empty name.
  ini.WriteInteger("", "Count", 7);
  ini.WriteString("Edit1", "Width", "wide");
  EXPECT_EQ(ini.ReadString("edit1", "reformat", ""), "0.0e+0");
  EXPECT_FALSE(ini.ReadBool("Edit1", "Scientific", true));
  EXPECT_EQ(ini.ReadInteger("Edit1", "Width", 64), 64);  // not an integer: the default
  EXPECT_EQ(ini.ReadInteger("", "Count", 0), 7);

  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\Orvanth\\Quorbel\\SpecDialog1\\Edit1", false));
  EXPECT_FALSE(reg.ReadBool("Scientific"));
  // The bool was stored as the text 0.
  EXPECT_EQ(reg.ReadString("Scientific"), "0");
}
