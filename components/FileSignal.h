#pragma once
// Unit FileSignal, signals bound to files: an umbrella over one header per family.
//   FileStorage.h  TFileFormat, SignalDialogFilter, TWavFormat, TFileStorage and the file layouts
//   SignalRead.h   TSignalRead, TFraming, TSignalReadList
//   SignalWrite.h  TSignalWrite, TSignalWriteList
//   SignalBrowse.h TSignalBrowse (on the progress dialog: link WavoraQt to use it)

#include "components/FileStorage.h"
#include "components/SignalRead.h"
#include "components/SignalWrite.h"
#include "components/SignalBrowse.h"
