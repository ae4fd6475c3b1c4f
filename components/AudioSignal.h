#pragma once
// Unit AudioSignal: one header per family.
//   SignalTimer.h   TSignalTimer, the periodic timer that pulls chains at a fixed rate

#include "components/SignalTimer.h"
