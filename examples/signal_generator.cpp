// Signal generator: a formula of three lines, 0.5 + a 1 kHz sine, computed block by block.
//
// A formula is postfix: the function lines "Sine" (1000 Hz, phase 0 degrees, amplitude 1) and
// "Constant" (0.5) each fill a block, the operator line "+" adds the two blocks before it. At 8 kHz
// a period is 8 samples, so the first block of 8 shows one period on the offset.

#include "components/SignalGenerator.h"

#include <cstdio>

namespace {

// An active line: a function with its parameters p0, p1, .. or an operator.
TFuncSignalRecord Function(TFuncSignalType F, std::initializer_list<double> P) {
  TFuncSignalRecord r;
  r.Active = true;
  r.OpType = optFunction;
  r.FuncType = F;
  r.Continuous = true;  // the tone goes on from block to block
  int k = 0;
  for (double p : P) r.Params[static_cast<size_t>(k++)] = p;
  return r;
}

TFuncSignalRecord Operator(TOperSignalType Op) {
  TFuncSignalRecord r;
  r.Active = true;
  r.OpType = optOperator;
  r.OperType = Op;
  return r;
}

}  // namespace

int main() {
  // 1. The generator: 8 samples a block at 8 kHz.
  TSignalGenerator generator(nullptr);
  generator.SetSamplingFrequency(8000);
  generator.SetLength(8);

  // 2. The formula, as a named template of Sounds.
  generator.Sounds()->AddTemplate("Offset sine");
  generator.Sounds()->Template()->Add(Function(funSine, {1000, 0, 1}));  // Freq (Hz), Phase (deg), Amplt
  generator.Sounds()->Template()->Add(Function(funConstant, {0.5}));     // Re
  generator.Sounds()->Template()->Add(Operator(opAdd));

  // 3. One block.
  generator.Update();
  for (int i = 0; i < generator.Length(); ++i) std::printf("%.2f ", generator.Data()->Values()[i]);
  std::printf("\n");
  return 0;
}
