// The signal file browser of unit FileSignal.

#include "components/SignalBrowse.h"

#include "core/ScalarMath.h"
#include "platform/pellan/PellanDispatch.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>
#include <filesystem>
#include <vector>

namespace {

// A frame of the build holds whole runs of 2 x Increment samples a channel: at least 8 (16 x
// Increment samples) and enough for about FrameTarget samples: few reads for a long file, and a frame
// of doubles that stays in the processor's second-level cache from its reading to its reduction. The
// overview is written in blocks of about FlushTarget values, so that the writer's header updates
// stay rare.
constexpr int MinRunsPerFrame = 8;
constexpr int FrameTarget = 1 << 15;
constexpr size_t FlushTarget = 1 << 14;

int64_t RunsPerFrame(int64_t Run) { return std::max<int64_t>(MinRunsPerFrame, (FrameTarget + Run - 1) / Run); }

// Samples a channel in one frame of the build: whole runs of 2 x Increment.
int64_t FrameSamplesOf(int Increment) {
  const int64_t run = 2 * int64_t{Increment};
  return RunsPerFrame(run) * run;
}

// The stored form of the overview: the signal's, but signed for 8-bit ".wav" samples (-128 .. 127).
TPrecision OverviewPrecision(const TSignalRead& Reader) {
  return Reader.FileFormat() == ffWav && Reader.Precision() == prByte ? prShortInt : Reader.Precision();
}

int RunCount(int Samples, int64_t Run) { return Samples <= 0 ? 0 : static_cast<int>((Samples - 1) / Run + 1); }

// Four doubles read from any double's address (GCC's vector types alias their element type).
using TLanes = double __attribute__((vector_size(32), aligned(8)));

// The maximum (Hi) and minimum (Lo) of N >= 1 consecutive values: sixteen lanes in four independent
// chains, so the loop runs at the processor's throughput rather than at the latency of one
// comparison after the other. The last 16 values are folded in as one block that may overlap the
// ones before (a maximum or minimum does not mind seeing a value twice), so no value is left to a
// scalar loop. Built for SSE2 and for AVX2, the processor's own picked at load time.
NSP_ELEMENTWISE void MaxMinOf(const double* Src, int N, double& Hi, double& Lo) {
  double hi = Src[0], lo = Src[0];
  if (N < 16) {
    for (int i = 1; i < N; ++i) {
      hi = Src[i] > hi ? Src[i] : hi;
      lo = Src[i] < lo ? Src[i] : lo;
    }
  } else {
    const auto* v = reinterpret_cast<const TLanes*>(Src);
    TLanes h0 = v[0], h1 = v[1], h2 = v[2], h3 = v[3];
    TLanes l0 = h0, l1 = h1, l2 = h2, l3 = h3;
    for (int i = 16;; i += 16) {
      const bool last = i + 16 > N;
      const auto* x = reinterpret_cast<const TLanes*>(last ? Src + N - 16 : Src + i);
      h0 = h0 > x[0] ? h0 : x[0], l0 = l0 < x[0] ? l0 : x[0];
      h1 = h1 > x[1] ? h1 : x[1], l1 = l1 < x[1] ? l1 : x[1];
      h2 = h2 > x[2] ? h2 : x[2], l2 = l2 < x[2] ? l2 : x[2];
      h3 = h3 > x[3] ? h3 : x[3], l3 = l3 < x[3] ? l3 : x[3];
      if (last) break;
    }
    h0 = h0 > h1 ? h0 : h1, h2 = h2 > h3 ? h2 : h3, h0 = h0 > h2 ? h0 : h2;
    l0 = l0 < l1 ? l0 : l1, l2 = l2 < l3 ? l2 : l3, l0 = l0 < l2 ? l0 : l2;
    hi = h0[0], lo = l0[0];
    for (int m = 1; m < 4; ++m) {
      hi = h0[m] > hi ? h0[m] : hi;
      lo = l0[m] < lo ? l0[m] : lo;
    }
  }
  Hi = hi;
  Lo = lo;
}

// The maximum and minimum of each lane l = 0 .. W - 1 over Count consecutive blocks of W values
// (lane l: Src[l], Src[W + l], ...), into Hi[l] and Lo[l].
void LaneMaxMin(const double* Src, int Count, int W, double* Hi, double* Lo) {
  std::copy(Src, Src + W, Hi);
  std::copy(Src, Src + W, Lo);
  for (int b = 1; b < Count; ++b) {
    const double* v = Src + static_cast<ptrdiff_t>(b) * W;
    for (int l = 0; l < W; ++l) {
      Hi[l] = v[l] > Hi[l] ? v[l] : Hi[l];
      Lo[l] = v[l] < Lo[l] ? v[l] : Lo[l];
    }
  }
}

// Samples taken together as one block of lanes: enough for 8 lanes whatever the channel count.
int SamplesPerBlock(int Channels) { return (8 + Channels - 1) / Channels; }

// Reduces N >= 1 samples at Src (Channels interleaved) to every channel's maximum (Hi) and minimum
// (Lo). Work holds 2 x SamplesPerBlock x Channels doubles.
void MaxMin(const double* Src, int N, int Channels, double* Hi, double* Lo, std::vector<double>& Work) {
  if (Channels == 1) return MaxMinOf(Src, N, *Hi, *Lo);
  const int g = SamplesPerBlock(Channels);
  const int w = g * Channels;
  const int blocks = N / g;
  std::copy(Src, Src + Channels, Hi);
  std::copy(Src, Src + Channels, Lo);
  if (blocks > 0) {
    double* hi = Work.data();
    double* lo = hi + w;
    LaneMaxMin(Src, blocks, w, hi, lo);
    for (int l = 0; l < w; l += Channels)
      for (int c = 0; c < Channels; ++c) {
        Hi[c] = hi[l + c] > Hi[c] ? hi[l + c] : Hi[c];
        Lo[c] = lo[l + c] < Lo[c] ? lo[l + c] : Lo[c];
      }
  }
  for (const double* v = Src + static_cast<ptrdiff_t>(blocks) * w; v < Src + static_cast<ptrdiff_t>(N) * Channels;
       v += Channels)
    for (int c = 0; c < Channels; ++c) {
      Hi[c] = v[c] > Hi[c] ? v[c] : Hi[c];
      Lo[c] = v[c] < Lo[c] ? v[c] : Lo[c];
    }
}

// Appends to Dst the maximum and the minimum of each run of Run samples among the first Samples
// samples of Src (Channels interleaved; the last run may be shorter): per run first every
// channel's maximum, then every channel's minimum.
void ReduceRuns(const double* Src, int Samples, int Channels, int Run, std::vector<double>& Dst,
                std::vector<double>& Work) {
  const int runs = RunCount(Samples, Run);
  size_t at = Dst.size();
  Dst.resize(at + 2 * static_cast<size_t>(runs) * Channels);
  for (int r = 0; r < runs; ++r, at += 2 * static_cast<size_t>(Channels)) {
    const int first = r * Run;
    MaxMin(Src + static_cast<ptrdiff_t>(first) * Channels, std::min(Run, Samples - first), Channels, &Dst[at],
           &Dst[at + Channels], Work);
  }
}

// Appends Values to the writer's current record and empties them.
void Flush(TSignalWrite& Writer, std::vector<double>& Values) {
  if (Values.empty()) return;
  Writer.SetLength(static_cast<int>(Values.size()));
  std::copy(Values.begin(), Values.end(), Writer.Data()->Values());
  Writer.SaveBlock();
  Values.clear();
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
  std::vector<double> Pending;  // reduced values not yet written
  int Increment = 100;
  int64_t FramesDone = 0;  // in the records before the current one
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
  FiniteCheck(Seconds, "SpanTime");
  CheckIdle();
  const double fs = FSignalFile->SamplingFrequency();
  FSpanLength = std::max(TruncToInt(Seconds * fs), 0);
  FSpanTime = fs > 0 ? FSpanLength / fs : 0;
}

void TSignalBrowse::SetRecordTimePosition(double Seconds) {
  FiniteCheck(Seconds, "RecordTimePosition");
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
    DoProgressUpdate(mpeStart);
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
          overview.RecordLength() != 2 * RunCount(signal.RecordLength(), 2 * int64_t{FIncrement}))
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
  FSignalFile->OpenFile();
  FProgress->DefineLoop(0, std::max(BuildFrames() - 1, 0));
  if (FThreaded) {
    FProgress->Start();
    return;
  }
  BeginBuild();
  RunBuild();
  EndBuild();
}

// The frames of a build over every record: the progress range, set before the start report.
int TSignalBrowse::BuildFrames() {
  TSignalRead& reader = *FSignalFile;
  const int64_t frame = FrameSamplesOf(FIncrement);
  int64_t frames = 0;
  for (int i = 0; i < reader.NumberOfRecords(); ++i) {
    reader.SetRecordNumber(i);
    frames += RunCount(reader.RecordLength(), frame);
  }
  reader.SetRecordNumber(0);
  return static_cast<int>(std::min<int64_t>(frames, INT_MAX));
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
  Fire(OnProgressUpdate, this, Event);
}

// Start (GUI thread): the overview reader closed, the signal file open, the writer's file created.
void TSignalBrowse::BeginBuild() {
  FPeakFile->CloseFile();
  if (!FSignalFile->FileIsOpen()) FSignalFile->OpenFile();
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
  const int64_t run = 2 * int64_t{increment};
  const int64_t frameSamples = FrameSamplesOf(increment);
  const int64_t frameValues = channels * frameSamples;
  if (frameValues > INT_MAX)
    ERaise("Too many channels for the overview: " + std::to_string(channels) + " channels of " +
           std::to_string(frameSamples) + " samples");
  const int frame = static_cast<int>(frameSamples);
  const int length = reader.RecordLength();
  const int frames = RunCount(length, frame);
  FBuild->Work.resize(2 * static_cast<size_t>(SamplesPerBlock(channels)) * channels);
  reader.SetLength(static_cast<int>(frameValues));
  writer.SetPrecision(OverviewPrecision(reader));
  writer.SetChannelCount(channels);
  writer.SetComplex(false);
  writer.SetSamplingFrequency(reader.SamplingFrequency() / increment);
  writer.InitRecord();
  for (int k = 0; k < frames; ++k) {
    const int position = k * frame;
    reader.ProcessRecord(position);
    ReduceRuns(reader.Data()->Values(), std::min(frame, length - position), channels, static_cast<int>(run),
               FBuild->Pending, FBuild->Work);
    if (FBuild->Pending.size() >= FlushTarget) Flush(writer, FBuild->Pending);
    FProgress->SetCounter(static_cast<int>(std::min<int64_t>(FBuild->FramesDone + k, INT_MAX)));
    if (FBuild->Threaded && FProgress->Stopped()) break;
  }
  Flush(writer, FBuild->Pending);
  writer.CloseRecord();
  FBuild->FramesDone += frames;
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

// ---- Start-up registration (platform/vcl/UnitRegistration.h) ----

void RegisterSignalBrowseUnit() { RegisterClass(&TSignalBrowse::StaticClass()); }

void UnRegisterSignalBrowseUnit() { UnRegisterClass(&TSignalBrowse::StaticClass()); }
