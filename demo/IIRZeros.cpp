// Pole-Zero demo. A digital filter is stable when all its poles lie inside the unit circle; zeros on
// the circle null the frequencies at their angles (angle pi is the Nyquist frequency). Butterworth
// and Chebyshev I put all zeros at z = -1; Chebyshev II and elliptic spread them over the stop band.
#include "demo/IIRZeros.h"

#include "componentbase/ZundraComCtrls.h"
#include "core/QuorbelPooled.h"
#include "demo/FilterDemoSupport.h"
#include "platform/chart/Series.h"

#include <QComboBox>
#include <QToolButton>

#include <cmath>
#include <numbers>

ZUNDRA_PUBLISH(TIirZerosForm) {}

namespace {

// Plots the roots (real or complex values) as points x = Re, y = Im.
void PlotRoots(const TVec* Roots, TChartSeries* Series) {
  Series->Clear();
  if (Roots->Complex())
    for (int i = 0; i < Roots->Length(); ++i) Series->AddXY(Roots->CValues(i).Re, Roots->CValues(i).Im);
  else
    for (int i = 0; i < Roots->Length(); ++i) Series->AddXY((*Roots)[i], 0);
}

// The unit circle |z| = 1, where the frequency response is read: the chart lays its plot out square
// for it, so that one unit is as long on both axes and the circle is round at every window size.
class TUnitCircleSeries : public TFastLineSeries {
public:
  explicit TUnitCircleSeries(TComponent* AOwner) : TFastLineSeries(AOwner) {
    SetTitle("Unit circle");
    for (int i = 0; i <= 360; i += 5) {
      const double a = i * std::numbers::pi / 180;
      AddXY(std::cos(a), std::sin(a));
    }
  }
  bool SquarePlot() const override { return true; }
};

TChartSeries* AddPoints(TComponent* Owner, TChart* Chart, const std::string& Title, TSeriesPointerStyle Style) {
  auto* series = new TPointSeries(Owner);
  series->SetTitle(Title);
  series->Pointer().Style = Style;
  series->SetParentChart(Chart);
  return series;
}

}  // namespace

TIirZerosForm::TIirZerosForm(TComponent* AOwner, QWidget* Parent) : TDemoForm(AOwner, Parent) {
  SpectrumEditButton->hide();  // no analyzer here: the chart button only

  ZeroPoleChart = AddSignalChart("ZeroPoleChart", "Pole-zero plot");
  ZeroPoleChart->BottomAxis().Title().Caption = "Real";
  ZeroPoleChart->LeftAxis().Title().Caption = "Imaginary";
  ZeroPoleChart->BottomAxis().SetMinMax(-1.2, 1.2);
  ZeroPoleChart->LeftAxis().SetMinMax(-1.2, 1.2);
  UnitCircle = new TUnitCircleSeries(this);
  UnitCircle->SetParentChart(ZeroPoleChart);
  Series1 = AddPoints(this, ZeroPoleChart, "Zeros", psCircle);
  Series2 = AddPoints(this, ZeroPoleChart, "Poles", psCross);
  ZeroPoleChart->Legend().Visible = true;

  OrderEdit = AddFloatEdit("OrderEdit", "Order:", {.Value = 5, .Step = 1, .Min = 1, .Max = 45, .Integer = true},
                           [this] { EditChange(); });
  AttEdit = AddFloatEdit("AttEdit", "Att [dB]:", {.Value = 40, .Step = 1, .Min = 1, .Max = 200, .Integer = true},
                         [this] { EditChange(); });
  FilterBox = AddComboBox("FilterBox", "Filter:", {"Butterworth", "Chebyshev I", "Chebyshev II", "Elliptic"},
                          [this] { EditChange(); });

  Describe({"The zeros and poles of a digital filter's transfer function, in the complex z-plane. A frequency f "
            "lies on the unit circle at the angle 180 f degrees (1 = the Nyquist frequency at z = -1): the "
            "response is small where a zero lies near that point and large where a pole does. A filter is stable "
            "when all its poles lie inside the unit circle. The low-pass filters here pass up to 0.2: their poles "
            "gather near the circle at the angles of the pass band; Butterworth and Chebyshev I put all zeros at "
            "z = -1, Chebyshev II and elliptic filters spread them over the stop band on the circle. Change the "
            "order, the stop-band attenuation and the design method, and watch the poles move towards the "
            "circle as the filter gets steeper."});
  RunCreation([this] { Design(5, 40); });
}

void TIirZerosForm::EditChange() { Design(OrderEdit->IntPosition(), AttEdit->IntPosition()); }

void TIirZerosForm::Design(int Order, double Att) {
  TPooled<TVec> zeros, poles;
  const auto method = static_cast<TIirFilterMethod>(FilterBox->currentIndex());
  DesignIirLowPassZP(method, Order, Att, 0.2, zeros.Get(), poles.Get());
  PlotRoots(zeros.Get(), Series1);
  PlotRoots(poles.Get(), Series2);
}
