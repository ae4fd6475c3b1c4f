#pragma once
// Unit WavorasTee: charts bound to signal components. An analysis chart redraws the series bound to
// a component whenever that component announces new data: item i of the chart's input collection
// feeds the chart's series i (binding by position only), and every item installs the chart's
// AnalysisNotify as its input's OnNotifyUpdate. TSignalChart binds TSignal components through
// Signals, TSpectrumChart TSpectrum components through Spectrums.
//
// Choices:
// - An item without input reads as no data (GetInputData gives nil, 0, 0).
// - FindInput takes a negative start index as 0.
// - The unit registers TSpectrumChart and TSignalChart for streaming by name at start-up and takes
//   them out at exit.

#include "components/Wavoras.h"
#include "platform/chart/Chart.h"

// Which vector of its spectra a spectrum chart shows.
ZUNDRA_ENUM(TSpectrumPart, sppAmplt, sppPhase)

// Published: AutoAnalysisUpdate (true), PixelDownSample (false)
class TAnalysisChart : public TChart {
  ZUNDRA_CLASS(TAnalysisChart, TChart)
public:

  // White, lowered bevel, 2D; AutoAnalysisUpdate on.
  explicit TAnalysisChart(TComponent* AOwner, QWidget* Parent = nullptr);

  // Off: AnalysisNotify does nothing.
  bool AutoAnalysisUpdate() const { return FAutoAnalysisUpdate; }
  void SetAutoAnalysisUpdate(bool Value) { FAutoAnalysisUpdate = Value; }
  // On: long vectors go through the drawing down-sampler before they are fed (FeedSeries).
  bool PixelDownSample() const { return FPixelDownSample; }
  void SetPixelDownSample(bool Value) { FPixelDownSample = Value; }

  // Refills series Index from its bound input; the base does nothing.
  virtual void UpdateSeries(int Index) { (void)Index; }
  // The first item at or after Index whose input is Sender: its index in Index, answering true.
  virtual bool FindInput(TObject* Sender, int& Index) = 0;
  // The vector, step and offset with which series Index is fed.
  virtual void GetInputData(int Index, TVec*& Data, double& Dx, double& X0) = 0;
  // The number of collection items.
  virtual int InputCount() = 0;
  // UpdateSeries(Index).
  virtual void RedrawInput(int Index) { UpdateSeries(Index); }

  // The handler the items install: refills, in index order, every series whose item is bound to
  // Sender. Exceptions pass to the caller (the component's Update reports them with its name).
  void AnalysisNotify(TObject* Sender);

protected:
  // Feeds series Index from Data (nothing when Index has no series or Data is nil).
  void FeedBoundSeries(int Index);
  // The input of item Index of a collection, nullptr for none.
  template <class TCollectionClass>
  static auto InputOf(const TCollectionClass& Items, int Index) -> decltype(Items.Items(0)->Input());
  // FindInput over a collection.
  template <class TCollectionClass>
  static bool FindIn(const TCollectionClass& Items, TObject* Sender, int& Index);
  // Resets the items of a collection bound to a component being removed.
  template <class TCollectionClass>
  static void ResetBoundTo(const TCollectionClass& Items, TComponent* Removed);

private:
  bool FAutoAnalysisUpdate = true;
  bool FPixelDownSample = false;
};

// Published, after TAnalysisChart's: Signals
class TSignalChart : public TAnalysisChart {
  ZUNDRA_CLASS(TSignalChart, TAnalysisChart)
public:

  explicit TSignalChart(TComponent* AOwner, QWidget* Parent = nullptr);
  ~TSignalChart() override;

  TSignalCollection* Signals() const { return FSignals; }
  // Assigns Value's items into the chart's own collection.
  void SetSignals(TSignalCollection* Value);

  bool FindInput(TObject* Sender, int& Index) override;
  // The input's Data, Dt and 0.
  void GetInputData(int Index, TVec*& Data, double& Dx, double& X0) override;
  int InputCount() override { return FSignals->Count(); }
  void UpdateSeries(int Index) override;
  // Resets the items whose input is being removed.
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  TSignalCollection* FSignals;
};

// Published, after TAnalysisChart's: SpectrumPart (sppAmplt), Spectrums, OnAfterMarkPeak, OnSpectrumMode
class TSpectrumChart : public TAnalysisChart {
  ZUNDRA_CLASS(TSpectrumChart, TAnalysisChart)
public:

  explicit TSpectrumChart(TComponent* AOwner, QWidget* Parent = nullptr);
  ~TSpectrumChart() override;

  TSpectrumCollection* Spectrums() const { return FSpectrums; }
  void SetSpectrums(TSpectrumCollection* Value);
  TSpectrumPart SpectrumPart() const { return FSpectrumPart; }
  // A value other than sppAmplt and sppPhase is taken as sppAmplt. A change refills every item's
  // series (whatever AutoAnalysisUpdate says), then fires OnSpectrumMode.
  void SetSpectrumPart(TSpectrumPart Value);

  // Fired by the spectrum mark tool after a click changed the marked peaks (Sender: the tool).
  TNotifyEvent OnAfterMarkPeak;
  // Fired after SpectrumPart changed and the series were refilled (Sender: the chart).
  TNotifyEvent OnSpectrumMode;

  bool FindInput(TObject* Sender, int& Index) override;
  // Amplt or Phase by SpectrumPart, HzRes and BandWidthL of the input.
  void GetInputData(int Index, TVec*& Data, double& Dx, double& X0) override;
  int InputCount() override { return FSpectrums->Count(); }
  void UpdateSeries(int Index) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  TSpectrumCollection* FSpectrums;
  TSpectrumPart FSpectrumPart = sppAmplt;
};

// The unit's chart tools (their headers do not include this one back).
#include "charting/WavorasTeeAxisTool.h"
#include "charting/WavorasTeeMarkTools.h"
#include "charting/WavorasTeeRegistration.h"

