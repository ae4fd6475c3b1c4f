// A RIFF size field holds 32 bits: a chunk that would pass 4 GiB is refused with the reason
// "File too large", not with an error of 0 ("Success").
#include "platform/mm/Riff.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <cerrno>
#include <cstdint>

namespace {

TEST(RiffFile, ASizeBeyondFourGiBIsTooLarge) {
  TempFolder dir;
  TRiffFile riff;
  const int handle = ::open(dir.File("big.wav").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(handle, 0);
  riff.Attach(handle);
  TRiffChunk form{FourCC("RIFF"), 0, FourCC("WAVE"), 0};
  ASSERT_TRUE(riff.CreateChunk(form));
  const int64_t limit = int64_t{UINT32_MAX} + form.DataOffset;  // the largest size the field holds
  EXPECT_TRUE(riff.PatchSize(form, limit));
  EXPECT_EQ(form.Size, UINT32_MAX);
  EXPECT_FALSE(riff.PatchSize(form, limit + 1));
  EXPECT_EQ(riff.LastError(), EFBIG);
  EXPECT_EQ(form.Size, UINT32_MAX);
}

}  // namespace
