// TSignalIn: recording into the chain that starts here.

#include "components/SignalIn.h"

#include "platform/pellan/Pellan.h"
#include "platform/pellan/PellanArith.h"

#include <algorithm>

// Publishes the recorder's properties in this order; BufferSize and AutoTriggerLag carry the
// stream defaults 8192 and 200.
ZUNDRA_PUBLISH(TSignalIn) {
  P.Prop("BufferSize", &TAudioSignal::BufferSize, &TAudioSignal::SetBufferSize).Default(8192);
  P.Prop("UsesInputs", &TAnalysis::UsesInputs, &TAnalysis::SetUsesInputs);
  P.Prop("Input", &TAnalysis::Input, &TAnalysis::SetInput);
  P.Prop("AutoTriggerLag", &TSignalIn::AutoTriggerLag, &TSignalIn::SetAutoTriggerLag).Default(200);
  P.Prop("OnBufferFilled", &TSignalIn::OnBufferFilled);
}

// ---- The receiver ----

void TCallBackWinIn::WaveOpenIn() {
  if (Owner) Owner->ReportOpen(this);
}

void TCallBackWinIn::WaveCloseIn() {
  if (Owner) Owner->ReportClose(this);
}

void TCallBackWinIn::BufferFinished(TWaveHeader* Header) {
  // Once CloseWaveDevice has marked the receiver Closing, buffers the device still hands back no
  // longer reach the recorder; open and close are still reported.
  if (Owner && !Closing) static_cast<TSignalIn*>(Owner)->BufferFinished(Header);
}

// ---- TSignalIn ----

TSignalIn::TSignalIn(TComponent* AOwner) : TAudioSignal(AOwner) { SetUsesInputs(false); }

TSignalIn::~TSignalIn() {
  // A running device is stopped before it is released, so no buffer message arrives for a
  // destroyed recorder.
  if (Active()) StopAtOnce();
  FDevice.reset();
}

// Out-of-range values are clamped, not refused: 700 becomes 500 and -5 becomes 0.
void TSignalIn::SetAutoTriggerLag(int Value) { FAutoTriggerLag = std::clamp(Value, 0, 500); }

void TSignalIn::Start() {
  // Trigger and monitor state are cleared first, then the device is opened, then it is started and
  // every ring slot is queued.
  ClearTrigger();
  ClearMonitor();
  Setup();
  StartIt();
}

void TSignalIn::Setup() {
  if (FDevice) ERaise("Wave Input device is already open");
  // The format is checked before opening, so an unsupported format raises with no device open.
  if (WaveInQuery(WaveDevice(), FFormat) == wrBadFormat) ERaise("Audio format not supported by the specified device.");
  FCurrent = 0;
  auto win = NewReceiver<TCallBackWinIn>();
  const int result = WaveInOpen(FDevice, WaveDevice(), FFormat, static_cast<uint32_t>(BufferSize()),
                                [win](TWaveMessage Message, TWaveHeader* Header) {
                                  switch (Message) {
                                    case wmOpen: win->WaveOpenIn(); break;
                                    case wmClose: win->WaveCloseIn(); break;
                                    default: win->BufferFinished(Header); break;
                                  }
                                });
  if (result != wrNoError) {
    // On a failed open the receiver is given up and FCallbackWin stays unset, so no device or
    // receiver is left behind.
    ForgetReceiver(win.get());
    ERaise(WaveInErrorText(result));
  }
  FCallbackWin = win;
  InitHeaders();
  FFilled = FDone = FOutstanding = 0;
  FRunning = true;
  SetActive(true);
}

void TSignalIn::StartIt() {
  // A failed start closes the device, so a later Start does not raise "Wave Input device is
  // already open".
  if (const int result = FDevice->Start(); result != wrNoError) {
    CloseWaveDevice();
    ERaise("Error starting wave record: " + WaveInErrorText(result));
  }
  SetActive(true);
  for (int i = 0; i < NumBuffers(); ++i) QueueBuffer();
}

void TSignalIn::QueueBuffer() {
  if (!FDevice) return;
  // Slots are taken in ring order: with 4 buffers, slot 3 is followed by slot 0.
  TWaveHeader& h = FHeaders[static_cast<size_t>(FCurrent)];
  h.Flags = whdrPrepared;
  const int result = FDevice->AddBuffer(&h);
  if (result != wrNoError) {
    StopGracefully();
    if (FOutstanding <= 0) CloseWaveDevice();  // nothing will come back to end the run
    ERaise(WaveInErrorText(result));
  }
  FCurrent = (FCurrent + 1) % NumBuffers();
  ++FOutstanding;
}

void TSignalIn::BufferFinished(TWaveHeader* Header) {
  // FOutstanding drops before the requeue, so it counts only buffers still in the device.
  ++FDone;
  --FOutstanding;
  // Only a header of this recorder's ring whose data the chain accepted is queued again.
  if (IndexOf(Header) >= 0 && ProcessBuffer(Header->Data, static_cast<int>(Header->BytesRecorded))) QueueBuffer();
  if (!FDevice) return;  // a handler stopped the run
  // After the requeue: the last buffer in the device, when accepted, keeps the run going.
  SetActive(FOutstanding > 0);
  if (!Active()) CloseWaveDevice();
}

bool TSignalIn::ProcessBuffer(uint8_t* Data, int Bytes) {
  if (!FRunning) return false;
  SetDirty(true);
  bool answer = true;
  // Each step may refuse the buffer; the chain still gets a buffer the handler refused.
  auto inHand = [&](auto&& Step) {
    FBufferReady = true;
    FByteCount = Bytes;
    FDataAddress = Data;
    TScopeExit notReady([this] { FBufferReady = false; });
    answer = Step() && answer;
  };
  if (OnBufferFilled) inHand([&] { return OnBufferFilled(); });
  if (AutoPull() && Input()) inHand([&] {
      MakeDirty();
      return Input()->Pull();
    });
  if (answer) ++FFilled;
  return answer;
}

bool TSignalIn::InternalPull() { return Update(); }

bool TSignalIn::InternalUpdate() {
  if (!FBufferReady) ERaise("Buffer not ready!");
  const int bytes = SampleBytes();
  // Other sample widths leave Data unchanged and still answer true.
  if (bytes != 1 && bytes != 2 && bytes != 4) return true;
  // 8192 bytes of 16-bit samples give n = 4096.
  const int n = FByteCount / bytes;
  SetLength(n);
  double* x = Data()->Values();
  switch (bytes) {
    case 1:
      nspdbIntToFloat(FDataAddress, x, n, 8, NSP_Unsigned);
      // Unsigned bytes are centred: 0 becomes -128 and 255 becomes 127.
      nspdbAdd1(-128, x, n);
      break;
    case 2: nspdbIntToFloat(FDataAddress, x, n, 16, 0); break;
    default: nspdbIntToFloat(FDataAddress, x, n, 32, 0); break;
  }
  return true;
}

void TSignalIn::CloseWaveDevice() {
  SetActive(false);
  FRunning = false;
  // Closing is set before the device reset, so buffers returned by Reset are not processed or
  // requeued.
  if (FCallbackWin) FCallbackWin->Closing = true;
  FCallbackWin.reset();
  if (!FDevice) return;
  FDevice->Reset();
  FDevice->Close();
  FDevice.reset();
}

void TSignalIn::StopAtOnce() {
  if (!FDevice) return;
  SetActive(false);
  FRunning = false;
  FDevice->Reset();
  CloseWaveDevice();
}

void TSignalIn::StopGracefully() {
  // Only FRunning is cleared: ProcessBuffer then refuses each returning buffer, none is requeued,
  // and BufferFinished closes the device when the last one comes back.
  if (FDevice) FRunning = false;
}

int64_t TSignalIn::ElapsedSamples() { return ElapsedOf(FDevice.get()); }

size_t TSignalIn::ChannelIndex(TChannel Channel) {
  // Only chLeft and chRight are accepted, as indexes 0 and 1 of the per-channel arrays.
  if (Channel != chLeft && Channel != chRight) ERaise("not CheckRange(0,Channel,1)");
  return static_cast<size_t>(Channel);
}

void TSignalIn::ClearTrigger() {
  // Unlike the single-part resets below, every per-channel trigger counter and the trigger index
  // are cleared together.
  FSearchedUpTo = {};
  FTriggered = {};
  FTriggerCount = {};
  FCatchUps = {};
  FTriggerIndex = 0;
}

void TSignalIn::ResetTrigger() { FTriggered = {}; }
void TSignalIn::ResetTriggerCount() { FTriggerCount = {}; }
void TSignalIn::ResetCatchUps() { FCatchUps = {}; }
