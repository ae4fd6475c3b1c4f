#include "components/SignalProcessing.h"
#include "tests/components/FormulaLines.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace {

class SignalGeneratorTest : public ::testing::Test {
protected:
  SignalGeneratorTest() {
    Gen.SetName("Gen");
    Gen.SetSamplingFrequency(8000);
    Gen.SetLength(16);
  }

  // A new template holding Lines, made current; the generator prepares again.
  void SetFormula(const std::vector<TFuncSignalRecord>& Lines) {
    Gen.Sounds()->AddTemplate("Formula " + std::to_string(Gen.Sounds()->Templates()->Count()));
    for (const TFuncSignalRecord& line : Lines) Gen.Sounds()->Template()->Add(line);
    Gen.SetPrepared(false);
  }

  std::vector<double> Block() {
    Gen.Pull();
    return RealOf(*Gen.Data());
  }

  TSignalGenerator Gen{nullptr};
};

std::vector<double> Repeated(double V, size_t N) { return std::vector<double>(N, V); }

}  // namespace

// ---- Single function lines ----

struct TLineCase {
  const char* Name;
  TFuncSignalRecord Line;
  double Fs;
  int Length;
  std::vector<double> Want;
};

// Closed forms: the square of 1 Hz sampled at 16 Hz holds 8 samples per half period; its phase
// -270 degrees is +90, so the first 4 samples lie in the upper half. The impulse of 4 ms at 8000 Hz
// advances 11.25 degrees a sample and is high below 99 degrees (9 samples).
TEST_F(SignalGeneratorTest, FunctionLinesFillTheirBlock) {
  std::vector<double> square(16, -1.0), shifted(16, -1.0), impulse(16, 0.0), unit(512, 0.0);
  for (int k = 0; k < 8; ++k) square[k] = 1;
  for (int k : {0, 1, 2, 3, 12, 13, 14, 15}) shifted[k] = 1;
  for (int k = 0; k < 9; ++k) impulse[k] = 1;
  unit[0] = 256;
  const std::vector<TLineCase> cases = {
      {"constant 2.5", Fn(funConstant, {2.5}), 8000, 8, Repeated(2.5, 8)},
      {"square", Fn(funSquare, {1, 0, 1, 0}), 16, 16, square},
      {"square phase -270", Fn(funSquare, {1, -270, 1, 0}), 16, 16, shifted},
      {"square with DC", Fn(funSquare, {1, 0, 2, 0.5}), 16, 2, {2.5, 2.5}},
      {"impulse", Fn(funImpulse, {0.0011, 0.0029, 0, 0, 1}), 8000, 16, impulse},
      {"unit impulse", Fn(funUnitImpulse), 8000, 512, unit},
  };
  for (const TLineCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Gen.SetSamplingFrequency(c.Fs);
    Gen.SetLength(c.Length);
    SetFormula({c.Line});
    EXPECT_EQ(Block(), c.Want);
    EXPECT_EQ(Gen.ComputeMessage(), "");
  }
}

TEST_F(SignalGeneratorTest, ComplexConstantFillsBothParts) {
  SetFormula({Fn(funConstant, {2, 3}, true, true)});
  Gen.Pull();
  ExpectCplx(*Gen.Data(), std::vector<TCplx>(16, TCplx{2, 3}), 0);
  EXPECT_TRUE(Gen.Complex());
}

// Reference: sin(2 pi 1000 k / 8000) = sin(pi k / 4).
TEST_F(SignalGeneratorTest, ContinuousSineJoinsBlocksAndOtherwiseRepeats) {
  std::vector<double> want(32);
  for (int k = 0; k < 32; ++k) want[k] = std::sin(std::numbers::pi * k / 4);
  SetFormula({Fn(funSine, {1000, 0, 1})});
  std::vector<double> got = Block();
  const std::vector<double> second = Block();
  got.insert(got.end(), second.begin(), second.end());
  ExpectNear(got, want, 1e-12);

  SetFormula({Fn(funSine, {1000, 0, 1}, false)});
  const std::vector<double> first = Block();
  ExpectNear(first, Slice(want, 0, 16), 1e-12);
  EXPECT_EQ(Block(), first);
}

// Reference: a linear chirp sin(2 pi (f0 t + (f1 - f0) t^2 / (2 D))) from f0 = 100 Hz to f1 = 1100 Hz
// over the sweep of D seconds, restarting after it; its amplitude goes from Amplt to Amplt2. The
// sine is scipy.signal.chirp(t, 100, D, 1100, method='linear', phi=-90) (SciPy 1.10.1, to 4.4e-16).
TEST_F(SignalGeneratorTest, ChirpSweepsLinearlyAndRestarts) {
  const auto chirp = [](double T, double D, double A0, double A1) {
    const double pi = std::numbers::pi;
    return std::sin(2 * pi * (100 * T + 1000 * T * T / (2 * D))) * (A0 + (A1 - A0) * T / D);
  };
  SetFormula({Fn(funChirp, {100, 0, 1, 0.5, 1100, 1, 0})});
  std::vector<double> want(16);
  for (int h = 0; h < 16; ++h) want[h] = chirp(h / 8000.0, 0.002, 1, 1) + 0.5;
  ExpectNear(Block(), want, 1e-12);
  ExpectNear(Block(), want, 1e-12);  // the sweep spans the block: every block starts it again

  SetFormula({Fn(funChirp, {100, 0, 2, 0, 1100, 1, 0.5})});  // Duty 0.5: two sweeps of 8 samples
  for (int h = 0; h < 16; ++h) want[h] = chirp((h % 8) / 8000.0, 0.001, 2, 1);
  ExpectNear(Block(), want, 1e-12);
}

// Reference: exp(i (2 pi f k)) at f = 1000 / 8000, and its conjugate for 7000 Hz (f = -1/8 wrapped).
TEST_F(SignalGeneratorTest, ComplexSineTurnsWithTheSignOfItsWrappedFrequency) {
  for (double freq : {1000.0, 7000.0}) {
    SCOPED_TRACE(freq);
    SetFormula({Fn(funSine, {freq, 90, 1}, true, true)});
    Gen.Pull();
    std::vector<TCplx> want(16);
    const double sign = freq < 4000 ? 1 : -1;
    for (int k = 0; k < 16; ++k) want[k] = TCplx{std::cos(std::numbers::pi * k / 4), sign * std::sin(std::numbers::pi * k / 4)};
    ExpectCplx(*Gen.Data(), want, 1e-12);
  }
}

TEST_F(SignalGeneratorTest, OnlyRestartedNoiseRepeatsItsBlocks) {
  for (TFuncSignalType noise : {funRandGauss, funRandUniform}) {
    SetFormula({Fn(noise, {0, 1}, false)});
    const std::vector<double> first = Block();
    EXPECT_EQ(Block(), first);
    SetFormula({Fn(noise, {0, 1}, true)});
    EXPECT_NE(Block(), Block());
  }
}

TEST_F(SignalGeneratorTest, ResyncRestartsAContinuousLine) {
  Gen.SetLength(12);  // one and a half periods of the square: the next block starts at 540 degrees
  SetFormula({Fn(funSquare, {1000, 0, 1, 0}), Fn(funConstant, {1}), Op("*")});
  int fired = -1;
  Gen.OnResync = [&](TObject* Sender, int Index) {
    EXPECT_EQ(Sender, &Gen);
    fired = Index;
  };
  const std::vector<double> first = Block();
  EXPECT_NE(Block(), first);
  Gen.ResyncFunction(0);
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(Block(), first);
  EXPECT_EQ(MessageOf([&] { Gen.ResyncFunction(3); }), "(TemplateLineIndex-1) > Template.Count");
  EXPECT_EQ(MessageOf([&] { Gen.ResyncFunction(-1); }), "TemplateLineIndex < 0");
  fired = -1;
  Gen.ResyncAll();
  EXPECT_EQ(fired, 2);
}

// ---- Formulas ----

struct TFormulaCase {
  const char* Name;
  std::vector<TFuncSignalRecord> Lines;
  double Want;
};

TEST_F(SignalGeneratorTest, FormulasReduceInPostfixOrder) {
  const auto two = Fn(funConstant, {2}), three = Fn(funConstant, {3});
  const std::vector<TFormulaCase> cases = {
      {"2 3 *", {two, three, Op("*")}, 6},
      {"2 3 +", {two, three, Op("+")}, 5},
      {"2 3 -", {two, three, Op("-")}, -1},
      {"2 3 /", {two, three, Op("/")}, 2.0 / 3},
      {"2 3 * Ln", {two, three, Op("*"), Op("Ln")}, std::log(6.0)},
      {"2 Exp", {two, Op("Exp")}, std::exp(2.0)},
      {"100 Log", {Fn(funConstant, {100}), Op("Log")}, 2},
      {"2 Sin Cos", {two, Op("Sin"), Op("Cos")}, std::cos(std::sin(2.0))},
      {"2 Tan", {two, Op("Tan")}, std::tan(2.0)},
      {"2 3 2 * -", {two, three, two, Op("*"), Op("-")}, -4},
      {"inactive line skipped", {two, [] { auto r = Fn(funConstant, {7}); r.Active = false; return r; }(), three, Op("+")}, 5},
  };
  for (const TFormulaCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SetFormula(c.Lines);
    ExpectNear(Block(), Repeated(c.Want, 16), 1e-13);
    EXPECT_EQ(Gen.ComputeMessage(), "");
  }
}

struct TFaultCase {
  const char* Name;
  std::vector<TFuncSignalRecord> Lines;
  std::string Message;
  bool StaysPrepared;
};

TEST_F(SignalGeneratorTest, FormulaErrorsGiveZerosAndAMessage) {
  const auto sine = Fn(funSine, {1000, 0, 1});
  TFuncSignalRecord none = Op("+");
  none.OperType = opNone;
  const std::vector<TFaultCase> cases = {
      {"one operand", {sine, Op("+")}, "Invalid expression!", true},
      {"operator alone", {Op("Sin")}, "Invalid expression!", true},
      {"operator as operand", {sine, Op("Sin"), Op("+")}, "Invalid expression!", true},
      {"no operator", {sine, Fn(funRandGauss, {0, 1})}, "Invalid expression: Missing operator!", false},
      {"endless operator", {sine, sine, none}, "Expression stack size limit exceeded!", false},
      {"empty chirp sweep", {Fn(funChirp, {100, 0, 1, 0, 200, 1, 0.001})}, "Invalid expression!", true},
  };
  for (const TFaultCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SetFormula(c.Lines);
    EXPECT_EQ(Block(), Repeated(0, 16));
    EXPECT_EQ(Gen.ComputeMessage(), c.Message);
    EXPECT_EQ(Gen.Prepared(), c.StaysPrepared);
  }
  SetFormula({Fn(funConstant, {1})});
  Block();
  EXPECT_EQ(Gen.ComputeMessage(), "");
}

TEST_F(SignalGeneratorTest, PreparationFailuresLeaveTheUpdate) {
  SetFormula(std::vector<TFuncSignalRecord>(22, Fn(funConstant, {1})));
  EXPECT_EQ(MessageOf([&] { Gen.Pull(); }), "Gen: Max stack size = 21!");
  SetFormula({Fn(funConstant, {1})});
  Gen.SetLength(0);
  EXPECT_EQ(MessageOf([&] { Gen.Pull(); }), "Gen: Length = 0");
  Gen.SetLength(16);
  Gen.SetSamplingFrequency(0);
  Gen.SetPrepared(false);
  EXPECT_EQ(MessageOf([&] { Gen.Pull(); }), "Gen: SamplingFrequency = 0");
  Gen.SetSamplingFrequency(8000);
  Gen.Inputs()->Add();
  SetFormula({Fn(funInput1)});
  EXPECT_EQ(MessageOf([&] { Gen.Pull(); }), "Gen: i > Inputs.Count-1");
  EXPECT_FALSE(Gen.Prepared());
}

// ---- Inputs ----

TEST_F(SignalGeneratorTest, InputLinesUseTheInputLength) {
  TSignal in(nullptr);
  in.SetUsesInputs(false);
  in.Data()->SetIt(false, {1, 2, 3, 4, 5});
  in.SetSamplingFrequency(8000);
  Gen.Inputs()->Add()->SetInput(&in);
  SetFormula({Fn(funInput0), Fn(funConstant, {10}), Op("+")});
  EXPECT_EQ(Block(), std::vector<double>({11, 12, 13, 14, 15}));
  EXPECT_TRUE(Gen.UsesInputs());
}

// A shorter last block of the input (as a reader delivers it) keeps the formula running: the sine
// goes on from where it was. Reference: sin(2 pi 1000 k / 8000) = sin(pi k / 4), k = 0 .. 7.
TEST_F(SignalGeneratorTest, NewInputLengthKeepsTheLinesRunning) {
  TSignal in(nullptr);
  in.SetUsesInputs(false);
  in.SetSamplingFrequency(8000);
  Gen.Inputs()->Add()->SetInput(&in);
  SetFormula({Fn(funInput0), Fn(funSine, {1000, 0, 1}), Op("+")});
  std::vector<double> want(8);
  for (int k = 0; k < 8; ++k) want[k] = 10 * k + std::sin(std::numbers::pi * k / 4);
  in.Data()->SetIt(false, {0, 10, 20, 30, 40});
  ExpectNear(Block(), Slice(want, 0, 5), 1e-12);
  in.Data()->SetIt(false, {50, 60, 70});
  ExpectNear(Block(), Slice(want, 5, 3), 1e-12);
  EXPECT_EQ(Gen.ComputeMessage(), "");
  EXPECT_EQ(Gen.Length(), 3);
}

// The same for a new Length of a generator without inputs: sin(pi k / 4), k = 16 .. 23.
TEST_F(SignalGeneratorTest, NewLengthKeepsTheLinesRunning) {
  SetFormula({Fn(funSine, {1000, 0, 1})});
  Block();
  Gen.SetLength(8);
  std::vector<double> want(8);
  for (int k = 0; k < 8; ++k) want[k] = std::sin(std::numbers::pi * (16 + k) / 4);
  ExpectNear(Block(), want, 1e-12);
}

// Closed forms in continuous time: after a block of n samples at fs1 the lines stand at t1 = n/fs1,
// and sample k of the next block lies at t1 + k/fs2. A sine is sin(2 pi f t + phase), a triangle
// (asymmetry 0) falls from 1 at phase 0 to -1 at pi and rises back, a square wave is high while
// (360 f t + phase) mod 360 < 180.
double Triangle(double Theta) {
  const double w = Theta - 2 * std::numbers::pi * std::floor(Theta / (2 * std::numbers::pi));
  return w < std::numbers::pi ? 1 - 2 * w / std::numbers::pi : -1 + 2 * (w - std::numbers::pi) / std::numbers::pi;
}

// A new sampling frequency reaches the running lines at the next block, each going on from where it
// stood. (The lines used to keep the step of the old rate until prepared again: at twice the rate a
// 1000 Hz line played 500 Hz.)
TEST_F(SignalGeneratorTest, NewSamplingFrequencyRetunesTheRunningLines) {
  const double f = 1000, phase = 30, fs1 = 8000, fs2 = 16000;
  const int n = 12;
  Gen.SetLength(n);
  for (TFuncSignalType func : {funSine, funTriangle, funSquare}) {
    SCOPED_TRACE(FuncToString(func));
    Gen.SetSamplingFrequency(fs1);
    SetFormula({Fn(func, {f, phase, 1, 0})});
    Block();
    Gen.SetSamplingFrequency(fs2);
    const std::vector<double> y = Block();
    for (int k = 0; k < n; ++k) {
      const double t = n / fs1 + k / fs2;
      const double theta = 2 * std::numbers::pi * f * t + phase * std::numbers::pi / 180;
      double want = std::sin(theta);
      if (func == funTriangle) want = Triangle(theta);
      if (func == funSquare) want = std::fmod(360 * f * t + phase, 360) < 180 ? 1 : -1;
      EXPECT_NEAR(y[k], want, 1e-9) << "sample " << k;
    }
  }
}

// New parameters of a line take effect at the next block; a tone goes on from the phase it reached
// (moved by a change of its phase parameter), a line of another function starts afresh.
TEST_F(SignalGeneratorTest, NewLineParametersTakeEffectAtTheNextBlock) {
  SetFormula({Fn(funSine, {1000, 0, 1})});
  Block();  // 16 samples: the sine stands at 2 pi * 2 = 4 pi
  TFuncSignalRecord& line = Gen.Sounds()->Template()->Items(0);
  line.Params = {2000, 90, 3};
  std::vector<double> want(16);
  for (int k = 0; k < 16; ++k) want[k] = 3 * std::sin(4 * std::numbers::pi + std::numbers::pi / 2 + std::numbers::pi * k / 2);
  ExpectNear(Block(), want, 1e-12);
  line.FuncType = funConstant;
  line.Params = {2.5};
  EXPECT_EQ(Block(), Repeated(2.5, 16));
  EXPECT_TRUE(Gen.Prepared());
}

// What the header says of the line functions, checked against closed forms.
TEST_F(SignalGeneratorTest, LineFunctionsAsTheHeaderDescribesThem) {
  // The unit impulse is Length/2 at the start of every block, Continuous or not.
  Gen.SetLength(10);
  SetFormula({Fn(funUnitImpulse, {}, true)});
  std::vector<double> unit(10, 0.0);
  unit[0] = 5;
  EXPECT_EQ(Block(), unit);
  EXPECT_EQ(Block(), unit);

  // A pulse train rises over Raise, stays at Amplt for High, falls over Fall and rests for Low: High
  // does not include the ramps. 1 ms each at 8000 Hz: 8 samples per part.
  Gen.SetLength(32);
  SetFormula({Fn(funImpulse, {0.001, 0.001, 0.001, 0.001, 1})});
  const std::vector<double> pulse = Block();
  for (int k = 0; k < 8; ++k) {
    EXPECT_NEAR(pulse[k], k / 8.0, 1e-12) << k;
    EXPECT_NEAR(pulse[8 + k], 1, 1e-12) << k;
    EXPECT_NEAR(pulse[16 + k], 1 - k / 8.0, 1e-12) << k;
    EXPECT_NEAR(pulse[24 + k], 0, 1e-12) << k;
  }

  // The square wave has no duty: half a period high, half low, whatever DC.
  SetFormula({Fn(funSquare, {500, 0, 1, 0.5})});
  const std::vector<double> square = Block();
  for (int k = 0; k < 32; ++k) EXPECT_EQ(square[k], k % 16 < 8 ? 1.5 : -0.5) << k;

  // A chirp's Duty is a fraction of the block: Duty 1 (or 0) sweeps once per block and starts again
  // with the next one; Duty 0.25 sweeps four times in a block of 32.
  SetFormula({Fn(funChirp, {100, 0, 1, 0, 2000, 1, 1})});
  const std::vector<double> first = Block();
  EXPECT_EQ(Block(), first);
  SetFormula({Fn(funChirp, {100, 0, 1, 0, 2000, 1, 0.25})});
  const std::vector<double> quarter = Block();
  for (int k = 0; k < 8; ++k) EXPECT_EQ(quarter[8 + k], quarter[k]) << k;

  // A real sine above half the sampling frequency plays its folded frequency with its own phase:
  // 6000 Hz at 8000 Hz gives sin(2 pi 2000 t), where sampling sin(2 pi 6000 t) gives -sin(2 pi 2000 t).
  SetFormula({Fn(funSine, {6000, 0, 1})});
  const std::vector<double> folded = Block();
  for (int k = 0; k < 32; ++k) {
    EXPECT_NEAR(folded[k], std::sin(2 * std::numbers::pi * 2000 * k / 8000), 1e-12) << k;
    EXPECT_NEAR(folded[k], -std::sin(2 * std::numbers::pi * 6000 * k / 8000), 1e-12) << k;
  }
}

// ---- Line templates ----

TEST_F(SignalGeneratorTest, ThreeLinesStreamAs304Bytes) {
  TFuncSignalList list;
  list.Add(Fn(funSine, {1000, 90, 1, 0, 0, 0, -7.5}, true, true));
  list.Add(Fn(funRandGauss, {0, 1}, false));
  list.Add(Op("*"));
  TMemoryStream m;
  list.SaveToStream(m);
  const std::string bytes = Contents(m);
  ASSERT_EQ(bytes.size(), 304u);
  EXPECT_EQ(bytes.substr(0, 71), std::string(71, '\0'));
  EXPECT_EQ(bytes.substr(71, 4), Bytes<int32_t>(3));
  EXPECT_EQ(bytes[75], '\0');
  const std::string sine = bytes.substr(76, 76);
  EXPECT_EQ(sine.substr(0, 5), std::string("\1\0\0\0\1", 5));
  EXPECT_EQ(sine.substr(5, 8), Bytes(1000.0));
  EXPECT_EQ(sine.substr(13, 8), Bytes(90.0));
  EXPECT_EQ(sine.substr(53, 8), Bytes(-7.5));
  EXPECT_EQ(sine[61], '\1');
  EXPECT_EQ(bytes.substr(228, 5), std::string("\1\1\0\2\0", 5));

  TFuncSignalList back;
  m.SetPosition(0);
  back.LoadFromStream(m);
  ASSERT_EQ(back.Count(), 3);
  EXPECT_EQ(back.Items(0).Params[6], -7.5);
  EXPECT_TRUE(back.Items(0).Complex);
  EXPECT_FALSE(back.Items(1).Continuous);
  EXPECT_EQ(back.Items(2).OperType, opMul);
}

TEST_F(SignalGeneratorTest, DamagedLineStreamsChangeNothing) {
  TFuncSignalList list;
  list.Add(Fn(funConstant, {1}));
  for (int32_t count : {-1, 2}) {
    SCOPED_TRACE(count);
    TMemoryStream m;
    std::string image(2 * 76, '\0');
    std::memcpy(image.data() + 71, &count, 4);
    image[76 + 2] = static_cast<char>(200);  // no function has this ordinal
    m.WriteBuffer(image.data(), static_cast<int>(image.size()));
    m.SetPosition(0);
    EXPECT_EQ(MessageOf([&] { list.LoadFromStream(m); }), "Invalid stream format");
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Items(0).FuncType, funConstant);
  }
  TMemoryStream m;
  std::string image(2 * 76, '\0');
  image[71] = 1;
  image[76 + 2] = static_cast<char>(200);
  image[76 + 3] = static_cast<char>(200);
  m.WriteBuffer(image.data(), static_cast<int>(image.size()));
  m.SetPosition(0);
  list.LoadFromStream(m);
  EXPECT_EQ(list.Items(0).FuncType, funNone);
  EXPECT_EQ(list.Items(0).OperType, opNone);
  EXPECT_EQ(MessageOf([&] { list.SetItems(0, Op("+")); }), "Operation not supported");
  EXPECT_EQ(MessageOf([&] { Gen.Sounds()->SetTemplate(nullptr); }), "Operation not supported!");
}

TEST_F(SignalGeneratorTest, GeneratorStreamCarriesItsFormulas) {
  SetFormula({Fn(funConstant, {2}), Fn(funConstant, {3}), Op("*")});
  Gen.SetPhaseUnits(puDeg);
  TMemoryStream m;
  Gen.SaveToStream(m);
  TSignalGenerator copy(nullptr);
  m.SetPosition(0);
  copy.LoadFromStream(m);
  EXPECT_EQ(copy.Sounds()->Templates()->Count(), 1);
  EXPECT_EQ(copy.PhaseUnits(), puDeg);
  copy.Pull();
  EXPECT_EQ(RealOf(*copy.Data()), Repeated(6, 16));
  EXPECT_EQ(copy.EditorClass(), "TSignalGenForm");
}

// ---- Vocabulary and list ----

TEST(SignalGeneratorText, CaptionsConvertBothWays) {
  const std::vector<std::pair<TFuncSignalType, std::string>> funcs = {
      {funSine, "Sine"},     {funImpulse, "Impulse"}, {funUnitImpulse, "Unit impulse"}, {funTriangle, "Triangle"},
      {funSquare, "Square"}, {funRandGauss, "RandGauss"}, {funRandUniform, "RandUniform"}, {funChirp, "Chirp"},
      {funConstant, "Constant"}, {funInput0, "Input 0"}, {funInput7, "Input 7"}};
  for (const auto& [f, text] : funcs) {
    EXPECT_EQ(FuncToString(f), text);
    EXPECT_EQ(StringToFunc(text), f);
  }
  EXPECT_EQ(StringToFunc("UNIT IMPULSE"), funUnitImpulse);
  EXPECT_EQ(StringToFunc("noise"), funNone);
  EXPECT_EQ(FuncToString(funNone), "Unrecognized");
  const std::vector<std::string> ops = {"+", "-", "*", "/", "Sin", "Cos", "Tan", "Exp", "Ln", "Log"};
  for (size_t i = 0; i < ops.size(); ++i) {
    EXPECT_EQ(OpToString(static_cast<TOperSignalType>(i)), ops[i]);
    EXPECT_EQ(StringToOp(ops[i]), static_cast<TOperSignalType>(i));
  }
  EXPECT_EQ(StringToOp("LN"), opLn);
  EXPECT_EQ(StringToOp("^"), opNone);
  EXPECT_EQ(OpToString(opNone), "Unrecognized");
}

TEST(SignalGeneratorList, ItemsAreGeneratorsOwnedByTheList) {
  TSignalGeneratorList list(nullptr);
  list.SetCount(2);
  EXPECT_EQ(list[1]->ClassName(), "TSignalGenerator");
  EXPECT_EQ(MessageOf([&] { list.SetItems(0, nullptr); }), "Operation not supported!");
  ASSERT_NE(GetClass("TSignalGenerator"), nullptr);
}
