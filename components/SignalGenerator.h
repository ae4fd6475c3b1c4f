#pragma once
// The formula signal generator of unit SignalProcessing (code in SignalGenerator.cpp):
// TSignalGenerator with its formula lines (TFuncSignalRecord), their template list TFuncSignalList,
// the named formulas TSignalSounds, the typed list TSignalGeneratorList and the text conversions of
// the line vocabulary.
//
// A formula is up to 21 lines in postfix order: function lines fill a block of values, operator
// lines combine the two blocks before them (+ - * /) or transform the one before them (sin cos tan
// exp ln log). Every line computes into its own vector, a whole block at a time; operators work in
// place on those vectors and the stack holds references only, so a prepared generator allocates
// nothing per block. Formula errors do not propagate: the text goes to ComputeMessage and the
// output is zeros.
//
// Line stream (little-endian), Count + 1 records of 76 bytes each:
//   0 Active, 1 line kind, 2 function, 3 operator, 4 Complex (one byte each), 5 + 8 k parameter
//   p<k> (Float64, k = 0 .. 6), 61 Continuous, 62 resync request, 63 and 67 references (written as
//   zeros), 71 sample counter (Int32), 75 computed flag
// The first record is zero but for offset 71, which holds Count. Offsets 62 .. 75 are run-time state:
// written, never read back.
//
// Usage (examples/signal_generator.cpp): 0.5 + a 1 kHz sine, 8 samples at 8 kHz.
//   TSignalGenerator generator(nullptr);
//   generator.SetSamplingFrequency(8000);
//   generator.SetLength(8);
//   generator.Sounds()->AddTemplate("Offset sine");
//   generator.Sounds()->Template()->Add(sine);  // funSine, Params {1000, 0, 1}: Freq, Phase, Amplt
//   generator.Sounds()->Template()->Add(dc);    // funConstant, Params {0.5}
//   generator.Sounds()->Template()->Add(add);   // an operator line: optOperator, opAdd
//   generator.Update();  // Data: 0.50 1.21 1.50 1.21 0.50 -0.21 -0.50 -0.21
// A function line is a TFuncSignalRecord with Active, OpType optFunction, FuncType, Params and
// (to go on from block to block) Continuous set.
//
// Choices:
// - A template of more than 21 lines raises "Max stack size = 21!" before any line is read.
// - ResyncFunction accepts the indexes of the template's lines only: an index at or beyond Count
//   raises "(TemplateLineIndex-1) > Template.Count", a negative one "TemplateLineIndex < 0".
// - One block length for all lines: the generator's Length, or the first input's when an input
//   line exists. When it changes (a reader's shorter last block, a new Length) the line vectors take
//   the new length at the next block and the lines' generators go on where they were, so a
//   continuous tone keeps its phase. The time step is SamplingTime / Length.
// - Prepare starts every function line at sample 0, also a line whose record held another
//   function with a running sample counter before.
// - Square and pulse phases are reduced into [0, 360) degrees by a floored remainder, so a negative
//   phase gives the right half wave from the first sample on.
// - A complex sine or triangle line takes its sign of frequency from the tone routines (a wrapped
//   negative frequency is conjugated there); the generator adds no second conjugation.
// - A chirp whose sweep length rounds to 0 samples is a formula error ("Invalid expression!").
// - Reading a line stream checks the count against the rest of the stream (EReadError "Invalid
//   stream format") and reads every record before the list changes. Bytes outside an enumeration
//   read as funNone / opNone, a line kind other than 0 as optOperator, a Boolean other than 0 as true.

#include "components/Wavoras.h"
#include "components/WavorasRecords.h"
#include "platform/vcl/UnitRegistration.h"
#include "routines/SignalUtilsTones.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

ZUNDRA_ENUM(TOpType, optFunction, optOperator)
ZUNDRA_ENUM(TFuncSignalType, funSine, funImpulse, funUnitImpulse, funTriangle, funSquare, funRandGauss,
            funRandUniform, funChirp, funConstant, funInput0, funInput1, funInput2, funInput3, funInput4,
            funInput5, funInput6, funInput7, funNone)
ZUNDRA_ENUM(TOperSignalType, opAdd, opSub, opMul, opDiv, opSin, opCos, opTan, opExp, opLn, opLog, opNone)

class TSignalGenerator;
// Fired by ResyncFunction with the line index.
using TOnResync = std::function<void(TObject* Sender, int Index)>;

// "Sine", "Impulse", "Unit impulse", "Triangle", "Square", "RandGauss", "RandUniform", "Chirp",
// "Constant", "Input 0" .. "Input 7"; "Unrecognized" for funNone and anything else.
std::string FuncToString(TFuncSignalType Func);
// The function of a caption, ignoring case; funNone when none matches.
TFuncSignalType StringToFunc(const std::string& Text);
// "+", "-", "*", "/", "Sin", "Cos", "Tan", "Exp", "Ln", "Log"; "Unrecognized" otherwise.
std::string OpToString(TOperSignalType Op);
// The operator of a caption, ignoring case; opNone when none matches.
TOperSignalType StringToOp(const std::string& Text);

// The generator state of a sine or triangle line.
struct TFuncState {
  TToneState Tone;
  TTriangleState Triangle;
};

// One formula line: what a template stores (Active .. Continuous) and the run-time state of a
// generator's line record (Resync .. Computed). Params are p0 .. p6; their meaning by function:
//   sine      Freq (Hz), Phase (degrees), Amplt        impulse   High, Low, Raise, Fall (s), Amplt
//   triangle  Freq, Phase, Amplt, Asym (radians)       square    Freq, Phase, Amplt, DC
//   RandGauss Mean, StdDev                             RandUniform Low, Hi
//   chirp     Freq, (unused), Amplt, DC, Freq2, Amplt2, Duty     constant Re, Im
//
// What the functions make of them:
// - Unit impulse: Length/2 at the first sample of every block and 0 elsewhere, Continuous or not
//   (Length 512 gives 256).
// - Impulse (a pulse train): each period rises linearly over Raise, stays at Amplt for High, falls
//   over Fall and rests at 0 for Low; High does not include the ramps, and the period is
//   High + Low + Raise + Fall.
// - Square: Amplt + DC for the first half of each period and DC - Amplt for the second; it has no
//   duty cycle (always half and half).
// - Chirp: Duty is the fraction of the block (of Length samples) that one sweep from Freq to Freq2
//   lasts; the sweep starts again after round(Length * Duty) samples. Duty 1 (or 0) sweeps once per
//   block, so the chirp restarts with every block. The sweep is linear and starts at phase 0 (a
//   sine): with t the time since the sweep began and D = round(Length * Duty) / fs its duration,
//   x(t) = (Amplt + (Amplt2 - Amplt) t / D) sin(2 pi (Freq t + (Freq2 - Freq) t^2 / (2 D))) + DC,
//   scipy.signal.chirp(t, Freq, D, Freq2, method='linear', phi=-90) with the amplitude running
//   linearly from Amplt to Amplt2; it reaches Freq2 at t = D. The Phase parameter is not read.
// - A real sine above half the sampling frequency fs plays the folded frequency
//   f' = |Freq - round(Freq / fs) * fs| with its own phase, sin(2 pi f' t + Phase). Where the fold
//   reflects (Freq - m fs between fs/2 and fs), sampling the tone itself gives
//   -sin(2 pi f' t - Phase): at Phase 0 the line is the sampled tone with its sign changed (6000 Hz
//   at 8000 Hz plays sin(2 pi 2000 t), where the sampled tone is -sin(2 pi 2000 t)).
struct TFuncSignalRecord {
  bool Active = false;
  TOpType OpType = optFunction;
  TFuncSignalType FuncType = funSine;
  TOperSignalType OperType = opAdd;
  bool Complex = false;
  std::array<double, 7> Params{};
  // Keep the generator state from block to block. Off, the line restarts at every block: a tone
  // from its initial phase, noise from seed 999, a pulse train from its first sample, so every
  // block is the same (and a tone that does not fit a whole number of periods into a block jumps).
  bool Continuous = false;
  bool Resync = false;
  TVec* Vec = nullptr;
  TFuncState* State = nullptr;
  int32_t Counter = 0;
  bool Computed = false;
};
using TFuncSignalRecordArray = std::vector<TFuncSignalRecord>;

// The check of a formula line wherever it comes in (added, loaded, edited in place, edited in the
// editor window): raises "Formula line <Line>: <parameter> must be finite" for a NaN or infinite
// parameter that the line's function reads (Line counts from 1, the parameter by its name in the
// editor window, such as Freq, Amplt, StdDev, Hi, Freq2 or Duty). Operator lines pass.
void CheckFunctionLine(const TFuncSignalRecord& Rec, int Line);
// Bytes of one line in a stream.
inline constexpr int FuncSignalRecordSize = 76;
// Lines a formula may hold.
inline constexpr int MaxFormulaLines = 21;

// The lines of one formula template, in list order (the line stream of the header comment).
class TFuncSignalList : public TRecordList<TFuncSignalRecord> {
  ZUNDRA_CLASS(TFuncSignalList, TStreamedList)
public:
  TFuncSignalList() = default;

  // Add and AddPointer of the record list, refusing a line with a NaN or infinite parameter that its
  // function reads: "Formula line <n>: <parameter> must be finite" (n counts from 1, the parameter
  // by its name in the editor window, such as Amplt, StdDev, Hi, Freq2 or Duty).
  int Add(const TFuncSignalRecord& Rec);
  int AddPointer(TFuncSignalRecord* Rec);

  void SaveToStream(TStream& Stream) override;
  // Raises EReadError "Invalid stream format" for a damaged count and Add's message for a line with
  // a non-finite parameter; the list is unchanged then.
  void LoadFromStream(TStream& Stream) override;
};

// The named formulas of a generator; the working list is a TFuncSignalList of its own.
class TSignalSounds : public TStreamTemplates {
  ZUNDRA_CLASS(TSignalSounds, TStreamTemplates)
public:
  explicit TSignalSounds(TComponent* AOwner);
  ~TSignalSounds() override;

  // The lines of the current template.
  TFuncSignalList* Template() const { return FLines.get(); }
  // Raises "Operation not supported!".
  void SetTemplate(TFuncSignalList* Value);

private:
  std::unique_ptr<TFuncSignalList> FLines;
};

// A signal source that computes every block from the current formula of Sounds (see the header
// comment). Multi-input: input lines copy the Data of the signals of Inputs.
//
// Published beyond TSignal, in this order (initial value; none has a stream default): Inputs (empty),
// Sounds (owned; writes ignored), PhaseUnits (puRad; stored, not used: phases are degrees),
// OnResync.
// Changes while running take effect at the next block: a new sampling frequency, a new Length (or
// input length) and new parameters of a template line. Continuous sines and triangles go on from the
// phase they reached (moved by a change of their Phase), pulse trains and square waves keep their
// place in the period; a line whose function, kind or Complex flag changed starts afresh, and a
// template with another number of lines is prepared again. Prepared := false restarts every line.
// Raised out of Update: "Length = 0", "Max stack size = 21!", "SamplingFrequency = 0",
// "i > Inputs.Count-1" and the tone routines' checks (Prepare). Kept in ComputeMessage with zeroed
// output: "Invalid expression: Missing operator!", "Expression stack size limit exceeded!" (both
// unprepare the generator) and "Invalid expression!" for any other failure of a block.
class TSignalGenerator : public TSignal {
  ZUNDRA_CLASS(TSignalGenerator, TSignal)
public:
  explicit TSignalGenerator(TComponent* AOwner);
  ~TSignalGenerator() override;

  TSignalSounds* Sounds() const { return FSounds.get(); }
  void SetSounds(TSignalSounds* Value) { (void)Value; }
  TPhaseUnits PhaseUnits() const { return FPhaseUnits; }
  void SetPhaseUnits(TPhaseUnits Value) { FPhaseUnits = Value; }
  TOnResync OnResync;

  bool Prepared() const { return FPrepared; }
  void SetPrepared(bool Value) { FPrepared = Value; }
  // The last formula error; empty after a good block.
  const std::string& ComputeMessage() const { return FComputeMessage; }

  // Unless prepared: reads the current template into the line records and starts their
  // generators. Raises "Max stack size = 21!" and what InitFunc raises.
  void Prepare();
  // Line I of the template into line record I (kind, function, parameters), then InitFunc. Raises
  // CheckFunctionLine's message, naming line I + 1, for a line whose parameters were made
  // non-finite in place.
  void PartialUpdate(int I);
  // The active line records onto the stack, uncomputed. Raises "Max stack size = 21!".
  void ResetStack();
  // Reduces the stack into Data; a failure zeroes Data and sets ComputeMessage (see the class comment).
  void Compute();
  // Starts the generator of a function line. Raises "SamplingFrequency = 0", "i > Inputs.Count-1"
  // and the tone routines' checks.
  void InitFunc(TFuncSignalRecord& Rec);
  // Computes a function line's block into its vector, once per block. Raises "Formula error!" for
  // an operator line.
  void FillValues(TFuncSignalRecord& Rec);
  // Releases a line's tone state, zeroes its counter or resets its noise generator.
  void ResetFuncs(TFuncSignalRecord& Rec);
  // Asks line I to restart at its next block and fires OnResync. Raises for an index that names no
  // line of the current template (see Choices).
  void ResyncFunction(int I);
  // ResyncFunction for every line of the current template.
  void ResyncAll();

  std::string EditorClass() const override { return "TSignalGenForm"; }
  // Consolidates Sounds, then the component stream.
  void SaveToStream(TStream& Stream) override;
  // Drops the current template of Sounds, then the component stream.
  void LoadFromStream(TStream& Stream) override;
  // Prepare, ResetStack, Compute; always true (a generator never ends the data). Raises "Length = 0"
  // for a generator without input lines and Length 0.
  bool InternalUpdate() override;

private:
  TFuncSignalList& Lines() const { return *FSounds->Template(); }
  TFuncSignalRecord& StackLine(int Index) { return FStack.Items(Index); }
  TSignal* InputSignal(int Index) const;
  int BlockLength() const;
  // Seconds from one sample to the next (1 / (ChannelCount * SamplingFrequency), 0 without a rate).
  double SampleStep() const;
  void FollowChanges();
  void FollowInputs();
  void Retune(TFuncSignalRecord& Line, const std::array<double, 7>& Params, double Step);
  void RescaleCounter(TFuncSignalRecord& Line, double Ratio);
  void FitLineLengths();
  void ReduceStack();
  void ApplyBinary(int J, TOperSignalType Op);
  void ApplyUnary(int J, TOperSignalType Op);
  [[noreturn]] void FailUnprepared(const std::string& Message);
  // Block fills by function.
  void FillImpulse(TFuncSignalRecord& Rec, double Step);
  void FillUnitImpulse(TFuncSignalRecord& Rec);
  void FillSquare(TFuncSignalRecord& Rec, double Step);
  void FillNoise(TFuncSignalRecord& Rec);
  void FillChirp(TFuncSignalRecord& Rec, double Step);
  void FillConstant(TFuncSignalRecord& Rec);
  void FillInput(TFuncSignalRecord& Rec);
  void AdvanceCounter(TFuncSignalRecord& Rec);

  std::unique_ptr<TSignalSounds> FSounds;
  std::array<TFuncSignalRecord, MaxFormulaLines> FLines{};
  std::array<std::unique_ptr<TVec>, MaxFormulaLines> FLineVecs;
  std::array<TFuncState, MaxFormulaLines> FLineStates{};
  TFuncSignalList FStack;
  TPhaseUnits FPhaseUnits = puRad;
  bool FPrepared = false;
  int FPreparedCount = 0;   // template lines when the lines were prepared
  double FLineStep = 0;     // SampleStep the running lines were last set up for
  std::string FComputeMessage;
};

// A list of TSignalGenerator items that it owns.
class TSignalGeneratorList : public TAnalysisList {
  ZUNDRA_CLASS(TSignalGeneratorList, TAnalysisList)
public:
  explicit TSignalGeneratorList(TComponent* AOwner) : TAnalysisList(AOwner) {}

  TSignalGenerator* Items(int Index) const { return static_cast<TSignalGenerator*>(Item(Index)); }
  // Raises ENoOperation: items are made by the list.
  void SetItems(int Index, TSignalGenerator* Value);
  TSignalGenerator* operator[](int Index) const { return Items(Index); }
  TAnalysis* AddItem() override { return new TSignalGenerator(this); }
};

// Registers TSignalGenerator by name at start-up (platform/vcl/UnitRegistration.h).
ZUNDRA_REGISTERING_UNIT(SignalGenerator)
