// The formula signal generator of unit SignalProcessing.

#include "components/SignalGenerator.h"
#include "components/RecordBytes.h"

#include "core/ScalarMath.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>

namespace {

static_assert(std::endian::native == std::endian::little, "line records are stored little-endian");

// The reciprocal threshold of the division operator (the double with bits 0x0004000000000001).
constexpr double DivThreshold = 5.56268464626801E-309;
// Reductions before a formula counts as endless (an opNone line never reduces).
constexpr int MaxReductions = 30;
constexpr int32_t MaxCounter = 2100000000;
constexpr double NoiseSeed = 999;

constexpr std::array<const char*, 17> FuncNames = {
    "Sine",    "Impulse", "Unit impulse", "Triangle", "Square",  "RandGauss", "RandUniform", "Chirp", "Constant",
    "Input 0", "Input 1", "Input 2",      "Input 3",  "Input 4", "Input 5",   "Input 6",     "Input 7"};
constexpr std::array<const char*, 10> OpNames = {"+", "-", "*", "/", "Sin", "Cos", "Tan", "Exp", "Ln", "Log"};

std::string Lower(std::string S) {
  for (char& c : S) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return S;
}

// The index of Text among Names ignoring case, or Names.size().
template <size_t N>
size_t IndexOfName(const std::array<const char*, N>& Names, const std::string& Text) {
  const std::string key = Lower(Text);
  for (size_t i = 0; i < N; ++i)
    if (key == Lower(Names[i])) return i;
  return N;
}

// ---- Line records in streams ----

constexpr int ParamsAt = 5;
constexpr int ContinuousAt = 61;
constexpr int ResyncAt = 62;
constexpr int CounterAt = 71;
constexpr int ComputedAt = 75;

void EncodeLine(uint8_t* P, const TFuncSignalRecord& Rec) {
  P[0] = Rec.Active ? 1 : 0;
  P[1] = static_cast<uint8_t>(Rec.OpType);
  P[2] = static_cast<uint8_t>(Rec.FuncType);
  P[3] = static_cast<uint8_t>(Rec.OperType);
  P[4] = Rec.Complex ? 1 : 0;
  for (size_t k = 0; k < Rec.Params.size(); ++k) PutField(P + ParamsAt + 8 * k, Rec.Params[k]);
  P[ContinuousAt] = Rec.Continuous ? 1 : 0;
  P[ResyncAt] = Rec.Resync ? 1 : 0;
  // 63 .. 70: the vector and state references, which mean nothing outside this process.
  PutField(P + CounterAt, Rec.Counter);
  P[ComputedAt] = Rec.Computed ? 1 : 0;
}

TFuncSignalRecord DecodeLine(const uint8_t* P) {
  TFuncSignalRecord rec;
  rec.Active = P[0] != 0;
  rec.OpType = P[1] == 0 ? optFunction : optOperator;
  rec.FuncType = P[2] < funNone ? static_cast<TFuncSignalType>(P[2]) : funNone;
  rec.OperType = P[3] < opNone ? static_cast<TOperSignalType>(P[3]) : opNone;
  rec.Complex = P[4] != 0;
  for (size_t k = 0; k < rec.Params.size(); ++k) rec.Params[k] = GetField<double>(P + ParamsAt + 8 * k);
  rec.Continuous = P[ContinuousAt] != 0;
  return rec;
}

// ---- Block fills ----

bool IsInput(TFuncSignalType F) { return F >= funInput0 && F <= funInput7; }

// Functions whose lines may hold complex values; the others always fill real vectors.
bool MayBeComplex(TFuncSignalType F) {
  return F == funSine || F == funTriangle || F == funRandGauss || F == funRandUniform || F == funConstant;
}

// An angle in degrees reduced into [0, 360) by the floored remainder.
double Wrap360(double H) {
  H -= 360 * std::floor(H / 360);
  return H < 360 ? H : H - 360;
}

bool IsBinary(TOperSignalType Op) { return Op == opAdd || Op == opSub || Op == opMul || Op == opDiv; }

// The parameters each function reads, by TFuncSignalType from funSine to funConstant (nullptr: not
// read); the names are the editor window's.
constexpr int ParamFunctions = funConstant + 1;
const std::array<std::array<const char*, 7>, ParamFunctions> ParamNames = {{
    {"Freq", "Phase", "Amplt"},
    {"High", "Low", "Rise", "Fall", "Amplt"},
    {},
    {"Freq", "Phase", "Amplt", "Asym"},
    {"Freq", "Phase", "Amplt", "DC"},
    {"Mean", "StdDev"},
    {"Low", "Hi"},
    {"Freq", nullptr, "Amplt", "DC", "Freq2", "Amplt2", "Duty"},
    {"Re", "Im"},
}};

}  // namespace

void CheckFunctionLine(const TFuncSignalRecord& Rec, int Line) {
  if (Rec.OpType != optFunction || Rec.FuncType >= ParamFunctions) return;
  const auto& names = ParamNames[static_cast<size_t>(Rec.FuncType)];
  for (size_t k = 0; k < names.size(); ++k)
    if (names[k] && !std::isfinite(Rec.Params[k]))
      FiniteCheck(Rec.Params[k], ("Formula line " + std::to_string(Line) + ": " + names[k]).c_str());
}

std::string FuncToString(TFuncSignalType Func) {
  const auto i = static_cast<size_t>(Func);
  return i < FuncNames.size() ? FuncNames[i] : "Unrecognized";
}

TFuncSignalType StringToFunc(const std::string& Text) {
  return static_cast<TFuncSignalType>(IndexOfName(FuncNames, Text));
}

std::string OpToString(TOperSignalType Op) {
  const auto i = static_cast<size_t>(Op);
  return i < OpNames.size() ? OpNames[i] : "Unrecognized";
}

TOperSignalType StringToOp(const std::string& Text) { return static_cast<TOperSignalType>(IndexOfName(OpNames, Text)); }

// ---- TFuncSignalList ----

ZUNDRA_PUBLISH(TFuncSignalList) {}

void TFuncSignalList::SaveToStream(TStream& Stream) {
  const int64_t size = static_cast<int64_t>(Count() + 1) * FuncSignalRecordSize;
  if (size > INT32_MAX) throw EWriteError("Stream write error");
  std::vector<uint8_t> block(static_cast<size_t>(size), 0);
  PutField(block.data() + CounterAt, static_cast<int32_t>(Count()));
  for (int i = 0; i < Count(); ++i) EncodeLine(block.data() + static_cast<size_t>(i + 1) * FuncSignalRecordSize, Items(i));
  Stream.WriteBuffer(block.data(), static_cast<int>(size));
}

int TFuncSignalList::Add(const TFuncSignalRecord& Rec) {
  CheckFunctionLine(Rec, Count() + 1);
  return TRecordList::Add(Rec);
}

int TFuncSignalList::AddPointer(TFuncSignalRecord* Rec) {
  NilCheck(Rec, "Rec = nil");
  CheckFunctionLine(*Rec, Count() + 1);
  return TRecordList::AddPointer(Rec);
}

void TFuncSignalList::LoadFromStream(TStream& Stream) {
  uint8_t header[FuncSignalRecordSize];
  Stream.ReadBuffer(header, FuncSignalRecordSize);
  const int32_t count = GetField<int32_t>(header + CounterAt);
  const int64_t room = (Stream.Size() - Stream.Position()) / FuncSignalRecordSize;
  if (count < 0 || count > room) BadRecordStream();
  std::vector<uint8_t> block(static_cast<size_t>(count) * FuncSignalRecordSize);
  if (count > 0) Stream.ReadBuffer(block.data(), static_cast<int>(block.size()));
  TFuncSignalRecordArray lines;
  for (int i = 0; i < count; ++i) {
    lines.push_back(DecodeLine(block.data() + static_cast<size_t>(i) * FuncSignalRecordSize));
    CheckFunctionLine(lines.back(), i + 1);
  }
  Clear();
  for (const TFuncSignalRecord& line : lines) TRecordList::Add(line);
}

// ---- TSignalSounds ----

ZUNDRA_PUBLISH(TSignalSounds) {}

TSignalSounds::TSignalSounds(TComponent* AOwner)
    : TStreamTemplates(AOwner), FLines(std::make_unique<TFuncSignalList>()) {
  TStreamTemplates::SetTemplate(FLines.get());
}

TSignalSounds::~TSignalSounds() { TStreamTemplates::SetTemplate(nullptr); }

void TSignalSounds::SetTemplate(TFuncSignalList*) { ERaise("Operation not supported!"); }

// ---- TSignalGenerator: construction and streaming ----

ZUNDRA_PUBLISH(TSignalGenerator) {
  using G = TSignalGenerator;
  PublishInputs(P);
  P.Prop("Sounds", &G::Sounds, &G::SetSounds);
  P.Prop("PhaseUnits", &G::PhaseUnits, &G::SetPhaseUnits);
  P.Prop("OnResync", &G::OnResync);
}

TSignalGenerator::TSignalGenerator(TComponent* AOwner)
    : TSignal(AOwner), FSounds(std::make_unique<TSignalSounds>(this)) {
  for (int i = 0; i < MaxFormulaLines; ++i) {
    FLineVecs[i] = std::make_unique<TVec>();
    FLines[i].Vec = FLineVecs[i].get();
    FLines[i].State = &FLineStates[i];
    FLines[i].Continuous = true;
  }
  SetMultiChannel(true);
  SetUsesInputs(false);
}

TSignalGenerator::~TSignalGenerator() = default;

void TSignalGenerator::SaveToStream(TStream& Stream) {
  FSounds->Consolidate();
  inherited::SaveToStream(Stream);
}

void TSignalGenerator::LoadFromStream(TStream& Stream) {
  // All or nothing, the dropped template included.
  AllOrNothing([&] {
    FSounds->SetTemplateIndex(-1);
    inherited::LoadFromStream(Stream);
  });
}

// ---- TSignalGenerator: preparing the lines ----

bool TSignalGenerator::InternalUpdate() {
  Prepare();
  FollowChanges();
  if (!UsesInputs() && Length() == 0) ERaise("Length = 0");
  FitLineLengths();
  ResetStack();
  Compute();
  return true;
}

void TSignalGenerator::Prepare() {
  if (FPrepared) return;
  const int count = Lines().Count();
  if (count > MaxFormulaLines) ERaise("Max stack size = 21!");
  SetUsesInputs(false);
  for (int i = 0; i < count; ++i) PartialUpdate(i);
  FitLineLengths();
  FPreparedCount = count;
  FLineStep = SampleStep();
  FPrepared = true;
}

double TSignalGenerator::SampleStep() const {
  const int channels = ChannelCount();
  return channels > 0 && SamplingFrequency() > 0 ? 1 / (channels * SamplingFrequency()) : 0;
}

// A line of another kind starts again; new parameters and a new sampling frequency retune the lines
// where they are. A template with another number of lines is prepared again.
void TSignalGenerator::FollowChanges() {
  const int count = Lines().Count();
  if (count != FPreparedCount) {
    FPrepared = false;
    Prepare();
    return;
  }
  const double step = SampleStep();
  const bool rateChanged = step != FLineStep;
  bool restarted = false;
  for (int i = 0; i < count; ++i) {
    const TFuncSignalRecord& src = Lines().Items(i);
    TFuncSignalRecord& line = FLines[i];
    const bool sameKind = src.OpType == line.OpType &&
                          (src.OpType == optOperator ? src.OperType == line.OperType
                                                     : src.FuncType == line.FuncType && src.Complex == line.Complex);
    if (!sameKind) {
      PartialUpdate(i);
      restarted = true;
      continue;
    }
    line.Active = src.Active;
    if (src.OpType == optOperator) continue;
    CheckFunctionLine(src, i + 1);  // parameters edited in place since the last block
    line.Continuous = src.Continuous;
    if (rateChanged || src.Params != line.Params) Retune(line, src.Params, step);
  }
  FLineStep = step;
  if (restarted) FollowInputs();
}

// UsesInputs after lines changed kind: set while an input line exists and the generator has inputs.
void TSignalGenerator::FollowInputs() {
  bool uses = false;
  for (int i = 0; i < std::min(Lines().Count(), MaxFormulaLines); ++i)
    if (FLines[i].OpType == optFunction && IsInput(FLines[i].FuncType)) uses = Inputs()->Count() >= 1;
  SetUsesInputs(uses);
  FitLineLengths();
}

// New parameters (or the sampling frequency behind Step) for a running line: tones and triangles go
// on from the phase they reached, moved by the change of their phase parameter; pulse trains and
// square waves keep their position in the period. A line that is not continuous starts from its
// parameters at every block anyway.
void TSignalGenerator::Retune(TFuncSignalRecord& Line, const std::array<double, 7>& Params, double Step) {
  const std::array<double, 7> old = Line.Params;
  Line.Params = Params;
  if (!Line.Continuous || Line.Resync || SamplingFrequency() == 0) return;
  const double f = Params[0] / SamplingFrequency();
  const double shift = (Params[1] - old[1]) * PI / 180;
  const bool complex = Line.Vec->Complex();
  switch (Line.FuncType) {
    case funSine:
      if (Line.State->Tone.Initialized)
        ToneInit(f, TonePhase(Line.State->Tone) + shift, std::abs(Params[2]), Line.State->Tone, complex);
      break;
    case funTriangle:
      if (Line.State->Triangle.Initialized)
        TriangleToneInit(f, TriangleTonePhase(Line.State->Triangle) + shift, std::abs(Params[2]), Params[3],
                         Line.State->Triangle, complex);
      break;
    case funImpulse: {
      // Degrees per sample Step * 360 / period: the counter keeps the phase it stands for.
      const double before = FLineStep / (old[0] + old[1] + old[2] + old[3]);
      const double after = Step / (Params[0] + Params[1] + Params[2] + Params[3]);
      RescaleCounter(Line, before / after);
      break;
    }
    case funSquare: RescaleCounter(Line, old[0] * FLineStep / (Params[0] * Step)); break;
    default: break;  // noise, chirp, constant and inputs read their parameters at every block
  }
}

// The counter times Ratio; 0 when that is no count of samples.
void TSignalGenerator::RescaleCounter(TFuncSignalRecord& Line, double Ratio) {
  const double c = std::round(Line.Counter * Ratio);
  Line.Counter = c >= 0 && c <= MaxCounter ? static_cast<int32_t>(c) : 0;
}

int TSignalGenerator::BlockLength() const { return UsesInputs() ? InputSignal(0)->Length() : Length(); }

// Only the vectors change: tones, counters and noise go on where they were.
void TSignalGenerator::FitLineLengths() {
  const int length = BlockLength();
  const int count = std::min(Lines().Count(), MaxFormulaLines);
  for (int i = 0; i < count; ++i) {
    TVec* v = FLines[i].Vec;
    if (FLines[i].OpType == optFunction && v->Length() != length) v->Size(length, v->Complex());
  }
}

void TSignalGenerator::PartialUpdate(int I) {
  const TFuncSignalRecord& src = Lines().Items(I);
  if (I >= MaxFormulaLines) ERaise("Max stack size = 21!");
  CheckFunctionLine(src, I + 1);  // a line edited in place is checked as it stands
  TFuncSignalRecord& line = FLines[I];
  line.Active = src.Active;
  line.OpType = src.OpType;
  ResetFuncs(line);
  if (line.OpType == optOperator) {
    line.OperType = src.OperType;
    line.Vec->Size(0, false);
    return;
  }
  line.FuncType = src.FuncType;
  line.Complex = src.Complex;
  line.Continuous = src.Continuous;
  line.Params = src.Params;
  line.Counter = 0;  // a line that held another function starts its wave from the beginning
  line.Vec->Size(Length(), line.Complex && MayBeComplex(line.FuncType));
  InitFunc(line);
}

void TSignalGenerator::ResetFuncs(TFuncSignalRecord& Rec) {
  switch (Rec.FuncType) {
    case funSine: Rec.State->Tone = TToneState{}; break;
    case funTriangle: Rec.State->Triangle = TTriangleState{}; break;
    case funImpulse:
    case funUnitImpulse:
    case funSquare:
    case funChirp: Rec.Counter = 0; break;
    case funRandGauss:
    case funRandUniform: Rec.Vec->ResetRand(); break;
    default: break;
  }
}

void TSignalGenerator::InitFunc(TFuncSignalRecord& Rec) {
  if (SamplingFrequency() == 0) ERaise("SamplingFrequency = 0");
  const auto& p = Rec.Params;
  const double f = p[0] / SamplingFrequency();
  const double phase = p[1] * PI / 180;
  const bool complex = Rec.Vec->Complex();
  switch (Rec.FuncType) {
    case funSine: ToneInit(f, phase, std::abs(p[2]), Rec.State->Tone, complex); break;
    case funTriangle: TriangleToneInit(f, phase, std::abs(p[2]), p[3], Rec.State->Triangle, complex); break;
    case funImpulse:
    case funUnitImpulse: Rec.Counter = 0; break;
    case funRandGauss:
      if (!Rec.Continuous) Rec.Vec->RandGauss(NoiseSeed, p[0], std::abs(p[1]));
      break;
    case funRandUniform:
      if (!Rec.Continuous) Rec.Vec->RandUniform(NoiseSeed, p[0], p[1]);
      break;
    default:
      if (IsInput(Rec.FuncType)) {
        const int inputs = Inputs()->Count();
        if (inputs < Rec.FuncType - funInput0 + 1) ERaise("i > Inputs.Count-1");
        SetUsesInputs(inputs >= 1);
      }
      break;
  }
}

TSignal* TSignalGenerator::InputSignal(int Index) const {
  TSignal* input = Index < Inputs()->Count() ? Inputs()->Items(Index)->Input() : nullptr;
  if (!input) ERaise("Inputs[" + std::to_string(Index) + "] = nil!");
  return input;
}

// ---- TSignalGenerator: computing a block ----

void TSignalGenerator::ResetStack() {
  FStack.ClearPointers();
  const int count = Lines().Count();
  if (count > MaxFormulaLines) ERaise("Max stack size = 21!");
  for (int i = 0; i < count; ++i) {
    if (!FLines[i].Active) continue;
    FLines[i].Computed = false;
    // The line records were checked against their template lines (and line numbers) already.
    FStack.TRecordList::AddPointer(&FLines[i]);
  }
}

void TSignalGenerator::Compute() {
  FComputeMessage.clear();
  try {
    if (FStack.Count() == 1)
      FillValues(StackLine(0));
    else
      ReduceStack();
    if (FStack.Count() > 0) Data()->Copy(StackLine(0).Vec);
  } catch (const Exception&) {
    if (FComputeMessage.empty()) FComputeMessage = "Invalid expression!";
    Data()->SetZero();
  }
}

void TSignalGenerator::FailUnprepared(const std::string& Message) {
  FPrepared = false;
  FComputeMessage = Message;
  ERaise(Message);
}

// Applies the lowest operator line to the lines below it until one line is left.
void TSignalGenerator::ReduceStack() {
  int reductions = 0;
  while (FStack.Count() > 1 && reductions < MaxReductions) {
    int j = 0;
    while (j < FStack.Count() - 1 && StackLine(j).OpType != optOperator) ++j;
    if (StackLine(j).OpType != optOperator) FailUnprepared("Invalid expression: Missing operator!");
    ++reductions;
    const TOperSignalType op = StackLine(j).OperType;
    if (IsBinary(op))
      ApplyBinary(j, op);
    else if (op != opNone)
      ApplyUnary(j, op);
  }
  if (reductions == MaxReductions) FailUnprepared("Expression stack size limit exceeded!");
}

void TSignalGenerator::ApplyBinary(int J, TOperSignalType Op) {
  if (J < 2) ERaise("Formula error!");
  TFuncSignalRecord& a = StackLine(J - 2);
  TFuncSignalRecord& b = StackLine(J - 1);
  FillValues(a);
  FillValues(b);
  switch (Op) {
    case opAdd: a.Vec->Add(b.Vec); break;
    case opSub: a.Vec->Sub(b.Vec); break;
    case opMul: a.Vec->Mul(b.Vec); break;
    default: a.Vec->Divide(b.Vec, DivThreshold); break;
  }
  a.Computed = true;
  FStack.Delete(J);
  FStack.Delete(J - 1);
}

void TSignalGenerator::ApplyUnary(int J, TOperSignalType Op) {
  if (J < 1) ERaise("Formula error!");
  TFuncSignalRecord& a = StackLine(J - 1);
  FillValues(a);
  TVec* v = a.Vec;
  switch (Op) {
    case opSin: v->Sin(); break;
    case opCos: v->Cos(); break;
    case opTan: v->Tan(); break;
    case opExp: v->Exp(); break;
    case opLn: v->Ln(); break;
    default: v->Log10(); break;
  }
  a.Computed = true;
  FStack.Delete(J);
}

void TSignalGenerator::FillValues(TFuncSignalRecord& Rec) {
  if (Rec.OpType == optOperator) ERaise("Formula error!");
  if (Rec.Computed) return;
  // An operator of the last block may have made the vector complex.
  const bool complex = Rec.Complex && MayBeComplex(Rec.FuncType);
  if (Rec.Vec->Complex() != complex) Rec.Vec->Size(Rec.Vec->Length(), complex);
  if (!Rec.Continuous || Rec.Resync) {
    ResetFuncs(Rec);
    InitFunc(Rec);
    Rec.Resync = false;
  }
  const double step = SampleStep();
  switch (Rec.FuncType) {
    case funSine: Tone(Rec.Vec, Rec.State->Tone); break;
    case funTriangle: TriangleTone(Rec.Vec, Rec.State->Triangle); break;
    case funImpulse: FillImpulse(Rec, step); break;
    case funUnitImpulse: FillUnitImpulse(Rec); break;
    case funSquare: FillSquare(Rec, step); break;
    case funRandGauss:
    case funRandUniform: FillNoise(Rec); break;
    case funChirp: FillChirp(Rec, step); break;
    case funConstant: FillConstant(Rec); break;
    case funNone: ERaise("Formula error!");
    default: FillInput(Rec); break;
  }
  AdvanceCounter(Rec);
}

// A trapezoidal pulse train: rise, high, fall, then low, with the period their sum.
void TSignalGenerator::FillImpulse(TFuncSignalRecord& Rec, double Step) {
  const auto& p = Rec.Params;
  const double period = p[0] + p[1] + p[2] + p[3];
  const double degPerSample = Step * 360 / period;
  const double rise = p[2] * 360 / period, high = p[0] * 360 / period, fall = p[3] * 360 / period;
  const double amplt = p[4];
  const int n = Rec.Vec->Length();
  double* v = Rec.Vec->Values();
  for (int k = 0; k < n; ++k) {
    const double h = Wrap360((static_cast<double>(Rec.Counter) + k) * degPerSample);
    if (h < rise)
      v[k] = h / rise * amplt;
    else if (h < rise + high)
      v[k] = amplt;
    else if (h < rise + high + fall)
      v[k] = (1 - (h - rise - high) / fall) * amplt;
    else
      v[k] = 0;
  }
}

void TSignalGenerator::FillUnitImpulse(TFuncSignalRecord& Rec) {
  Rec.Vec->SetZero();
  const int n = Rec.Vec->Length();
  if (n > 0) Rec.Vec->Values()[0] = n * 0.5;
}

void TSignalGenerator::FillSquare(TFuncSignalRecord& Rec, double Step) {
  const auto& p = Rec.Params;
  const double degPerSample = p[0] * Step * 360;
  const double high = p[3] + p[2], low = p[3] - p[2];
  const int n = Rec.Vec->Length();
  double* v = Rec.Vec->Values();
  for (int k = 0; k < n; ++k)
    v[k] = Wrap360((static_cast<double>(Rec.Counter) + k) * degPerSample + p[1]) < 180 ? high : low;
}

// Continuous lines draw with the line's parameters (the generator reseeds when they change); the
// others continue the sequence InitFunc seeded.
void TSignalGenerator::FillNoise(TFuncSignalRecord& Rec) {
  const auto& p = Rec.Params;
  TVec* v = Rec.Vec;
  const bool gauss = Rec.FuncType == funRandGauss;
  if (Rec.Continuous) {
    if (gauss)
      v->RandGauss(p[0], std::abs(p[1]));
    else
      v->RandUniform(p[0], p[1]);
  } else {
    if (gauss)
      v->RandGauss();
    else
      v->RandUniform();
  }
}

// A linear sweep from p0 to p4 Hz with the amplitude going from p2 to p5 over m samples, then again.
void TSignalGenerator::FillChirp(TFuncSignalRecord& Rec, double Step) {
  const auto& p = Rec.Params;
  const int n = Rec.Vec->Length();
  const double duration = Step * n;
  const int64_t m = p[6] != 0 ? RoundToInt(n * p[6]) : n;
  const double sweep = p[6] != 0 ? duration * p[6] : duration;
  if (m == 0) ERaise("Chirp: sweep length 0");
  const double md = static_cast<double>(m);
  const double rate = 2 * PI * ((p[4] - p[0]) * sweep / md) / md;
  const double w = 2 * PI * p[0] * sweep / md;
  double* v = Rec.Vec->Values();
  for (int k = 0; k < n; ++k) {
    const double h = static_cast<double>((Rec.Counter + int64_t{k}) % m);
    v[k] = std::sin(FixAngle((rate * 0.5 * h + w) * h)) * ((md - h) * p[2] + p[5] * h) / md + p[3];
  }
}

void TSignalGenerator::FillConstant(TFuncSignalRecord& Rec) {
  if (Rec.Vec->Complex())
    Rec.Vec->SetVal(TCplx{Rec.Params[0], Rec.Params[1]});
  else
    Rec.Vec->SetVal(Rec.Params[0]);
}

void TSignalGenerator::FillInput(TFuncSignalRecord& Rec) { Rec.Vec->Copy(InputSignal(Rec.FuncType - funInput0)->Data()); }

void TSignalGenerator::AdvanceCounter(TFuncSignalRecord& Rec) {
  const int64_t next = int64_t{Rec.Counter} + Rec.Vec->Length();
  Rec.Counter = Rec.Counter <= MaxCounter && next <= INT32_MAX ? static_cast<int32_t>(next) : 0;
}

// ---- TSignalGenerator: resynchronising ----

void TSignalGenerator::ResyncFunction(int I) {
  if (I < 0) ERaise("TemplateLineIndex < 0");
  if (I >= Lines().Count() || I >= MaxFormulaLines) ERaise("(TemplateLineIndex-1) > Template.Count");
  FLines[I].Resync = true;
  Fire(OnResync, this, I);
}

void TSignalGenerator::ResyncAll() {
  for (int i = 0; i < Lines().Count(); ++i) ResyncFunction(i);
}

// ---- TSignalGeneratorList ----

ZUNDRA_PUBLISH(TSignalGeneratorList) {}

void TSignalGeneratorList::SetItems(int, TSignalGenerator*) { throw ENoOperation(); }

// ---- Start-up registration (platform/vcl/UnitRegistration.h) ----

// Registers the generator for streaming by name at start-up and takes it out at exit.
void RegisterSignalGeneratorUnit() { RegisterClass(&TSignalGenerator::StaticClass()); }

void UnRegisterSignalGeneratorUnit() { UnRegisterClass(&TSignalGenerator::StaticClass()); }
