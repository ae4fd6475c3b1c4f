#pragma once
// The body shared by the signal file fuzz targets: the first byte picks one of the target's file
// extensions, the rest becomes the file, which a TSignalRead opens and reads frame by frame, across
// records and back. Every path must read the file or raise the library's Exception: no crash, no
// hang, no allocation that the file's bytes cannot justify. A file that reads is written again in
// its format and precision, and that copy, read and written once more, reads the same.

#include "components/SignalRead.h"
#include "components/SignalWrite.h"
#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <cmath>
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

inline bool SameDouble(double A, double B) { return A == B || (std::isnan(A) && std::isnan(B)); }

// Two readings of a file and its copy agree: the same records, shapes and values bit for bit, and
// sampling frequencies within rounding (".bin", ".dbn" and the text formats keep a record's duration,
// N / frequency, which may move in its last bits from copy to copy).
inline void ExpectSameRecords(const std::vector<TSignal*>& A, const std::vector<TSignal*>& B) {
  FUZZ_CHECK(A.size() == B.size());
  for (size_t r = 0; r < A.size(); ++r) {
    const TSignal& a = *A[r];
    const TSignal& b = *B[r];
    FUZZ_CHECK(a.Length() == b.Length() && a.ChannelCount() == b.ChannelCount() && a.Complex() == b.Complex());
    const double fa = a.SamplingFrequency(), fb = b.SamplingFrequency();
    FUZZ_CHECK(SameDouble(fa, fb) || std::fabs(fa - fb) <= 1e-14 * std::fabs(fa));
    const int n = a.Length() * (a.Complex() ? 2 : 1);
    for (int i = 0; i < n; ++i) FUZZ_CHECK(SameDouble(a.Data()->Values()[i], b.Data()->Values()[i]));
  }
}

// Source read and written to First; First read and written to Second: the readings of First and
// Second agree (ExpectSameRecords). Only reading Source may raise.
inline void ExpectFileRoundTrip(const std::string& Source, const std::string& Ext) {
  const std::string first = (FuzzFolder() / ("first" + Ext)).string();
  const std::string second = (FuzzFolder() / ("second" + Ext)).string();
  TComponent owner(nullptr);
  std::vector<TSignal*> records;
  TPrecision precision = prDouble;
  if (!ReadRecords(Source, records, owner, precision)) return;
  MustNotRaise([&] {
    WriteRecords(records, precision, first);
    std::vector<TSignal*> copied, again;
    FUZZ_CHECK(ReadRecordsOf(first, copied, owner, precision));
    WriteRecords(copied, precision, second);
    FUZZ_CHECK(ReadRecordsOf(second, again, owner, precision));
    ExpectSameRecords(copied, again);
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
