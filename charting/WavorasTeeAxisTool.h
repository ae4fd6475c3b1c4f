#pragma once
// Unit WavorasTee, its axis scale tool: sets the range of one chart axis before every drawing, from
// the range of the data the axis shows plus margins in percent, either afresh each time (amAuto)
// or as a peak hold that only widens (amPeakHold). For spectra the lower end can start at 0,
// except while the spectrum is in decibels. Only axis ends whose automatic flag is off are set, and
// none while the axis holds a range the user set by hand (TChartAxis::UserRange): the user's range
// wins over the tool's until an end is made automatic again.
//
// Choices:
// - The data range is the one the chart's automatic axis would take (0..1 without data).
// - Axis is not published: an axis belongs to its chart and is chosen in code or in the editor.

#include "charting/WavorasTeeRegistration.h"
#include "platform/chart/Tools.h"

ZUNDRA_ENUM(TAxisScaleMode, amNone, amPeakHold, amAuto)

// Published, after Active: UpperMargin (0), LowerMargin (0), AxisScaleMode (amNone), DataIsSpectrum (false)
class TAxisScaleTool : public TTeeCustomToolAxis {
  ZUNDRA_CLASS(TAxisScaleTool, TTeeCustomToolAxis)
public:
  // ResetScale.
  explicit TAxisScaleTool(TComponent* AOwner);

  // Percent of the data range added above the data (below it, or below 0 for a spectrum).
  int UpperMargin() const { return FUpperMargin; }
  void SetUpperMargin(int Value) { FUpperMargin = Value; }
  int LowerMargin() const { return FLowerMargin; }
  void SetLowerMargin(int Value) { FLowerMargin = Value; }
  TAxisScaleMode AxisScaleMode() const { return FAxisScaleMode; }
  void SetAxisScaleMode(TAxisScaleMode Value) { FAxisScaleMode = Value; }
  // The data is a spectrum: the lower end starts at 0 unless a mark tool's analyzer is logarithmic.
  bool DataIsSpectrum() const { return FDataIsSpectrum; }
  void SetDataIsSpectrum(bool Value) { FDataIsSpectrum = Value; }

  // Forgets the held range: the next peak-hold drawing takes the data range as it is.
  void ResetScale();
  // The held range of amPeakHold (-1.797693134862315e308 and +1.797693134862315e308 after ResetScale).
  double HeldMaximum() const { return FHeldMax; }
  double HeldMinimum() const { return FHeldMin; }

  // Before each drawing (not while the chart is zoomed): the scaling described above.
  void ChartEvent(TChartToolEvent Event) override;
  std::string Description() const override { return "Axis scale"; }
  std::string EditorClass() const override { return "TAxisScaleToolEditor"; }

private:
  // The logarithmic flag of the spectra the chart's mark tools are bound to.
  bool SpectrumIsLogarithmic();
  // The data range of the axis with both margins applied.
  void MarginRange(bool Logarithmic, double& Min, double& Max) const;

  int FUpperMargin = 0;
  int FLowerMargin = 0;
  TAxisScaleMode FAxisScaleMode = amNone;
  bool FDataIsSpectrum = false;
  double FHeldMax = 0;
  double FHeldMin = 0;
  bool FLogSeen = false;
};
