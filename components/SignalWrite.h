#pragma once
// The signal file writer of unit FileSignal (code in SignalWrite.cpp): TSignalWrite and the typed
// list TSignalWriteList. The file layouts are in FileStorage.h.
//
// A writer appends every block pulled from its Input to the current record of its file: the first
// block opens the file and starts the record with its header, each block extends it, and CloseFile
// (by the application, the next SaveFile, a new FileName or the destructor) patches the header
// with the final count and closes the file.
//
// Which formats a pull chain can write: ".dat", ".bin", ".dbn", ".wav", ".sfs" and ".asc" take
// block after block (Pull, or SaveBlock); ".sgl" stores whole records only, through SaveRecord and
// AppendRecord (a pull raises "Block save not supported for this FileFormat!").
// Which formats keep channels: ".dat" (its header holds ChannelCount) and ".wav" (its format chunk).
// The others hold one channel: an input with ChannelCount above 1 raises "ChannelCount = n: a
// ".bin" file holds one channel: demultiplex first" before anything is written.
//
// Every format is written by the library's one rule for the files a user keeps, stated once in
// platform/vcl/FileReplacement.h. What each format adds to it:
// - ".dat", ".bin", ".dbn", ".asc" and ".wav" grow block by block: a new file is written in place, so
//   a writer killed or failing leaves under the name a file the reader opens with the values that
//   reached it. SaveFile then CloseFile with no value leaves the old file, or no file.
// - A block or record of 0 values (a pull through a buffer of Length 0, SaveBlock, SaveRecord,
//   AppendRecord) writes nothing and starts no record, and a record started without values
//   (InitRecord) that none reached is taken back at its end when it ends the file: no record of 0
//   values is written, and a session that received no value leaves the file as it was.
// - ".sgl" and ".sfs" are held whole until CloseFile and written through a temporary file even when
//   new: a failure or a kill leaves the old file, or no file, never one cut short. A CloseFile that
//   cannot write them raises "<file error>; \"<FileName>\" stays as it was, and the writer keeps the
//   values until a CloseFile writes them" and leaves the writer open with its lines, so the next
//   CloseFile (the application's, SaveFile's, a new FileName's or the destructor's) writes them. A
//   destructor that still cannot write them whole keeps the part it wrote beside the file, under
//   the temporary name of a failed version (a destructor cannot report), and removes nothing.
//   AppendRecord keeps no record it could not write (its caller, told so, still holds it), and a
//   device or a FIFO keeps what reached it.
// - Two writers on one name (FileReplacement.h): a replacement is not renamed over a file that
//   changed since the writer found it, and a file written in place whose name another writer's
//   version took is copied beside the name. CloseFile then raises "Cannot replace file
//   \"<FileName>\". It changed while the new version was written; the new version is kept in
//   \"<file>\"", or "Cannot write file \"<FileName>\". It was replaced or removed while it was
//   written; the new version is kept in \"<file>\"". A writer that makes a new file and writes on
//   after another writer began a replacement of it keeps the name, whichever closes first; when the
//   other's rename took the name while the first was idle, the first's CloseFile says where its
//   values are.
// - A version that failed part way in place of an existing file: the failed write's message ends
//   "; \"<FileName>\" stays as it was, and the values written are kept in \"<folder>/.<name>.partial-
//   <pid>-<n>\"", and CloseFile raises "Cannot replace file \"<FileName>\". A write failed: the file is
//   as it was, and the values written are kept in \"<that file>\""; TSignalRead opens it by its name.
// - A FIFO (a pipe) is written in place and takes the formats written from start to end: ".asc"
//   line after line, ".sgl" and ".sfs" at CloseFile. The others complete a header once its values
//   are written, which a pipe cannot take back, so SaveFile refuses them before it opens the FIFO:
//   "<FileName>: a
//   \".dat\" file cannot be written to a pipe: its header is completed once its values are written,
//   and a pipe cannot go back to it (\".asc\", \".sgl\" and \".sfs\" can be written to a pipe)".
// - AppendFile (".dat", ".bin", ".dbn", ".asc", ".sgl") adds behind the whole records of the file (see
//   "Appending" below).
// - Messages name FileName: "Cannot write file \"<FileName>\". No space left on device".
//
// Choices:
// - The count of a ".dat", ".bin", ".dbn" record and the sizes of a ".wav" file are patched before
//   the values of every block. A writer stopped in between (killed) leaves a record that
//   promises more than the file holds, which the reader opens with the values that are there. A
//   write that fails (disk full, file size limit) raises, cuts the file back to the blocks before it
//   and puts their count back, so the records before it stay intact; a record whose header could
//   not be written is no record, and closing the file does not touch it; neither is a record whose
//   first values failed: its header goes too. A record started without values (InitRecord) counts
//   0 until its first block. A header, and a count with its record time, go to the file in one
//   write each, so a kill never separates them.
// - Appending (AppendFile, so also AppendRecord and a writer started again that appends blocks)
//   follows the append rule of FileReplacement.h: the lock, the last whole record, the refusal of
//   damage ("Cannot append to a damaged file: " + what the reader finds). What each format adds
//   (FileSignal::FindAppendPoint):
//   - ".dat", ".bin", ".dbn" and ".asc" hold the lock from SaveFile to CloseFile (a recorder's
//     whole session); ".sgl" while it writes its lines at CloseFile. On a name with no file,
//     ".sgl" makes the file empty to hold the lock and still writes its lines through a temporary
//     file: a kill leaves that empty file, which the next append takes.
//   - ".dat", ".bin", ".dbn": a last record cut short (a writer killed inside it) keeps the whole
//     samples it holds, and its count (and record time) is patched to them, so the reader reads it
//     as before and the new record follows it whole; a tail shorter than a header goes. Refused
//     besides what the reader refuses: a whole header the reader cannot read behind whole records,
//     and records that begin at a sample boundary inside a last record cut short, or inside the
//     whole record before it, and run to the end of the file (a count raised over them; a killed
//     writer's shortfall holds values only): "<FileName>: record 0 counts 1000000 values, but
//     whole records follow the first 64 of them".
//   - ".sgl" and ".asc": every line is read as the reader reads it (values parsed, not kept), so a
//     record or line the reader refuses anywhere is refused; so is a last line without its line
//     break (a value that may be cut inside its digits, which cutting the line away would lose and
//     keeping would make permanent) and a last record cut short. An ".asc" file of fewer than two
//     values takes an append (its reader needs two times for the sampling frequency).
// - ".sgl" and ".sfs" collect their lines and write them at CloseFile. ".sgl" with AppendFile puts
//   its records behind the last whole record the file holds then (records another writer appended
//   since SaveFile stay; a file made since is appended to, one removed since is written anew), and
//   cuts the file back to that when the write fails. A damaged file is refused by SaveFile, and by
//   CloseFile when it became damaged since. ".sfs" (one record) is written anew, AppendFile or not;
//   without its record (an inactive writer, a record refused) nothing is written and the file stays
//   as it was. ".sfs" patches its count and record time at CloseFile. Record times are written
//   with all the digits a Double needs.
// - ".sfs" holds finite numbers only (its reader refuses others): a block (SaveBlock, a pull) or
//   record (SaveRecord, AppendRecord) holding NaN or an infinity is refused before anything of it
//   is written (a file not yet open stays closed): "<FileName>: record 0, value <index in the
//   record> is NAN: a ".sfs" file holds finite numbers only". The other formats hold them: the text formats as
//   "NAN", "INF", "-INF", the binary ones bit for bit; integer precisions and ".wav" write what
//   their conversion makes of them (infinities saturate, NaN converts as 0).
// - A ".wav" file holds one record: SaveFile with AppendFile set (so also AppendRecord) raises
//   "AppendFile: a \".wav\" file holds one record, so nothing can be appended to <FileName>" and
//   leaves the file as it is. A write that fails during a pull keeps the blocks before it (a new
//   file under its name, the version of an existing file beside it). "Error creating wave file!" and "Error
//   closing wav file!" are followed by the file error with its reason ("Error creating wave file!
//   Cannot write file \"<FileName>\". No space left on device"). When the closing "LIST" chunk does
//   not fit, CloseFile keeps the samples: the file ends with the data chunk, its sizes patched, and
//   then raises "Error closing wav file! Cannot write file \"<FileName>\". <reason> (the samples are
//   kept; the \"LIST\" chunk is left out)".
// - ".asc" lines go to the file as they are made (SaveRecord, AppendRecord and blocks alike).
// - ".sgl" and ".sfs", whose lines wait for CloseFile, leave nothing new when the writer is killed
//   before it; a file written anew that they could not write is refused by SaveFile already.
// - Text numbers are written with "." whatever the decimal separator.
// - The ".wav" channel count is the writer's ChannelCount (Stereo is ChannelCount = 2); 8-bit
//   samples are converted in a work buffer, leaving the input's data untouched. At the first
//   samples the writer takes the input's channel count and sampling frequency (as a pull does) and
//   writes them into the format chunk, so a file opened by SaveFile before its input ran says what
//   its samples are.
// - SetRecordNumber of a ".bin" or ".dbn" file positions the stream at the start of that record
//   (the end of the file for the record count); AppendFile opens an existing file for reading and
//   writing, so the records already in it can be walked.
// - ".wav" takes Precision prByte, prSmallInt or prInteger (8, 16, 32 bits) and writes each value at
//   that integer scale as it stands: 1.0 is the sample 1, not full scale, so scale the input to the
//   precision's range first. Rounding rnTrunc (the default) truncates toward zero; values beyond
//   the range saturate. A floating Precision (prDouble, the default, or prSingle) is refused when
//   the file opens: "Wav format error: ..."; raised through a pull, the message starts with the
//   writer's Name and ": " (a writer without a name gives the message alone), so name writers.
// - A ".wav" file holds its rate in whole hertz: the writer stores the input's sampling frequency
//   rounded to the nearest (ties to even), and the file reads back at that rate. 5512.5 Hz (44.1 kHz
//   decimated by 8) is written as 5512 Hz, so every duration read back is 91 ppm long; resample to a
//   whole rate, or write ".dat", which keeps the rate as a Double.
// - The file's kind follows FileFormat (a ".pk" overview written as ffDat is a ".dat" file).
// - A ".wav" file holds at most 4 GiB (its sizes are 32-bit fields): a block that would pass that
//   raises "Cannot write file \"<FileName>\". File too large: a \".wav\" file holds at most 4 GiB" and is
//   not written; the blocks before it are kept.
// - CloseFile of a closed writer does nothing; a failing CloseFile still leaves the writer closed,
//   but for ".sgl" and ".sfs" lines it could not write (above).

#include "components/FileStorage.h"
#include "components/Wavoras.h"
#include "platform/mm/Riff.h"
#include "platform/vcl/UnitRegistration.h"

class TFileAppend;
class TFileReplacement;
struct TFoundFile;

#include <memory>
#include <vector>

// Published, after TFileStorage's, in this order (in brackets the declared default, not stored while
// equal): Input, AppendFile (false), Rounding (rnTrunc), RecordNumber (0), Precision (prDouble),
// Stereo (false), RecordLength, RecordTime, TotalRecordLength (the three not stored).
class TSignalWrite : public TFileStorage {
  ZUNDRA_CLASS(TSignalWrite, TFileStorage)
public:
  explicit TSignalWrite(TComponent* AOwner);
  ~TSignalWrite() override;

  bool AppendFile() const { return FAppendFile; }
  void SetAppendFile(bool Value) { FAppendFile = Value; }
  TRounding Rounding() const { return FRounding; }
  void SetRounding(TRounding Value) { FRounding = Value; }
  int RecordNumber() const { return FRecordNumber; }
  // Stores Value and positions an open ".bin"/".dbn" stream at the start of record Value. Raises
  // "Record number: <Value> not found!" for a record the file does not reach, and changes nothing then.
  void SetRecordNumber(int Value);
  TPrecision Precision() const { return FPrecision; }
  // Also sets the ".wav" bits per sample to 8 x the precision's byte size.
  void SetPrecision(TPrecision Value);
  bool Stereo() const { return FStereo; }
  // Two channels (ChannelCount 2) or one.
  void SetStereo(bool Value);
  // Values written into the current record div ChannelCount, and their duration; both read 0 after
  // CloseFile (take them before closing).
  int RecordLength() const { return ChannelCount() > 0 ? FTotal / ChannelCount() : 0; }
  double RecordTime() const { return SamplingFrequency() > 0 ? RecordLength() / SamplingFrequency() : 0; }
  int TotalRecordLength() const { return FTotal; }

  // Opens the file for writing (see the class comment). Raises "FileName = '' !", "Wav format error:
  // Precision <> prInteger (32), prSmallInt (16), prByte (8)", "Error creating wave file!", the
  // refusals of AppendFile for ".wav" and for a damaged file, the refusal of a FIFO for the formats
  // that complete a header, and the platform's file errors.
  void SaveFile();
  // Writes the input's block as one whole record (nothing while inactive). Raises "Input = nil!" and
  // the ".sfs" refusal of values that are not finite.
  void SaveRecord();
  // Appends the input's block to the current record, starting one when none is open (nothing while
  // inactive). Raises "Input = nil!", "Block save not supported for this FileFormat!" (".sgl"), the
  // ".sfs" refusal of values that are not finite and the write errors.
  void SaveBlock();
  // Closes an open record and starts a new one with its header only.
  void InitRecord();
  // Patches the current record's header with the values written into it.
  void CloseRecord();
  // Finishes and closes the file (nothing when it is not open); a file written beside its name
  // takes its name now. Raises "Error closing wav file! <file error>", the write errors, "Cannot
  // replace file \"<FileName>\". <reason>; the new version is kept in \"<file>\"", the message of a
  // version that failed part way and that of lines kept (see the class comment); the old file is
  // then as it was.
  void CloseFile() override;
  // SaveFile with AppendFile set, SaveRecord, CloseFile; AppendFile is kept.
  void AppendRecord();
  // The ".asc" lines of the input's block: time (total + i) x Dt, a tab, the value.
  void SaveAscBlock(TStrings& Lines);

  // One pull: takes the input's channel count and sampling frequency and saves its block.
  bool InternalUpdate() override;
  // The inherited setter, then Stereo and the ".wav" channel count follow.
  void SetChannelCount(int Value) override;

private:
  TSignal* Source() const;
  void OpenStream();
  void OpenLines();
  bool AppendsLines() const;
  void CreateWave();
  void TakeWaveFormat(const TSignal* In);
  void FinishWave();
  void CommitVersion();
  void AbandonFile();
  [[noreturn]] void WaveWriteError() const;
  [[noreturn]] void RethrowNamingTheVersion() const;
  void Close(bool KeepLines, bool KeepFailed = false);
  void WriteLines(bool& Placed, bool KeepFailed);
  void ReplaceLines(const TFoundFile* Found, bool& Placed, bool KeepFailed);
  std::string LinesKept(const std::string& Message) const;
  void WriteRecordHeader(TSignal* In);
  void WriteValues(TSignal* In);
  void WriteWaveSamples(TSignal* In);
  void WriteAscLines();
  void AddValueLines(TSignal* In);
  void DropEmptyRecord();
  void PatchHeader();
  void PatchWaveSizes();
  void PatchCount(int Total);
  void DropPartialBlock(int64_t End);
  void DropRecordHeader();
  int64_t WrittenEnd() const;
  void TruncateTo(int64_t End);
  void WriteCount(int64_t Position, int32_t Count, double RecordTime);
  void SeekRecordNumber(int Index);

  std::unique_ptr<TFileStream> FStream;
  std::unique_ptr<TRiffFile> FRiff;
  std::unique_ptr<TFileReplacement> FReplacement;  // the file written, when not appended to
  std::unique_ptr<TFileAppend> FAppend;            // the file appended to, locked until CloseFile
  std::unique_ptr<TFoundFile> FFound;              // ".sgl", ".sfs": what the name named at SaveFile
  TRiffChunk FRiffChunk;
  TRiffChunk FDataChunk;
  int64_t FFormatOffset = 0;  // of the ".wav" format chunk's contents
  TStringList FLines;
  bool FAppendFile = false;
  TRounding FRounding = rnTrunc;
  int FRecordNumber = 0;
  TPrecision FPrecision = prDouble;
  bool FStereo = false;
  bool FRecordOpen = false;
  bool FHeaderOnly = false;
  bool FWriteFailed = false;    // a record or block of this version failed to be written
  bool FPipe = false;           // the file is a FIFO
  bool FValuesWritten = false;  // and one with values was written
  int FTotal = 0;
  double FDt = 0;
  int64_t FHeaderPosition = 0;
  int64_t FValuePosition = 0;
  std::vector<double> FWork;
  std::vector<uint8_t> FBytes;
};

// A list of TSignalWrite items.
class TSignalWriteList : public TAnalysisList {
  ZUNDRA_CLASS(TSignalWriteList, TAnalysisList)
public:
  explicit TSignalWriteList(TComponent* AOwner) : TAnalysisList(AOwner) {}

  TSignalWrite* Items(int Index) const { return static_cast<TSignalWrite*>(Item(Index)); }
  // Raises ENoOperation: items are made by the list.
  void SetItems(int Index, TSignalWrite* Value);
  TSignalWrite* operator[](int Index) const { return Items(Index); }
  TAnalysis* AddItem() override { return new TSignalWrite(this); }
};

// Registers TSignalWrite by name at start-up (platform/vcl/UnitRegistration.h).
ZUNDRA_REGISTERING_UNIT(SignalWrite)
