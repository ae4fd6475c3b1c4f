// The signal file reader of unit FileSignal.

#include "components/SignalRead.h"
#include "components/SignalReadFormats.h"

#include "core/ScalarMath.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <tuple>

namespace {

// Answers false for an empty name and for a path that is missing, is a directory or cannot be
// checked. The error_code overload keeps a filesystem error from throwing, so OpenFile raises its
// own "File not found" text.
bool IsFile(const std::string& FileName) {
  std::error_code ec;
  return !FileName.empty() && std::filesystem::is_regular_file(FileName, ec);
}

}  // namespace

// The properties marked Stored(false) are read from the open file or derived from the framing, so
// a stream holds only the settings that produce them.
ZUNDRA_PUBLISH(TSignalRead) {
  P.Prop("Loop", &TSignalRead::Loop, &TSignalRead::SetLoop).Default(false);
  P.Prop("ScaleFactor", &TSignalRead::ScaleFactor, &TSignalRead::SetScaleFactor);
  P.Prop("NumberOfRecords", &TSignalRead::NumberOfRecords).Stored(false);
  P.Prop("RecordLength", &TSignalRead::RecordLength).Stored(false);
  P.Prop("RecordTime", &TSignalRead::RecordTime).Stored(false);
  P.Prop("RecordTimePosition", &TSignalRead::RecordTimePosition, &TSignalRead::SetRecordTimePosition).Stored(false);
  P.Prop("RecordPosition", &TSignalRead::RecordPosition, &TSignalRead::SetRecordPosition).Default(0);
  P.Prop("RecordNumber", &TSignalRead::RecordNumber, &TSignalRead::SetRecordNumber).Default(0);
  P.Prop("OverlappingPercent", &TSignalRead::OverlappingPercent, &TSignalRead::SetOverlappingPercent);
  P.Prop("OverlappingSamples", &TSignalRead::OverlappingSamples, &TSignalRead::SetOverlappingSamples).Default(0);
  P.Prop("MaxFrames", &TSignalRead::MaxFrames).Stored(false);
  P.Prop("Framing", &TSignalRead::Framing, &TSignalRead::SetFraming).Default(frSingleRecord);
  P.Prop("FramesPerSecond", &TSignalRead::FramesPerSecond).Stored(false);
  P.Prop("FrameNumber", &TSignalRead::FrameNumber, &TSignalRead::SetFrameNumber).Default(0);
  P.Prop("Precision", &TSignalRead::Precision).Stored(false);
  P.Prop("OnRecordPositionChange", &TSignalRead::OnRecordPositionChange);
}

// A reader has no inputs: Data is filled only by frame reads from the file.
TSignalRead::TSignalRead(TComponent* AOwner) : TFileStorage(AOwner) { SetUsesInputs(false); }

TSignalRead::~TSignalRead() { CloseFile(); }

// ---- Opening and records -----------------------------------------------------------------------------

void TSignalRead::OpenFile() {
  // Every step that can raise (existence, format, record count, seek of record 0) works on a local
  // reader before CloseFile, so a failure leaves the previous file, frame and settings in place.
  if (!IsFile(FileName())) ERaise("File not found: " + FileName());
  auto reader = FileSignal::OpenFormatReader(FileName(), FileFormat());
  if (reader->RecordCount() < 1) ERaise(FileName() + ": Record number: 0 not found!");
  const FileSignal::TRecordInfo info = reader->SeekRecord(0);
  CloseFile();
  FReader = std::move(reader);
  FNumberOfRecords = FReader->RecordCount();
  FFileDamage = FReader->Damage();
  FRecordNumber = 0;
  SetFileIsOpen(true);
  ApplyRecord(info);
}

void TSignalRead::CloseFile() {
  // During a load the open reader is parked in FKept instead of destroyed, and only the first
  // time, so a failed LoadFromStream can put back the file that was open before it.
  if (FKeeping && !FKept) FKept = std::move(FReader);
  FReader.reset();
  // Clearing the end flag makes the first pull after a reopen deliver a frame rather than the end
  // of data.
  FEndDelivered = false;
  FRecordPosition = 0;
  SetFileIsOpen(false);
}

void TSignalRead::ApplyRecord(const FileSignal::TRecordInfo& Info) {
  FRecordLength = Info.Length;
  FRecordTime = Info.RecordTime;
  FRecordChannels = Info.Channels;
  FRecordComplex = Info.Complex;
  FPrecision = Info.Precision;
  FFullScale = Info.FullScale;
  FRecordPosition = 0;
  FRecordTimePosition = 0;
  FEndDelivered = false;
  // The record's channel count must be set before SetFraming, because FrameSamples divides Length
  // by it.
  KeepRecordShape();
  SetSamplingFrequency(Info.SamplingFrequency);
  SetFraming(FFraming);
}

// Channel count and complex flag of the record: what a frame read sizes its reads by.
void TSignalRead::KeepRecordShape() {
  SetChannelCount(FRecordChannels);
  // Only the complex flag changes Data's storage; Length is kept, so a frame holds the same number
  // of values per channel either way.
  if (Data()->Complex() != FRecordComplex) {
    const int length = Length();
    Data()->Size(length, FRecordComplex);
  }
}

void TSignalRead::SetRecordNumber(int Value) {
  if (!FileIsOpen() || Value == FRecordNumber) return;
  // The value is clamped and the seek done before FRecordNumber is stored, so a failing seek
  // leaves the number unchanged; with 5 records, 9 becomes 4 and -1 becomes 0.
  Value = std::clamp(Value, 0, FNumberOfRecords - 1);
  const FileSignal::TRecordInfo info = FReader->SeekRecord(Value);
  FRecordNumber = Value;
  ApplyRecord(info);
}

// ---- Loading -------------------------------------------------------------------------------------------

// Every field of the reader that a load can change.
auto TSignalRead::Fields() {
  // std::tie yields a tuple of references: reading it copies the fields, and assigning a tuple to
  // it writes every field back in one statement.
  return std::tie(FLoop, FScaleFactor, FNumberOfRecords, FRecordLength, FRecordTime, FRecordTimePosition,
                  FRecordPosition, FRecordNumber, FRecordChannels, FRecordComplex, FOverlappingPercent,
                  FOverlappingSamples, FMaxFrames, FFraming, FFramesPerSecond, FFrameNumber, FPrecision, FFullScale,
                  FFileDamage);
}

// Setting a position reads the frame there, except while a stream is read or a failed load is
// put back (which must not open, read or close files).
bool TSignalRead::Positioning() const { return !ComponentState().Contains(csLoading) && !FKeeping; }

void TSignalRead::LoadFromStream(TStream& Stream) {
  if (FKeeping) {  // the base putting back a failed load
    inherited::LoadFromStream(Stream);
    return;
  }
  // A snapshot of the current values, taken by value before the base load can change them.
  const auto fields = std::apply([](const auto&... Field) { return std::make_tuple(Field...); }, Fields());
  const bool open = FileIsOpen();
  FKeeping = true;
  try {
    inherited::LoadFromStream(Stream);
  } catch (...) {
    // The base has put the stored settings back; the file and the place in it follow.
    if (FKept) FReader = std::move(FKept);
    Fields() = fields;
    // The reader counts as open again only if it was open before the load and a reader came back
    // from FKept.
    SetFileIsOpen(open && FReader);
    FKeeping = false;
    if (FileIsOpen()) {
      try {
        // Seeking the restored record checks that the file still holds it; if that fails, the file
        // is closed rather than kept on a record that is gone.
        FReader->SeekRecord(FRecordNumber);
      } catch (const Exception&) {
        CloseFile();  // the file changed meanwhile
      }
    }
    throw;
  }
  FKeeping = false;
  FKept.reset();
}

// ---- Frames ------------------------------------------------------------------------------------------

int TSignalRead::FrameSamples() const {
  const int channels = ChannelCount();
  // Samples per channel in one frame: Length 512 with 2 channels gives 256.
  return channels > 0 ? Length() / channels : Length();
}

// f 256 with 64 overlapping samples gives a step of 192; an overlap of f or more still steps by 1.
int TSignalRead::FrameStep() const { return std::max(1, FrameSamples() - FOverlappingSamples); }

double TSignalRead::FractionalStep() const {
  // f 256 at 25% gives 192.0; at 100% the product is 0 and the step becomes 1.0.
  return std::max(1.0, (1 - FOverlappingPercent * 0.01) * FrameSamples());
}

// Frame starts are truncated, so with a fractional step of 128.5, frame 3 starts at 385.
int TSignalRead::PositionOfFrame(int Frame) const { return TruncToInt(FractionalStep() * Frame); }

int TSignalRead::FrameOfPosition(int Position) const {
  // Dividing in floating point can land one frame off. The two loops settle on the k with
  // PositionOfFrame(k) <= Position < PositionOfFrame(k+1): 385 / 128.5 truncates to 2, and the
  // second loop moves on to 3.
  int k = TruncToInt(Position / FractionalStep());
  while (k > 0 && PositionOfFrame(k) > Position) --k;
  while (k < INT32_MAX && PositionOfFrame(k + 1) <= Position) ++k;
  return k;
}

void TSignalRead::ReadFrame(int P) {
  KeepRecordShape();
  const int f = FrameSamples();
  // Past the end count is 0 and the whole frame is zeros. With RecordLength 1000, f 256 and P 768,
  // 232 samples per channel are read and the rest are zeroed.
  P = std::clamp(P, 0, FRecordLength);
  const int count = std::min(f, FRecordLength - P);
  // 64-bit so that count times channels times 2 cannot overflow int.
  const int64_t perSample = int64_t{ChannelCount()} * (FRecordComplex ? 2 : 1);
  double* values = Data()->Values();
  try {
    if (count > 0) FReader->ReadSamples(P, count, values);
  } catch (...) {
    // A failed read closes the file, so the next pull or frame move reopens and scans it again.
    CloseFile();
    throw;
  }
  const int doubles = Length() * (FRecordComplex ? 2 : 1);
  const int64_t read = std::max(count, 0) * perSample;
  std::fill(values + read, values + doubles, 0.0);
  FRecordPosition = P;
  FEndDelivered = false;
  FRecordTimePosition = FRecordLength > 0 ? static_cast<double>(P) / FRecordLength * FRecordTime : 0;
}

void TSignalRead::ProcessRecord(int P) {
  // An inactive reader or one of Length 0 returns before opening any file.
  if (!Active() || Length() == 0) return;
  if (!FileIsOpen()) OpenFile();
  ReadFrame(P);
  if (FScaleFactor != 1) Data()->Scale(FScaleFactor);
  Fire(OnRecordPositionChange, this);
}

void TSignalRead::FirstFrame() {
  if (!FileIsOpen()) OpenFile();
  ProcessRecord(0);
  FRecordPosition = FrameStep();
  SetFraming(FFraming);
}

void TSignalRead::NextFrame() {
  if (!FileIsOpen()) OpenFile();
  ProcessRecord(FRecordPosition);
  // The sum is taken in 64 bits and capped at RecordLength, so IsLastFrame stays true once the end
  // is reached.
  FRecordPosition = std::min<int64_t>(int64_t{FRecordPosition} + FrameStep(), FRecordLength);
  SetFraming(FFraming);
}

void TSignalRead::PrevFrame() {
  if (!FileIsOpen()) OpenFile();
  ProcessRecord(FRecordPosition);
  FRecordPosition = std::max(0, FRecordPosition - FrameStep());
  SetFraming(FFraming);
}

void TSignalRead::LastFrame() {
  if (!FileIsOpen()) OpenFile();
  // For a record shorter than one frame the position is negative, and ReadFrame clamps it to 0.
  ProcessRecord(FRecordLength - FrameSamples());
  FRecordPosition = FRecordLength;
  SetFraming(FFraming);
}

// Length 1000, f 256, position 768: 256 >= 232, so this frame reaches the end.
bool TSignalRead::IsLastFrame() const { return FrameSamples() >= FRecordLength - FRecordPosition; }

bool TSignalRead::InternalUpdate() {
  // With Loop on, a pull never answers false: after the last frame comes frame 0.
  if (FLoop) {
    if (IsLastFrame())
      FirstFrame();
    else
      NextFrame();
    return true;
  }
  if (FEndDelivered) {  // the previous pull delivered the last frame
    CloseFile();
    return false;
  }
  if (!FileIsOpen()) OpenFile();
  // Tested before NextFrame moves the position, so the flag describes the frame about to be
  // delivered.
  const bool last = IsLastFrame();
  NextFrame();
  FEndDelivered = last;
  return true;
}

// ---- Positions and framing -------------------------------------------------------------------------

void TSignalRead::SetRecordPosition(int Value) {
  // While loading or restoring, no file is touched; only the framing values are recomputed.
  if (Positioning()) ProcessRecord(std::max(Value, 0));
  SetFraming(FFraming);
}

void TSignalRead::SetRecordTimePosition(double Seconds) {
  FiniteCheck(Seconds, "RecordTimePosition");
  // RecordLength 1000 over 0.5 s at Seconds 0.1 gives sample 200.
  SetRecordPosition(FRecordTime > 0 ? RoundToInt(FRecordLength / FRecordTime * Seconds) : 0);
}

void TSignalRead::SetFrameNumber(int Value) {
  FFrameNumber = Value;
  // Across records a frame number is a record number, read from its start.
  if (FFraming == frAcrossAllRecords) {
    SetRecordNumber(Value);
    SetRecordPosition(0);
  } else {
    SetRecordPosition(PositionOfFrame(std::max(Value, 0)));
  }
}

void TSignalRead::SetFraming(TFraming Value) {
  FFraming = Value;
  // With Length 0 there is no frame size, and the framing values are left as they were.
  if (Length() == 0) return;
  if (Value == frAcrossAllRecords) {
    FMaxFrames = FNumberOfRecords;
    FFramesPerSecond = 1;
    FFrameNumber = FRecordNumber;
    return;
  }
  // RecordLength 1000, f 256 at 50% overlap: 744 / 128 = 5.8, so MaxFrames is 5.
  FMaxFrames = std::max(0, TruncToInt((FRecordLength - FrameSamples()) / FractionalStep()));
  // With no record time, FramesPerSecond keeps its previous value.
  if (FRecordTime > 0) FFramesPerSecond = FMaxFrames / FRecordTime;
  FFrameNumber = FrameOfPosition(FRecordPosition);
}

void TSignalRead::SetOverlappingPercent(double Value) {
  FiniteCheck(Value, "OverlappingPercent");
  FOverlappingPercent = std::min(100.0, Value);
  // f 256 at 25% gives 64 overlapping samples.
  FOverlappingSamples = RoundToInt(FrameSamples() * FOverlappingPercent * 0.01);
  SetFraming(FFraming);
}

void TSignalRead::SetOverlappingSamples(int Value) {
  FOverlappingSamples = std::max(Value, 0);
  const int f = FrameSamples();
  // A percent that already rounds to these samples is kept, so a stored 33.3 is not replaced by
  // the ratio of the samples to f.
  const bool same = RoundToInt(f * FOverlappingPercent * 0.01) == FOverlappingSamples;
  if (Length() > 0 && f > 0 && !same)
    FOverlappingPercent = std::min(1.0, static_cast<double>(FOverlappingSamples) / f) * 100;
  SetFraming(FFraming);
}

void TSignalRead::UpdateSetLength(TObject* Sender) {
  TFileStorage::UpdateSetLength(Sender);
  // Re-applying the percent recomputes OverlappingSamples and the framing for the new frame size.
  SetOverlappingPercent(FOverlappingPercent);
}

// ---- TSignalReadList ---------------------------------------------------------------------------------

ZUNDRA_PUBLISH(TSignalReadList) {}

// Any assignment raises ENoOperation, because the list creates its own items through AddItem.
void TSignalReadList::SetItems(int, TSignalRead*) { throw ENoOperation(); }

// ---- Start-up registration (platform/vcl/UnitRegistration.h) ----

void RegisterSignalReadUnit() { RegisterClass(&TSignalRead::StaticClass()); }

void UnRegisterSignalReadUnit() { UnRegisterClass(&TSignalRead::StaticClass()); }
