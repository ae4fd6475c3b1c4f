// The signal file writer of unit FileSignal.

#include "components/SignalWrite.h"

#include "components/SignalReadFormats.h"
#include "core/ScalarMath.h"
#include "platform/pellan/Pellan.h"
#include "platform/vcl/FileAppend.h"
#include "platform/vcl/FileReplacement.h"
#include "platform/vcl/FloatText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>

namespace {

constexpr int BinaryHeaderSize = 12;  // ".bin", ".dbn": Int32 N, Float64 record time

// The library's number text with "." as the decimal separator, whatever the application set.
std::string Dotted(std::string S) {
  if (DecimalSeparator != '.') std::replace(S.begin(), S.end(), DecimalSeparator, '.');
  return S;
}

// A sample in the general format (15 significant digits); complex as "3+4i".
std::string SampleText(const TVec* Data, int Index) {
  return Dotted(Data->Complex() ? CplxToStr(Data->CValues()[Index], 0) : SampleToStr(Data->Values()[Index], 0));
}

// A record time with every digit it needs to read back the same Double.
std::string FullText(double X) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, X);
  return std::string(buffer, result.ptr);
}

// The formats that write their file from start to end: ".asc" line after line, ".sgl" and ".sfs"
// at CloseFile. The others go back to complete a header once its values are written.
bool WritesToPipe(TFileFormat Format) { return Format == ffAsc || Format == ffSgl || Format == ffSfs; }

bool IsFileStreamFormat(TFileFormat Format) {
  return Format == ffDat || Format == ffBin || Format == ffDbn || Format == ffAsc;
}

int ValueSize(TFileFormat Format) { return Format == ffBin ? 4 : 8; }

int RoundingFlags(TRounding Rounding) {
  switch (Rounding) {
    case rnTruncNeg: return NSP_Clip | NSP_TruncNeg;
    case rnRound: return NSP_Clip | NSP_Round;
    default: return NSP_Clip | NSP_TruncZero;
  }
}

// The fields of a record header, written with one write: a writer killed while it writes leaves
// the whole header or none of it, never a count without its record time.
class THeaderBytes {
public:
  template <class T>
  THeaderBytes& Put(T Value) {
    std::memcpy(FBytes + FCount, &Value, sizeof(T));
    FCount += static_cast<int>(sizeof(T));
    return *this;
  }
  void WriteTo(TStream& Stream) const { Stream.WriteBuffer(FBytes, FCount); }

private:
  uint8_t FBytes[24] = {};
  int FCount = 0;
};

// The append point of a format's scan as the bytes that make it: the file cut back to its end, and
// a last record cut short counting the whole samples it holds (".bin", ".dbn": and their time).
TAppendEnd AppendEndOf(const FileSignal::TAppendPoint& Point, TFileFormat Format) {
  TAppendEnd end;
  end.End = Point.End;
  if (Point.CountAt < 0) return end;
  end.PatchAt = Point.CountAt;
  end.Patch.append(reinterpret_cast<const char*>(&Point.Count), sizeof Point.Count);
  if (Format != ffDat) end.Patch.append(reinterpret_cast<const char*>(&Point.RecordTime), sizeof Point.RecordTime);
  return end;
}

}  // namespace

ZUNDRA_PUBLISH(TSignalWrite) {
  P.Prop("Input", &TAnalysis::Input, &TAnalysis::SetInput);
  P.Prop("AppendFile", &TSignalWrite::AppendFile, &TSignalWrite::SetAppendFile).Default(false);
  P.Prop("Rounding", &TSignalWrite::Rounding, &TSignalWrite::SetRounding).Default(rnTrunc);
  P.Prop("RecordNumber", &TSignalWrite::RecordNumber, &TSignalWrite::SetRecordNumber).Default(0);
  P.Prop("Precision", &TSignalWrite::Precision, &TSignalWrite::SetPrecision).Default(prDouble);
  P.Prop("Stereo", &TSignalWrite::Stereo, &TSignalWrite::SetStereo).Default(false);
  P.Prop("RecordLength", &TSignalWrite::RecordLength).Stored(false);
  P.Prop("RecordTime", &TSignalWrite::RecordTime).Stored(false);
  P.Prop("TotalRecordLength", &TSignalWrite::TotalRecordLength).Stored(false);
}

TSignalWrite::TSignalWrite(TComponent* AOwner) : TFileStorage(AOwner) {
  SetPrecision(prDouble);
  SetStereo(false);
}

TSignalWrite::~TSignalWrite() {
  try {
    Close(false, true);
  } catch (...) {
    // A destructor cannot report it; the writer is closed either way, and a version of lines that
    // could not be written whole stays beside the file.
  }
}

// ---- Settings --------------------------------------------------------------------------------------

void TSignalWrite::SetPrecision(TPrecision Value) {
  FWavFormat.wBitsPerSample = static_cast<uint16_t>(SizeOfPrecision(Value, false) * 8);
  FPrecision = Value;
}

void TSignalWrite::SetStereo(bool Value) {
  FStereo = Value;
  FWavFormat.nChannels = Value ? 2 : 1;
  if (Value)
    SetChannelCount(2);
  else if (ChannelCount() == 2)
    SetChannelCount(1);
}

void TSignalWrite::SetChannelCount(int Value) {
  if (Value != ChannelCount()) TFileStorage::SetChannelCount(Value);
  FStereo = ChannelCount() == 2;
  FWavFormat.nChannels = static_cast<uint16_t>(std::clamp(ChannelCount(), 1, 0xFFFF));
}

void TSignalWrite::SetRecordNumber(int Value) {
  if (FStream && (FileFormat() == ffBin || FileFormat() == ffDbn)) SeekRecordNumber(Value);
  FRecordNumber = Value;
}

// Walks the records of the file to the start of record Index (the end of the file for Index =
// the record count). Raises "Record number: <Index> not found!" and leaves the position as it was.
void TSignalWrite::SeekRecordNumber(int Index) {
  const int64_t size = FStream->Size();
  const int64_t was = FStream->Position();
  int64_t pos = 0;
  for (int k = 0; k < Index && pos >= 0; ++k) {
    int32_t n = 0;
    FStream->Seek(pos, soBeginning);
    pos = FStream->Read(&n, 4) == 4 && n > 0 ? pos + BinaryHeaderSize + int64_t{n} * ValueSize(FileFormat()) : -1;
    if (pos > size) pos = -1;
  }
  if (Index < 0 || pos < 0) {
    FStream->Seek(was, soBeginning);
    ERaise("Record number: " + std::to_string(Index) + " not found!");
  }
  FStream->Seek(pos, soBeginning);
}

TSignal* TSignalWrite::Source() const {
  if (!Input()) ERaise("Input = nil!");
  return Input();
}

// ---- Opening -------------------------------------------------------------------------------------------

void TSignalWrite::SaveFile() {
  CloseFile();
  if (FileName().empty()) ERaise("FileName = '' !");
  if (FAppendFile && FileFormat() == ffWav)
    ERaise("AppendFile: a \".wav\" file holds one record, so nothing can be appended to " + FileName());
  // A FIFO, also through a link (as "/dev/stdout" is when the output goes into a pipe).
  FPipe = FileKindOf(FileName()) == fkPipe;
  if (FPipe && !WritesToPipe(FileFormat()))
    ERaise(FileName() + ": a \"" + FileFormatExtension(FileFormat()) +
           "\" file cannot be written to a pipe: its header is completed once its values are written, and a pipe "
           "cannot go back to it (\".asc\", \".sgl\" and \".sfs\" can be written to a pipe)");
  if (FileFormat() == ffWav)
    CreateWave();
  else if (IsFileStreamFormat(FileFormat()))
    OpenStream();
  else
    OpenLines();
  SetFileIsOpen(true);
}

void TSignalWrite::OpenStream() {
  // A FIFO has no end to go to: it is written as a new file is.
  if (FAppendFile && !FPipe) {
    std::unique_ptr<TFileAppend> file = TFileAppend::Open(FileName());
    file->Prepare([this] { return AppendEndOf(FileSignal::FindAppendPoint(FileName(), FileFormat()), FileFormat()); });
    // Read as well: positioning a record walks the records already there.
    FStream = file->Stream();
    FAppend = std::move(file);
  } else {
    FReplacement = std::make_unique<TFileReplacement>(FileName());
    FStream = FReplacement->Stream();
  }
}

// The lines are collected until CloseFile. Records appended to an existing ".sgl" file go behind
// its contents; a damaged file is refused before anything is collected.
void TSignalWrite::OpenLines() {
  FLines.Clear();
  if (AppendsLines()) {
    FileSignal::FindAppendPoint(FileName(), ffSgl);  // a damaged file is refused now
  } else {
    TFileReplacement::CheckWritable(FileName());  // so is a file written anew that cannot be written
    // The version written at CloseFile replaces this file only (another writer's since is kept).
    FFound = std::make_unique<TFoundFile>(TFileReplacement::Look(FileName()));
  }
}

// ".sgl" records go behind the records of an existing regular file. A device or a FIFO is written
// in place without being read: reading it would not end, or would not find records.
bool TSignalWrite::AppendsLines() const {
  return FAppendFile && FileFormat() == ffSgl && FileKindOf(FileName()) == fkRegular;
}

void TSignalWrite::CreateWave() {
  if (FPrecision != prInteger && FPrecision != prSmallInt && FPrecision != prByte)
    ERaise("Wav format error: Precision <> prInteger (32), prSmallInt (16), prByte (8)");
  const TWaveFormatEx format = WaveFormatex();
  std::unique_ptr<TFileReplacement> replacement;
  auto riff = std::make_unique<TRiffFile>();
  try {
    replacement = std::make_unique<TFileReplacement>(FileName());
    riff->Attach(replacement->DuplicateHandle());
  } catch (const Exception& e) {
    ERaise("Error creating wave file! " + e.Message());
  }
  FRiffChunk = {FourCC("RIFF"), 0, FourCC("WAVE"), 0};
  TRiffChunk fmt{FourCC("fmt "), 0, 0, 0};
  FDataChunk = {FourCC("data"), 0, 0, 0};
  if (!riff->CreateChunk(FRiffChunk) || !riff->CreateChunk(fmt) || !riff->Write(&format, 16) || !riff->Ascend(fmt) ||
      !riff->CreateChunk(FDataChunk) || !riff->PatchSize(FRiffChunk)) {
    const std::string reason = FileErrorMessage("Cannot write file", FileName(), riff->LastError());
    riff.reset();
    // A header cut short is no ".wav" file: one this writer made is removed again, while the name
    // still names it.
    replacement->Discard();
    ERaise("Error creating wave file! " + reason);
  }
  FRiff = std::move(riff);
  FReplacement = std::move(replacement);
  FFormatOffset = fmt.DataOffset;
}

// The format chunk says what the input's samples are: their channels and sampling frequency, taken
// at the first samples (a file opened by SaveFile before its input ran holds the writer's settings
// until then).
void TSignalWrite::TakeWaveFormat(const TSignal* In) {
  SetChannelCount(In->ChannelCount());
  SetSamplingFrequency(In->SamplingFrequency());
  const TWaveFormatEx format = WaveFormatex();
  if (!FRiff->WriteAt(FFormatOffset, &format, 16)) WaveWriteError();
}

void TSignalWrite::WaveWriteError() const {
  throw EWriteError(FileErrorMessage("Cannot write file", FileName(), FRiff->LastError()));
}

// ---- Records -------------------------------------------------------------------------------------------

namespace {

// ".dat" and ".wav" keep a channel count; the other formats hold one channel, and interleaved
// channels written into them would read back as one channel of ChannelCount times the length.
void CheckChannels(TFileFormat Format, const TSignal* In) {
  if (In->ChannelCount() <= 1 || Format == ffDat || Format == ffWav) return;
  ERaise("ChannelCount = " + std::to_string(In->ChannelCount()) + ": a \"" + FileFormatExtension(Format) +
         "\" file holds one channel: demultiplex first");
}

// ".sfs" holds finite numbers only (its reader refuses others): a block holding any other is
// refused before anything of it is written, naming the value's index in the record (the block's
// first value being First).
void CheckFinite(const std::string& FileName, TFileFormat Format, const TSignal* In, int64_t First) {
  if (Format != ffSfs) return;
  const TVec* data = In->Data();
  const int perValue = data->Complex() ? 2 : 1;
  const double* values = data->Values();
  for (int i = 0; i < In->Length(); ++i) {
    const bool finite = std::all_of(values + int64_t{i} * perValue, values + int64_t{i + 1} * perValue,
                                    [](double X) { return std::isfinite(X); });
    if (!finite)
      ERaise(FileName + ": record 0, value " + std::to_string(First + i) + " is " + SampleText(data, i) +
             ": a \".sfs\" file holds finite numbers only");
  }
}

}  // namespace

void TSignalWrite::SaveRecord() {
  if (!Active()) return;
  TSignal* in = Source();
  CheckChannels(FileFormat(), in);
  CheckFinite(FileName(), FileFormat(), in, 0);
  if (!FileIsOpen()) SaveFile();
  // A record of no values is no record: nothing is written, and the version counts no value.
  if (!FHeaderOnly && in->Length() == 0) return;
  const int64_t start = WrittenEnd();
  FRecordOpen = true;
  FDt = in->Dt();
  try {
    WriteRecordHeader(in);
    if (!FHeaderOnly) {
      switch (FileFormat()) {
        case ffSgl: {
          std::string values;
          for (int i = 0; i < in->Length(); ++i) values += (i > 0 ? ";" : "") + SampleText(in->Data(), i);
          FLines.Add(values);
          break;
        }
        case ffSfs: AddValueLines(in); break;
        case ffAsc: WriteAscLines(); break;
        default: WriteValues(in);
      }
    }
  } catch (...) {
    // No record was begun: the file ends where the records before it end.
    FRecordOpen = false;
    FWriteFailed = true;
    TruncateTo(start);
    RethrowNamingTheVersion();
  }
  FTotal = FHeaderOnly ? 0 : in->Length();
  FValuesWritten = FValuesWritten || !FHeaderOnly;
  PatchHeader();
}

void TSignalWrite::WriteRecordHeader(TSignal* In) {
  switch (FileFormat()) {
    case ffDat:
    case ffBin:
    case ffDbn:
      if (!FStream) ERaise("FileStream = nil");
      FHeaderPosition = FStream->Position();
      if (FileFormat() == ffDat)
        THeaderBytes()
            .Put<int32_t>(FHeaderOnly ? 0 : In->Length())
            .Put<double>(In->SamplingFrequency())
            .Put<int32_t>(FPrecision)
            .Put<int32_t>(In->Complex() ? 1 : 0)
            .Put<int32_t>(In->ChannelCount())
            .WriteTo(*FStream);
      else
        THeaderBytes().Put<int32_t>(FHeaderOnly ? 0 : In->Length()).Put<double>(In->SamplingTime()).WriteTo(*FStream);
      FValuePosition = FStream->Position();
      break;
    case ffSgl:
      if (FHeaderOnly) return;
      FLines.Add(std::to_string(In->Length()));
      FLines.Add(FullText(In->SamplingTime()));
      break;
    case ffSfs:
      FLines.Clear();
      FLines.Add(std::to_string(In->Length()));
      FLines.Add(FullText(In->SamplingTime()));
      FLines.Add("");
      break;
    case ffAsc: break;
    case ffWav:
      if (!FRiff) ERaise("FIOHandle = nil");
      break;
  }
}

void TSignalWrite::SaveBlock() {
  if (!Active()) return;
  TSignal* in = Source();
  if (FileFormat() == ffSgl) ERaise("Block save not supported for this FileFormat!");
  CheckChannels(FileFormat(), in);
  CheckFinite(FileName(), FileFormat(), in, FTotal);
  if (!FileIsOpen()) SaveFile();
  // An empty block (a buffer of Length 0 upstream) adds nothing: no record is started for it.
  if (in->Length() == 0) return;
  if (!FRecordOpen) InitRecord();
  FDt = in->Dt();
  const int64_t end = WrittenEnd();
  try {
    // The count promises the block before its values follow: a writer stopped in between leaves a
    // record that promises more than the file holds, which reads as the values that are there.
    PatchCount(FTotal + in->Length());
    switch (FileFormat()) {
      case ffSfs: AddValueLines(in); break;
      case ffAsc: WriteAscLines(); break;
      default: WriteValues(in);
    }
    PatchWaveSizes();
  } catch (...) {
    FWriteFailed = true;
    if (FTotal == 0 && FStream && FileFormat() != ffAsc)
      DropRecordHeader();
    else
      DropPartialBlock(end);
    RethrowNamingTheVersion();
  }
  FTotal += in->Length();
  FValuesWritten = true;
}

// After a failed write the file ends where the last complete block ended, and the record's count
// is that of the complete blocks again.
void TSignalWrite::DropPartialBlock(int64_t End) {
  TruncateTo(End);
  try {
    PatchCount(FTotal);
  } catch (const Exception&) {
    // The count promises more than the file holds; the reader takes the values that are there.
  }
}

// A record whose first values failed leaves no header: the file ends where the records before it
// end (a header of 0 values would read as a record, at 0 Hz for ".bin" and ".dbn").
void TSignalWrite::DropRecordHeader() {
  FRecordOpen = false;
  TruncateTo(FHeaderPosition);
}

// Rethrows the write error being handled. In a version written beside an existing file that values
// reached already, its message says where they are kept: CloseFile, or the destructor, leaves them there.
void TSignalWrite::RethrowNamingTheVersion() const {
  if (FValuesWritten && FReplacement && FReplacement->Replacing()) {
    try {
      throw;
    } catch (const EWriteError& e) {
      throw EWriteError(e.Message() + "; \"" + FileName() +
                        "\" stays as it was, and the values written are kept in \"" + FReplacement->TempName() + "\"");
    }
  }
  throw;
}

// Where the next bytes of the file go (a pipe has no position, and nothing in it can be cut back).
int64_t TSignalWrite::WrittenEnd() const {
  if (FStream) return FPipe ? 0 : FStream->Position();
  return FRiff ? FRiff->Size() : 0;
}

void TSignalWrite::TruncateTo(int64_t End) {
  // ".wav": the sizes promised for the samples that failed are those of the samples there again.
  if (FRiff && FRiff->Truncate(End) && FRiff->PatchSize(FDataChunk) && FRiff->PatchSize(FRiffChunk)) return;
  if (!FStream || FPipe) return;
  try {
    FStream->SetSize(End);
  } catch (const Exception&) {
    // The bytes stay behind the records; the counts still describe only the complete ones.
  }
}

void TSignalWrite::InitRecord() {
  if (FRecordOpen) CloseRecord();
  FHeaderOnly = true;
  try {
    SaveRecord();
  } catch (...) {
    FHeaderOnly = false;
    throw;
  }
  FHeaderOnly = false;
}

void TSignalWrite::CloseRecord() {
  DropEmptyRecord();
  PatchHeader();
  if (FileFormat() == ffSfs && FLines.Count() >= 2) {
    FLines.Put(0, std::to_string(FTotal));
    FLines.Put(1, FullText(FTotal * FDt));
  }
  FRecordOpen = false;
}

// A record started without values (InitRecord) that none reached leaves no header behind when it
// ends the file: a header of 0 values would read as a record, at 0 Hz for ".bin" and ".dbn".
void TSignalWrite::DropEmptyRecord() {
  if (!FRecordOpen || FTotal != 0 || !FStream || FPipe || FileFormat() == ffAsc) return;
  if (FStream->Size() != FValuePosition) return;  // a record written over, inside the file
  FRecordOpen = false;
  TruncateTo(FHeaderPosition);
  FStream->Seek(FHeaderPosition, soBeginning);
}

// The counts of the record (and the ".wav" sizes) as they stand, the file position kept.
void TSignalWrite::PatchHeader() {
  PatchWaveSizes();
  PatchCount(FTotal);
}

void TSignalWrite::PatchWaveSizes() {
  if (FRiff && (!FRiff->PatchSize(FDataChunk) || !FRiff->PatchSize(FRiffChunk))) WaveWriteError();
}

void TSignalWrite::PatchCount(int Total) {
  if (!FStream || !FRecordOpen || FileFormat() == ffAsc) return;
  const int64_t position = FStream->Position();
  WriteCount(FHeaderPosition, Total, Total * FDt);
  FStream->Seek(position, soBeginning);
}

// The count of the record whose header is at Position, and for ".bin" and ".dbn" its record time.
void TSignalWrite::WriteCount(int64_t Position, int32_t Count, double RecordTime) {
  FStream->Seek(Position, soBeginning);
  THeaderBytes count;
  count.Put<int32_t>(Count);
  if (FileFormat() != ffDat) count.Put<double>(RecordTime);
  count.WriteTo(*FStream);
}

// ---- Values ----------------------------------------------------------------------------------------------

void TSignalWrite::WriteValues(TSignal* In) {
  switch (FileFormat()) {
    case ffDat:
      if (!FStream) ERaise("FileStream = nil");
      In->Data()->WriteValues(*FStream, FPrecision, FRounding);
      break;
    case ffBin:
    case ffDbn:
      if (!FStream) ERaise("FileStream = nil");
      In->Data()->WriteValues(*FStream, FileFormat() == ffBin ? prSingle : prDouble, FRounding);
      break;
    case ffWav: WriteWaveSamples(In); break;
    default: break;
  }
}

void TSignalWrite::WriteWaveSamples(TSignal* In) {
  if (!FRiff) ERaise("Handle = 0!");
  const int bits = FWavFormat.wBitsPerSample;
  if (bits != 8 && bits != 16 && bits != 32)
    ERaise("Dynamics not supported WaveFormat.wBitsPerSample = " + std::to_string(bits));
  if (FRiff->Size() == FDataChunk.DataOffset) TakeWaveFormat(In);
  const int n = In->Length();
  const double* values = In->Data()->Values();
  FBytes.resize(static_cast<size_t>(n) * (bits / 8));
  // The sizes promise the samples before they follow, as a ".dat" count does: a writer stopped in
  // between leaves a data chunk cut short, which reads as the samples that are there.
  const int64_t end = FRiff->Size() + static_cast<int64_t>(FBytes.size());
  if (end - 8 > int64_t{UINT32_MAX})
    throw EWriteError(FileErrorMessage("Cannot write file", FileName(), EFBIG) +
                      ": a \".wav\" file holds at most 4 GiB");
  if (!FRiff->PatchSize(FDataChunk, end) || !FRiff->PatchSize(FRiffChunk, end)) WaveWriteError();
  if (bits == 8) {
    // Unsigned samples with 128 as zero, converted from a copy: the input stays as it is.
    FWork.assign(values, values + n);
    for (double& x : FWork) x += 128;
    nspdbFloatToInt(FWork.data(), FBytes.data(), n, 8, RoundingFlags(FRounding) | NSP_Unsigned);
  } else {
    nspdbFloatToInt(values, FBytes.data(), n, bits, RoundingFlags(FRounding));
  }
  if (!FRiff->Write(FBytes.data(), static_cast<int>(FBytes.size()))) WaveWriteError();
}

void TSignalWrite::AddValueLines(TSignal* In) {
  for (int i = 0; i < In->Length(); ++i) FLines.Add(SampleText(In->Data(), i));
}

void TSignalWrite::SaveAscBlock(TStrings& Lines) {
  TSignal* in = Source();
  for (int i = 0; i < in->Length(); ++i)
    Lines.Add(Dotted(SampleToStr((FTotal + i) * in->Dt(), 0)) + "\t" + SampleText(in->Data(), i));
}

void TSignalWrite::WriteAscLines() {
  if (!FStream) ERaise("FileStream = nil");
  TStringList lines;
  SaveAscBlock(lines);
  lines.SaveToStream(*FStream);
}

// ---- Closing -------------------------------------------------------------------------------------------

void TSignalWrite::FinishWave() {
  TRiffChunk list{FourCC("LIST"), 0, FourCC("INFO"), 0};
  TRiffChunk date{FourCC("ICRD"), 0, 0, 0};
  TRiffChunk software{FourCC("ISFT"), 0, 0, 0};
  // Texts are written as RIFF strings: their bytes and a terminating zero.
  auto text = [this](TRiffChunk& Chunk, const std::string& S) {
    return FRiff->CreateChunk(Chunk) && (S.empty() || FRiff->Write(S.c_str(), static_cast<int>(S.size()) + 1)) &&
           FRiff->Ascend(Chunk);
  };
  const int64_t samplesEnd = FRiff->Size();
  std::string failure;
  if (!(FRiff->Ascend(FDataChunk) && FRiff->CreateChunk(list) && text(date, FWavFormat.CreationDate) &&
        text(software, FWavFormat.Software) && FRiff->Ascend(list) && FRiff->Ascend(FRiffChunk))) {
    // The samples stay: the file ends with the data chunk, whose sizes are patched.
    failure = FileErrorMessage("Cannot write file", FileName(), FRiff->LastError()) +
              " (the samples are kept; the \"LIST\" chunk is left out)";
    if (FRiff->Truncate(samplesEnd)) {
      FRiff->PatchSize(FDataChunk);
      FRiff->PatchSize(FRiffChunk);
    }
  }
  if (!FRiff->Close() && failure.empty()) failure = FileErrorMessage("Cannot write file", FileName(), FRiff->LastError());
  CommitVersion();
  if (!failure.empty()) ERaise("Error closing wav file! " + failure);
}

// The file written takes its name. A version no value reached is dropped (the old file, or no
// file, stays); one that failed part way is kept beside the old file, and the message says where.
void TSignalWrite::CommitVersion() {
  if (FAppend) {
    if (FValuesWritten)
      FAppend->Commit();
    else
      FAppend->Discard();
    return;
  }
  if (!FReplacement) return;
  if (!FValuesWritten) {
    FReplacement->Discard();
  } else if (FWriteFailed && FReplacement->Replacing()) {
    const std::string kept = FReplacement->Keep();
    throw EWriteError("Cannot replace file \"" + FileName() +
                      "\". A write failed: the file is as it was, and the values written are kept in \"" + kept + "\"");
  } else {
    FReplacement->Commit();
  }
}

// ".sgl" and ".sfs": the file written anew beside itself and renamed over the old one, or the
// records appended behind what an existing ".sgl" file holds; a write that fails cuts the file
// back to what it held. Placed turns true once the lines are in a file whole (under the name, or
// kept beside it by a refused rename).
void TSignalWrite::WriteLines(bool& Placed, bool KeepFailed) {
  // A version no value reached is not written (an inactive writer's AppendRecord, a SaveFile closed
  // before any record, a record started without values, a first record that failed).
  if (!FValuesWritten || FLines.Count() == 0) return;
  // Appended records go behind those of a regular file, or into a new file made under the lock.
  const TFileKind kind = FileKindOf(FileName());
  // A device or a FIFO keeps what reached it: there is nothing to write again.
  std::error_code ec;
  Placed = kind == fkPipe || (kind == fkOther && !std::filesystem::is_directory(FileName(), ec));
  std::unique_ptr<TFileAppend> file =
      FAppendFile && (kind == fkRegular || kind == fkNone) ? TFileAppend::Open(FileName()) : nullptr;
  if (!file || !file->Regular()) {
    ReplaceLines(FFound.get(), Placed, KeepFailed);
    return;
  }
  if (file->NewFile()) {
    // Held whole, as a file written anew: a kill leaves the empty file made for the lock, never a
    // record cut short; a failure leaves no file. That empty file is the one replaced.
    try {
      ReplaceLines(nullptr, Placed, KeepFailed);
    } catch (...) {
      file->Discard();
      throw;
    }
    return;
  }
  // The file as it is now: records appended since SaveFile (by another writer) stay before the new
  // ones. Blank lines behind the last record go.
  const int64_t end = file->Prepare([this] {
    TAppendEnd point;
    point.End = FileSignal::FindAppendPoint(FileName(), ffSgl).End;
    return point;
  });
  const std::unique_ptr<TFileStream> stream = file->Stream();
  try {
    FLines.SaveToStream(*stream);
  } catch (...) {
    try {
      stream->SetSize(end);
    } catch (const Exception&) {
      // The reader leaves the record cut short out and says so.
    }
    throw;
  }
  Placed = true;
}

// The lines as the file's new version, replacing the file the name named when the writer began
// (Found; what it names now when null). Placed turns true once they are written whole. KeepFailed:
// a version that could not be written whole stays beside the file (its lines go with the writer).
void TSignalWrite::ReplaceLines(const TFoundFile* Found, bool& Placed, bool KeepFailed) {
  TMemoryStream text;
  FLines.SaveToStream(text);
  TFileReplacement file(FileName(), vkWhole, Found);
  try {
    file.WriteWhole(text.Memory(), text.Size());
  } catch (...) {
    if (KeepFailed && file.Replacing()) file.Keep();
    throw;
  }
  Placed = true;
  file.Commit();
}

// The lines could not be written: the writer stays open with them, so that a CloseFile with room
// writes them. The message says so.
std::string TSignalWrite::LinesKept(const std::string& Message) const {
  return Message + "; \"" + FileName() +
         "\" stays as it was, and the writer keeps the values until a CloseFile writes them";
}

void TSignalWrite::CloseFile() { Close(true); }

// KeepLines: ".sgl" and ".sfs" lines that cannot be written stay with the open writer; KeepFailed:
// the part of them written stays beside the file (the destructor's last try).
void TSignalWrite::Close(bool KeepLines, bool KeepFailed) {
  if (!FileIsOpen()) return;
  // Whatever fails below, the writer ends closed.
  struct TClosed {
    TSignalWrite* W;
    ~TClosed() {
      if (!W) return;  // the lines wait for the next CloseFile
      W->FStream.reset();
      W->FAppend.reset();
      W->FRiff.reset();
      W->FReplacement.reset();
      W->FFound.reset();
      W->FLines.Clear();
      W->FWriteFailed = false;
      W->FPipe = false;
      W->FValuesWritten = false;
      W->SetFileIsOpen(false);
      W->FTotal = 0;
      W->FRecordOpen = false;
    }
  } closed{this};
  switch (FileFormat()) {
    case ffSgl:
    case ffSfs: {
      if (FRecordOpen) CloseRecord();
      bool placed = false;
      try {
        WriteLines(placed, KeepFailed);
      } catch (const EFCreateError& e) {
        if (placed || !KeepLines) throw;
        closed.W = nullptr;
        throw EFCreateError(LinesKept(e.Message()));
      } catch (const EWriteError& e) {
        if (placed || !KeepLines) throw;
        closed.W = nullptr;
        throw EWriteError(LinesKept(e.Message()));
      }
      break;
    }
    case ffWav:
      if (FRiff) FinishWave();
      break;
    default: {
      // A count that cannot be patched leaves the one promised before the last block's values,
      // which the reader takes for the values there: the file still takes its name.
      std::exception_ptr failure;
      try {
        if (FRecordOpen) CloseRecord();
      } catch (...) {
        failure = std::current_exception();
      }
      FStream.reset();
      CommitVersion();
      if (failure) std::rethrow_exception(failure);
    }
  }
}

// A write that stopped before its record was whole: the file is closed as if no values had reached
// it, so a version written anew is dropped (the old file stays) and an append leaves the file as the
// failed write cut it back to.
void TSignalWrite::AbandonFile() {
  if (!FileIsOpen()) return;
  FRecordOpen = false;
  FWriteFailed = true;
  FValuesWritten = false;
  try {
    CloseFile();
  } catch (const Exception&) {
    // The first failure is the one reported.
  }
}

void TSignalWrite::AppendRecord() {
  // A record the format cannot hold is refused before the file is opened.
  if (Active() && Input()) CheckFinite(FileName(), FileFormat(), Input(), 0);
  const bool append = FAppendFile;
  FAppendFile = true;
  try {
    SaveFile();
    SaveRecord();
    // A record that cannot be written is not kept for a later CloseFile: the caller, told of the
    // failure, still holds it and may append it again.
    Close(false);
  } catch (...) {
    FAppendFile = append;
    AbandonFile();
    throw;
  }
  FAppendFile = append;
}

bool TSignalWrite::InternalUpdate() {
  TSignal* in = Source();
  SetChannelCount(in->ChannelCount());
  SetSamplingFrequency(in->SamplingFrequency());
  SaveBlock();
  return true;
}

// ---- TSignalWriteList ------------------------------------------------------------------------------------

ZUNDRA_PUBLISH(TSignalWriteList) {}

void TSignalWriteList::SetItems(int, TSignalWrite*) { throw ENoOperation(); }

// ---- Start-up registration (platform/vcl/UnitRegistration.h) ----

void RegisterSignalWriteUnit() { RegisterClass(&TSignalWrite::StaticClass()); }

void UnRegisterSignalWriteUnit() { UnRegisterClass(&TSignalWrite::StaticClass()); }
