#pragma once
// What the bicoherence demos share: the progress of a long computation, the frequency lines of the
// single-line mode, and the bicoherence plane shown as a colour grid.

#include "demo/DemoForm.h"

class QLabel;
class TBiAnalyzer;
class TBiSpectrumAnalyzer;
class TSignalRead;
class TZundra;
class TZundraGridSeries;

// The hourglass cursor for the life of the object.
class TWaitCursor {
public:
  TWaitCursor();
  ~TWaitCursor();
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// A label at the end of the demo's tool bar.
QLabel* AddProgressLabel(TDemoForm& Form, const std::string& Text);

// Pulls Analyzer until it answers false. After every block Label shows "Progress: <p> [%]", p being
// Reader's frame over its frame count, and Window is repainted at once.
void PullWithProgress(TBiSpectrumAnalyzer& Analyzer, const TSignalRead& Reader, QLabel& Label, QWidget& Window);

// Single lines on, with Count lines at First, First + Step, First + 2 Step, ...
void UseLineRamp(TBiAnalyzer& Bi, int Count, double First, double Step);

// Evenly spaced frequency lines: Count lines from First in steps of Step.
struct TLineRamp {
  int Count;
  double First, Step;
};

// Reader at its first frame, with frames overlapping by OverlappingPercent.
void Rewind(TSignalRead& Reader, double OverlappingPercent);

// The bicoherence of the rest of the file: the lines of Ramp only (or the whole plane when Lines is
// off), the averaging restarted, every block pulled with its progress on Label, and the result
// computed.
void AverageFile(TBiSpectrumAnalyzer& Analyzer, const TSignalRead& Reader, bool Lines, const TLineRamp& Ramp,
                 QLabel& Label, QWidget& Window);

// The axis scale tool of Chart holds the largest range seen.
void UsePeakHold(TChart& Chart);

// The whole bicoherence plane of Analyzer into M (line 0 Hz in the bottom row) and M in Series:
// 0 in white, the largest value in blue.
void ShowBicoherenceGrid(TBiSpectrumAnalyzer& Analyzer, TZundra& M, TZundraGridSeries& Series);
