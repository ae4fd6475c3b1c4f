/*
 * Implements chart tools that put marks on a signal or spectrum series under the mouse.
 * TCursorMarkTool holds what both kinds share: the tracked mouse, the mark series whose labels it
 * supplies, the staggered labels and the axis title shift. As the mouse moves, CursorMouseMove
 * rebuilds the mark series from the component's stored marks (RedrawMarks) plus a preview of what
 * a click would add. A click (CursorMouseUp) writes into the component's mark list, and each
 * drawing replays the last mouse position through ChartEvent. TSpectrumMarkTool adds peak search,
 * harmonic and modulation patterns and peak filtering; TSignalMarkTool marks maxima, minima, zero
 * crossings or samples in time.
 */
#include "charting/WavorasTeeMarkTools.h"

#include "charting/WavorasTee.h"

#include <QFontMetrics>
#include <algorithm>
#include <cmath>
#include <vector>

#include "charting/SignalSeriesTee.h"
#include "components/SpectrumAnalyzer.h"
#include "core/ScalarMath.h"
#include "platform/chart/Series.h"
#include "platform/gui/Gui.h"
#include "platform/vcl/FloatText.h"
#include "routines/SignalUtilsPeaks.h"

namespace {

// How far from the mouse, in pixels, the largest bin is taken as the start of the climb to a peak:
// a tone one or two pixels wide is found by a pointer beside it, also where a pixel holds hundreds
// of bins whose nearest maximum is noise.
constexpr int PickPixels = 3;

// The largest value of Values[From .. To] (From <= To), the first of equals.
int LargestIn(const double* Values, int From, int To) {
  // max_element returns the first of equal largest values; To is inclusive, hence To + 1.
  return static_cast<int>(std::max_element(Values + From, Values + To + 1) - Values);
}

// Any held button means a drag, for which the move handlers show no preview.
bool AnyButton(TShiftState Shift) {
  return Shift.Contains(ssLeft) || Shift.Contains(ssRight) || Shift.Contains(ssMiddle);
}

// The index of the mark whose Field equals Value exactly, or -1.
int FindMark(const TMarkList& Marks, double TMarkRecord::*Field, double Value) {
  // Values are matched by exact equality, so a mark is found again only when the very same
  // computed value comes back.
  for (int i = 0; i < Marks.Count(); ++i)
    if (Marks.GetValue(i).*Field == Value) return i;
  return -1;
}

}  // namespace

// ---- TCursorMarkTool ----

ZUNDRA_PUBLISH(TCursorMarkTool) {
  P.Prop("CursorActive", &TCursorMarkTool::CursorActive, &TCursorMarkTool::SetCursorActive).Default(true);
  P.Prop("MarkSeries", &TCursorMarkTool::MarkSeries, &TCursorMarkTool::SetMarkSeries);
  P.Prop("DoubleClickClear", &TCursorMarkTool::DoubleClickClear, &TCursorMarkTool::SetDoubleClickClear).Default(true);
}

TCursorMarkTool::TCursorMarkTool(TComponent* AOwner) : TTeeCustomToolSeries(AOwner) {
  // Marks are listed by frequency; TSignalMarkTool switches to time.
  FCursorMarks.SetSortType(srtFreq);
}

// Clears the series' OnGetMarkText so that it no longer calls into this tool.
TCursorMarkTool::~TCursorMarkTool() { UnhookMarkSeries(); }

void TCursorMarkTool::SetCursorActive(bool Value) {
  FCursorActive = Value;
  Repaint();
}

void TCursorMarkTool::UnhookMarkSeries() {
  if (!FMarkSeries) return;
  FMarkSeries->OnGetMarkText = nullptr;
  RemoveFreeNotification(FMarkSeries);
}

// Setting the same series again changes nothing; otherwise the old series is unhooked before the
// new one is hooked.
void TCursorMarkTool::SetMarkSeries(TChartSeries* Value) {
  if (Value == FMarkSeries) return;
  UnhookMarkSeries();
  FMarkSeries = Value;
  if (FMarkSeries) {
    // The series asks this tool for each point's label, which GetMarkText takes from FCursorMarks
    // at the same index.
    FMarkSeries->OnGetMarkText = [this](TChartSeries* Sender, int Index, std::string& Text) {
      GetMarkText(Sender, Index, Text);
    };
    FMarkSeries->Marks().Visible = true;
    // FreeNotification makes the series' deletion reach Notification, which then drops the
    // pointer.
    FreeNotification(FMarkSeries);
  }
  Repaint();
}

void TCursorMarkTool::Notification(TComponent* AComponent, TOperation Operation) {
  // The series is being deleted: only its address is compared, nothing of it is touched.
  if (Operation == opRemove && AComponent && AComponent == static_cast<TComponent*>(FMarkSeries)) {
    FMarkSeries = nullptr;
    // The cursor marks described points of the deleted series, so they go with it.
    FCursorMarks.Clear();
  }
  inherited::Notification(AComponent, Operation);
}

// Both series must exist and sit in this tool's chart, because every screen and value conversion
// below depends on it.
bool TCursorMarkTool::SeriesReady() const {
  return FMarkSeries && Series() && ParentChart() && Series()->ParentChart() == ParentChart() &&
         FMarkSeries->ParentChart() == ParentChart();
}

// -1 without a chart; the index in the chart's series list is also the index of the bound
// collection item.
int TCursorMarkTool::SeriesPosition() const { return ParentChart() ? ParentChart()->SeriesIndex(Series()) : -1; }

// Answers false after the mouse has left the chart (X is -1), so no preview is replayed.
bool TCursorMarkTool::LastMouse(int& X, int& Y) const {
  X = FMouseX;
  Y = FMouseY;
  return FMouseX >= 0;
}

void TCursorMarkTool::SetCursorFromPixels(int X, int Y) {
  if (!SeriesReady()) return;
  FCursorX = Series()->XScreenToValue(X);
  FCursorY = Series()->YScreenToValue(Y);
}

void TCursorMarkTool::UpdateCursorPixels() {
  if (!SeriesReady()) return;
  // A negative pixel means the cursor has no position yet: it goes to the middle of both axes, and
  // its values are taken from there. Otherwise the stored values are converted back to pixels, so
  // the cursor follows zoom and scrolling.
  if (FCursorPixelX < 0 || FCursorPixelY < 0) {
    const TChartAxis* h = Series()->GetHorizAxis();
    const TChartAxis* v = Series()->GetVertAxis();
    FCursorPixelX = (h->IStartPos() + h->IEndPos()) / 2;
    FCursorPixelY = (v->IStartPos() + v->IEndPos()) / 2;
    SetCursorFromPixels(FCursorPixelX, FCursorPixelY);
  } else {
    FCursorPixelX = Series()->CalcXPosValue(FCursorX);
    FCursorPixelY = Series()->CalcYPosValue(FCursorY);
  }
}

void TCursorMarkTool::ShiftAxisTitle() {
  if (!SeriesReady()) return;
  TChartAxis* axis = Series()->GetHorizAxis();
  TAxisTitle& title = axis->Title();
  // Only a non-empty title on automatic labels is shifted, and only once, because the leading
  // TeeLineSeparator marks it as shifted.
  if (title.Caption.empty() || axis->LabelStyle() != talAuto || title.Caption.front() == TeeLineSeparator) return;
  title.Caption.insert(title.Caption.begin(), TeeLineSeparator);
  // The title grows to 2.5 text lines, which makes room for the second row of staggered labels
  // that RowLabel produces.
  title.Size = RoundToInt(2.5 * QFontMetrics(MakeFont(title.Font)).height());
  Repaint();
}

// Undoes ShiftAxisTitle only when the leading separator is there, so a title that was never
// shifted is left alone.
void TCursorMarkTool::RestoreAxisTitle() {
  if (!Series() || !Series()->GetHorizAxis()) return;
  TAxisTitle& title = Series()->GetHorizAxis()->Title();
  if (title.Caption.empty() || title.Caption.front() != TeeLineSeparator) return;
  title.Caption.erase(title.Caption.begin());
  title.Size = 0;
  Repaint();
}

void TCursorMarkTool::ChartMouseLeave() {
  FMouseX = FMouseY = -1;
  Repaint();  // the next drawing shows the marks without a preview
}

void TCursorMarkTool::CursorMouseDown(TShiftState Shift, int X, int Y) {
  FPressShift = Shift;
  FPressX = X;
  FPressY = Y;
}

void TCursorMarkTool::Guard(const std::function<void()>& F) { RunGuarded(F); }

void TCursorMarkTool::ChartMouseEvent(TChartMouseEvent Kind, TMouseButton Button, TShiftState Shift, int X, int Y) {
  // The position is stored before the readiness check, so a drawing after the series become ready
  // can still replay it.
  if (Kind == cmeMove) {
    FMouseX = X;
    FMouseY = Y;
  }
  // No press, move or release is handled until SeriesReady holds.
  if (!SeriesReady()) return;
  Guard([&] {
    switch (Kind) {
      case cmeDown:
        CursorMouseDown(Shift, X, Y);
        break;
      case cmeMove:
        CursorMouseMove(Shift, X, Y);
        break;
      case cmeUp:
        CursorMouseUp(Button, X, Y);
        break;
    }
  });
}

std::string TCursorMarkTool::RowLabel(int I, double Position, const std::string& Format) {
  std::string label = FormatFloat(Format, Position);
  // Odd rows start with a line break, so neighbouring labels alternate between two rows: index 0
  // on the first row, 1 on the second, 2 on the first again.
  if (I % 2 == 1) label.insert(label.begin(), TeeLineSeparator);
  return label;
}

// FCursorMarks is sorted in place and then shown, and ShowMarks rebuilds it from that sorted copy.
void TCursorMarkTool::ShowSorted(TSortType Key, const std::string& Format) {
  FCursorMarks.SetSortType(Key);
  FCursorMarks.Sort();
  ShowMarks(FCursorMarks, Key, Format);
}

void TCursorMarkTool::ShowMarks(const TMarkList& Marks, TSortType Key, const std::string& Format) {
  std::vector<TMarkRecord> marks;  // Marks may be FCursorMarks, which is refilled
  for (int i = 0; i < Marks.Count(); ++i) marks.push_back(Marks.GetValue(i));
  FMarkSeries->Clear();
  // Series points and FCursorMarks are emptied together and refilled in step below, so point i of
  // the series and entry i of FCursorMarks always describe the same mark.
  FCursorMarks.Clear();
  for (const TMarkRecord& m : marks) {
    const double position = Key == srtTime ? m.Time : m.Frequency;
    // The row index is the count of marks accepted so far, so a rejected mark (NaN or infinite,
    // see AddMarkPoint) gets no point and does not break the alternation.
    if (AddMarkPoint(m, RowLabel(FCursorMarks.Count(), position, Format))) FCursorMarks.Add(m);
  }
}

// ---- TSpectrumMarkTool ----

ZUNDRA_PUBLISH(TSpectrumMarkTool) {
  P.Prop("PeakFilterMode", &TSpectrumMarkTool::PeakFilterMode, &TSpectrumMarkTool::SetPeakFilterMode).Default(false);
  P.Prop("MarkMode", &TSpectrumMarkTool::MarkMode, &TSpectrumMarkTool::SetMarkMode).Default(mmSingle);
  P.Prop("MarkType", &TSpectrumMarkTool::MarkType, &TSpectrumMarkTool::SetMarkType).Default(mtAmplt);
  P.Prop("AmpltFormat", &TSpectrumMarkTool::AmpltFormat, &TSpectrumMarkTool::SetAmpltFormat);
  P.Prop("PhaseFormat", &TSpectrumMarkTool::PhaseFormat, &TSpectrumMarkTool::SetPhaseFormat);
  P.Prop("FreqFormat", &TSpectrumMarkTool::FreqFormat, &TSpectrumMarkTool::SetFreqFormat);
  P.Prop("LabelHeaders", &TSpectrumMarkTool::LabelHeaders, &TSpectrumMarkTool::SetLabelHeaders).Default(true);
  P.Prop("PeakZoomBand", &TSpectrumMarkTool::PeakZoomBand, &TSpectrumMarkTool::SetPeakZoomBand).Default(false);
}

TSpectrumMarkTool::TSpectrumMarkTool(TComponent* AOwner) : TCursorMarkTool(AOwner) {}

void TSpectrumMarkTool::SetMarkType(TSpectrumMarkType Value) {
  FMarkType = Value;
  Repaint();
}
void TSpectrumMarkTool::SetAmpltFormat(const std::string& Value) {
  FAmpltFormat = Value;
  Repaint();
}
void TSpectrumMarkTool::SetPhaseFormat(const std::string& Value) {
  FPhaseFormat = Value;
  Repaint();
}
void TSpectrumMarkTool::SetFreqFormat(const std::string& Value) {
  FFreqFormat = Value;
  Repaint();
}
void TSpectrumMarkTool::SetLabelHeaders(bool Value) {
  FLabelHeaders = Value;
  Repaint();
}

void TSpectrumMarkTool::SetParentChart(TChart* Value) {
  // The type check is what makes the static_cast in Chart valid; attaching the tool to another
  // kind of chart raises instead.
  if (Value && !dynamic_cast<TSpectrumChart*>(Value)) ERaise("TSpectrumChart type required!");
  inherited::SetParentChart(Value);
}

TSpectrumChart* TSpectrumMarkTool::Chart() const { return static_cast<TSpectrumChart*>(ParentChart()); }

TSpectrum* TSpectrumMarkTool::BoundSpectrum() const {
  const int i = SeriesPosition();
  // The spectrum is the collection item at the series' position in the chart; with no item there,
  // there is no spectrum.
  if (i < 0 || i >= Chart()->Spectrums()->Count()) return nullptr;
  return Chart()->Spectrums()->Items(i)->Input();
}

bool TSpectrumMarkTool::InBand(const TSpectrum* Spectrum, double F) {
  const TVec* amplt = Spectrum->Amplt();
  // !(HzRes > 0) also turns away a NaN resolution, and a complex amplitude vector has no plain bin
  // values to mark.
  if (amplt->Complex() || !(Spectrum->HzRes() > 0) || !(F >= Spectrum->BandWidthL())) return false;
  // The bin offset must lie below both the spectrum length and the amplitude vector length. With
  // BandWidthL 0, HzRes 10 and length 100, F = 995 gives 99.5 and is inside, while F = 1000 gives
  // 100 and is not.
  return (F - Spectrum->BandWidthL()) / Spectrum->HzRes() < std::min(Spectrum->Length(), amplt->Length());
}

double TSpectrumMarkTool::AmpltAt(TSpectrum* Spectrum, double F) {
  double a = Spectrum->AmpltEst(F);
  // For an analyzer in logarithmic mode, AmpltLogEst converts the linear estimate in place.
  if (auto* analyzer = dynamic_cast<TSpectrumAnalyzer*>(Spectrum); analyzer && analyzer->Logarithmic())
    analyzer->AmpltLogEst(a, F);
  return a;
}

double TSpectrumMarkTool::PhaseAt(TSpectrum* Spectrum, double F) {
  // pmIgnore shows the phase as 0.
  if (Spectrum->PhaseMode() == pmIgnore) return 0;
  if (!dynamic_cast<TSpectrumAnalyzer*>(Spectrum)) {  // the stored bin: only where Phase holds it
    const TVec* phase = Spectrum->Phase();
    // The phase vector must be real and long enough for the bin; otherwise 0 is shown instead of
    // an estimate.
    if (phase->Complex() || (F - Spectrum->BandWidthL()) / Spectrum->HzRes() >= phase->Length()) return 0;
  }
  return Spectrum->PhaseEst(F);
}

bool TSpectrumMarkTool::AddMarkPoint(const TMarkRecord& Mark, const std::string& Text) {
  ClearFPU();
  if (auto* stems = dynamic_cast<TSignalDiscreteSeries*>(MarkSeries()))
    stems->SetFixedZOrder(ParentChart()->MaxZOrder() - Series()->ZOrder());
  // The y value follows the part the chart shows, so marks sit on the plotted curve.
  const double y = Chart()->SpectrumPart() == sppPhase ? Mark.Phase : Mark.Amplitude;
  // NaN or infinite values give no point and answer false, so the caller leaves the mark out of
  // FCursorMarks.
  if (IsNanInf(Mark.Frequency) || IsNanInf(y)) return false;
  MarkSeries()->AddXY(Mark.Frequency, y, Text);
  return true;
}

void TSpectrumMarkTool::RedrawMarks(TSpectrum* Spectrum) {
  if (!SeriesReady() || !Spectrum) return;
  // The stored marks are sorted by frequency before they are shown, since ShowMarks keeps their
  // order for the staggered labels.
  Spectrum->Marks().SortFreq();
  ShowMarks(Spectrum->Marks(), srtFreq, FFreqFormat);
  // With marks present, the axis title makes room for the label rows; with none, it returns to its
  // normal form.
  if (Spectrum->Marks().Count() > 0)
    ShiftAxisTitle();
  else
    RestoreAxisTitle();
}

void TSpectrumMarkTool::AddCursorMark(TSpectrum* Spectrum, double Freq) {
  if (!SeriesReady() || !Spectrum || !InBand(Spectrum, Freq)) return;
  const TMarkRecord mark{Freq, AmpltAt(Spectrum, Freq), PhaseAt(Spectrum, Freq), 0};
  const std::vector<double>& shown = MarkSeries()->XValues().Data();
  // A frequency the series already shows is not added twice; for example, in side-band mode a
  // mirror that equals a stored mark appears once.
  if (std::find(shown.begin(), shown.end(), Freq) != shown.end()) return;
  // The preview is labelled with its frequency and joins FCursorMarks only when AddMarkPoint
  // accepts it.
  if (AddMarkPoint(mark, FormatFloat(FFreqFormat, Freq))) FCursorMarks.Add(mark);
}

void TSpectrumMarkTool::TogglePeakMark(TSpectrum* Spectrum, bool AllowRemove) {
  if (!Spectrum) return;
  TMarkList& marks = Spectrum->Marks();
  const int found = FindMark(marks, &TMarkRecord::Frequency, FCursorMark.Frequency);
  if (found >= 0) {
    // Without AllowRemove an existing mark stays, so multi-mark clicks add the missing marks
    // without toggling present ones off.
    if (!AllowRemove) return;
    marks.Delete(found);
    RedrawMarks(Spectrum);
    return;
  }
  // Frequencies outside the band or the stored bins are ignored.
  if (!InBand(Spectrum, FCursorMark.Frequency)) return;
  FCursorMark.Amplitude = AmpltAt(Spectrum, FCursorMark.Frequency);
  FCursorMark.Phase = PhaseAt(Spectrum, FCursorMark.Frequency);
  const int added = marks.Add(FCursorMark);
  // In filter mode the mark only names the peak for FilterPeak, by its index in the list.
  if (FPeakFilterMode) {
    // The mark only names the peak to filter: it goes again whether the filter works or not.
    const TScopeExit drop([&] { marks.Delete(added); });
    Spectrum->FilterPeak(added);
  }
  // Update is reached only when FilterPeak returned normally, and by then the mark has already
  // been deleted.
  if (FPeakFilterMode) Spectrum->Update();
  RedrawMarks(Spectrum);
}

void TSpectrumMarkTool::ToggleAt(TSpectrum* Spectrum, double F, bool AllowRemove) {
  FCursorMark.Frequency = F;
  TogglePeakMark(Spectrum, AllowRemove);
}

void TSpectrumMarkTool::ClearPeaks() {
  if (TSpectrum* s = ParentChart() ? BoundSpectrum() : nullptr) s->Marks().Clear();
  if (MarkSeries()) MarkSeries()->Clear();
  FCursorMarks.Clear();
  RestoreAxisTitle();
  // -1 ends a pending side-band or modes pair, so the next click picks a new carrier.
  FCarrier = -1;
}

void TSpectrumMarkTool::FilterPeaks() {
  TSpectrum* s = ParentChart() ? BoundSpectrum() : nullptr;
  if (!s || s->Length() <= 0) return;
  // Every stored mark is filtered by its index before the marks are cleared, and Update runs last,
  // after all the filters.
  for (int i = 0; i < s->Marks().Count(); ++i) s->FilterPeak(i);
  ClearPeaks();
  s->Update();
}

void TSpectrumMarkTool::CursorMouseMove(TShiftState Shift, int X, int Y) {
  // While a button is held (a drag), no preview is drawn.
  if (!SeriesReady() || AnyButton(Shift)) return;
  // With the cursor off, only the plain cursor position follows the mouse.
  if (!CursorActive()) {
    SetCursorFromPixels(X, Y);
    UpdateCursorPixels();
    return;
  }
  TSpectrum* s = BoundSpectrum();
  // The amplitude vector must be real and hold at least Length values, because LargestIn and
  // NearestMaximum read it by bin.
  if (!s || s->Length() <= 0 || s->Amplt()->Length() < s->Length() || s->Amplt()->Complex()) return;
  const double x = Series()->XScreenToValue(X);
  const double bl = s->BandWidthL(), hz = s->HzRes();
  auto binAt = [&](int Pixel) {
    // Bins are clamped to 1 .. Length - 1, which keeps the search off bin 0.
    return std::min(std::max(TruncToInt((Series()->XScreenToValue(Pixel) - bl) / hz), 1), s->Length() - 1);
  };
  // The bins under the pixels X - 3 .. X + 3 (the last one's up to where pixel X + 4 starts).
  const int near1 = binAt(X - PickPixels), near2 = binAt(X + PickPixels + 1);
  // min and max put the two ends in order, since the axis can run either way. If pixels X - 3 and
  // X + 4 map to bins 46 and 40, the largest of bins 40..46 becomes the start.
  int k = LargestIn(s->Amplt()->Values(), std::min(near1, near2), std::max(near1, near2));
  // NearestMaximum moves k to the local maximum it climbs to from that start.
  NearestMaximum(s->Amplt(), k);
  // The series is rebuilt from the stored marks first, and the preview marks below are added on
  // top.
  RedrawMarks(s);
  // f0 is the frequency of bin k, BandWidthL + HzRes * k.
  const double f0 = bl + hz * k;
  const bool carrier = FCarrier >= 0;
  switch (FMarkMode) {
    case mmSingle:
    case mmSideBand:
    case mmModes:
      // Single mode always, and side-band or modes before a carrier is picked, preview just the
      // peak; single mode also drops any pending carrier.
      if (FMarkMode == mmSingle || !carrier) {
        if (FMarkMode == mmSingle) FCarrier = -1;
        FCursorMark.Frequency = s->PeakApproximate(f0);
        AddCursorMark(s, FCursorMark.Frequency);
      } else if (FMarkMode == mmSideBand) {
        const double f = s->PeakApproximate(f0);
        AddCursorMark(s, f);
        AddCursorMark(s, 2 * FCarrier - f);
        AddCursorMark(s, std::abs(FCarrier - f));
        // f0 is kept rather than f, and mouse-up refines it with PeakApproximate again.
        FCursorMark.Frequency = f0;
      } else {
        const double f = s->PeakApproximate(f0);
        AddCursorMark(s, f);
        const double g = s->PeakApproximate(f);
        AddCursorMark(s, g - FCarrier);
        AddCursorMark(s, FCarrier + g);
        FCursorMark.Frequency = f0;
      }
      break;
    case mmHarmonic: {
      FCarrier = -1;
      const double f = s->PeakApproximate(f0);
      // Multiples of the peak for j = 1 .. Harmonics; for example, f = 50 with 3 harmonics gives
      // 50, 100 and 150.
      for (int j = 1; j <= s->Harmonics(); ++j) AddCursorMark(s, f * j);
      FCursorMark.Frequency = f;
      break;
    }
    case mmFreeStyle:
      FCarrier = -1;
      // Free style takes the bin under the mouse, truncated to its start, with no peak search;
      // with BandWidthL 0 and HzRes 10, a mouse at 37 gives 30.
      FCursorMark.Frequency = bl + hz * TruncToInt((x - bl) / hz);
      AddCursorMark(s, FCursorMark.Frequency);
      break;
  }
  // Sorting by frequency also relabels the rows, so stored and preview marks alternate rows in
  // frequency order.
  ShowSorted(srtFreq, FFreqFormat);
}

void TSpectrumMarkTool::AfterMarkPeak() {
  // Fired on the chart, with the tool as Sender.
  Fire(Chart()->OnAfterMarkPeak, this);
}

void TSpectrumMarkTool::CursorMouseUp(TMouseButton Button, int X, int Y) {
  // Only a left-button click with an active cursor over ready series acts.
  if (Button != mbLeft || !IsClick(X, Y) || !CursorActive() || !SeriesReady()) return;
  if (PressWasDouble()) {
    // A double click clears only when DoubleClickClear is set; either way no single-click marking
    // follows.
    if (!DoubleClickClear()) return;
    ClearPeaks();
    AfterMarkPeak();
    return;
  }
  TSpectrum* s = BoundSpectrum();
  if (!s || s->Length() <= 0) return;
  const double F = FCursorMark.Frequency;
  // Both values are read before any toggle changes them; a negative c means no carrier has been
  // picked yet.
  const double c = FCarrier;
  switch (FMarkMode) {
    case mmHarmonic: {
      const double f = s->PeakApproximate(F);
      // Harmonics are added but never removed, so clicking the same series again adds only the
      // missing ones.
      for (int j = 1; j <= s->Harmonics(); ++j) ToggleAt(s, f * j, false);
      break;
    }
    case mmSideBand:
    case mmModes:
      // The first click of a pair marks the peak and stores it as the carrier; the second click
      // uses it.
      if (c < 0) {
        const double f = s->PeakApproximate(F);
        FCarrier = f;
        ToggleAt(s, f, false);
      } else if (FMarkMode == mmSideBand) {
        const double f = s->PeakApproximate(F);
        ToggleAt(s, f, false);
        ToggleAt(s, 2 * c - f, false);
        ToggleAt(s, std::abs(c - f), false);
        // The carrier is dropped once the pair is marked, so the next click starts a new pair.
        FCarrier = -1;
      } else {
        const double f = s->PeakApproximate(F);
        ToggleAt(s, f, false);
        const double d = s->PeakApproximate(f);
        ToggleAt(s, d - c, false);
        ToggleAt(s, c + d, false);
        FCarrier = -1;
      }
      break;
    case mmSingle:
    case mmFreeStyle:
      // Single and free style toggle, so a click on an existing mark removes it.
      TogglePeakMark(s, true);
      break;
  }
  // After a first carrier click FCarrier holds the carrier, so the event waits until the pair is
  // complete.
  if (FCarrier < 0) AfterMarkPeak();
}

void TSpectrumMarkTool::GetMarkText(TChartSeries*, int ValueIndex, std::string& MarkText) {
  // ValueIndex indexes FCursorMarks, which ShowMarks keeps in step with the series' points.
  if (ValueIndex < 0 || ValueIndex >= FCursorMarks.Count() || !ParentChart()) return;
  const TMarkRecord& m = FCursorMarks.GetValue(ValueIndex);
  const std::string phase = FormatFloat(FPhaseFormat, m.Phase);
  // On a phase chart the label is the phase alone, without a header, whatever MarkType says.
  if (Chart()->SpectrumPart() == sppPhase) {
    MarkText = phase;
    return;
  }
  const std::string a = FLabelHeaders ? "A=" : "", p = FLabelHeaders ? "P=" : "";
  // For example, mtAmpltPhase with headers on gives "A=" and the amplitude, a line break, then
  // "P=" and the phase; mtAmplt never has a header.
  switch (FMarkType) {
    case mtAmplt:
      MarkText = FormatSample(FAmpltFormat, m.Amplitude);
      break;
    case mtPhase:
      MarkText = p + phase;
      break;
    case mtAmpltPhase:
      MarkText = a + FormatSample(FAmpltFormat, m.Amplitude) + TeeLineSeparator + p + phase;
      break;
  }
}

void TSpectrumMarkTool::ChartEvent(TChartToolEvent Event) {
  if (!SeriesReady()) return;
  TSpectrum* s = BoundSpectrum();
  if (!s || s->Length() <= 0) return;
  Guard([&] {
    int x = 0, y = 0;
    // Before each drawing the last mouse position is replayed, so the preview follows new data or
    // zoom; without one, only the stored marks are drawn.
    if (Event == cteBeforeDraw) {
      if (CursorActive() && LastMouse(x, y))
        CursorMouseMove({}, x, y);
      else
        RedrawMarks(s);
    } else if (Event == cteAfterDraw && FPeakZoomBand) {
      if (auto* analyzer = dynamic_cast<TSpectrumAnalyzer*>(s)) {
        const TChartAxis* axis = Series()->GetHorizAxis();
        analyzer->Peaks()->SetBandwidthH(axis->Max());
        analyzer->Peaks()->SetBandwidthL(axis->Min());
      }
    }
  });
}

// ---- TSignalMarkTool ----

ZUNDRA_PUBLISH(TSignalMarkTool) {
  P.Prop("AmpltFormat", &TSignalMarkTool::AmpltFormat, &TSignalMarkTool::SetAmpltFormat);
  P.Prop("TimeFormat", &TSignalMarkTool::TimeFormat, &TSignalMarkTool::SetTimeFormat);
  P.Prop("MarkMode", &TSignalMarkTool::MarkMode, &TSignalMarkTool::SetMarkMode).Default(tmMaximum);
}

// Signal marks are kept and labelled in time order.
TSignalMarkTool::TSignalMarkTool(TComponent* AOwner) : TCursorMarkTool(AOwner) { FCursorMarks.SetSortType(srtTime); }

void TSignalMarkTool::SetAmpltFormat(const std::string& Value) {
  FAmpltFormat = Value;
  Repaint();
}
void TSignalMarkTool::SetTimeFormat(const std::string& Value) {
  FTimeFormat = Value;
  Repaint();
}

void TSignalMarkTool::SetParentChart(TChart* Value) {
  // The type check is what makes the static_cast in BoundSignal valid.
  if (Value && !dynamic_cast<TSignalChart*>(Value)) ERaise("TSignalChart type required!");
  inherited::SetParentChart(Value);
}

TSignal* TSignalMarkTool::BoundSignal() const {
  const int i = SeriesPosition();
  const auto* chart = static_cast<const TSignalChart*>(ParentChart());
  // The signal is the collection item at the series' position; with no item there, there is no
  // signal.
  if (i < 0 || i >= chart->Signals()->Count()) return nullptr;
  return chart->Signals()->Items(i)->Input();
}

bool TSignalMarkTool::AddMarkPoint(const TMarkRecord& Mark, const std::string& Text) {
  ClearFPU();
  if (auto* stems = dynamic_cast<TSignalDiscreteSeries*>(MarkSeries()))
    stems->SetFixedZOrder(ParentChart()->MaxZOrder() - Series()->ZOrder());
  // NaN or infinite values give no point and answer false; x is the time and y the amplitude.
  if (IsNanInf(Mark.Time) || IsNanInf(Mark.Amplitude)) return false;
  MarkSeries()->AddXY(Mark.Time, Mark.Amplitude, Text);
  return true;
}

void TSignalMarkTool::RedrawMarks(TSignal* Signal) {
  if (!SeriesReady() || !Signal) return;
  // The stored marks are sorted by time, since ShowMarks keeps their order for the staggered
  // labels.
  Signal->Marks().SortTime();
  ShowMarks(Signal->Marks(), srtTime, FTimeFormat);
  if (Signal->Marks().Count() > 0)
    ShiftAxisTitle();
  else
    RestoreAxisTitle();
}

void TSignalMarkTool::ToggleMark(TSignal* Signal, bool AllowRemove) {
  if (!Signal) return;
  const int found = FindMark(Signal->Marks(), &TMarkRecord::Time, FCursorMark.Time);
  if (found < 0) {
    // A new mark needs a time strictly between 0 and SamplingTime.
    if (!(FCursorMark.Time > 0 && FCursorMark.Time < Signal->SamplingTime())) return;
    Signal->Marks().Add(FCursorMark);
  } else {
    if (!AllowRemove) return;
    Signal->Marks().Delete(found);
  }
  RedrawMarks(Signal);
}

void TSignalMarkTool::ShowCursorMark() {
  ClearFPU();
  TSignal* s = BoundSignal();
  if (!SeriesReady() || !s) return;
  const double t = FCursorMark.Time;
  // The preview accepts t from 0 up to, but not including, SamplingTime.
  if (!(t >= 0 && t < s->SamplingTime())) return;
  const std::vector<double>& shown = MarkSeries()->XValues().Data();
  // A time the series already shows is skipped, so a preview on a stored mark adds no second
  // point.
  if (std::find(shown.begin(), shown.end(), t) != shown.end()) return;
  if (AddMarkPoint(FCursorMark, FormatFloat(FTimeFormat, t))) FCursorMarks.Add(FCursorMark);
}

void TSignalMarkTool::ClearMarks() {
  if (TSignal* s = ParentChart() ? BoundSignal() : nullptr) s->Marks().Clear();
  if (MarkSeries()) MarkSeries()->Clear();
  FCursorMarks.Clear();
  RestoreAxisTitle();
}

void TSignalMarkTool::CursorMouseMove(TShiftState Shift, int X, int Y) {
  if (!SeriesReady() || AnyButton(Shift)) return;
  if (!CursorActive()) {
    SetCursorFromPixels(X, Y);
    UpdateCursorPixels();
    return;
  }
  TSignal* s = BoundSignal();
  // The data vector must be real and hold at least Length values, because the searches below read
  // it by sample.
  if (!s || s->Length() <= 0 || s->Data()->Length() < s->Length() || s->Data()->Complex()) return;
  double t = Series()->XScreenToValue(X);
  // Negative and NaN times become 0.
  if (!(t >= 0)) t = 0;
  FCursorMarks.Clear();
  RedrawMarks(s);
  const double dt = s->Dt();
  // n is the nearest sample, clamped into the signal; for example, Dt 0.001 and t 0.0127 give n =
  // 13.
  int n = std::clamp(RoundToInt(t / dt), 0, s->Length() - 1);
  switch (FMarkMode) {
    case tmMaximum:
    case tmMinimum:
      // n moves to the nearest maximum or minimum, and time and amplitude are read at that sample.
      if (FMarkMode == tmMaximum)
        NearestMaximum(s->Data(), n);
      else
        NearestMinimum(s->Data(), n);
      FCursorMark.Time = n * dt;
      FCursorMark.Amplitude = s->Values(n);
      break;
    case tmZeroCrossing: {
      double p = n, v = 0;
      // p starts at sample n and comes back as the fractional position of the crossing, with v its
      // value, so the time p * Dt can fall between samples.
      NearestZeroCrossing(s->Data(), p, v, true);
      FCursorMark.Time = p * dt;
      FCursorMark.Amplitude = v;
      break;
    }
    case tmFreeStyle:
      FCursorMark.Time = n * dt;
      FCursorMark.Amplitude = s->Values(n);
      break;
  }
  // The preview is added before sorting, so it gets its place and label row among the stored
  // marks.
  ShowCursorMark();
  ShowSorted(srtTime, FTimeFormat);
}

void TSignalMarkTool::CursorMouseUp(TMouseButton Button, int X, int Y) {
  if (Button != mbLeft || !IsClick(X, Y) || !CursorActive() || !SeriesReady()) return;
  if (PressWasDouble()) {
    // A double click never marks; it clears only when DoubleClickClear is set.
    if (DoubleClickClear()) ClearMarks();
    return;
  }
  TSignal* s = BoundSignal();
  // A single click toggles the mark at the cursor time, removing a stored mark whose time matches
  // exactly.
  if (s && s->Length() > 0) ToggleMark(s, true);
}

void TSignalMarkTool::GetMarkText(TChartSeries*, int ValueIndex, std::string& MarkText) {
  // Labels show the amplitude only, formatted by AmpltFormat.
  if (ValueIndex >= 0 && ValueIndex < FCursorMarks.Count())
    MarkText = FormatSample(FAmpltFormat, FCursorMarks.GetValue(ValueIndex).Amplitude);
}

void TSignalMarkTool::ChartEvent(TChartToolEvent Event) {
  // Only the before-drawing event is handled, and it replays the last mouse position as the
  // spectrum tool does.
  if (Event != cteBeforeDraw || !SeriesReady()) return;
  TSignal* s = BoundSignal();
  if (!s) return;
  Guard([&] {
    int x = 0, y = 0;
    if (CursorActive() && LastMouse(x, y))
      CursorMouseMove({}, x, y);
    else
      RedrawMarks(s);
  });
}
