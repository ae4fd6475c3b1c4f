// The time signal of unit Wavoras.

#include "components/WavorasSignal.h"
#include "components/WavorasInputs.h"

#include "core/ScalarMath.h"
#include "platform/vcl/ComponentStream.h"

#include <algorithm>
#include <cmath>

namespace {

// The text padded with blanks to Width characters (unchanged when it is that long already).
std::string Padded(std::string S, size_t Width) {
  // Only appends: a text already Width or longer is kept whole, so an overlong time pushes the
  // amplitude to the right instead of being cut.
  if (S.size() < Width) S.append(Width - S.size(), ' ');
  return S;
}

}  // namespace

ZUNDRA_PUBLISH(TSignal) {
  P.Prop("ChannelCount", &TSignal::ChannelCount, &TSignal::SetChannelCount).Default(1);
  P.Prop("BandWidth", &TSignal::BandWidth);
  // Data is kept out of the property stream; its samples travel in SignalBinaryData, defined in
  // DefineProperties.
  P.Prop("Data", &TSignal::Data, &TSignal::SetData).Stored(false);
  P.Prop("Length", &TSignal::Length, &TSignal::SetLength)
      .Default(128)
      .SizesStreamedData(&TSignal::StreamedValueBytes);
  P.Prop("SamplingFrequency", &TSignal::SamplingFrequency, &TSignal::SetSamplingFrequency).Default(1.0);
  P.Prop("Complex", &TSignal::Complex, &TSignal::SetComplex).Default(false);
}

TSignal::TSignal(TComponent* AOwner)
    : TAnalysis(AOwner), FData(std::make_unique<TVec>()), FMarks(std::make_unique<TMarkList>()) {
  FMarks->SetSortType(srtTime);
  // The hook goes in before any sizing, so SetLength(128) below already runs UpdateSetLength.
  // SetSamplingFrequency(1.0) comes first, so the stored frequency is 1 when the hook fires and is
  // kept: for a real signal with one channel the duration becomes 128, Dt 1, HzRes 1/128 and
  // BandWidth 0.5.
  FData->SetOnSetLength([this](TObject* Sender) { UpdateSetLength(Sender); });
  SetSamplingFrequency(1.0);
  SetLength(128);
}

TSignal::~TSignal() {
  // The hook must not reach a half-destroyed signal.
  FData->SetOnSetLength(nullptr);
}

void TSignal::SetSamplingTime(double Value) {
  // Length and Complex mirror Data also in template mode, where SetData still copies.
  FComplex = FData->Complex();
  FLength = FData->Length();
  if (BlockAssign()) return;
  FSamplingTime = Value > 0 ? Value : 0;
  // A duration of 0 or below stores 0 and leaves frequency, Dt, HzRes and the bandwidths as they
  // were.
  if (!(Value > 0)) return;
  if (FChannelCount <= 0) {
    FSamplingTime = 0;
    return;
  }
  if (FLength <= 0) {
    FBandWidth = 0;
    FSamplingTime = 0;
    FDt = 0;
    FHzRes = 0;
    SetBandWidthL(FBandWidthL);  // BandWidthH follows the zeroed bandwidth
    return;
  }
  // Example: 1024 interleaved samples of 2 channels over 0.5 s give 512 per channel, a sampling
  // frequency of 1024 and Dt 1/1024. A real signal then has HzRes 2 and BandWidth 512; a complex
  // one has HzRes 1 and BandWidth 1024.
  const double perChannel = static_cast<double>(FLength) / FChannelCount;
  FSamplingFrequency = perChannel / Value;
  FDt = Value / perChannel;
  if (FComplex) {
    FHzRes = 1 / (2 * Value);
    FBandWidth = FSamplingFrequency;
  } else {
    FHzRes = 1 / Value;
    FBandWidth = FSamplingFrequency / 2;
  }
  SetBandWidthL(FBandWidthL);
}

void TSignal::SetSamplingFrequency(double Value) {
  FiniteCheck(Value, "SamplingFrequency");
  if (BlockAssign()) return;
  if (Value > 0 && FChannelCount > 0)
    SetSamplingTime(static_cast<double>(FLength) / FChannelCount / Value);
  else
    SetSamplingTime(0);
  // Stored after SetSamplingTime, which derives N / C / T, so the caller's exact value remains. A
  // value of 0 or below stays as given, with the duration at 0.
  FSamplingFrequency = Value;
}

void TSignal::SetDt(double Value) {
  // Duration = per-channel samples times Dt; e.g. 256 samples, 2 channels and Dt 0.01 give 1.28 s.
  SetSamplingTime(FChannelCount > 0 ? static_cast<double>(FLength) / FChannelCount * Value : 0);
}

void TSignal::SetHzRes(double Value) { SetSamplingTime(FComplex ? 1 / (2 * Value) : 1 / Value); }

void TSignal::SetChannelCount(int Value) {
  if (BlockAssign() || Value == FChannelCount) return;
  FChannelCount = Value;
  // Keeps Dt: 128 samples with Dt 1/64, going from 1 to 2 channels, give a duration of 64 × 1/64 =
  // 1 s.
  SetSamplingTime(Value > 0 ? static_cast<double>(FLength) / Value * FDt : 0);
}

void TSignal::SetLength(int Value) {
  if (BlockAssign()) return;
  FData->SetLength(Value);
}

void TSignal::SetComplex(bool Value) {
  if (!BlockAssign()) FData->SetComplex(Value);
}

void TSignal::SetData(TVec* Value) {
  // Nil and Data itself are ignored; otherwise Value's samples are copied.
  if (Value && Value != FData.get()) FData->Assign(Value);
}

void TSignal::SetBandWidthL(double Value) {
  FBandWidthL = Value;
  FBandWidthH = Value + FBandWidth;
}

void TSignal::UpdateSetLength(TObject*) {
  const int length = FData->Length();
  if (FSamplingFrequency > 0 && FChannelCount > 0) {
    // The sampling frequency stays, exactly: not N / C / (N / C / F), which may differ in its last bit.
    const double frequency = FSamplingFrequency;
    SetSamplingTime(static_cast<double>(length) / FChannelCount / frequency);
    FSamplingFrequency = frequency;
    return;
  }
  // Without a positive frequency, Dt is kept instead. FLength still holds the old length here, so
  // T = 2 over 100 samples becomes 4 over 200.
  double t = FSamplingTime;
  if (t > 0 && FLength > 0) t = t * length / FLength;
  SetSamplingTime(t);
}

void TSignal::BeforeInternalUpdate() {
  if (!UsesInputs()) return;
  TSignal* source = Input();
  // With MultiChannel the settings come from the input of Inputs item 0; no items or no input
  // leaves everything as it is.
  if (MultiChannel()) source = Inputs()->Count() > 0 ? Inputs()->Items(0)->Input() : nullptr;
  if (!source) return;
  // Channel count and complex flag go first and the frequency last, so the final duration N / C /
  // F is computed with the input's count and flag.
  SetChannelCount(source->ChannelCount());
  SetComplex(source->Complex());
  SetBandWidthL(source->BandWidthL());
  SetSamplingFrequency(source->SamplingFrequency());
}

void TSignal::Size(TSignal* Src) {
  NilCheck(Src, "Src = nil");
  SetComplex(Src->Complex());
  // Length before frequency, so Src's frequency is applied to the new length; the channel count
  // stays ours.
  SetLength(Src->Length());
  SetSamplingFrequency(Src->SamplingFrequency());
}

void TSignal::MinMax() {
  if (FData->Complex()) {
    TCplx zmax, zmin;
    FData->Max(zmax, 0, FData->Length());
    FData->Min(zmin, 0, FData->Length());
    FMaxValue = CAbs(zmax);
    FMinValue = CAbs(zmin);
  } else {
    FMaxValue = FData->Max();
    FMinValue = FData->Min();
  }
}

double TSignal::Peak() {
  if (FData->Complex()) {
    const int n = FData->Length();
    TCplx zmax, zmin, mean;
    FData->Max(zmax, 0, n);
    FData->Min(zmin, 0, n);
    FData->Mean(mean);
    const TCplx above = CSub(zmax, mean);
    const TCplx below = CSub(mean, zmin);
    MinMax();
    return CAbs(Bigger(above, below) ? above : below);
  }
  MinMax();
  const double mean = FData->Mean();
  // Example: min -1, max 3 and mean 0.5 give max(2.5, 1.5) = 2.5.
  return std::max(std::abs(FMaxValue - mean), std::abs(mean - FMinValue));
}

double TSignal::Crest() {
  const double peak = Peak();
  double deviation;
  if (FData->Complex()) {
    TCplx mean;
    FData->Mean(mean);
    deviation = FData->StdDev(mean);
  } else {
    deviation = FData->StdDev(FData->Mean());
  }
  // A constant signal has deviation 0 and answers 0 instead of dividing.
  return deviation == 0 ? 0 : peak / deviation;
}

void TSignal::MarksToStrings(TStrings& Strings, const std::string& Format, const std::string& TimeHeader,
                             const std::string& AmplitudeHeader) {
  const auto width = static_cast<size_t>(std::max(SignalTextColumnWidth, 0));
  if (!TimeHeader.empty() || !AmplitudeHeader.empty())
    Strings.Add(Padded(TimeHeader, width) + AmplitudeHeader);
  for (int i = 0; i < FMarks->Count(); ++i) {
    const TMarkRecord& mark = FMarks->GetValue(i);
    Strings.Add(Padded(FormatSample(Format, mark.Time), width) + FormatSample(Format, mark.Amplitude));
  }
}

void TSignal::SaveBinaryStream(TStream& Stream) {
  FMarks->SaveToStream(Stream);
  FData->SaveToStream(Stream, prDouble, rnTrunc);
}

void TSignal::LoadBinaryStream(TStream& Stream) {
  TMarkList marks;
  marks.LoadFromStream(Stream);
  TVec data;
  data.LoadFromStream(Stream);
  FMarks->Assign(marks);
  // Set after the copy, so the marks keep the time order the constructor set.
  FMarks->SetSortType(srtTime);
  FData->Assign(&data);
}

void TSignal::Assign(const TPersistent* Source) {
  inherited::Assign(Source);
  if (BlockAssign()) return;
  // Settings come first through inherited Assign; samples follow only when Source is a TSignal and
  // no template is being filled.
  if (const auto* source = dynamic_cast<const TSignal*>(Source)) SetData(source->Data());
}

void TSignal::DefineProperties(TFiler& Filer) {
  inherited::DefineProperties(Filer);
  // No samples are written at design time or in templates; reading checks BlockAssign again at the
  // moment the data is read.
  const bool hasData = !ComponentState().Contains(csDesigning) && !BlockAssign();
  Filer.DefineBinaryProperty(
      "SignalBinaryData",
      [this](TStream& Stream) {
        // A template carries no samples, also when the stream it is read from does.
        if (!BlockAssign()) LoadBinaryStream(Stream);
      },
      [this](TStream& Stream) { SaveBinaryStream(Stream); }, hasData);
}

