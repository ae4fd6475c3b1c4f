#pragma once
// What the live analysis demos (cross spectrum, bicoherence, phase scope, Lissajous) share: the
// stereo recorder, the monitor signals the timer fills, the polar charts of the two scopes and the
// polar view of a complex block.

#include "demo/LiveDemo.h"

class QWidget;
class TChart;
class TPolarSeries;
class TSignal;
class TSignalIn;
class TVec;

// A stereo recorder of Fs samples a second in buffers of BufferSize bytes (0: the default), with
// UsesInputs off: the monitor copies from it, no chain is pulled.
TSignalIn* NewStereoInput(TComponent* Owner, double Fs, int BufferSize);

// A signal filled by the monitor: Length real zeros, UsesInputs off, Fs samples a second.
TSignal* NewMonitorSignal(TComponent* Owner, const char* Name, int Length, double Fs);

// A chart of the chart layer titled Title on Parent (the caller places it), with one polar series (circled, a
// spoke every 45 degrees) and ScaleTools axis scale tools in amPeakHold mode, margins 0 and spectrum
// data off, one per axis in the order left, bottom, right, top: the scope's scale only widens, so
// it does not jump with every block. The axes' own grids are off (the series draws a polar grid).
TPolarSeries* AddPolarChart(TComponent* Owner, QWidget* Parent, const char* Name, const std::string& Title,
                            int ScaleTools);

// The polar view of the complex block Z in Series: angle = phase in degrees + Rotation, radius =
// magnitude / the largest magnitude (a block of zeros is shown as it is, at the origin).
void ShowPolar(TVec* Z, double Rotation, TPolarSeries* Series);
