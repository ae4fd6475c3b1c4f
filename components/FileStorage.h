#pragma once
// The file side shared by the signal file reader and writer of unit FileSignal (code in
// FileStorage.cpp): the format enumeration, the dialog filter, the PCM settings and TFileStorage.
//
// Layouts (all numbers little-endian):
//   ".dat"  records of: Int32 N (values, all channels, a complex value once), Float64 sampling
//           frequency, Int32 precision (TPrecision ordinal), Int32 complex flag, Int32 channel count,
//           then the N values in that precision.
//   ".bin", ".dbn"  records of: Int32 N, Float64 record time in seconds, N Float32 / Float64 values.
//   ".sgl"  three text lines a record: N, record time, the N values joined by ";".
//   ".sfs"  one record: N, record time, an empty line, one value a line.
//   ".asc"  one record, a line a sample: its time, white space (the writer puts a tab), the value.
//   ".wav"  RIFF form "WAVE": "fmt " (PCM format), "data" (interleaved samples; 8-bit unsigned with
//           128 as zero), and from the writer a "LIST" chunk of type "INFO" with "ICRD" and "ISFT".
// Text numbers are written with "." whatever the decimal separator and read with either.
//
// Choices:
// - A new FileName closes the open file first (a writer finishes and patches it), so nothing is
//   left half-written under a name the storage no longer knows.
// - Finding, reading and writing RIFF chunks is the job of TRiffFile (platform/mm/Riff.h).

#include "components/WavorasSignal.h"

#include <cstddef>
#include <cstdint>
#include <string>

ZUNDRA_ENUM(TFileFormat, ffDat, ffSgl, ffBin, ffWav, ffSfs, ffAsc, ffDbn)

// The file-dialog filter of the signal formats.
extern std::string SignalDialogFilter;

// The extension of a format, with its dot: ".dat" for ffDat.
const char* FileFormatExtension(TFileFormat Format);
// The format of a file by its lower-cased extension; for a version a writer left beside its file
// (".<name>.partial-<pid>-<n>", see platform/vcl/FileReplacement.h) that of <name>. Raises
// "Unknown file file format extension: " followed by that extension.
TFileFormat FileFormatOfName(const std::string& FileName);

// The PCM settings of a storage; Software goes into the "ISFT" and CreationDate into the "ICRD"
// subchunk of a written ".wav" file (both empty unless an application sets them).
struct TWavFormat {
  uint16_t nChannels = 0;
  int32_t nSamplesPerSec = 0;
  uint16_t wBitsPerSample = 0;
  std::string Software;
  std::string CreationDate;
};

// The contents of a "fmt " chunk: 16 bytes of PCM format and the size of the extra bytes.
struct TWaveFormatEx {
  uint16_t wFormatTag = 0;
  uint16_t nChannels = 0;
  uint32_t nSamplesPerSec = 0;
  uint32_t nAvgBytesPerSec = 0;
  uint16_t nBlockAlign = 0;
  uint16_t wBitsPerSample = 0;
  uint16_t cbSize = 0;
};
static_assert(offsetof(TWaveFormatEx, cbSize) == 16, "the 18 bytes of a \"fmt \" chunk");

// A signal bound to a file name and a format.
// Published, after TSignal's, in this order (in brackets the declared default, not stored while equal):
//   FileName, FileFormat (ffDat), AutoFileFormat (true)
class TFileStorage : public TSignal {
  ZUNDRA_CLASS(TFileStorage, TSignal)
public:
  explicit TFileStorage(TComponent* AOwner);

  const std::string& FileName() const { return FFileName; }
  // A new name closes the open file and, with AutoFileFormat, sets the format by its extension;
  // an unknown extension raises (see FileFormatOfName) and keeps the old name and format.
  void SetFileName(const std::string& Value);
  TFileFormat FileFormat() const { return FFileFormat; }
  // Stored only while AutoFileFormat is clear.
  void SetFileFormat(TFileFormat Value);
  bool AutoFileFormat() const { return FAutoFileFormat; }
  // Turning it on sets the format by the current name's extension at once (same error).
  void SetAutoFileFormat(bool Value);
  // The file is open (for a reader: and a record positioned).
  bool FileIsOpen() const { return FFileIsOpen; }

  const TWavFormat& WavFormat() const { return FWavFormat; }
  TWavFormat& WavFormat() { return FWavFormat; }
  // The PCM format block of WavFormat: tag 1, block align = channels x (bits div 8), average bytes
  // per second = samples per second x block align, no extra bytes.
  TWaveFormatEx WaveFormatex() const;

  // Also stores the frequency, rounded, as the samples per second of WavFormat.
  void SetSamplingFrequency(double Value) override;
  // Finishes and closes the file; nothing when it is not open.
  virtual void CloseFile() = 0;

protected:
  void SetFileIsOpen(bool Value) { FFileIsOpen = Value; }
  TWavFormat FWavFormat;

private:
  std::string FFileName;
  TFileFormat FFileFormat = ffDat;
  bool FAutoFileFormat = true;
  bool FFileIsOpen = false;
};
