// A ".wav" file holds its sampling rate in whole hertz: the writer rounds the input's rate to the
// nearest (ties to even), and the file reads back at that rate.
#include "components/FileSignal.h"
#include "tests/components/FileSignalTestUtil.h"
#include "tests/platform/TempFolder.h"

#include <gtest/gtest.h>

namespace {

// 5512.5 Hz (44.1 kHz decimated by 8) is written as 5512 Hz: every duration read back is
// 5512.5 / 5512 - 1 = 90.7 ppm long (closed form).
TEST(WavRate, TheWriterRoundsTheRateToTheNearestWholeHertz) {
  struct Case {
    double Rate;
    uint32_t Written;
  };
  const TempFolder temp;
  for (const Case& c : {Case{5512.5, 5512}, Case{5512.6, 5513}, Case{5512.4, 5512}, Case{5513.5, 5514},
                        Case{11025, 11025}}) {
    SCOPED_TRACE(c.Rate);
    const std::string name = temp.File("rate.wav");
    TSignal source(nullptr);
    TSignalWrite writer(nullptr);
    writer.SetInput(&source);
    writer.SetFileName(name);
    writer.SetPrecision(prSmallInt);
    Fill(source, Ramp(100), c.Rate);
    ASSERT_TRUE(writer.Pull());
    writer.CloseFile();
    EXPECT_EQ(FileBytes(name).substr(24, 4), std::string(reinterpret_cast<const char*>(&c.Written), 4));
    TSignalRead reader(nullptr);
    reader.SetFileName(name);
    reader.OpenFile();
    EXPECT_EQ(reader.SamplingFrequency(), c.Written);
    EXPECT_DOUBLE_EQ(reader.RecordTime(), 100.0 / c.Written);
    if (c.Rate == 5512.5) {
      EXPECT_NEAR((reader.RecordTime() / (100 / c.Rate) - 1) * 1e6, 90.7, 0.05);  // ppm
    }
  }
}

}  // namespace
