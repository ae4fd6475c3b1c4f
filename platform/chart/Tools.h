#pragma once
// Chart tools: objects on a chart's tool list that see the chart's mouse events and act before and
// after it draws. A series tool works on one series, an axis tool on one axis.

#include "platform/chart/Chart.h"

#include <string>

// Published: Active (true)
class TTeeCustomTool : public TComponent {
  ZUNDRA_CLASS(TTeeCustomTool, TComponent)
public:

  explicit TTeeCustomTool(TComponent* AOwner);
  ~TTeeCustomTool() override;

  // An inactive tool sees no events.
  bool Active() const { return FActive; }
  void SetActive(bool Value);
  TChart* ParentChart() const { return FChart; }
  // Moves the tool to the end of Value's tool list (nullptr: off any chart).
  virtual void SetParentChart(TChart* Value);

  // Called around the chart's drawing (see Chart.h for the order).
  virtual void ChartEvent(TChartToolEvent Event) { (void)Event; }
  // Called for every mouse press, move (also without a button) and release over the chart, before
  // the chart zooms or scrolls. Shift holds ssDouble for the press of a double click.
  virtual void ChartMouseEvent(TChartMouseEvent Kind, TMouseButton Button, TShiftState Shift, int X, int Y) {
    (void)Kind, (void)Button, (void)Shift, (void)X, (void)Y;
  }
  // Called when the mouse leaves the chart.
  virtual void ChartMouseLeave() {}
  // How the tool names itself in the gallery.
  virtual std::string Description() const { return ClassName(); }
  // The class name of the tool's editor window; empty for none.
  virtual std::string EditorClass() const { return {}; }
  // Repaints the chart.
  void Repaint();

private:
  friend class TChart;
  TChart* FChart = nullptr;
  bool FActive = true;
};

// A tool working on one series of its chart.
class TTeeCustomToolSeries : public TTeeCustomTool {
  ZUNDRA_CLASS(TTeeCustomToolSeries, TTeeCustomTool)
public:
  explicit TTeeCustomToolSeries(TComponent* AOwner) : TTeeCustomTool(AOwner) {}

  TChartSeries* Series() const { return FSeries; }
  // Asks the series for free notification: its deletion sets Series to nullptr.
  virtual void SetSeries(TChartSeries* Value);
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  TChartSeries* FSeries = nullptr;
};

// A tool working on one axis of its chart.
class TTeeCustomToolAxis : public TTeeCustomTool {
  ZUNDRA_CLASS(TTeeCustomToolAxis, TTeeCustomTool)
public:
  explicit TTeeCustomToolAxis(TComponent* AOwner) : TTeeCustomTool(AOwner) {}

  TChartAxis* Axis() const { return FAxis; }
  void SetAxis(TChartAxis* Value) { FAxis = Value; }
  // Leaving a chart forgets the axis (it belongs to that chart).
  void SetParentChart(TChart* Value) override;

private:
  TChartAxis* FAxis = nullptr;
};
