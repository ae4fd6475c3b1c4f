#pragma once
// The body shared by the signal file fuzz targets: the first byte picks one of the target's file
// extensions, the rest becomes the file, which a TSignalRead opens and reads frame by frame, across
// records and back. Every path must read the file or raise the library's Exception: no crash, no
// hang, no allocation that the file's bytes cannot justify. A file that reads is written again in
// its format and precision, and that copy written once more gives the same bytes.

#include "components/SignalRead.h"
#include "components/SignalWrite.h"
#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

// Records of more values than this are not copied (the copy is what is checked, not the size).
inline constexpr int MaxCopiedValues = 1 << 16;

// Opens Source and reads its records (all values of each, at most 4 records). False when the file
// holds nothing to copy: an empty record, a record too long to copy, a ".wav" sample kind the
// writer does not write. Raises what the reader raises.
inline bool ReadRecordsOf(const std::string& Source, std::vector<TSignal*>& Records, TComponent& Owner,
                          TPrecision& Precision) {
  TSignalRead reader(nullptr);
  reader.SetFileName(Source);
  reader.OpenFile();
  Precision = reader.Precision();
  if (reader.FileFormat() == ffWav && Precision != prInteger && Precision != prSmallInt && Precision != prByte)
    return false;
  for (int r = 0; r < std::min(reader.NumberOfRecords(), 4); ++r) {
    reader.SetRecordNumber(r);
    const int64_t values = int64_t{reader.RecordLength()} * reader.ChannelCount();
    if (values <= 0 || values > MaxCopiedValues) return false;
    reader.SetLength(static_cast<int>(values));
    reader.SetRecordPosition(0);
    TSignal* record = new TSignal(&Owner);
    record->SetUsesInputs(false);
    record->SetChannelCount(reader.ChannelCount());
    record->SetComplex(reader.Complex());
    record->Data()->Copy(reader.Data());
    record->SetSamplingFrequency(reader.SamplingFrequency());
    Records.push_back(record);
  }
  return !Records.empty();
}

// ReadRecordsOf, false where it raises.
inline bool ReadRecords(const std::string& Source, std::vector<TSignal*>& Records, TComponent& Owner,
                        TPrecision& Precision) {
  try {
    return ReadRecordsOf(Source, Records, Owner, Precision);
  } catch (const Exception&) {
    return false;
  }
}

// Writes Records into Target in Target's format at Precision, one file record each.
inline void WriteRecords(const std::vector<TSignal*>& Records, TPrecision Precision, const std::string& Target) {
  TSignalWrite writer(nullptr);
  writer.SetFileName(Target);
  writer.SetPrecision(Precision);
  for (size_t r = 0; r < Records.size(); ++r) {
    writer.SetInput(Records[r]);
    if (writer.FileFormat() == ffSgl) {
      writer.SaveRecord();
    } else {
      if (r > 0) writer.InitRecord();
      writer.Pull();
    }
  }
  writer.CloseFile();
}

// Source read and written to First; First read and written to Second: First and Second are the same
// bytes. Only reading Source may raise.
inline void ExpectFileRoundTrip(const std::string& Source, const std::string& Ext) {
  const std::string first = (FuzzFolder() / ("first" + Ext)).string();
  const std::string second = (FuzzFolder() / ("second" + Ext)).string();
  TComponent owner(nullptr);
  std::vector<TSignal*> records;
  TPrecision precision = prDouble;
  if (!ReadRecords(Source, records, owner, precision)) return;
  MustNotRaise([&] {
    WriteRecords(records, precision, first);
    TComponent again(nullptr);
    std::vector<TSignal*> copied;
    FUZZ_CHECK(ReadRecordsOf(first, copied, again, precision));
    WriteRecords(copied, precision, second);
    FUZZ_CHECK(FileText(second) == FileText(first));
  });
  std::filesystem::remove(first);
  std::filesystem::remove(second);
}

inline int FuzzSignalFile(const uint8_t* Data, size_t Size, std::initializer_list<const char*> Extensions) {
  if (Size < 1) return 0;
  const char* ext = Extensions.begin()[Data[0] % Extensions.size()];
  const std::string name = (FuzzFolder() / (std::string("input") + ext)).string();
  std::ofstream(name, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(Data + 1),
                                                                static_cast<std::streamsize>(Size - 1));
  TSignalRead reader(nullptr);
  reader.SetFileName(name);
  reader.SetLength(64);
  reader.SetOverlappingPercent(25);
  try {
    reader.OpenFile();
    for (int i = 0; i < 8 && reader.Pull(); ++i) {
    }
    reader.OpenFile();
    reader.SetRecordNumber(reader.NumberOfRecords() - 1);
    reader.LastFrame();
    reader.PrevFrame();
    reader.SetFraming(frAcrossAllRecords);
    reader.SetFrameNumber(1);
    reader.SetRecordTimePosition(0.5);
  } catch (const Exception&) {
  }
  ExpectFileRoundTrip(name, ext);
  std::filesystem::remove(name);
  return 0;
}
