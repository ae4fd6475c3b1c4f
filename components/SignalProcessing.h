#pragma once
// Unit SignalProcessing, the processing components: an umbrella over one header per family.
//   SignalFilter.h     TSignalFilter, its band templates and TSignalFilterList
//   SignalGenerator.h  TSignalGenerator, its formula lines and templates, TSignalGeneratorList

#include "components/SignalFilter.h"
#include "components/SignalGenerator.h"
