#include "core/Quorbel.h"

#include <gtest/gtest.h>

TEST(VectorSmoke, Builds) {
  TVec v;
  v.SetLength(3);
  EXPECT_EQ(v.ActualLength(), 4);
}
