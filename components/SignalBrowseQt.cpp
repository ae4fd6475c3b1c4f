// The signal file browser of unit FileSignal.

#include "components/SignalBrowse.h"

#include "core/ScalarMath.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <filesystem>
#include <vector>

namespace {

struct TSignalBrowseUnit {
  TSignalBrowseUnit() { RegisterClass(&TSignalBrowse::StaticClass()); }
  ~TSignalBrowseUnit() { UnRegisterClass(&TSignalBrowse::StaticClass()); }
};
const TSignalBrowseUnit SignalBrowseUnit;

// Runs of 2 x Increment samples a channel in one frame of the build (16 x Increment samples).
constexpr int RunsPerFrame = 8;

// The stored form of the overview: the signal's, but signed for 8-bit ".wav" samples (-128 .. 127).
TPrecision OverviewPrecision(const TSignalRead& Reader) {
  return Reader.FileFormat() == ffWav && Reader.Precision() == prByte ? prShortInt : Reader.Precision();
}

int RunCount(int Samples, int Run) { return Samples <= 0 ? 0 : (Samples - 1) / Run + 1; }

// Reduces the first Samples samples of Src (Channels interleaved) to the maximum and the minimum of
// each run of Run samples (the last run may be shorter), channels interleaved: per run first every
// channel's maximum, then every channel's minimum. Dst takes 2 x runs x Channels values. Work holds
// 2 x Channels doubles.
void ReduceRuns(const double* Src, int Samples, int Channels, int Run, TSignal& Dst, std::vector<double>& Work) {
  const int runs = RunCount(Samples, Run);
  Dst.SetLength(2 * runs * Channels);
  double* out = Dst.Data()->Values();
  for (int r = 0; r < runs; ++r) {
    const int first = r * Run;
    const int n = std::min(Run, Samples - first);
    const double* s = Src + static_cast<ptrdiff_t>(first) * Channels;
    if (Channels == 1) {
      double hi = s[0], lo = s[0];
      for (int i = 1; i < n; ++i) {
        hi = s[i] > hi ? s[i] : hi;
        lo = s[i] < lo ? s[i] : lo;
      }
      out[0] = hi;
      out[1] = lo;
    } else {
      double* hi = Work.data();
      double* lo = hi + Channels;
      std::copy(s, s + Channels, hi);
      std::copy(s, s + Channels, lo);
      for (int i = 1; i < n; ++i) {
        const double* v = s + static_cast<ptrdiff_t>(i) * Channels;
        for (int c = 0; c < Channels; ++c) {
          hi[c] = v[c] > hi[c] ? v[c] : hi[c];
          lo[c] = v[c] < lo[c] ? v[c] : lo[c];
        }
      }
      std::copy(hi, hi + 2 * Channels, out);
    }
    out += 2 * Channels;
  }
}

bool IsFile(const std::string& FileName) {
  std::error_code ec;
  return std::filesystem::is_regular_file(FileName, ec);
}

// Whether Overview was written no earlier than FileName.
bool NotOlder(const std::string& Overview, const std::string& FileName) {
  std::error_code e1, e2;
  const auto overview = std::filesystem::last_write_time(Overview, e1);
  const auto signal = std::filesystem::last_write_time(FileName, e2);
  return !e1 && !e2 && signal <= overview;
}

// Points Reader at the overview file of FileName (always a ".dat" file).
void BindOverview(TSignalRead& Reader, const std::string& FileName) {
  Reader.SetAutoFileFormat(false);
  Reader.SetFileName(TSignalBrowse::OverviewFileName(FileName));
  Reader.SetFileFormat(ffDat);
}

}  // namespace

// What one build holds: the overview writer and the settings it started with.
struct TSignalBrowse::TBuild {
  std::unique_ptr<TSignalWrite> Writer;
  std::vector<double> Work;
  int Increment = 100;
  bool Threaded = true;
  std::exception_ptr Error;
};

ZUNDRA_PUBLISH(TSignalBrowse) {
  P.Prop("RecordTimePosition", &TSignalBrowse::RecordTimePosition, &TSignalBrowse::SetRecordTimePosition)
      .Stored(false);
  P.Prop("RecordPosition", &TSignalBrowse::RecordPosition, &TSignalBrowse::SetRecordPosition).Stored(false);
  P.Prop("Increment", &TSignalBrowse::Increment, &TSignalBrowse::SetIncrement).Default(100);
  P.Prop("SpanLimit", &TSignalBrowse::SpanLimit, &TSignalBrowse::SetSpanLimit).Default(8192);
  P.Prop("SpanTime", &TSignalBrowse::SpanTime, &TSignalBrowse::SetSpanTime).Stored(false);
  P.Prop("SpanLength", &TSignalBrowse::SpanLength, &TSignalBrowse::SetSpanLength).Default(16384);
  P.Prop("PeakFile", &TSignalBrowse::PeakFile).Stored(false);
  P.Prop("SignalFile", &TSignalBrowse::SignalFile).Stored(false);
  P.Prop("ProgressThread", &TSignalBrowse::ProgressThread).Stored(false);
  P.Prop("RecordTime", &TSignalBrowse::RecordTime, &TSignalBrowse::SetRecordTime).Stored(false);
  P.Prop("RecordNumber", &TSignalBrowse::RecordNumber, &TSignalBrowse::SetRecordNumber).Stored(false);
  P.Prop("OnProgressUpdate", &TSignalBrowse::OnProgressUpdate);
  P.Prop("Threaded", &TSignalBrowse::Threaded, &TSignalBrowse::SetThreaded).Default(true);
}

TSignalBrowse::TSignalBrowse(TComponent* AOwner)
    : TAnalysis(AOwner),
      FPeakFile(new TSignalRead(this)),
      FSignalFile(new TSignalRead(this)),
      FProgress(new TZundraProgressDialog(this)),
      FData(std::make_unique<TVec>()) {
  SetUsesInputs(false);
}

TSignalBrowse::~TSignalBrowse() {
  FDestroying = true;
  try {
    FProgress->StopAndWait();
  } catch (...) {
    // A destructor cannot raise: the dialog reports a build that does not stop, and a failed build
    // has nothing left to open.
  }
}

// ---- Guarding the readers -------------------------------------------------------------------------

void TSignalBrowse::CheckIdle() const {
  if (FBuild) ERaise("Overview build in progress!");
}

TSignalRead* TSignalBrowse::PeakFile() const {
  CheckIdle();
  return FPeakFile;
}

TSignalRead* TSignalBrowse::SignalFile() const {
  CheckIdle();
  return FSignalFile;
}

TSignalRead* TSignalBrowse::ActiveReader() const {
  CheckIdle();
  return IsOverview() ? FPeakFile : FSignalFile;
}

int TSignalBrowse::ChannelCount() const { return ActiveReader()->ChannelCount(); }
double TSignalBrowse::Dt() const { return ActiveReader()->Dt(); }
double TSignalBrowse::SamplingFrequency() const { return ActiveReader()->SamplingFrequency(); }
double TSignalBrowse::SamplingTime() const { return ActiveReader()->SamplingTime(); }
double TSignalBrowse::RecordTimePosition() const { return ActiveReader()->RecordTimePosition(); }
double TSignalBrowse::RecordTime() const { return ActiveReader()->RecordTime(); }
int TSignalBrowse::RecordNumber() const { return ActiveReader()->RecordNumber(); }

int TSignalBrowse::RecordPosition() const {
  const TSignalRead* reader = ActiveReader();
  if (!IsOverview()) return reader->RecordPosition();
  return static_cast<int>(std::min<int64_t>(int64_t{reader->RecordPosition()} * FIncrement, INT_MAX));
}

// ---- Spans and positions --------------------------------------------------------------------------

void TSignalBrowse::SetIncrement(int Value) {
  CheckIdle();
  FIncrement = std::max(Value, 1);
}

void TSignalBrowse::SetSpanLimit(int Value) { FSpanLimit = Value; }

void TSignalBrowse::SetSpanLength(int Value) {
  CheckIdle();
  FSpanLength = std::max(Value, 0);
  const double fs = FSignalFile->SamplingFrequency();
  FSpanTime = fs > 0 ? FSpanLength / fs : 0;
}

void TSignalBrowse::SetSpanTime(double Seconds) {
  CheckIdle();
  const double fs = FSignalFile->SamplingFrequency();
  FSpanLength = std::max(TruncToInt(Seconds * fs), 0);
  FSpanTime = fs > 0 ? FSpanLength / fs : 0;
}

void TSignalBrowse::SetRecordTimePosition(double Seconds) {
  CheckIdle();
  SetRecordPosition(TruncToInt(Seconds * FSignalFile->SamplingFrequency()));
}

void TSignalBrowse::SetRecordPosition(int Value) {
  TSignalRead* reader = ActiveReader();
  const int channels = std::max(reader->ChannelCount(), 1);
  const bool overview = IsOverview();
  const int64_t values = int64_t{channels} * (overview ? FSpanLength / FIncrement : FSpanLength);
  if (values > INT_MAX) ERaise("SpanLength too long for " + std::to_string(channels) + " channels");
  reader->SetLength(static_cast<int>(values));
  reader->SetRecordPosition(TruncDiv(overview ? Value / FIncrement : Value, channels));
  FData->Copy(reader->Data());
}

void TSignalBrowse::SetRecordNumber(int Value) {
  CheckIdle();
  FPeakFile->SetRecordNumber(Value);
  FSignalFile->SetRecordNumber(Value);
}

void TSignalBrowse::LoadFullRecord() {
  CheckIdle();
  SetSpanLength(FSignalFile->RecordLength());
  SetRecordPosition(0);
}

// ---- Opening --------------------------------------------------------------------------------------

void TSignalBrowse::OpenBrowseFile(const std::string& FileName) {
  CheckIdle();
  if (!IsFile(FileName)) ERaise("File not found: " + FileName);
  FSignalFile->SetFileName(FileName);
  const std::string overview = OverviewFileName(FileName);
  if (IsFile(overview) && NotOlder(overview, FileName) && OverviewMatches()) {
    OpenBrowseFiles();
    DoProgressUpdate(mpeFinish);
    return;
  }
  std::error_code ec;
  std::filesystem::remove(overview, ec);  // a file left in the way makes the writer raise
  CreateBrowseFile(FileName);
}

// The overview on disk describes the signal file record by record.
bool TSignalBrowse::OverviewMatches() {
  try {
    TSignalRead overview(nullptr);
    BindOverview(overview, FSignalFile->FileName());
    overview.OpenFile();
    FSignalFile->OpenFile();
    TSignalRead& signal = *FSignalFile;
    if (overview.NumberOfRecords() != signal.NumberOfRecords()) return false;
    for (int i = 0; i < signal.NumberOfRecords(); ++i) {
      signal.SetRecordNumber(i);
      overview.SetRecordNumber(i);
      if (overview.ChannelCount() != signal.ChannelCount() ||
          overview.SamplingFrequency() != signal.SamplingFrequency() / FIncrement ||
          overview.RecordLength() != 2 * RunCount(signal.RecordLength(), 2 * FIncrement))
        return false;
    }
    return true;
  } catch (const Exception&) {
    return false;
  }
}

void TSignalBrowse::OpenBrowseFiles() {
  CheckIdle();
  FSignalFile->OpenFile();
  BindOverview(*FPeakFile, FSignalFile->FileName());
  FPeakFile->OpenFile();
}

void TSignalBrowse::CreateBrowseFile(const std::string& FileName) {
  CheckIdle();
  FProgress->SetInternalLoop(false);
  FProgress->OnCompute = [this](TObject*) { RunBuild(); };
  FProgress->OnProgressUpdate = [this](TObject* Sender, TZundraProgressEvent Event) { ProgressEvent(Sender, Event); };
  FSignalFile->SetFileName(FileName);
  FPeakFile->CloseFile();
  if (FThreaded) {
    FProgress->Start();
    return;
  }
  BeginBuild();
  RunBuild();
  EndBuild();
}

// ---- The build --------------------------------------------------------------------------------------

void TSignalBrowse::ProgressEvent(TObject*, TZundraProgressEvent Event) {
  switch (Event) {
    case mpeStart: BeginBuild(); break;
    case mpeUpdate: DoProgressUpdate(mpeUpdate); break;
    case mpeFinish: EndBuild(); break;
  }
}

void TSignalBrowse::DoProgressUpdate(TZundraProgressEvent Event) {
  if (FDestroying || ComponentState().Contains(csDestroying) || !OnProgressUpdate) return;
  const TProgressUpdateEvent handler = OnProgressUpdate;
  handler(this, Event);
}

// Start (GUI thread): the overview reader closed, the signal file open, the writer's file created.
void TSignalBrowse::BeginBuild() {
  FPeakFile->CloseFile();
  FSignalFile->OpenFile();
  auto build = std::make_unique<TBuild>();
  build->Increment = FIncrement;
  build->Threaded = FThreaded;
  build->Writer = std::make_unique<TSignalWrite>(nullptr);
  TSignalWrite& writer = *build->Writer;
  writer.SetAutoFileFormat(false);
  writer.SetFileName(OverviewFileName(FSignalFile->FileName()));
  writer.SetFileFormat(ffDat);
  writer.SetInput(&writer);
  writer.SaveFile();
  FBuild = std::move(build);
  try {
    DoProgressUpdate(mpeStart);
  } catch (...) {
    FBuild.reset();
    throw;
  }
}

// The build itself (worker thread with Threaded): record after record; an error ends it and is kept
// for the end step.
void TSignalBrowse::RunBuild() {
  try {
    const int records = FSignalFile->NumberOfRecords();
    for (int i = 0; i < records; ++i) {
      BuildRecord(i);
      if (FBuild->Threaded && FProgress->Stopped()) break;
    }
  } catch (...) {
    FBuild->Error = std::current_exception();
  }
}

void TSignalBrowse::BuildRecord(int Record) {
  TSignalRead& reader = *FSignalFile;
  TSignalWrite& writer = *FBuild->Writer;
  if (!reader.FileIsOpen()) reader.OpenFile();
  reader.SetRecordNumber(Record);
  if (reader.Data()->Complex()) ERaise("Overview of complex signals is not supported!");
  const int channels = std::max(reader.ChannelCount(), 1);
  const int increment = FBuild->Increment;
  const int run = 2 * increment;
  const int64_t frameValues = int64_t{channels} * RunsPerFrame * run;
  if (int64_t{RunsPerFrame} * run > INT_MAX || frameValues > INT_MAX)
    ERaise("Too many channels for the overview: " + std::to_string(channels) + " channels of 16 x " +
           std::to_string(increment) + " samples");
  const int frame = RunsPerFrame * run;
  const int length = reader.RecordLength();
  const int frames = RunCount(length, frame);
  FProgress->DefineLoop(0, std::max(frames - 1, 0));
  FBuild->Work.resize(2 * static_cast<size_t>(channels));
  reader.SetLength(static_cast<int>(frameValues));
  writer.SetPrecision(OverviewPrecision(reader));
  writer.SetChannelCount(channels);
  writer.SetComplex(false);
  writer.SetSamplingFrequency(reader.SamplingFrequency() / increment);
  writer.InitRecord();
  for (int k = 0; k < frames; ++k) {
    const int position = k * frame;
    reader.ProcessRecord(position);
    ReduceRuns(reader.Data()->Values(), std::min(frame, length - position), channels, run, writer, FBuild->Work);
    writer.SaveBlock();
    FProgress->SetCounter(k);
    if (FBuild->Threaded && FProgress->Stopped()) break;
  }
  writer.CloseRecord();
}

// End (GUI thread): the overview file completed and opened, the end report, then a build error.
void TSignalBrowse::EndBuild() {
  if (!FBuild) return;
  std::unique_ptr<TBuild> build = std::move(FBuild);
  std::exception_ptr error = build->Error;
  try {
    build->Writer->CloseFile();
  } catch (...) {
    if (!error) error = std::current_exception();
  }
  build.reset();
  if (!error && !FDestroying) {
    try {
      OpenBrowseFiles();
    } catch (...) {
      error = std::current_exception();
    }
  }
  DoProgressUpdate(mpeFinish);
  if (error) std::rethrow_exception(error);
}
