#pragma once
// Formula lines of the signal generator, made in one call for the tests.

#include "components/SignalGenerator.h"

#include <string>
#include <vector>

// An active function line with parameters p0.. (the rest 0).
inline TFuncSignalRecord Fn(TFuncSignalType Func, std::vector<double> P = {}, bool Continuous = true,
                            bool Complex = false) {
  TFuncSignalRecord r;
  r.Active = true;
  r.OpType = optFunction;
  r.FuncType = Func;
  r.Complex = Complex;
  r.Continuous = Continuous;
  for (size_t k = 0; k < P.size(); ++k) r.Params[k] = P[k];
  return r;
}

// An active operator line from its caption ("+", "Ln", ...).
inline TFuncSignalRecord Op(const std::string& Caption) {
  TFuncSignalRecord r;
  r.Active = true;
  r.OpType = optOperator;
  r.OperType = StringToOp(Caption);
  return r;
}
