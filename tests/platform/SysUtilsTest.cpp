/*
 * Checks that an Exception subclass carries its text through both Message() and what(), and which
 * text StrToInt accepts: signed decimal with leading blanks, within the int range. All other input
 * raises EConvertError with a fixed message that quotes the input.
 */
#include "platform/vcl/SysUtils.h"

#include <gtest/gtest.h>

TEST(Exception, CarriesItsMessageAndIsCaughtAsBase) {
  try {
    throw EConvertError("'x' is not a valid floating point value");
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "'x' is not a valid floating point value");
    EXPECT_STREQ(e.what(), "'x' is not a valid floating point value");
  }
}

TEST(StrToInt, ReadsDecimalIntegersAndRefusesEverythingElse) {
  struct TCase {
    const char* Text;
    int Value;
  };
  // -2147483647 - 1 writes the int minimum without the literal 2147483648, which does not fit in
  // int.
  const TCase good[] = {{"0", 0}, {"42", 42}, {"-7", -7}, {"+5", 5}, {"  12", 12}, {"2147483647", 2147483647},
                        {"-2147483648", -2147483647 - 1}};
  for (const TCase& c : good) EXPECT_EQ(StrToInt(c.Text), c.Value) << c.Text;
  // Trailing blanks, a second sign, hex, exponents and one past the int maximum are all refused.
  for (const char* bad : {"", " ", "abc", "1.5", "12 ", "1e3", "+-1", "2147483648", "0x10"}) {
    try {
      StrToInt(bad);
      ADD_FAILURE() << "no error for \"" << bad << "\"";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), std::string("'") + bad + "' is not a valid integer value");
    }
  }
}
