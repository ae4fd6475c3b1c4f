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
