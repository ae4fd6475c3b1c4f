/*
 * Checks conversions between doubles and text: the general format and its choice between fixed and
 * scientific output, format strings with sections, grouping, exponents and literal text, and
 * parsing that accepts or refuses text. DecimalSeparator and ThousandSeparator are globals read by
 * these functions, so the fixture puts them back after each test and tests that change them depend
 * on that. Most cases are tables run in a loop, with the input streamed into the failure message
 * so that a failing row can be named.
 */
#include "platform/vcl/FloatText.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double QNaN = std::numeric_limits<double>::quiet_NaN();

// Puts the separators back whatever a test does with them.
class FloatText : public ::testing::Test {
protected:
  // TearDown also runs after a failed expectation, so a changed separator cannot carry into later
  // tests in the same process.
  void TearDown() override {
    DecimalSeparator = '.';
    ThousandSeparator = ',';
  }
};

// Digits is passed as the third argument of FloatToStrGeneral. In these cases it pads the exponent
// to at least that many digits (1e20 with 3 gives "1E020") and leaves fixed output such as 2.5e-5
// unchanged.
struct GeneralCase {
  double Value;
  int Digits;
  const char* Text;
};

// Boundaries traced in the table: 999999999999999 has 15 integer digits and stays fixed, while
// 1e15 has 16 and turns scientific. 0.00001 stays fixed but 0.000001 does not. 0.9999999999999999
// rounds up to 1 at 15 digits, and 2/3 rounds its last digit up to 7.
TEST_F(FloatText, GeneralFormatChoosesFixedOrScientific) {
  // Expected texts follow the rules: 15 significant digits, fixed for at most 15 integer digits and
  // magnitudes from 0.00001 up, trailing zeros dropped, exponent sign only when negative.
  const GeneralCase cases[] = {
      {0.0, 0, "0"},
      {-0.0, 0, "0"},
      {1.5, 0, "1.5"},
      {-2.0, 0, "-2"},
      {0.1, 0, "0.1"},
      {1.0 / 3.0, 0, "0.333333333333333"},
      {2.0 / 3.0, 0, "0.666666666666667"},
      {123456.789, 0, "123456.789"},
      {999999999999999.0, 0, "999999999999999"},
      {1e15, 0, "1E15"},
      {123456789012345678.0, 0, "1.23456789012346E17"},
      {0.00001, 0, "0.00001"},
      {0.000012345, 0, "0.000012345"},
      {0.000001, 0, "1E-6"},
      {-1.5e-7, 0, "-1.5E-7"},
      {1e300, 0, "1E300"},
      {1e20, 3, "1E020"},
      {2.5e-5, 2, "0.000025"},
      {5e-324, 0, "4.94065645841247E-324"},
      {0.9999999999999999, 0, "1"},
      {Inf, 0, "INF"},
      {-Inf, 0, "-INF"},
      {QNaN, 0, "NAN"},
      {-QNaN, 0, "NAN"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToStrGeneral(c.Value, 15, c.Digits), c.Text) << c.Value;
}

// The largest Double, (2 - 2^-52) x 2^1023 = 1.7976931348623157E308 (IEEE 754 binary64), rounded to
// fewer digits would pass the largest Double and read back as infinite: its digits are cut instead,
// at every precision and in format strings.
TEST_F(FloatText, LargestDoubleReadsBackFinite) {
  const double max = std::numeric_limits<double>::max();
  // Rounding 1.7976931348623157 to 15 digits would give ...232, which is above the largest Double,
  // so the digits are cut to ...231.
  EXPECT_EQ(FloatToStrGeneral(max, 15, 0), "1.79769313486231E308");
  EXPECT_EQ(FloatToStrGeneral(-max, 15, 0), "-1.79769313486231E308");
  // All 17 digits are shown here, so nothing is cut.
  EXPECT_EQ(FloatToStrGeneral(max, 17, 0), "1.7976931348623157E308");
  // Two decimals would round up to 1.80E+308, which overflows; cutting gives 1.79.
  EXPECT_EQ(FormatFloat("0.00E+00", max), "1.79E+308");
  // Covers both signs, the next smaller Double, and a 16-digit value just below the largest.
  for (double x : {max, -max, std::nextafter(max, 0.0), 1.797693134862315e308})
    for (int precision = 1; precision <= 17; ++precision) {
      const std::string text = FloatToStrGeneral(x, precision, 0);
      double back = 0;
      ASSERT_TRUE(TryTextToFloat(text, back, '.')) << text;
      EXPECT_TRUE(std::isfinite(back)) << text;
      // Cutting only moves toward zero, so the value read back is never larger in magnitude than
      // x.
      EXPECT_LE(std::fabs(back), std::fabs(x)) << text;
      // The relative error stays within one unit of the last shown digit, 10^(1 - precision); at
      // precision 1 the bound is |x| itself.
      EXPECT_LE(std::fabs(x - back), std::fabs(x) * std::pow(10.0, 1 - precision)) << text;
    }
}

TEST_F(FloatText, GeneralFormatUsesTheSeparator) {
  DecimalSeparator = ',';
  EXPECT_EQ(FloatToStrGeneral(1.5, 15, 0), "1,5");
  // Only the decimal point changes; the exponent letter and its sign stay the same.
  EXPECT_EQ(FloatToStrGeneral(-2.5e-10, 15, 0), "-2,5E-10");
}

struct FormatCase {
  const char* Format;
  double Value;
  const char* Text;
};

TEST_F(FloatText, FormatStringEngine) {
  // ';' separates the positive, negative and zero sections. The zero section is chosen after
  // rounding, so -0.001 shown with two decimals prints "zero", and a negative that rounds to zero
  // loses its minus sign. Quoted text, single-quoted text and other characters such as " V" or "i"
  // are copied as they are.
  const FormatCase cases[] = {
      {"0.00", 3.14159, "3.14"},
      {"0.00", -3.14159, "-3.14"},
      {"0.00", 0.0, "0.00"},
      {"0.00", -1e-10, "0.00"},            // rounds to zero: no minus sign
      {"000", 7, "007"},
      {"0", 1234567, "1234567"},           // digits beyond the placeholders go in front
      {"0", 2.5, "2"},                     // ties to even
      {"0", 3.5, "4"},
      {"0.0#", 1.5, "1.5"},
      {"0.0#", 1.256, "1.26"},
      {"#.##", 0.5, ".5"},
      {"#", 0.0, ""},
      {"0.##", 1.0, "1"},                  // no decimal separator without decimals
      {"#,##0.00", 1234567.891, "1,234,567.89"},
      {"#,##0", 999, "999"},
      {"#,##0", 1000, "1,000"},
      {"#,##0", -1000000, "-1,000,000"},
      {"#,##0", 0, "0"},
      {"0.0000;-0.0000", -2.5, "-2.5000"},
      {"0.00;(0.00)", -1.5, "(1.50)"},
      {"0.00;(0.00);\"zero\"", 0, "zero"},
      {"0.00;(0.00);\"zero\"", -0.001, "zero"},
      {"0.00;;\"zero\"", -1.5, "-1.50"},   // empty negative section: the first with a minus
      {"+0.0000i;-0.0000i", 2, "+2.0000i"},
      {"+0.0000i;-0.0000i", -2, "-2.0000i"},
      {"0.00E+00", 12345, "1.23E+04"},
      {"0.00E-00", 12345, "1.23E04"},
      {"0.00E-00", 0.00012345, "1.23E-04"},
      {"0.00e+0", 0.00012345, "1.23e-4"},
      {"00.0E+0", 12345, "12.3E+3"},
      {"0.00E+00", 0, "0.00E+00"},
      {"0.00E+00", 9.999, "1.00E+01"},     // rounding carries into the exponent
      {"'$'0.00", 5, "$5.00"},
      {"\"x=\"0\" Hz\"", 7, "x=7 Hz"},
      {"0 V", 3, "3 V"},
      {"0", 1e17, "100000000000000000"},
      {"#,##0", -1e19, "-1E19"},           // too many integer digits: the general format
      {"0.00E+00", 1e19, "1.00E+19"},
      {"0.00000000000000000000", 0.1, "0.10000000000000000000"},  // 15 significant digits at most
      {"0.00", QNaN, "NAN"},
      {"0.00", -Inf, "-INF"},
      {"", 1.5, "1.5"},
  };
  // The format and the value go into the failure message, so a failing row can be named.
  for (const auto& c : cases) EXPECT_EQ(FormatFloat(c.Format, c.Value), c.Text) << c.Format << " " << c.Value;
}

TEST_F(FloatText, FormatStringUsesTheSeparators) {
  DecimalSeparator = ',';
  ThousandSeparator = '.';
  // The roles are swapped: groups are split with '.' and decimals follow ','.
  EXPECT_EQ(FormatFloat("#,##0.00", 1234567.891), "1.234.567,89");
  EXPECT_EQ(FormatFloat("0.00E+00", 12345), "1,23E+04");
}

struct ParseCase {
  const char* Text;
  double Value;
};

TEST_F(FloatText, ReadsNumbers) {
  // Overflow reads as a signed infinity and a huge negative exponent as 0, rather than being
  // refused; surrounding spaces, tabs, CR and LF are skipped.
  const ParseCase cases[] = {
      {"1.5", 1.5},
      {" -2.5e3 ", -2500},
      {"+3", 3},
      {"1.", 1},
      {".5", 0.5},
      {"1E-3", 0.001},
      {"7e+2", 700},
      {"3.14159265358979323846264338327950288", 3.141592653589793},
      {"0.1", 0.1},
      {"1e400", Inf},
      {"-1e400", -Inf},
      {"0.000001e-1000000000000", 0},
      {"\t42\r\n", 42},
  };
  for (const auto& c : cases) {
    // The sentinel -99 shows that the result was really written.
    double v = -99;
    ASSERT_TRUE(TryStrToFloat(c.Text, v)) << c.Text;
    EXPECT_EQ(v, c.Value) << c.Text;
  }
  double v = 0;
  ASSERT_TRUE(TryStrToFloat("1e-400", v));
  EXPECT_EQ(v, 0.0);
  ASSERT_TRUE(TryStrToFloat("-1e-400", v));
  // -1e-400 underflows to negative zero. Since -0.0 == 0.0, the sign is checked with signbit.
  EXPECT_TRUE(v == 0.0 && std::signbit(v));
}

TEST_F(FloatText, RefusesWhatIsNotANumber) {
  // "nan" and "INF" are refused even though the general format writes non-finite values as "NAN"
  // and "INF"; "1,5" is refused while the separator is '.'.
  for (const char* text : {"", " ", ".", "-", "1,5", "abc", "1e", "1e+", "0x10", "1.5.3", "1 2", "nan", "INF",
                           "1.5x", "--1", "e5"}) {
    double v = -99;
    EXPECT_FALSE(TryStrToFloat(text, v)) << text;
    // A failed parse leaves the output variable unchanged.
    EXPECT_EQ(v, -99) << "left untouched: " << text;
  }
}

TEST_F(FloatText, ReadsWithTheCurrentSeparator) {
  DecimalSeparator = ',';
  EXPECT_EQ(StrToFloat("1,5"), 1.5);
  double v = 0;
  EXPECT_FALSE(TryStrToFloat("1.5", v));
  // TryTextToFloat takes its separator as an argument and ignores the global DecimalSeparator.
  EXPECT_TRUE(TryTextToFloat("1.5", v, '.'));
  EXPECT_EQ(v, 1.5);
}

TEST_F(FloatText, ConversionErrorNamesTheText) {
  // The message quotes the whole text that was refused, in single quotes.
  ExpectRaise<EConvertError>([&] { StrToFloat("12a"); }, "'12a' is not a valid floating point value");
}

}  // namespace
