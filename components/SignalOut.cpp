// TSignalOut: playback of the input chain.

#include "components/SignalOut.h"

#include "platform/pellan/Pellan.h"

#include <algorithm>
#include <cstring>

ZUNDRA_PUBLISH(TSignalOut) {
  P.Prop("BufferSize", &TAudioSignal::BufferSize, &TAudioSignal::SetBufferSize).Default(8192);
  P.Prop("Rounding", &TSignalOut::Rounding, &TSignalOut::SetRounding).Default(rnTrunc);
  P.Prop("Input", &TAnalysis::Input, &TAnalysis::SetInput);
  P.Prop("Paused", &TSignalOut::Paused, &TSignalOut::SetPaused).Default(false);
  P.Prop("OnBufferFill", &TSignalOut::OnBufferFill);
}

namespace {

// Every mode clips; rnTrunc and any unlisted mode truncate toward zero.
int ConversionFlags(TRounding Rounding) {
  switch (Rounding) {
    case rnTruncNeg: return NSP_Clip | NSP_TruncNeg;
    case rnRound: return NSP_Clip | NSP_Round;
    default: return NSP_Clip | NSP_TruncZero;
  }
}

}  // namespace

// ---- The receiver ----

void TCallBackWinOut::WaveOpen() {
  if (Owner) Owner->ReportOpen(this);
}

void TCallBackWinOut::WaveClose() {
  if (Owner) Owner->ReportClose(this);
}

void TCallBackWinOut::BufferDone() {
  // Closing is set before the device closes, so late completions neither refill nor queue.
  if (Owner && !Closing) static_cast<TSignalOut*>(Owner)->BufferDone();
}

// ---- TSignalOut ----

TSignalOut::TSignalOut(TComponent* AOwner) : TAudioSignal(AOwner) {}

TSignalOut::~TSignalOut() {
  // An active device is reset and moved to FDraining, which the next line releases.
  if (Active()) StopAtOnce();
  FDevice.reset();
  FDraining.reset();
}

// Drops a device still playing out from an earlier run before a new one opens.
void TSignalOut::ReleaseDevice() { FDraining.reset(); }

void TSignalOut::SetPaused(bool Value) {
  FPaused = Value;
  // FPaused is stored even when inactive, so StartIt pauses a device opened later.
  if (!Active() || !FDevice) return;
  if (Value)
    FDevice->Pause();
  else
    FDevice->Restart();
}

void TSignalOut::Start() {
  FMark = 0;
  FPrevMark = 0;
  FOverlapping = 0;
  TSignal* input = Input();
  // The first pull runs before Setup so the buffer size, stereo flag and rate come from the input;
  // its result is kept for buffer 0.
  if (input && AutoPull()) {
    FFirstPullResult = input->Pull();
    SetStereo(input->ChannelCount() == 2);
    SetBufferSize(input->Length() * SampleBytes());
    SetSamplingFrequency(input->SamplingFrequency());
    FFirstPull = true;
  }
  const int filled = Setup();
  if (filled > 0) StartIt(filled);
}

int TSignalOut::Setup() {
  if (FDevice) ERaise("Wave output device already open.");
  ReleaseDevice();
  if (WaveOutQuery(WaveDevice(), FFormat) == wrBadFormat)
    ERaise("Audio format not supported by the specified device.");
  FCurrent = 0;
  auto win = NewReceiver<TCallBackWinOut>();
  try {
    const int result = WaveOutOpen(FDevice, WaveDevice(), FFormat, static_cast<uint32_t>(BufferSize()),
                                   [win](TWaveMessage Message, TWaveHeader*) {
                                     switch (Message) {
                                       case wmOpen: win->WaveOpen(); break;
                                       case wmClose: win->WaveClose(); break;
                                       default: win->BufferDone(); break;
                                     }
                                   });
    if (result != wrNoError) {
      // No device will call this receiver, so it is dropped before raising.
      ForgetReceiver(win.get());
      ERaise(WaveOutErrorText(result));
    }
    FCallbackWin = win;
    InitHeaders();
    FFilled = FDone = FOutstanding = 0;
    FRunning = true;
    SetActive(true);
    // Buffer 0 must fill; the rest fill until NumBuffers is reached or the chain ends.
    if (!ReadBuffer(0, BufferSize())) ERaise("There must be at least one filled buffer");
    int filled = 1;
    while (filled < NumBuffers() && ReadBuffer(filled, BufferSize())) ++filled;
    if (filled < NumBuffers()) FRunning = false;  // the chain has ended: play what there is
    return filled;
  } catch (...) {
    // Closing keeps callbacks from refilling while the device closes; the exception then goes on
    // to the caller.
    win->Closing = true;
    CloseWaveDevice();
    throw;
  }
}

void TSignalOut::StartIt(int Filled) {
  SetActive(true);
  if (Paused()) FDevice->Pause();
  // Unqueued counts the filled buffers not yet written, this one included: with 3 filled it passes
  // 3, 2, 1.
  for (int i = 0; i < Filled; ++i) QueueBuffer(Filled - i);
}

void TSignalOut::QueueBuffer(int Unqueued) {
  if (!FDevice) return;
  TWaveHeader& h = FHeaders[static_cast<size_t>(FCurrent)];
  h.Flags = whdrPrepared;
  const int result = FDevice->Write(&h);
  if (result != wrNoError) {
    // The filled buffers that will not reach the device are not outstanding; with none left the
    // run ends here.
    FFilled -= Unqueued;
    // With 4 filled and the second write failing, Unqueued is 3, FFilled becomes 1, and with FDone
    // 0 one buffer stays outstanding, so the device remains open for it.
    FOutstanding = FFilled - FDone;
    StopGracefully();
    if (FOutstanding <= 0) CloseWaveDevice();
    ERaise(WaveOutErrorText(result));
  }
  // Buffers are written in ring order, so FCurrent names the next slot to write.
  FCurrent = (FCurrent + 1) % NumBuffers();
}

bool TSignalOut::ReadBuffer(int Index, int Size) {
  if (!FRunning) return false;
  bool answer = false;
  TWaveHeader& h = FHeaders[static_cast<size_t>(Index)];
  const int channels = FFormat.Channels;
  if (AutoPull() && Input()) {
    FBufferReady = true;
    FByteCount = Size;
    FDataAddress = BufferData(Index);
    // FBufferReady is true only while a fill runs, so InternalUpdate raises outside one.
    TScopeExit notReady([this] { FBufferReady = false; });
    if (FFirstPull) {
      FFirstPull = false;
      answer = FFirstPullResult && Update();
    } else {
      answer = Pull();
    }
    if (!answer) FillSilence(Index, Size);  // nothing converted: a handler that keeps it plays silence
    SetActive(answer);
    // Cut to what the buffer holds and down to whole frames: Size 8192 at 2 bytes holds 4096
    // samples, and 1001 stereo samples give 1000, or 2000 bytes.
    const int length = std::min(Input()->Length(), SampleBytes() ? Size / SampleBytes() : 0);
    h.BufferLength = static_cast<uint32_t>(channels * (length / channels) * SampleBytes());
  }
  if (OnBufferFill) {
    FBufferReady = true;
    FByteCount = Size;
    FDataAddress = BufferData(Index);
    TScopeExit notReady([this] { FBufferReady = false; });
    int n = SampleBytes() ? Size / channels / SampleBytes() : 0;
    answer = OnBufferFill(n);
    // The handler's count is clamped to the frames the buffer holds before it sets the length.
    n = std::clamp(n, 0, SampleBytes() ? Size / channels / SampleBytes() : 0);
    h.BufferLength = static_cast<uint32_t>(channels * n * SampleBytes());
  }
  if (!FDevice) {  // a handler stopped the run meanwhile
    SetActive(false);
    return false;
  }
  // Only a filled buffer adds to FFilled and so to FOutstanding.
  if (answer) {
    ++FFilled;
    FOutstanding = FFilled - FDone;
  }
  return answer;
}

void TSignalOut::FillSilence(int Index, int Size) {
  // 8-bit samples are unsigned, so their silence is 128, other depths use 0; a negative Size fills
  // nothing.
  std::memset(BufferData(Index), Quantization() == 8 ? 128 : 0, static_cast<size_t>(std::max(Size, 0)));
}

bool TSignalOut::InternalUpdate() {
  if (!FBufferReady) ERaise("Buffer not ready!");
  TSignal* input = Input();
  NilCheck(input, "Input = nil!");
  const int bytes = SampleBytes();
  // FByteCount / bytes is the number of samples the buffer takes; a zero sample size raises before
  // the division.
  if (bytes == 0 || FByteCount / bytes < input->Length()) ERaise("BufferSize < Input.Length!");
  const int n = input->Length();
  if (n == 0) return true;
  const double* x = input->Data()->Values();
  const int flags = ConversionFlags(Rounding());
  switch (Quantization()) {
    case 8:
      FWork.resize(static_cast<size_t>(std::max(n, BufferSize())));
      // Shifted by 128 for the unsigned 8-bit format; FWork is kept between calls.
      for (int i = 0; i < n; ++i) FWork[static_cast<size_t>(i)] = x[i] + 128;
      nspdbFloatToInt(FWork.data(), FDataAddress, n, 8, flags | NSP_Unsigned);
      break;
    case 16:
    case 32: nspdbFloatToInt(x, FDataAddress, n, Quantization(), flags); break;
    default: break;
  }
  return true;
}

// A refill that answers false ends the refilling; the queued buffers play out with Active on, so
// the monitor follows them to the last, and the device closes when the last has played.
void TSignalOut::BufferDone() {
  ++FDone;
  FOutstanding = FFilled - FDone;
  if (FRunning) {
    // Refills the slot at FCurrent, the one QueueBuffer writes next.
    const bool filled = ReadBuffer(FCurrent, BufferSize());
    if (!FDevice) return;  // a handler stopped the run
    if (filled) {
      SetActive(true);
      QueueBuffer(1);
      return;
    }
    FRunning = false;  // the chain has ended or refused the buffer: what is queued plays out
  }
  // Once refilling has ended, the device closes when no buffer is outstanding.
  SetActive(FOutstanding > 0);
  if (!Active()) CloseWaveDevice();
}

void TSignalOut::CloseWaveDevice() {
  SetActive(false);
  // A paused device is restarted so it can play out what is queued.
  if (FPaused && FDevice) FDevice->Restart();
  FPaused = false;
  FRunning = false;
  if (FCallbackWin) FCallbackWin->Closing = true;
  FCallbackWin.reset();
  if (!FDevice) return;
  FDevice->CloseWhenPlayed();
  // The device lives on in FDraining until the next Setup or the destructor releases it.
  FDraining = std::move(FDevice);
}

void TSignalOut::StopAtOnce() {
  if (!FDevice) return;
  SetActive(false);
  FRunning = false;
  // Reset comes before the close, while StopGracefully only ends refilling and leaves the close to
  // BufferDone.
  FDevice->Reset();
  CloseWaveDevice();
}

void TSignalOut::StopGracefully() {
  if (FDevice) FRunning = false;
}

int64_t TSignalOut::ElapsedSamples() { return ElapsedOf(FDevice.get()); }
