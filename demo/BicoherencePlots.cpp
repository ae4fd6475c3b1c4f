/*
 * Shared steps of the bicoherence demos. AverageFile chooses single lines (UseLineRamp) or the
 * whole plane, restarts the averaging, pulls every remaining block through PullWithProgress, and
 * then updates the bispectrum. ShowBicoherenceGrid then draws the result as a colour grid. Rewind
 * should be called first so the file is read again from its first frame.
 */
#include "demo/BicoherencePlots.h"

#include "charting/ZundraGridSeries.h"
#include "components/BiSpectrumAnalyzer.h"
#include "components/SignalRead.h"
#include "core/ScalarMath.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

namespace {
constexpr bool Flip = true;  // GetFullSpectrum: rows reversed, the line at 0 Hz in the last row
}  // namespace

TWaitCursor::TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
TWaitCursor::~TWaitCursor() { QApplication::restoreOverrideCursor(); }

QLabel* AddProgressLabel(TDemoForm& Form, const std::string& Text) {
  auto* label = new QLabel(QString::fromStdString(Text), Form.BottomPanel);
  label->setObjectName("ProgressLabel");
  auto* bar = static_cast<QHBoxLayout*>(Form.BottomPanel->layout());
  // Inserting at count() - 1 places the label just ahead of the bar's last item rather than after
  // it.
  bar->insertWidget(bar->count() - 1, label);
  return label;
}

void PullWithProgress(TBiSpectrumAnalyzer& Analyzer, const TSignalRead& Reader, QLabel& Label, QWidget& Window) {
  while (Analyzer.Pull()) {
    const int frames = Reader.MaxFrames();
    // Example: frame 13 of 26 shows 50. The min keeps a frame number past the count at 100, and a
    // reader with no frames also reads 100 instead of dividing by zero.
    const double percent = frames > 0 ? 100.0 * std::min(Reader.FrameNumber(), frames) / frames : 100.0;
    Label.setText(QString::fromStdString("Progress: " + FormatSample("0", percent) + " [%]"));
    // repaint paints at once, so the label updates while this loop still holds control.
    Window.repaint();
  }
}

void UseLineRamp(TBiAnalyzer& Bi, int Count, double First, double Step) {
  Bi.SetSingleLinesOnly(true);
  TVec* lines = Bi.Lines();
  lines->SetLength(Count);
  // Each value comes from its index rather than a running sum, so no rounding builds up. Count 3,
  // First 10, Step 5 gives 10, 15, 20.
  for (int i = 0; i < Count; ++i) lines->SetValues(i, First + i * Step);
}

void Rewind(TSignalRead& Reader, double OverlappingPercent) {
  Reader.SetRecordPosition(0);
  Reader.SetOverlappingPercent(OverlappingPercent);
}

void AverageFile(TBiSpectrumAnalyzer& Analyzer, const TSignalRead& Reader, bool Lines, const TLineRamp& Ramp,
                 QLabel& Label, QWidget& Window) {
  if (Lines)
    UseLineRamp(*Analyzer.BiAnalyzer(), Ramp.Count, Ramp.First, Ramp.Step);
  else
    Analyzer.BiAnalyzer()->SetSingleLinesOnly(false);
  // Restarting before the pulls keeps blocks from an earlier run out of the new average.
  Analyzer.ResetAveraging();
  PullWithProgress(Analyzer, Reader, Label, Window);
  Analyzer.BiAnalyzer()->Update();
}

void UsePeakHold(TChart& Chart) {
  if (auto* scale = Chart.FindTool<TAxisScaleTool>()) scale->SetAxisScaleMode(amPeakHold);
}

void ShowBicoherenceGrid(TBiSpectrumAnalyzer& Analyzer, TZundra& M, TZundraGridSeries& Series) {
  Analyzer.BiAnalyzer()->GetFullSpectrum(&M, Flip);
  ClearFPU();
  Series.Clear();
  Series.SetTopColor(0xFF0000);  // RGB(0, 0, 255)
  Series.SetBottomColor(clWhite);
  // The test form's destructor detaches the matrix with SetMatrix(nullptr) before its own matrix
  // is freed.
  Series.SetMatrix(&M);
  Series.UpdatePalette();
  Series.Repaint();
}
