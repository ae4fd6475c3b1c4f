#pragma once
// The signal file reader of unit FileSignal (code in SignalRead.cpp): TSignalRead, TFraming and the
// typed list TSignalReadList. The file layouts are in FileStorage.h.
//
// A reader delivers the current record of its file frame by frame: a frame is Length values (f =
// Length / ChannelCount samples a channel, interleaved) read from RecordPosition, and consecutive
// frames start f - OverlappingSamples samples apart. A pull delivers the next frame; without Loop the
// frame that reaches the end of the record comes zero-padded with the answer true, so every frame
// reaches the end of a pull chain, and the pull after it answers false (the end of data), closes the
// file and leaves Data as it was; with Loop the frame at 0 follows the last whole frame instead. The file is opened by the first
// pull or frame move; ".dat", ".bin", ".dbn" and ".wav" are read a frame at a time, the text formats
// hold the values of their current record.
//
// MaxFrames = Trunc((RecordLength - f) / step) is the number of the last frame that lies wholly
// inside the record (frames 0 .. MaxFrames), f being the samples of a frame a channel and step =
// f (1 - OverlappingPercent / 100), at least one sample; with frAcrossAllRecords a frame is a record
// and MaxFrames is NumberOfRecords. Without Loop a pull chain gets one frame more when the
// record does not end with a whole frame: the last, partial one, its missing samples zeros. A record
// of 1000 samples in frames of 256 gives MaxFrames 2 and four frames, the fourth holding samples
// 768 .. 999 and 24 zeros; a record of 1024 gives MaxFrames 3 and four whole frames.
//
// Counting frames: after a frame move or a pull RecordPosition is where the next frame starts, and
// FrameNumber is that frame's number, counted from 0. Read from the start, that is the number of
// frames read so far, so a counter of the frame shown reads FrameNumber of MaxFrames + 1 (not of
// MaxFrames) and ends at n of n on a record of whole frames: 1, 2, 3, 4 of 4 for the record of
// 1024. The zero-padded frame of a record that ends inside a frame comes on top: RecordPosition
// stops at RecordLength, so without overlap FrameNumber stays at MaxFrames + 1 for it (1, 2, 3, 3
// of 3 for the record of 1000); with overlap it can reach MaxFrames + 2.
//
// Usage (examples/signal_read.cpp): read a file frame by frame.
//   TSignalRead reader(nullptr);
//   reader.SetFileName("ramp.dat");  // written by a TSignalWrite: 1000 samples
//   reader.SetLength(256);            // values a frame
//   reader.OpenFile();                // reader.MaxFrames() is 2
//   while (reader.Pull()) {           // or Pull the far end of a chain the reader feeds
//     ...                             // reader.Data(): the frame; the fourth ends in 24 zeros
//   }
//
// Choices:
// - OpenFile raises what is wrong with the file (and leaves the reader as it was); a frame read of a
//   missing file raises "File not found: " + FileName instead of delivering the old frame. A ".wav"
//   file that is not one names the file and says what is missing, with the chunk walk's words in
//   brackets ("bad.wav: not a RIFF/WAVE file (Error in mmIoDescend!)").
// - SetFileName closes the file open under the old name at once: after a failed OpenFile of the new
//   name the reader keeps its settings and last frame but holds no open file (FileIsOpen false); set
//   the old name again and OpenFile to go back to it. A new source brings new blocks to the
//   components after the reader: an analyzer that averages or holds marks starts again on it only
//   when told (ResetAveraging, Marks().Clear()).
// - Opening positions record 0 and reads its header, whatever RecordNumber was.
// - A frame position is clamped to 0 .. RecordLength: past the end the frame is all zeros. The
//   reader keeps ChannelCount and Complex at the record's, so a frame never reads past Data.
// - ".wav": 8-, 16-, 24- and 32-bit PCM (format tag 1) and 32- and 64-bit IEEE float (tag 3), any
//   channel count; samples keep their integer scale (8-bit: byte - 128). An extensible format (tag
//   0xFFFE, common for 24-bit and multi-channel audio) reads as the PCM or float format its
//   sub-format GUID names; other sub-formats raise "The file is not uncompressed Windows PCM file!".
// - ".asc" splits a line at its first white space (blank or tab). Its lines are appended, so a
//   writer stopped inside the last one leaves it without its line break, cut anywhere: such a line
//   is read when it reads, with FileDamage saying its value may be cut short, and left out when it
//   does not (a time without its value), with FileDamage saying so.
// - ".sfs" refuses a value that is not a finite number ("nan", "1e999") as it refuses its header:
//   "<file>: line <n>: '<text>' is not a finite number".
// - A ".dat", ".bin" or ".dbn" file cut short keeps its whole records: a last record whose count
//   promises more than the file holds has the whole samples that are there (as a ".wav" data chunk
//   does), bytes behind the last record that make no valid header are left out, and FileDamage
//   says which. Only a file whose first record cannot be read raises. A ".dat" record whose
//   channel count does not divide its values is a format error.
// - ".sgl" records are appended, so a cut-short ".sgl" file keeps its whole records too: a last
//   record with fewer than three lines, or whose last line has no line break and does not parse
//   as the values it counts, is left out, and FileDamage says so. A last line without a line break
//   whose record parses (a file made by hand) is kept; FileDamage says its last value may be cut.
// - The sampling frequency of a record with values must be finite and positive, or the record is
//   refused ("... has a bad sampling frequency"): a record time too small for its count gives none.
//   A ".bin" or ".dbn" frequency is the header's count over its record time; when the file does
//   not hold that count, FileDamage says the frequency comes from it.
// - The frame step is at least one sample (OverlappingPercent 100 still reaches the end); MaxFrames
//   is not negative. FrameNumber is the frame whose start is RecordPosition, so the number set is
//   the number read; with frAcrossAllRecords a frame is a record, and SetFrameNumber positions it.

#include "components/FileStorage.h"
#include "components/Wavoras.h"
#include "platform/vcl/UnitRegistration.h"

#include <memory>

namespace FileSignal {
class TFormatReader;
struct TRecordInfo;
}  // namespace FileSignal

ZUNDRA_ENUM(TFraming, frSingleRecord, frAcrossAllRecords)

// Published, after TFileStorage's, in this order (in brackets the declared default, not stored while
// equal): Loop (false), ScaleFactor, NumberOfRecords, RecordLength, RecordTime, RecordTimePosition (the
// four not stored), RecordPosition (0), RecordNumber (0), OverlappingPercent, OverlappingSamples (0),
// MaxFrames (not stored), Framing (frSingleRecord), FramesPerSecond (not stored), FrameNumber (0),
// Precision (not stored), OnRecordPositionChange.
class TSignalRead : public TFileStorage {
  ZUNDRA_CLASS(TSignalRead, TFileStorage)
public:
  explicit TSignalRead(TComponent* AOwner);
  ~TSignalRead() override;

  bool Loop() const { return FLoop; }
  void SetLoop(bool Value) { FLoop = Value; }
  double ScaleFactor() const { return FScaleFactor; }
  // The factor each sample read is multiplied by; 0 stores 1 (no scaling), so that a reader never
  // zeroes what it reads (the signal analyzer stores 0, the spectrum analyzers refuse it). Raises "ScaleFactor must be finite" for NaN or an infinity.
  void SetScaleFactor(double Value) {
    FiniteCheck(Value, "ScaleFactor");
    FScaleFactor = Value == 0 ? 1 : Value;
  }
  int NumberOfRecords() const { return FNumberOfRecords; }
  // Samples per channel of the current record, and its duration.
  int RecordLength() const { return FRecordLength; }
  double RecordTime() const { return FRecordTime; }
  double RecordTimePosition() const { return FRecordTimePosition; }
  // Reads the frame at round(RecordLength / RecordTime x Seconds) (at 0 when RecordTime <= 0).
  // Raises "RecordTimePosition must be finite" for NaN or an infinity.
  void SetRecordTimePosition(double Seconds);
  int RecordPosition() const { return FRecordPosition; }
  // Reads the frame at max(Value, 0) (not while loading from a stream) and recomputes the framing.
  void SetRecordPosition(int Value);
  int RecordNumber() const { return FRecordNumber; }
  // While open: positions record Value, clamped to the records of the file. Raises the file's errors.
  void SetRecordNumber(int Value);
  double OverlappingPercent() const { return FOverlappingPercent; }
  // Stores min(100, Value); OverlappingSamples follows. Raises "OverlappingPercent must be finite"
  // for NaN or an infinity.
  void SetOverlappingPercent(double Value);
  int OverlappingSamples() const { return FOverlappingSamples; }
  // Stores Value (0 or more); OverlappingPercent follows, unless it already gives Value samples
  // (so a stored percent reads back exactly).
  void SetOverlappingSamples(int Value);
  int MaxFrames() const { return FMaxFrames; }
  TFraming Framing() const { return FFraming; }
  // Recomputes MaxFrames, FramesPerSecond and FrameNumber.
  void SetFraming(TFraming Value);
  double FramesPerSecond() const { return FFramesPerSecond; }
  int FrameNumber() const { return FFrameNumber; }
  // Reads frame Value (with frAcrossAllRecords: the first frame of record Value).
  void SetFrameNumber(int Value);
  TPrecision Precision() const { return FPrecision; }
  // The magnitude of a full-scale sample in the values a frame holds before ScaleFactor: 128,
  // 32768, 2^23 and 2^31 for 8-, 16-, 24- and 32-bit ".wav" PCM, 1 for ".wav" float; 0 for the
  // formats whose values have no full scale. A player of B-bit samples plays a file at its own level
  // with ScaleFactor 2^(B-1) / FullScale.
  double FullScale() const { return FFullScale; }

  // Fired after each frame read.
  TNotifyEvent OnRecordPositionChange;

  // Scans the file and positions record 0. Raises "File not found: " + FileName, the format's errors
  // and FileName + ": Record number: 0 not found!" for a file without records; the reader is
  // unchanged then.
  virtual void OpenFile();
  // What the file last opened lacks, empty when it is whole: ".dat", ".bin", ".dbn", ".sgl", ".asc"
  // and ".wav" files cut short (a writer killed, a full disk) open with every whole record, and this
  // names the record cut short and the values it holds of those its header counts (and, for ".bin"
  // and ".dbn", that the sampling frequency comes from that count), or the bytes behind the last
  // record that make no record, or a last text line without its line break.
  const std::string& FileDamage() const { return FFileDamage; }
  void CloseFile() override;

  // Frame moves; each opens the file first when it is closed.
  // The frame at 0; RecordPosition := the start of the next frame.
  void FirstFrame();
  // The frame at RecordPosition; RecordPosition moves on by one frame step.
  void NextFrame();
  // The frame at RecordPosition; RecordPosition moves back by one frame step (not below 0).
  void PrevFrame();
  // The frame at RecordLength - f; RecordPosition := RecordLength.
  void LastFrame();
  // The frame at RecordPosition reaches the end of the record.
  bool IsLastFrame() const;
  // Reads the frame at sample P into Data (times ScaleFactor) and fires OnRecordPositionChange;
  // nothing while inactive or for Length 0. Opens the file first when it is closed.
  void ProcessRecord(int P);

  // A failed load leaves the reader exactly as it was: settings, frame, position and open file.
  void LoadFromStream(TStream& Stream) override;

  // One pull: the next frame (true), or false on the pull after the last one (see the header comment).
  bool InternalUpdate() override;
  // The inherited recomputation, then the overlap and framing for the new length.
  void UpdateSetLength(TObject* Sender) override;

private:
  auto Fields();
  bool Positioning() const;
  int FrameSamples() const;
  int FrameStep() const;
  double FractionalStep() const;
  int PositionOfFrame(int Frame) const;
  int FrameOfPosition(int Position) const;
  void ApplyRecord(const FileSignal::TRecordInfo& Info);
  void KeepRecordShape();
  void ReadFrame(int P);

  std::unique_ptr<FileSignal::TFormatReader> FReader;
  // While LoadFromStream runs: the file the load closed, kept for a load that fails.
  bool FKeeping = false;
  std::unique_ptr<FileSignal::TFormatReader> FKept;
  bool FLoop = false;
  double FScaleFactor = 1;
  int FNumberOfRecords = 0;
  int FRecordLength = 0;
  double FRecordTime = 0;
  double FRecordTimePosition = 0;
  int FRecordPosition = 0;
  int FRecordNumber = 0;
  int FRecordChannels = 1;
  bool FRecordComplex = false;
  double FOverlappingPercent = 0;
  int FOverlappingSamples = 0;
  int FMaxFrames = 0;
  TFraming FFraming = frSingleRecord;
  double FFramesPerSecond = 0;
  int FFrameNumber = 0;
  TPrecision FPrecision = prDouble;
  double FFullScale = 0;
  std::string FFileDamage;
  bool FEndDelivered = false;  // a pull delivered the last frame; the next one is the end of data
};

// A list of TSignalRead items.
class TSignalReadList : public TAnalysisList {
  ZUNDRA_CLASS(TSignalReadList, TAnalysisList)
public:
  explicit TSignalReadList(TComponent* AOwner) : TAnalysisList(AOwner) {}

  TSignalRead* Items(int Index) const { return static_cast<TSignalRead*>(Item(Index)); }
  // Raises ENoOperation: items are made by the list.
  void SetItems(int Index, TSignalRead* Value);
  TSignalRead* operator[](int Index) const { return Items(Index); }
  TAnalysis* AddItem() override { return new TSignalRead(this); }
};

// Registers TSignalRead by name at start-up (platform/vcl/UnitRegistration.h).
ZUNDRA_REGISTERING_UNIT(SignalRead)
