#pragma once
// The signal file browser of unit FileSignal (code in SignalBrowseQt.cpp: it runs its overview build
// on the progress dialog, so it links ZundraToolsQt): TSignalBrowse scrolls and zooms through long
// signal files.
//
// Beside the signal file x.ext it keeps the overview file x.ext.pk: a ".dat" file with one record per
// record of the signal file, holding for every run of 2 x Increment samples of each channel its
// maximum and its minimum (channels interleaved; a record's last run may be shorter), at the
// signal's sampling frequency / Increment. A span longer than SpanLimit samples is read from the
// overview, a shorter one from the signal file. The build reads the signal file a frame at a time
// (whole runs, at least 8 and about 2^15 samples a channel), so a long file is never loaded whole.
//
// Choices:
// - The overview is named after the whole file name ("x.wav.pk"), so "x.dat" and "x.wav" in one
//   folder each keep their own.
// - An existing overview is reused only when it is not older than the signal file and matches it
//   (records, channel count, sampling frequency / Increment, values per record); any other is built
//   anew, so an overview of another Increment, or one cut short by a cancel or a failure, is not
//   taken for a complete one.
// - The overview of an 8-bit ".wav" file (samples -128 .. 127) is stored as signed 8-bit integers.
// - Padding never enters a minimum or a maximum: a frame reduces only the samples the record holds.
// - Every run of 2 x Increment samples is reduced, also for Increment 1 and for any channel count; a
//   frame too long for an Integer (ChannelCount x its samples a channel) raises
//   "Too many channels for the overview: <n> channels of <samples> samples".
// - While a build runs (Building), the readers belong to it: PeakFile, SignalFile and every member
//   that reads or moves a reader raise "Overview build in progress!". Progress during a build is
//   read from ProgressThread: Min .. Max number the frames of the whole build, over every record,
//   and are set before the start report; Counter is the frame being reduced.
// - Reusing an existing overview reports a start and at once the finish, so every finish report
//   has its start.
// - A build that fails (a read or write error, a complex record) leaves the overview reader closed;
//   the end report still comes, then the error is raised: to the caller of a build in the calling
//   thread, on the GUI thread (the application's exception handler) for a threaded one.
// - A cancelled build keeps what it wrote and opens it, as the end of every build does.
// - Spans and positions are checked: SetSpanLength stores max(n, 0); a sampling frequency of 0 gives
//   SpanTime 0.

#include "componentbase/ZundraProgressDialog.h"
#include "components/SignalRead.h"
#include "components/SignalWrite.h"
#include "platform/vcl/UnitRegistration.h"

#include <memory>
#include <string>

// Published, after TAnalysis's, in this order (in brackets the declared default, not stored while
// equal): RecordTimePosition, RecordPosition (both not stored), Increment (100), SpanLimit (8192),
// SpanTime (not stored), SpanLength (16384), PeakFile, SignalFile, ProgressThread (owned, read-only,
// not stored), RecordTime, RecordNumber (both not stored), OnProgressUpdate, Threaded (true).
class TSignalBrowse : public TAnalysis {
  ZUNDRA_CLASS(TSignalBrowse, TAnalysis)
public:
  explicit TSignalBrowse(TComponent* AOwner);
  // Ends a running build first.
  ~TSignalBrowse() override;

  // The shown span: its position and length in samples and seconds.
  double RecordTimePosition() const;
  // RecordPosition := trunc(Seconds x the signal's sampling frequency). Raises
  // "RecordTimePosition must be finite" for NaN or an infinity.
  void SetRecordTimePosition(double Seconds);
  int RecordPosition() const;
  // Reads the span at Value into Data (see the header comment for which file).
  void SetRecordPosition(int Value);
  int Increment() const { return FIncrement; }
  // Stores max(Value, 1).
  void SetIncrement(int Value);
  int SpanLimit() const { return FSpanLimit; }
  void SetSpanLimit(int Value);
  double SpanTime() const { return FSpanTime; }
  // SpanLength := trunc(Seconds x sampling frequency), SpanTime := SpanLength / sampling frequency.
  // Raises "SpanTime must be finite" for NaN or an infinity.
  void SetSpanTime(double Seconds);
  int SpanLength() const { return FSpanLength; }
  // Stores max(Value, 0); SpanTime follows.
  void SetSpanLength(int Value);
  // Duration and number of the current record of the active reader; setting RecordTime does nothing.
  double RecordTime() const;
  void SetRecordTime(double) {}
  int RecordNumber() const;
  // Positions record Value in both readers.
  void SetRecordNumber(int Value);
  // Build on the progress dialog's worker thread (else in the calling thread).
  bool Threaded() const { return FThreaded; }
  void SetThreaded(bool Value) { FThreaded = Value; }

  // The readers of the overview and of the signal file, and the dialog that runs a build.
  TSignalRead* PeakFile() const;
  TSignalRead* SignalFile() const;
  TZundraProgressDialog* ProgressThread() const { return FProgress; }

  // The active reader's values: the overview's while IsOverview, else the signal file's.
  int ChannelCount() const;
  double Dt() const;
  double SamplingFrequency() const;
  double SamplingTime() const;
  // SpanLimit < SpanLength: spans come from the overview.
  bool IsOverview() const { return FSpanLimit < FSpanLength; }
  // The values of the shown span.
  const TVec* Data() const { return FData.get(); }
  // An overview build is running (between its start and end reports).
  bool Building() const { return FBuild != nullptr; }

  // Opens FileName: reuses its overview (see the header comment) or builds it. Raises what opening
  // the files raises; a build in the calling thread also raises what the build raises.
  void OpenBrowseFile(const std::string& FileName);
  // Opens the signal reader and the overview reader.
  void OpenBrowseFiles();
  // Builds the overview of FileName: on the worker thread with Threaded (returning at once), else
  // here. Raises "Overview build in progress!" while a build runs.
  void CreateBrowseFile(const std::string& FileName);
  // SpanLength := the record's length; RecordPosition := 0.
  void LoadFullRecord();

  // Start, update and end of a build (Sender: the browser).
  TProgressUpdateEvent OnProgressUpdate;

  // Answers true: the browser is driven through its properties, not by pulls.
  bool InternalUpdate() override { return true; }

  // The overview file of a signal file: its whole name with ".pk" appended.
  static std::string OverviewFileName(const std::string& FileName) { return FileName + ".pk"; }

private:
  struct TBuild;
  TSignalRead* ActiveReader() const;
  void CheckIdle() const;
  bool OverviewMatches();
  int BuildFrames();
  void BeginBuild();
  void RunBuild();
  void BuildRecord(int Record);
  void EndBuild();
  void ProgressEvent(TObject* Sender, TZundraProgressEvent Event);
  void DoProgressUpdate(TZundraProgressEvent Event);

  TSignalRead* FPeakFile;
  TSignalRead* FSignalFile;
  TZundraProgressDialog* FProgress;
  std::unique_ptr<TVec> FData;
  std::unique_ptr<TBuild> FBuild;
  int FIncrement = 100;
  int FSpanLimit = 8192;
  double FSpanTime = 0;
  int FSpanLength = 16384;
  bool FThreaded = true;
  bool FDestroying = false;
};

// Registers TSignalBrowse by name at start-up (platform/vcl/UnitRegistration.h).
ZUNDRA_REGISTERING_UNIT(SignalBrowse)
