// Feeds arbitrary bytes to the loaders of the analyzers and routing parts that no other target
// loads: the signal analyzer, the cross-spectrum and bispectrum analyzers, the circular buffer, the
// mux and the demux. The first byte picks the component (bits 0-3), complex blocks (bit 4) and a
// template load (bit 5); the rest is the stream. A load either reads the stream or raises one of
// the library's exceptions; what it read saves, loads into a new component and saves again to the
// same bytes. Then the component is connected to two sources and blocks run through it: its inputs
// (kept by a template load) and the settings the stream carried reach the analyses.

#include "components/BiSpectrumAnalyzer.h"
#include "components/CrossSpectrumAnalyzer.h"
#include "components/SignalAnalyzer.h"
#include "components/SignalProcessing.h"
#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

// Samples of the blocks run through a loaded component.
constexpr int BlockLength = 64;

// A source of blocks of BlockLength samples at 1000 Hz, complex when Complex.
struct TFuzzSource {
  TSignal Signal{nullptr};
  TFuzzSource(bool Complex, double Frequency) {
    Signal.SetUsesInputs(false);
    Signal.Data()->Size(BlockLength, Complex);
    double* v = Signal.Data()->Values();
    for (int i = 0; i < Signal.Data()->DoubleCount(); ++i) v[i] = std::sin(Frequency * i) + 0.01 * i;
    Signal.SetSamplingFrequency(1000);
  }
};

// Keeps the work of a streamed component small: what the settings do is fuzzed, not how long a
// correlation of 10^9 lags or a buffer of 10^9 samples takes.
void Bound(TAnalysis& C) {
  if (auto* a = dynamic_cast<TSignalAnalyzer*>(&C)) a->SetCorrTaps(std::min(a->CorrTaps1(), 256));
  if (auto* s = dynamic_cast<TSpectrumAnalyzer*>(&C)) s->SetZeroPadding(std::clamp(s->ZeroPadding(), 1, 4));
  if (auto* b = dynamic_cast<TSignalBuffer*>(&C)) {
    b->SetBufferLength(std::clamp(b->BufferLength(), 0, 4096));
    if (!(std::fabs(b->BufferSamplingTime()) <= 4)) b->SetBufferSamplingTime(4);
    b->SetBufferSizeLimit(std::min(b->BufferSizeLimit(), 4096));
  }
}

// Connects C to the two sources: every item of Inputs (two items when the stream left none), the
// single Input, and the cross-spectrum analyzer's Output.
void Connect(TAnalysis& C, TSignal* A, TSignal* B) {
  if (TSignalCollection* inputs = C.Inputs()) {
    while (inputs->Count() > 8) inputs->Delete(inputs->Count() - 1);
    while (inputs->Count() < 2) inputs->Add();
    for (int i = 0; i < inputs->Count(); ++i) inputs->Items(i)->SetInput(i % 2 ? B : A);
  } else {
    C.SetInput(A);
  }
  if (auto* cross = dynamic_cast<TCrossSpectrumAnalyzer*>(&C)) cross->SetOutput(B);
}

// Three pulls; a component that cannot analyse its inputs raises, which is fine.
void RunBlocks(TAnalysis& C) {
  try {
    for (int i = 0; i < 3; ++i) C.Pull();
  } catch (const Exception&) {
  }
}

std::string SavedTemplate(TZundraComponent& Component) {
  TMemoryStream m;
  Component.SaveTemplateToStream(m);
  return Contents(m);
}

// A component of class T read from Stream (as a template when AsTemplate), round-tripped, bounded,
// connected and run.
template <class T>
void LoadAndRun(TStream& Stream, bool Complex, bool AsTemplate) {
  TFuzzSource a(Complex, 0.3), b(Complex, 0.7);
  auto component = std::make_unique<T>(nullptr);
  auto fresh = [] { return std::make_unique<T>(nullptr); };
  if (AsTemplate) {
    component->LoadTemplateFromStream(Stream);
    ExpectRoundTrip(
        *component, fresh, [](T& To, TStream& S) { To.LoadTemplateFromStream(S); },
        [](T& From) { return SavedTemplate(From); });
  } else {
    component->LoadFromStream(Stream);
    ExpectStreamRoundTrip(*component, fresh);
  }
  Bound(*component);
  Connect(*component, &a.Signal, &b.Signal);
  RunBlocks(*component);
  if (AsTemplate) return;
  // The template of what ran loads back into it and keeps its connections.
  TMemoryStream cfg = StreamOf(SavedTemplate(*component));
  MustNotRaise([&] { component->LoadTemplateFromStream(cfg); });
  if (TSignalCollection* inputs = component->Inputs())
    for (int i = 0; i < inputs->Count(); ++i) FUZZ_CHECK(inputs->Items(i)->Input() != nullptr);
  else
    FUZZ_CHECK(component->Input() == &a.Signal);
  RunBlocks(*component);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1 || Size > MaxFuzzInput) return 0;
  TMemoryStream stream = StreamOf(Data + 1, Size - 1);
  const bool complex = (Data[0] & 0x10) != 0;
  const bool asTemplate = (Data[0] & 0x20) != 0;
  try {
    switch ((Data[0] & 0x0f) % 6) {
      case 0: LoadAndRun<TSignalAnalyzer>(stream, complex, asTemplate); break;
      case 1: LoadAndRun<TCrossSpectrumAnalyzer>(stream, complex, asTemplate); break;
      case 2: LoadAndRun<TBiSpectrumAnalyzer>(stream, complex, asTemplate); break;
      case 3: LoadAndRun<TSignalBuffer>(stream, complex, asTemplate); break;
      case 4: LoadAndRun<TSignalMux>(stream, complex, asTemplate); break;
      default: LoadAndRun<TSignalDemux>(stream, complex, asTemplate); break;
    }
  } catch (const Exception&) {
  }
  return 0;
}
