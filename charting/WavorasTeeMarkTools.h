#pragma once
// Unit WavorasTee, its mark tools: chart tools that mark peaks of a spectrum and extrema of a signal
// with the mouse. A plain move previews, in a second series (the mark series), the mark the mouse
// is nearest to; a click (a left release where the button went down) adds it to the bound
// component's own Marks, or removes a marked one; a double click clears them. The marks that count
// are those of the component; the mark series and CursorMarks are a view rebuilt on every move and
// every drawing.
//
// The bound component is the input of the chart's collection item at the position of the tool's
// Series in the chart's series list.
//
// Choices:
// - The tools act only while Series and MarkSeries both sit on the tool's chart; a bound component
//   of length 0 (or with complex amplitudes or samples, which have no peaks to climb) is ignored.
// - A mark is shown, and taken into CursorMarks, only where its position and value are finite, so
//   CursorMarks and the mark series' points always match index for index. After a move both are
//   sorted by position (the series is refilled in that order), and the labels alternate between
//   the first and the second row under the axis.
// - Marks stay inside the spectrum: a frequency counts when BandWidthL <= F and its bin lies
//   inside Amplt (F below BandWidthH), so the estimates never read past the last bin.
// - A phase of a spectrum that keeps none (pmIgnore) reads 0.
// - Nothing escapes a mouse handler: a refused action (a peak filter the spectrum does not
//   support, say) is shown through the message seam and leaves the marks as they were.
// - Before a drawing, the preview follows new data at the last mouse position over the chart
//   (mapped with the axes in force, also right after a zoom); before the first move and after the
//   mouse left the chart the drawing only shows the component's marks.
// - The spectrum tool starts its climb to a peak at the largest bin within 3 pixels of the mouse,
//   so that a pointer beside a tone one or two pixels wide marks the tone, not the noise next to it
//   (free style takes the bin under the mouse).
// - AddCursorMark takes a frequency as already shown when a point of the mark series has exactly
//   that position.

#include "components/WavorasSignal.h"
#include "components/WavorasSpectrum.h"
#include "components/WavorasStores.h"
#include "charting/WavorasTeeRegistration.h"
#include "platform/chart/Tools.h"

#include <functional>
#include <string>

class TSignalChart;
class TSpectrumChart;

// The base of the mark tools: the mark series, the marks shown, the cursor state and the mouse
// dispatch. Published: CursorActive (true), MarkSeries, DoubleClickClear (true)
class TCursorMarkTool : public TTeeCustomToolSeries {
  ZUNDRA_CLASS(TCursorMarkTool, TTeeCustomToolSeries)
public:
  explicit TCursorMarkTool(TComponent* AOwner);
  ~TCursorMarkTool() override;

  // Off: the mouse only moves the cursor position (no previews, no marking).
  bool CursorActive() const { return FCursorActive; }
  void SetCursorActive(bool Value);
  TChartSeries* MarkSeries() const { return FMarkSeries; }
  // Unhooks the previous mark series' mark texts, hooks Value's to GetMarkText, shows Value's marks
  // (the texts GetMarkText gives, beside its points) and asks Value for free notification (its
  // deletion sets MarkSeries to nullptr).
  virtual void SetMarkSeries(TChartSeries* Value);
  // A left double click clears all marks.
  bool DoubleClickClear() const { return FDoubleClickClear; }
  void SetDoubleClickClear(bool Value) { FDoubleClickClear = Value; }
  // The marks now shown in the mark series, in point order.
  const TMarkList& CursorMarks() const { return FCursorMarks; }
  // The mark under the mouse.
  const TMarkRecord& CursorMark() const { return FCursorMark; }

  // The cursor position while CursorActive is off: axis values, and pixels (-1: not set).
  double CursorX() const { return FCursorX; }
  double CursorY() const { return FCursorY; }
  int CursorPixelX() const { return FCursorPixelX; }
  int CursorPixelY() const { return FCursorPixelY; }
  // The cursor values at pixels (X, Y) of the series' axes.
  void SetCursorFromPixels(int X, int Y);
  // Unset pixels become the centres of the series' axes (values from them); set ones follow the values.
  void UpdateCursorPixels();

  // Puts a line separator before the title of the series' horizontal axis (room for two rows of
  // labels) and sizes the title 2.5 title lines; RestoreAxisTitle takes it out again.
  void ShiftAxisTitle();
  void RestoreAxisTitle();

  // Records the shift state and position of a press.
  virtual void CursorMouseDown(TShiftState Shift, int X, int Y);
  virtual void CursorMouseMove(TShiftState Shift, int X, int Y) = 0;
  virtual void CursorMouseUp(TMouseButton Button, int X, int Y) = 0;
  // Replaces MarkText of point ValueIndex of the mark series while it is one of CursorMarks.
  virtual void GetMarkText(TChartSeries* Sender, int ValueIndex, std::string& MarkText) = 0;

  // Press, move and release reach the Cursor* operations while Series and MarkSeries are set;
  // nothing raised inside escapes (it is shown through the message seam).
  void ChartMouseEvent(TChartMouseEvent Kind, TMouseButton Button, TShiftState Shift, int X, int Y) override;
  // The mouse left the chart: the preview goes, the marks stay.
  void ChartMouseLeave() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

protected:
  // Series and MarkSeries are set and sit on the tool's chart.
  bool SeriesReady() const;
  // The position of Series in the chart's series list (-1 when it is not there): the index of the
  // collection item whose input is the bound component.
  int SeriesPosition() const;
  // The last release was at the press position.
  bool IsClick(int X, int Y) const { return X == FPressX && Y == FPressY; }
  bool PressWasDouble() const { return FPressShift.Contains(ssDouble); }
  // The last mouse position over the chart (false before the first move).
  bool LastMouse(int& X, int& Y) const;
  // Sorts CursorMarks by Key and refills the mark series in that order: labels Format of the key,
  // on the second row for every other mark.
  void ShowSorted(TSortType Key, const std::string& Format);
  // Refills the mark series and CursorMarks from Marks in their order, labelled as ShowSorted says.
  void ShowMarks(const TMarkList& Marks, TSortType Key, const std::string& Format);
  // Appends Mark to the mark series with label Text unless a coordinate is NaN or infinite;
  // answers whether it did.
  virtual bool AddMarkPoint(const TMarkRecord& Mark, const std::string& Text) = 0;
  // The label of mark I shown at Position: on the second row when I is odd.
  static std::string RowLabel(int I, double Position, const std::string& Format);
  // Runs F; an exception is shown through the message seam (the tool stays usable).
  static void Guard(const std::function<void()>& F);

  TMarkList FCursorMarks;
  TMarkRecord FCursorMark{};

private:
  void UnhookMarkSeries();

  bool FCursorActive = true;
  bool FDoubleClickClear = true;
  TChartSeries* FMarkSeries = nullptr;
  TShiftState FPressShift;
  int FPressX = -1;
  int FPressY = -1;
  int FMouseX = -1;
  int FMouseY = -1;
  double FCursorX = 0;
  double FCursorY = 0;
  int FCursorPixelX = -1;
  int FCursorPixelY = -1;
};

ZUNDRA_ENUM(TSpectrumMarkMode, mmSingle, mmHarmonic, mmSideBand, mmModes, mmFreeStyle)
ZUNDRA_ENUM(TSpectrumMarkType, mtAmplt, mtPhase, mtAmpltPhase)

// Marks peaks of the spectrum bound to its series on a TSpectrumChart: the peak nearest to the
// mouse, its harmonics (mmHarmonic), the side bands of a carrier chosen by a first click
// (mmSideBand), the modes around a carrier (mmModes), or the bin under the mouse (mmFreeStyle).
// Published, after Active and Series: CursorActive, MarkSeries, DoubleClickClear, PeakFilterMode
// (false), MarkMode (mmSingle), MarkType (mtAmplt), AmpltFormat, PhaseFormat, FreqFormat ("0.00#"
// each), LabelHeaders (true), PeakZoomBand (false)
class TSpectrumMarkTool : public TCursorMarkTool {
  ZUNDRA_CLASS(TSpectrumMarkTool, TCursorMarkTool)
public:
  explicit TSpectrumMarkTool(TComponent* AOwner);

  // A clicked peak is filtered out of the analyzed signal at once and not kept as a mark.
  bool PeakFilterMode() const { return FPeakFilterMode; }
  void SetPeakFilterMode(bool Value) { FPeakFilterMode = Value; }
  TSpectrumMarkMode MarkMode() const { return FMarkMode; }
  void SetMarkMode(TSpectrumMarkMode Value) { FMarkMode = Value; }
  // What the mark texts show on an amplitude chart.
  TSpectrumMarkType MarkType() const { return FMarkType; }
  void SetMarkType(TSpectrumMarkType Value);
  const std::string& AmpltFormat() const { return FAmpltFormat; }
  void SetAmpltFormat(const std::string& Value);
  const std::string& PhaseFormat() const { return FPhaseFormat; }
  void SetPhaseFormat(const std::string& Value);
  const std::string& FreqFormat() const { return FFreqFormat; }
  void SetFreqFormat(const std::string& Value);
  // "A=" and "P=" before the values in the texts of mtPhase and mtAmpltPhase.
  bool LabelHeaders() const { return FLabelHeaders; }
  void SetLabelHeaders(bool Value);
  // After each drawing the peak search band of a bound analyzer follows the visible frequencies.
  bool PeakZoomBand() const { return FPeakZoomBand; }
  void SetPeakZoomBand(bool Value) { FPeakZoomBand = Value; }
  // The carrier chosen by the first click of mmSideBand and mmModes; -1 for none.
  double Carrier() const { return FCarrier; }

  // Accepts nullptr or a TSpectrumChart; raises "TSpectrumChart type required!" otherwise.
  void SetParentChart(TChart* Value) override;
  // The spectrum bound to Series, nullptr for none.
  TSpectrum* BoundSpectrum() const;

  // Shows the spectrum's marks (sorted by frequency) in the mark series and CursorMarks.
  virtual void RedrawMarks(TSpectrum* Spectrum);
  // Previews a mark at F (amplitude and phase estimated there) unless it is shown already.
  virtual void AddCursorMark(TSpectrum* Spectrum, double Freq);
  // Adds a mark at CursorMark's frequency to the spectrum's Marks (filtering it instead with
  // PeakFilterMode) or, with AllowRemove, removes the mark that has that frequency exactly.
  virtual void TogglePeakMark(TSpectrum* Spectrum, bool AllowRemove);
  // Empties the bound spectrum's Marks, the mark series and CursorMarks; forgets the carrier.
  void ClearPeaks();
  // Filters every marked peak out of the bound spectrum's input, ClearPeaks, then updates it.
  // Raises what the spectrum's FilterPeak raises ("Peak filter method not supported!").
  void FilterPeaks();

  void CursorMouseMove(TShiftState Shift, int X, int Y) override;
  void CursorMouseUp(TMouseButton Button, int X, int Y) override;
  // Amplitude, phase or both (by MarkType and the chart's SpectrumPart) of CursorMarks[ValueIndex].
  void GetMarkText(TChartSeries* Sender, int ValueIndex, std::string& MarkText) override;
  // Before drawing: the preview follows new data (CursorActive) or the marks are redrawn. After
  // drawing: PeakZoomBand.
  void ChartEvent(TChartToolEvent Event) override;

  std::string Description() const override { return "Spectrum mark cursor"; }
  std::string EditorClass() const override { return "TSpectrumMarkToolEditor"; }

protected:
  bool AddMarkPoint(const TMarkRecord& Mark, const std::string& Text) override;

private:
  TSpectrumChart* Chart() const;
  // Whether frequency F lies inside Spectrum's bins.
  static bool InBand(const TSpectrum* Spectrum, double F);
  // Amplitude (in decibels for a logarithmic analyzer) and phase at F.
  static double AmpltAt(TSpectrum* Spectrum, double F);
  static double PhaseAt(TSpectrum* Spectrum, double F);
  // TogglePeakMark at frequency F.
  void ToggleAt(TSpectrum* Spectrum, double F, bool AllowRemove);
  void AfterMarkPeak();

  bool FPeakFilterMode = false;
  TSpectrumMarkMode FMarkMode = mmSingle;
  TSpectrumMarkType FMarkType = mtAmplt;
  std::string FAmpltFormat = "0.00#";
  std::string FPhaseFormat = "0.00#";
  std::string FFreqFormat = "0.00#";
  bool FLabelHeaders = true;
  bool FPeakZoomBand = false;
  double FCarrier = -1;
};

ZUNDRA_ENUM(TSignalMarkMode, tmMaximum, tmMinimum, tmZeroCrossing, tmFreeStyle)

// Marks the maximum, minimum or zero crossing nearest to the mouse (or the sample under it) of the
// signal bound to its series on a TSignalChart.
// Published, after Active and Series: CursorActive, MarkSeries, DoubleClickClear, AmpltFormat,
// TimeFormat ("0.00#" each), MarkMode (tmMaximum)
class TSignalMarkTool : public TCursorMarkTool {
  ZUNDRA_CLASS(TSignalMarkTool, TCursorMarkTool)
public:
  explicit TSignalMarkTool(TComponent* AOwner);

  const std::string& AmpltFormat() const { return FAmpltFormat; }
  void SetAmpltFormat(const std::string& Value);
  const std::string& TimeFormat() const { return FTimeFormat; }
  void SetTimeFormat(const std::string& Value);
  TSignalMarkMode MarkMode() const { return FMarkMode; }
  void SetMarkMode(TSignalMarkMode Value) { FMarkMode = Value; }

  // Accepts nullptr or a TSignalChart; raises "TSignalChart type required!" otherwise.
  void SetParentChart(TChart* Value) override;
  // The signal bound to Series, nullptr for none.
  TSignal* BoundSignal() const;

  // Shows the signal's marks (sorted by time) in the mark series and CursorMarks.
  void RedrawMarks(TSignal* Signal);
  // Adds CursorMark to the signal's Marks when 0 < time < SamplingTime, or with AllowRemove
  // removes the mark that has its time exactly.
  void ToggleMark(TSignal* Signal, bool AllowRemove);
  // Previews CursorMark when 0 <= time < SamplingTime and no point shows that time yet.
  void ShowCursorMark();
  // Empties the bound signal's Marks, the mark series and CursorMarks.
  void ClearMarks();

  void CursorMouseMove(TShiftState Shift, int X, int Y) override;
  void CursorMouseUp(TMouseButton Button, int X, int Y) override;
  // The amplitude of CursorMarks[ValueIndex].
  void GetMarkText(TChartSeries* Sender, int ValueIndex, std::string& MarkText) override;
  void ChartEvent(TChartToolEvent Event) override;

  std::string Description() const override { return "Signal mark cursor"; }
  std::string EditorClass() const override { return "TSignalMarkToolEditor"; }

protected:
  bool AddMarkPoint(const TMarkRecord& Mark, const std::string& Text) override;

private:
  std::string FAmpltFormat = "0.00#";
  std::string FTimeFormat = "0.00#";
  TSignalMarkMode FMarkMode = tmMaximum;
};
