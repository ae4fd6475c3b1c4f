#pragma once
// The per-format readers behind TSignalRead (code in SignalReadFormats.cpp). Each one scans its file
// when it opens, then positions records and reads samples on demand: the binary formats and ".wav"
// stream from the file a frame at a time; the text formats hold the current record's values.
//
// Every size in a header is checked against the bytes the file holds before anything is allocated
// for it, so a corrupt header costs nothing; bad magic, NaN or negative header fields raise a clear
// Exception naming the file. A file cut short behind its first record opens with what is whole
// and says what is missing in Damage(); so does a text file whose last line has no line break.

#include "components/FileStorage.h"
#include "core/Quorbel.h"

#include <memory>
#include <string>

namespace FileSignal {

// What positioning a record tells the reader.
struct TRecordInfo {
  int Length = 0;  // samples per channel
  double SamplingFrequency = 0;
  double RecordTime = 0;
  int Channels = 1;
  bool Complex = false;
  TPrecision Precision = prDouble;
  double FullScale = 0;  // ".wav": the magnitude of a full-scale sample; 0 for the other formats
};

class TFormatReader {
public:
  virtual ~TFormatReader() = default;
  virtual int RecordCount() const = 0;
  // Positions record Index (0 .. RecordCount - 1) and describes it; a failure changes nothing.
  virtual TRecordInfo SeekRecord(int Index) = 0;
  // Count samples per channel of the current record from sample Pos on into Dst: Count x Channels
  // values, two doubles each when complex. The caller keeps Pos + Count within the record.
  virtual void ReadSamples(int Pos, int Count, double* Dst) = 0;
  // What of the file is cut short or left out as damaged; empty for a whole file.
  const std::string& Damage() const { return FDamage; }

protected:
  std::string FDamage;
};

// Opens FileName as a file of Format and scans it. Raises the format's errors (the ".wav" messages
// "Error opening wav file!", "Error in mmIoDescend!", "The file is not uncompressed Windows PCM
// file!", "Error reading wav file: ..."; for the others FileName + ": " + what is wrong) and the
// platform's file-open error.
std::unique_ptr<TFormatReader> OpenFormatReader(const std::string& FileName, TFileFormat Format);

// Where records appended to an existing file go: behind its last whole record, found as the reader
// finds it. The appender cuts the file back to End, then, when CountAt is a record's offset, writes
// Count (and for ".bin", ".dbn" RecordTime behind it) into that record's header.
struct TAppendPoint {
  int64_t End = 0;        // the file's size before anything is appended
  int64_t CountAt = -1;   // the header of a last record cut short; -1: none
  int32_t Count = 0;      // the values of its whole samples, which the reader reads of it
  double RecordTime = 0;  // ".bin", ".dbn": its record time for that count
};

// The append point of the existing file FileName of Format (".dat", ".bin", ".dbn", ".sgl" or
// ".asc"), found in one pass: the binary formats walk their record headers, read in large blocks;
// the text formats read every line, parsing its values without keeping them. A binary record cut
// short keeps its whole samples; a tail shorter than a header (what a stopped writer leaves, a
// header going to the file in one write) is cut away. Refused with "Cannot append to a damaged
// file: " + what the reader finds: a file whose first record the reader refuses, a whole binary
// header the reader refuses, binary records that begin at a sample boundary inside a last record
// cut short, or inside the whole record before it, and run to the end (a count raised over them;
// the first holds values and is whole, the last may be cut short), a text record or line the
// reader refuses anywhere, and a text file whose last record is cut short or whose last line has
// no line break (a value that may be cut short). Blank lines behind the last record of a text file
// are cut away. Raises the platform's errors of a file that cannot be read.
TAppendPoint FindAppendPoint(const std::string& FileName, TFileFormat Format);

}  // namespace FileSignal
