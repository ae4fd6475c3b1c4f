#pragma once
// The per-format readers behind TSignalRead (code in SignalReadFormats.cpp). Each one scans its file
// when it opens, then positions records and reads samples on demand: the binary formats and ".wav"
// stream from the file a frame at a time; the text formats hold the current record's values.
//
// Every size in a header is checked against the bytes the file holds before anything is allocated
// for it, so a corrupt header costs nothing; bad magic, NaN or negative header fields raise a clear
// Exception naming the file. A file cut short behind its first record opens with what is whole
// and says what is missing in Damage().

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

// Scans the ".sgl" file FileName before records are appended behind its contents. Raises "Cannot
// append to a damaged file: " followed by what is cut short when its last record is; answers
// whether its last line lacks a line break, which the appended lines must then begin with.
bool CheckSglForAppend(const std::string& FileName);

}  // namespace FileSignal
