#include "demo/FirResponseDemo.h"

#include "charting/QuorbelTee.h"
#include "componentbase/ZundraComCtrls.h"
#include "components/SpectrumAnalyzer.h"
#include "core/QuorbelPooled.h"
#include "demo/DemoCharts.h"
#include "platform/chart/Series.h"

#include <QComboBox>
#include <QLabel>

#include <algorithm>

ZUNDRA_PUBLISH(TFirResponseDemoForm) {}

namespace {
constexpr bool PixelDownSample = false;  // FeedSeries: every value drawn, no pixel reduction
constexpr bool Real = false;  // real values, not complex
}  // namespace

TFirResponseDemoForm::TFirResponseDemoForm(TComponent* AOwner, QWidget* Parent, const std::vector<std::string>& Items,
                                           int ZeroPadding)
    : TDemoForm(AOwner, Parent), FZeroPadding(ZeroPadding) {
  // No input: every response comes from Process.
  SpectrumAnalyzer = new TSpectrumAnalyzer(this);
  SpectrumAnalyzer->SetName("SpectrumAnalyzer");
  SpectrumAnalyzer->SetWindowType(wtHanning);

  // Series 0 is the analyzer's ("Response", with the mark tool), the point series shows the marks,
  // "Error" is fed by hand.
  SpectrumChart =
      AddSpectrumChart(*this, "SpectrumChart", "Frequency response of optimal FIR filter", scsSpectrumAndMarks);
  SpectrumChart->Spectrums()->Add()->SetInput(SpectrumAnalyzer);
  ResponseSeries = SpectrumChart->Series(0);
  ResponseSeries->SetTitle("Response");
  SpectrumChart->Series(1)->SetTitle("Marks");
  ErrorSeries = new TFastLineSeries(this);
  ErrorSeries->SetTitle("Error");
  ErrorSeries->SetParentChart(SpectrumChart);
  SpectrumAnalyzerDialog->SetSource(SpectrumAnalyzer);  // the analyzer the "Spectrum" button edits
  SpectrumAnalyzerDialog->SetShowLive(false);

  FirLengthLabel = AddLabel("FIR length:");
  TransBWEdit = AddFloatEdit("TransBWEdit", "Transition BW:", {.Value = 0.05, .Step = 0.001, .Min = 0.01, .Max = 0.49},
                             [this] { Recalculate(); });
  DiffBox = AddComboBox("DiffBox", "Filter:", Items, [this] { Recalculate(); });
  // At the window's least width the box may narrow to 26 characters (the end of a long name is cut
  // there, its list shows every name whole), so that the demo tree beside the window keeps room.
  int widest = 0;
  for (int i = 0; i < DiffBox->count(); ++i)
    widest = std::max(widest, DiffBox->fontMetrics().horizontalAdvance(DiffBox->itemText(i)));
  const int frame = DiffBox->sizeHint().width() - widest;  // the box around its text and its arrow
  DiffBox->setMinimumWidth(std::min(DiffBox->sizeHint().width(), frame + 26 * DiffBox->fontMetrics().averageCharWidth()));
}

TFirResponseDemoForm::~TFirResponseDemoForm() = default;

void TFirResponseDemoForm::Recalculate() {
  const double b = TransBWEdit->Position();
  if (!(b > 0 && b < 0.5)) ERaise("Transition BW must lie between 0 and 0.5");
  TPooled<TVec> h, e;
  Design(std::max(0, DiffBox->currentIndex()), b, h.Get(), e.Get());
  Taps.assign(h->Values(), h->Values() + h->Length());
  FeedSeries(e.Get(), ErrorSeries, PixelDownSample, 0, SpectrumAnalyzer->HzRes());
}

// The response is the transfer function from a unit impulse to the taps: the analyzer divides the
// spectrum of H by that of the impulse (1 at every line), so every line, 0 Hz included, reads the
// filter's own gain |H(f)|. The amplitude spectrum of H alone would read half of it at 0 Hz, where a
// one-sided spectrum has no negative frequency to fold in.
void TFirResponseDemoForm::ProcessResponse(TVec* H) {
  SpectrumAnalyzer->SetDCDump(false);
  SpectrumAnalyzer->SetWindowType(wtRectangular);
  SpectrumAnalyzer->SetZeroPadding(FZeroPadding);
  TPooled<TVec> impulse;
  impulse->Size(H->Length(), Real);
  impulse->SetVal(0);
  impulse->SetValues(0, 1);
  SpectrumAnalyzer->Process(H, impulse.Get(), nullptr, nullptr, Fs);
}

// The ideal response is the analyzer's answer to a scaled unit impulse: flat for the Hilbert
// transformer, the frequency-domain differentiation or integration of Mode for the others.
void TFirResponseDemoForm::ResponseError(TVec* H, double Height, TIntegration Mode, TVec* E) {
  TPooled<TVec> impulse, ideal;
  impulse->Size(H->Length(), Real);
  impulse->SetVal(0);
  impulse->SetValues(0, Height);
  const TIntegration kept = SpectrumAnalyzer->Integration();
  SpectrumAnalyzer->SetIntegration(Mode);
  ProcessResponse(impulse.Get());
  ideal->Copy(SpectrumAnalyzer->Amplt());
  SpectrumAnalyzer->SetIntegration(inNone);
  ProcessResponse(H);
  E->Copy(ideal.Get());
  E->Sub(SpectrumAnalyzer->Amplt());
  SpectrumAnalyzer->SetIntegration(kept);
}

void TFirResponseDemoForm::ShowLength(int N) { FirLengthLabel->setText(QString("FIR length = %1").arg(N)); }
