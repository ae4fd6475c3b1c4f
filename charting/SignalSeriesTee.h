#pragma once
// Unit SignalSeriesTee: series that draw sampled signals the way signal processing shows them.
// TSignalDiscreteSeries is a stem plot (a vertical line from a baseline to each value, a marker at
// the value); TSignalHighLowSeries draws the band between an upper and a lower curve, filled, or the
// upper curve alone as a line. Both sit in the series gallery on the page "DSP".
//
// Choices:
// - Without UseYOrigin the stems reach the bottom row of the plot (the vertical axis' end pixel).
// - A high-low series with many more points than the plot has pixel columns fills the band between
//   its per-column reduced curves as one polygon; with fewer it fills one quadrilateral per step.

#include "platform/chart/Series.h"
#include "platform/vcl/UnitRegistration.h"

ZUNDRA_ENUM(TSignalSeriesMode, ssmHighLow, ssmLine)

// Published: UseYOrigin (false), YOrigin
class TSignalDiscreteSeries : public TPointSeries {
  ZUNDRA_CLASS(TSignalDiscreteSeries, TPointSeries)
public:

  explicit TSignalDiscreteSeries(TComponent* AOwner);

  // Stems start at YOrigin while set; otherwise at the bottom of the vertical axis.
  bool UseYOrigin() const { return FUseYOrigin; }
  void SetUseYOrigin(bool Value);
  double YOrigin() const { return FYOrigin; }
  void SetYOrigin(double Value);
  // Depth order forced by the mark tools; -1 leaves it to the chart.
  int FixedZOrder() const { return FFixedZOrder; }
  void SetFixedZOrder(int Value) { FFixedZOrder = Value; }

  // The value range, widened to YOrigin while UseYOrigin.
  double MaxYValue() const override;
  double MinYValue() const override;
  int ZOrder() const override;
  bool MoreSameZOrder() const override;
  std::string EditorClass() const override { return "TSignalDiscreteSeriesEditor"; }
  // The point series' settings, and UseYOrigin and YOrigin from a TSignalDiscreteSeries.
  void Assign(const TPersistent* Source) override;
  // Stems in each point's colour (with the line pen), then the markers; points in clNone are skipped.
  void Draw(QPainter& Painter) override;
  // The pixel row the stems start from.
  int BaselinePixel() const;

private:
  bool FUseYOrigin = false;
  double FYOrigin = 0;
  int FFixedZOrder = -1;
};

// Published: SeriesMode
class TSignalHighLowSeries : public THighLowSeries {
  ZUNDRA_CLASS(TSignalHighLowSeries, THighLowSeries)
public:

  // ssmHighLow, solid high brush.
  explicit TSignalHighLowSeries(TComponent* AOwner);

  TSignalSeriesMode SeriesMode() const { return FSeriesMode; }
  void SetSeriesMode(TSignalSeriesMode Value);

  // ssmLine: over the high values only; ssmHighLow: over both.
  double MaxYValue() const override;
  double MinYValue() const override;
  bool MoreSameZOrder() const override { return false; }
  void Assign(const TPersistent* Source) override;
  // Low values that do not match the high values in number are first replaced by zeros. ssmHighLow:
  // the band in the high brush (in the second visible point's colour), then the high line with the
  // high pen and the low line with the low pen; ssmLine: the high line with the series' pen, solid.
  void Draw(QPainter& Painter) override;

private:
  TSignalSeriesMode FSeriesMode = ssmHighLow;
};

// Registers TSignalDiscreteSeries and TSignalHighLowSeries in the series gallery at start-up
// (platform/vcl/UnitRegistration.h).
ZUNDRA_REGISTERING_UNIT(SignalSeriesTee)
