#pragma once
// Unit SignalProcessing, the processing components: an umbrella over one header per family.
//   SignalFilter.h     TSignalFilter, its band templates and TSignalFilterList
//   SignalGenerator.h  TSignalGenerator, its formula lines and templates, TSignalGeneratorList
//   SignalMultiRate.h  TSignalMultiRate, TSignalInterpolator, TSignalDecimator, TSignalDemodulator
//   SignalRouting.h    TSignalMux, TSignalDemux, TSignalIncBuffer, TSignalDecBuffer, TSignalBuffer

#include "components/SignalFilter.h"
#include "components/SignalGenerator.h"
#include "components/SignalMultiRate.h"
#include "components/SignalRouting.h"
