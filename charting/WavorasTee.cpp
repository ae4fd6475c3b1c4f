/*
 * Implements charts whose series are filled from bound signal or spectrum components, plus the
 * unit's start-up registration. TAnalysisChart holds the shared flow: a component's update calls
 * AnalysisNotify, which uses the subclass's FindInput to locate every item bound to that
 * component. It then refills each such item's series through UpdateSeries, FeedBoundSeries and
 * GetInputData. TSignalChart and TSpectrumChart each own one collection and supply these hooks
 * from it. When a bound component is removed, Notification resets the items that point at it.
 */
#include "charting/WavorasTee.h"

#include "charting/QuorbelTee.h"
#include "platform/chart/Gallery.h"

#include <vector>

namespace {

// The classes the unit registers by name.
std::vector<TClass> WavorasTeeClasses() { return {&TSpectrumChart::StaticClass(), &TSignalChart::StaticClass()}; }

}  // namespace

// ---- TAnalysisChart ----

ZUNDRA_PUBLISH(TAnalysisChart) {
  P.Prop("AutoAnalysisUpdate", &TAnalysisChart::AutoAnalysisUpdate, &TAnalysisChart::SetAutoAnalysisUpdate)
      .Default(true);
  P.Prop("PixelDownSample", &TAnalysisChart::PixelDownSample, &TAnalysisChart::SetPixelDownSample).Default(false);
}

// The constructor forces a flat 2D chart with a lowered bevel and a white background;
// AutoAnalysisUpdate keeps its field default of true.
TAnalysisChart::TAnalysisChart(TComponent* AOwner, QWidget* Parent) : TChart(AOwner, Parent) {
  SetView3D(false);
  SetBevelOuter(bvLowered);
  SetColor(clWhite);
}

// With AutoAnalysisUpdate off nothing is redrawn here; the series keep their old data until
// UpdateSeries is called directly.
void TAnalysisChart::AnalysisNotify(TObject* Sender) {
  if (!FAutoAnalysisUpdate) return;
  // FindInput writes the found index into i, and ++i resumes the search after it. With items 0 and
  // 2 bound to Sender, i=0 finds 0, i=1 finds 2 and i=3 ends the loop, so both series are refilled
  // in order and each only once.
  for (int i = 0; FindInput(Sender, i); ++i) RedrawInput(i);
}

void TAnalysisChart::FeedBoundSeries(int Index) {
  // Index must name both an existing series and an existing item; series beyond the collection,
  // and items beyond the series, are left alone.
  if (Index < 0 || Index >= SeriesCount() || Index >= InputCount()) return;
  TVec* data = nullptr;
  double dx = 0, x0 = 0;
  GetInputData(Index, data, dx, x0);
  // A nil vector (an item without input) leaves the series as it was rather than clearing it.
  if (data) FeedSeries(data, Series(Index), FPixelDownSample, x0, dx);
}

template <class TCollectionClass>
auto TAnalysisChart::InputOf(const TCollectionClass& Items, int Index) -> decltype(Items.Items(0)->Input()) {
  // An out-of-range index gives nullptr instead of reaching into the collection.
  return Index >= 0 && Index < Items.Count() ? Items.Items(Index)->Input() : nullptr;
}

template <class TCollectionClass>
bool TAnalysisChart::FindIn(const TCollectionClass& Items, TObject* Sender, int& Index) {
  // A negative start is taken as 0; a start at or past Count finds nothing and leaves Index
  // unchanged.
  for (int i = std::max(0, Index); i < Items.Count(); ++i) {
    const auto* input = Items.Items(i)->Input();
    // Items without input are skipped; the cast lets an input of any TObject-derived type be
    // compared with Sender by address.
    if (input && static_cast<const TObject*>(input) == Sender) {
      Index = i;
      return true;
    }
  }
  return false;
}

template <class TCollectionClass>
void TAnalysisChart::ResetBoundTo(const TCollectionClass& Items, TComponent* Removed) {
  // Removed is being destroyed: only its address is compared.
  for (int i = 0; i < Items.Count(); ++i) {
    auto* item = Items.Items(i);
    // Only items whose input address equals Removed are reset; what Reset clears is left to the
    // item.
    if (item->Input() && static_cast<TComponent*>(item->Input()) == Removed) item->Reset();
  }
}

// ---- TSignalChart ----

ZUNDRA_PUBLISH(TSignalChart) { P.Prop("Signals", &TSignalChart::Signals, &TSignalChart::SetSignals); }

TSignalChart::TSignalChart(TComponent* AOwner, QWidget* Parent)
    : TAnalysisChart(AOwner, Parent), FSignals(new TSignalCollection(this)) {
  // The chart's AnalysisNotify is handed to the collection, through which its items reach it.
  FSignals->SetOnSetInput([this](TObject* Sender) { AnalysisNotify(Sender); });
}

// The chart owns its collection; the pointer is cleared so that Notification, which checks it,
// skips the reset afterwards.
TSignalChart::~TSignalChart() {
  delete FSignals;
  FSignals = nullptr;
}

void TSignalChart::SetSignals(TSignalCollection* Value) {
  // Value's items are copied in through Assign, keeping the chart's own collection object; a nil
  // Value is ignored.
  if (Value) FSignals->Assign(Value);
}

bool TSignalChart::FindInput(TObject* Sender, int& Index) { return FindIn(*FSignals, Sender, Index); }

void TSignalChart::GetInputData(int Index, TVec*& Data, double& Dx, double& X0) {
  const TSignal* input = InputOf(*FSignals, Index);
  Data = input ? input->Data() : nullptr;
  Dx = input ? input->Dt() : 0;
  // Signals start at x = 0 and are spaced by the input's Dt.
  X0 = 0;
}

void TSignalChart::UpdateSeries(int Index) { FeedBoundSeries(Index); }

void TSignalChart::Notification(TComponent* AComponent, TOperation Operation) {
  // The chart's own removal is passed on without a search, and the FSignals check covers calls
  // after the destructor has run.
  if (Operation == opRemove && AComponent != static_cast<TComponent*>(this) && FSignals)
    ResetBoundTo(*FSignals, AComponent);
  inherited::Notification(AComponent, Operation);
}

// ---- TSpectrumChart ----

ZUNDRA_PUBLISH(TSpectrumChart) {
  P.Prop("SpectrumPart", &TSpectrumChart::SpectrumPart, &TSpectrumChart::SetSpectrumPart).Default(sppAmplt);
  P.Prop("Spectrums", &TSpectrumChart::Spectrums, &TSpectrumChart::SetSpectrums);
  P.Prop("OnAfterMarkPeak", &TSpectrumChart::OnAfterMarkPeak);
  P.Prop("OnSpectrumMode", &TSpectrumChart::OnSpectrumMode);
}

TSpectrumChart::TSpectrumChart(TComponent* AOwner, QWidget* Parent)
    : TAnalysisChart(AOwner, Parent), FSpectrums(new TSpectrumCollection(this)) {
  FSpectrums->SetOnSetInput([this](TObject* Sender) { AnalysisNotify(Sender); });
}

TSpectrumChart::~TSpectrumChart() {
  delete FSpectrums;
  FSpectrums = nullptr;
}

void TSpectrumChart::SetSpectrums(TSpectrumCollection* Value) {
  if (Value) FSpectrums->Assign(Value);
}

void TSpectrumChart::SetSpectrumPart(TSpectrumPart Value) {
  // Out-of-range values fall back to sppAmplt before the comparison, so setting an invalid part on
  // an amplitude chart changes nothing.
  if (Value != sppAmplt && Value != sppPhase) Value = sppAmplt;
  // An unchanged value refills nothing and fires no OnSpectrumMode.
  if (Value == FSpectrumPart) return;
  FSpectrumPart = Value;
  // UpdateSeries runs for every item, even with AutoAnalysisUpdate off, because the vector
  // GetInputData picks depends on the new part.
  for (int i = 0; i < InputCount(); ++i) UpdateSeries(i);
  Fire(OnSpectrumMode, this);
}

bool TSpectrumChart::FindInput(TObject* Sender, int& Index) { return FindIn(*FSpectrums, Sender, Index); }

void TSpectrumChart::GetInputData(int Index, TVec*& Data, double& Dx, double& X0) {
  const TSpectrum* input = InputOf(*FSpectrums, Index);
  // The vector follows SpectrumPart. X0 = BandWidthL and Dx = HzRes put bin k at BandWidthL + k *
  // HzRes; for example, 100 + 3 * 2.5 = 107.5.
  Data = input ? (FSpectrumPart == sppPhase ? input->Phase() : input->Amplt()) : nullptr;
  Dx = input ? input->HzRes() : 0;
  X0 = input ? input->BandWidthL() : 0;
}

void TSpectrumChart::UpdateSeries(int Index) { FeedBoundSeries(Index); }

void TSpectrumChart::Notification(TComponent* AComponent, TOperation Operation) {
  // As in TSignalChart, the chart's own removal and calls after the destructor has cleared
  // FSpectrums skip the reset.
  if (Operation == opRemove && AComponent != static_cast<TComponent*>(this) && FSpectrums)
    ResetBoundTo(*FSpectrums, AComponent);
  inherited::Notification(AComponent, Operation);
}

// ---- Start-up registration (platform/vcl/UnitRegistration.h) ----

// Registers the charts for streaming by name and the tools in the tool gallery at start-up, and
// takes them out at exit, in the same order.
void RegisterWavorasTeeUnit() {
  // The same class list serves registration and removal, so both act on exactly TSpectrumChart and
  // TSignalChart.
  RegisterClasses(WavorasTeeClasses());
  // The three tool classes are listed again, in the same order, in UnRegisterWavorasTeeUnit, so a
  // tool added here must be added there too.
  RegisterTeeTools({&TSpectrumMarkTool::StaticClass(), &TSignalMarkTool::StaticClass(), &TAxisScaleTool::StaticClass()});
}

void UnRegisterWavorasTeeUnit() {
  UnRegisterClasses(WavorasTeeClasses());
  UnRegisterTeeTools({&TSpectrumMarkTool::StaticClass(), &TSignalMarkTool::StaticClass(), &TAxisScaleTool::StaticClass()});
}
