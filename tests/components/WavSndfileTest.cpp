// ".wav" files checked against libsndfile both ways: what we write it reads, what it writes we read.
#ifdef ZUNDRA_HAVE_SNDFILE

#include "components/FileSignal.h"
#include "tests/components/FileSignalTestUtil.h"
#include "tests/platform/TempFolder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstring>

namespace {

// Samples in the integer scale of Bits, channels interleaved.
std::vector<double> TestSamples(int Frames, int Channels, int Bits) {
  // The largest value of a signed Bits-bit integer; any Bits other than 8, 16 or 24 takes the
  // 32-bit top, and the float case passes 16 here.
  const double top = Bits == 8 ? 127 : Bits == 16 ? 32767 : Bits == 24 ? 8388607 : 2147483647;
  std::vector<double> v(static_cast<size_t>(Frames * Channels));
  // Truncation keeps every sample a whole number, so integer formats can store it exactly and the
  // comparisons below can demand exact equality.
  for (size_t i = 0; i < v.size(); ++i) v[i] = std::trunc(top * std::sin(0.37 * static_cast<double>(i) + 0.1));
  // The first two samples sit at both ends of the range (for 16 bits, -32768 and 32767), so a
  // scale or sign slip at either extreme shows; Frames * Channels must be at least 2.
  v[0] = -top - 1;
  v[1] = top;
  return v;
}

// All frames of a file as libsndfile reads them, without normalisation.
std::vector<double> SndfileSamples(const std::string& Name, SF_INFO& Info) {
  Info = SF_INFO{};
  SNDFILE* file = sf_open(Name.c_str(), SFM_READ, &Info);
  if (!file) return {};
  // Without normalisation, libsndfile returns integer formats in their own integer scale, the same
  // scale TestSamples uses.
  sf_command(file, SFC_SET_NORM_DOUBLE, nullptr, SF_FALSE);
  // Interleaved frames: Frames times channels doubles. A file that fails to open gives an empty
  // vector, which then fails every comparison.
  std::vector<double> v(static_cast<size_t>(Info.frames * Info.channels));
  sf_readf_double(file, v.data(), Info.frames);
  sf_close(file);
  return v;
}

std::vector<double> ReadAll(const std::string& Name, TSignalRead& Reader) {
  Reader.SetFileName(Name);
  Reader.OpenFile();
  // The length counts samples over all channels, so one read takes the whole file: 77 frames of 6
  // channels is 462.
  Reader.SetLength(Reader.RecordLength() * Reader.ChannelCount());
  Reader.SetRecordPosition(0);
  return DataOf(Reader);
}

TEST(WavSndfileTest, OurFilesReadBySndfile) {
  TempFolder temp;
  struct Case {
    TPrecision Precision;
    int Bits;
    int Format;
  } cases[] = {{prByte, 8, SF_FORMAT_PCM_U8}, {prSmallInt, 16, SF_FORMAT_PCM_16}, {prInteger, 32, SF_FORMAT_PCM_32}};
  for (const Case& c : cases) {
    for (int channels : {1, 2}) {
      for (bool texts : {false, true}) {
        SCOPED_TRACE(std::to_string(c.Bits) + " bits, " + std::to_string(channels) + " channels" + (texts ? ", texts" : ""));
        const std::string name = temp.File("ours.wav");
        const std::vector<double> samples = TestSamples(101, channels, c.Bits);
        {
          TSignal source(nullptr);
          TSignalWrite writer(nullptr);
          writer.SetInput(&source);
          writer.SetFileName(name);
          writer.SetPrecision(c.Precision);
          if (texts) {
            writer.WavFormat().Software = "Zundra test";
            writer.WavFormat().CreationDate = "2026-12-14";
          }
          Fill(source, samples, 22050, channels);
          ASSERT_TRUE(writer.Pull());
          // A second pull of the same samples must be appended after the first, so the file holds
          // 202 frames and expected below is the samples twice.
          Fill(source, samples, 22050, channels);
          ASSERT_TRUE(writer.Pull());
        }
        SF_INFO info;
        const std::vector<double> read = SndfileSamples(name, info);
        // prByte is written as unsigned 8-bit PCM, and prInteger as 32-bit PCM.
        EXPECT_EQ(info.format, SF_FORMAT_WAV | c.Format);
        EXPECT_EQ(info.channels, channels);
        EXPECT_EQ(info.samplerate, 22050);
        std::vector<double> expected = samples;
        expected.insert(expected.end(), samples.begin(), samples.end());
        EXPECT_EQ(read, expected);
        // The file is opened again because SndfileSamples closed its handle, and the strings are
        // read from this new handle.
        SNDFILE* file = sf_open(name.c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr);
        const char* software = sf_get_string(file, SF_STR_SOFTWARE);
        const char* date = sf_get_string(file, SF_STR_DATE);
        // A string that is absent comes back as null; it is mapped to "" so that the case without
        // texts expects an empty string.
        EXPECT_EQ(std::string(software ? software : ""), texts ? "Zundra test" : "");
        EXPECT_EQ(std::string(date ? date : ""), texts ? "2026-12-14" : "");
        sf_close(file);
      }
    }
  }
}

TEST(WavSndfileTest, SndfileFilesReadByUs) {
  TempFolder temp;
  struct Case {
    int Format;
    int Bits;
    TPrecision Precision;
  } cases[] = {{SF_FORMAT_PCM_U8, 8, prByte},      {SF_FORMAT_PCM_16, 16, prSmallInt}, {SF_FORMAT_PCM_24, 24, prInteger},
               {SF_FORMAT_PCM_32, 32, prInteger}, {SF_FORMAT_FLOAT, 0, prSingle}};
  // SF_FORMAT_WAVEX writes the extensible "fmt " chunk (tag 0xFFFE, the sub-format as a GUID).
  for (const Case& c : cases) {
    for (int container : {SF_FORMAT_WAV, SF_FORMAT_WAVEX}) {
      for (int channels : {1, 2, 6}) {
        for (bool extra : {false, true}) {
          SCOPED_TRACE(std::to_string(c.Format) + (container == SF_FORMAT_WAVEX ? " extensible, " : ", ") +
                       std::to_string(channels) + " channels" + (extra ? ", extra chunks" : ""));
          const std::string name = temp.File("theirs.wav");
          // The float case uses the 16-bit scale and then divides by 64, a power of two, so each
          // value stays exact in single precision.
          std::vector<double> samples = TestSamples(77, channels, c.Bits ? c.Bits : 16);
          if (c.Bits == 0)
            for (double& x : samples) x /= 64;  // floats: exact in single precision
          SF_INFO info{};
          info.samplerate = 11025;
          info.channels = channels;
          info.format = container | c.Format;
          SNDFILE* file = sf_open(name.c_str(), SFM_WRITE, &info);
          ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
          // Doubles written with normalisation off are taken in the integer scale of the format,
          // matching TestSamples.
          sf_command(file, SFC_SET_NORM_DOUBLE, nullptr, SF_FALSE);
          // A broadcast chunk and a title in a LIST chunk are written into the file, so the reader
          // must find the data chunk past chunks it does not use.
          if (extra) {
            SF_BROADCAST_INFO bext{};
            std::strcpy(bext.description, "extra chunk before the data");
            sf_command(file, SFC_SET_BROADCAST_INFO, &bext, sizeof bext);
            sf_set_string(file, SF_STR_TITLE, "a title in a LIST chunk");
          }
          sf_writef_double(file, samples.data(), 77);
          sf_close(file);

          SF_INFO check;
          const std::vector<double> reference = SndfileSamples(name, check);
          // libsndfile's own round trip is checked first, so a mismatch on the next line points at
          // our reader.
          ASSERT_EQ(reference, samples);
          TSignalRead reader(nullptr);
          EXPECT_EQ(ReadAll(name, reader), samples);
          EXPECT_EQ(reader.ChannelCount(), channels);
          EXPECT_EQ(reader.RecordLength(), 77);
          EXPECT_DOUBLE_EQ(reader.SamplingFrequency(), 11025);
          // 24-bit and 32-bit files both read as prInteger.
          EXPECT_EQ(reader.Precision(), c.Precision);
        }
      }
    }
  }
}

}  // namespace

#endif
