#pragma once
// Unit SignalProcessing, the processing components: an umbrella over one header per family.
//   SignalFilter.h     TSignalFilter, its band templates and TSignalFilterList
//   SignalMultiRate.h  TSignalMultiRate, TSignalInterpolator, TSignalDecimator, TSignalDemodulator
//   SignalRouting.h    TSignalMux, TSignalDemux, TSignalIncBuffer, TSignalDecBuffer, TSignalBuffer

#include "components/SignalFilter.h"
#include "components/SignalMultiRate.h"
#include "components/SignalRouting.h"
