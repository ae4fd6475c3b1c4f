// Number text must not follow the C locale: the GUI calls setlocale, and a German desktop would
// otherwise turn every "1.5" in our files into "1,5". These tests switch the C library's LC_NUMERIC
// to a comma locale (an installed one, or one built with localedef into a temporary folder) and the
// C++ global locale to a comma numpunct, then check that our texts and parsing do not move.

#include "core/ScalarMath.h"

#include "platform/vcl/FloatText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <sstream>

namespace {

struct CommaPunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

bool CDecimalPointIsComma() {
  const std::lconv* lc = std::localeconv();
  return lc && lc->decimal_point && lc->decimal_point[0] == ',';
}

bool TrySetCommaLocale() {
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8"})
    if (std::setlocale(LC_NUMERIC, name) && CDecimalPointIsComma()) return true;
  std::setlocale(LC_NUMERIC, "C");
  return false;
}

class CommaLocaleText : public ::testing::Test {
protected:
  // Builds the comma locale once for the whole suite when none is installed.
  static void SetUpTestSuite() {
    if (TrySetCommaLocale()) {
      CLocaleActive = true;
      return;
    }
    char dir[] = "/tmp/zundra-locale-XXXXXX";
    if (!mkdtemp(dir)) return;
    LocaleDir = dir;
    const std::string cmd =
        "localedef -i de_DE -f UTF-8 --no-archive '" + LocaleDir + "/de_DE.UTF-8' >/dev/null 2>&1";
    (void)std::system(cmd.c_str());  // warnings give a non-zero status; setlocale decides
    setenv("LOCPATH", LocaleDir.c_str(), 1);
    CLocaleActive = TrySetCommaLocale();
  }

  static void TearDownTestSuite() {
    std::setlocale(LC_NUMERIC, "C");
    if (!LocaleDir.empty()) {
      unsetenv("LOCPATH");
      std::error_code ec;
      std::filesystem::remove_all(LocaleDir, ec);
    }
  }

  void SetUp() override {
    SavedGlobal = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    if (CLocaleActive) {
      // Putting back a named C++ global locale also resets the C locale: set it for every test.
      ASSERT_TRUE(TrySetCommaLocale());
      char buf[16];
      std::snprintf(buf, sizeof buf, "%.1f", 1.5);
      ASSERT_STREQ(buf, "1,5") << "the C library does not write a comma";
    } else {
      std::cout << "[   NOTE   ] no comma C locale could be had; only the C++ global locale uses a comma\n";
    }
    std::ostringstream os;
    os << 1.5;
    ASSERT_EQ(os.str(), "1,5") << "the C++ global locale does not write a comma";
  }

  void TearDown() override {
    std::locale::global(SavedGlobal);
    DecimalSeparator = '.';
  }

  static inline bool CLocaleActive = false;
  static inline std::string LocaleDir;
  std::locale SavedGlobal;
};

TEST_F(CommaLocaleText, WritingIgnoresTheLocale) {
  EXPECT_EQ(SampleToStr(1.5, 0), "1.5");
  EXPECT_EQ(SampleToStr(-2.5e-10, 0), "-2.5E-10");
  EXPECT_EQ(FormatSample("#,##0.00", 1234.5), "1,234.50");
  EXPECT_EQ(FormatSample("0.00E+00", 12345), "1.23E+04");
  EXPECT_EQ(CplxToStr(Cplx(3.5, -4.25), 0), "3.5-4.25i");
  EXPECT_EQ(FormatCplx(Cplx(3.5, -4.25), "0.00", "+0.00i;-0.00i"), "3.50-4.25i");
}

TEST_F(CommaLocaleText, ReadingIgnoresTheLocale) {
  EXPECT_EQ(StrToVal("1.5"), 1.5);
  EXPECT_EQ(StrToVal("-2.5e3"), -2500);
  EXPECT_EQ(StrToVal("1,5"), 1.5);  // through the retry with the other separator
  double v = 0;
  EXPECT_FALSE(TryStrToFloat("1,5", v));
  TCplx z{};
  StrToCplx("3.5-4.25i", z);
  EXPECT_EQ(z.Re, 3.5);
  EXPECT_EQ(z.Im, -4.25);
  int pos = 1;
  EXPECT_EQ(ExtractSample("0.25;0.5", pos, ";"), 0.25);
  EXPECT_EQ(ExtractSample("0.25;0.5", pos, ";"), 0.5);
}

TEST_F(CommaLocaleText, OurSeparatorIsTheOneThatCounts) {
  DecimalSeparator = ',';
  EXPECT_EQ(SampleToStr(1.5, 0), "1,5");
  EXPECT_EQ(StrToVal("1,5"), 1.5);
  EXPECT_EQ(StrToVal("1.5"), 1.5);
  TCplx z{};
  StrToCplx("1,5+2,5i", z);
  EXPECT_EQ(z.Re, 1.5);
  EXPECT_EQ(z.Im, 2.5);
}

}  // namespace
