/*
 * Lets tool components join a chart's tool list and leave it, with a variant bound to one series
 * and one bound to one axis. SetParentChart always removes the tool from its old chart before
 * adding it to the new one, and the destructor removes it as well. A series tool clears its series
 * when that series is deleted, through free notification. An axis tool drops its axis whenever its
 * chart changes.
 */
#include "platform/chart/Tools.h"

#include "platform/chart/Series.h"

ZUNDRA_PUBLISH(TTeeCustomTool) { P.Prop("Active", &TTeeCustomTool::Active, &TTeeCustomTool::SetActive).Default(true); }
ZUNDRA_PUBLISH(TTeeCustomToolSeries) {}
ZUNDRA_PUBLISH(TTeeCustomToolAxis) {}

TTeeCustomTool::TTeeCustomTool(TComponent* AOwner) : TComponent(AOwner) {}

TTeeCustomTool::~TTeeCustomTool() {
  if (FChart) FChart->ExtractTool(this);
}

void TTeeCustomTool::SetActive(bool Value) {
  FActive = Value;
  Repaint();
}

void TTeeCustomTool::SetParentChart(TChart* Value) {
  if (FChart) FChart->ExtractTool(this);
  FChart = Value;
  if (FChart) FChart->InsertTool(this);
}

void TTeeCustomTool::Repaint() {
  if (FChart) FChart->Invalidate();
}

void TTeeCustomToolSeries::SetSeries(TChartSeries* Value) {
  // Setting the same series again skips both the notification changes and the repaint.
  if (FSeries == Value) return;
  if (FSeries) RemoveFreeNotification(FSeries);
  FSeries = Value;
  if (FSeries) FreeNotification(FSeries);
  Repaint();
}

void TTeeCustomToolSeries::Notification(TComponent* AComponent, TOperation Operation) {
  // Compares as TComponent pointers, because the notification reports the deleted component
  // through that base type.
  if (Operation == opRemove && AComponent && AComponent == static_cast<TComponent*>(FSeries)) FSeries = nullptr;
  inherited::Notification(AComponent, Operation);
}

void TTeeCustomToolAxis::SetParentChart(TChart* Value) {
  // The comparison must come before the inherited call, which changes ParentChart.
  if (Value != ParentChart()) FAxis = nullptr;
  inherited::SetParentChart(Value);
}
