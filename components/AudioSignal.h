#pragma once
// Unit AudioSignal: the sound-card components.
//   AudioSignalBase.h  TAudioSignal (format, buffer ring, running state, monitor), the trigger enums
//   SignalOut.h        TSignalOut, the player
//   SignalIn.h         TSignalIn, the recorder with its trigger
//   SignalTimer.h      TSignalTimer, the periodic timer that pulls chains at a fixed rate

#include "components/AudioSignalBase.h"
#include "components/SignalIn.h"
#include "components/SignalOut.h"
#include "components/SignalTimer.h"
