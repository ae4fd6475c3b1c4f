#pragma once
// Unit SignalProcessing, the processing components: an umbrella over one header per family.
//   SignalFilter.h  TSignalFilter, its band templates and TSignalFilterList

#include "components/SignalFilter.h"
