#include "demo/FilterDemoSupport.h"

#include "charting/WavorasTeeAxisTool.h"

namespace {

// Calls the design routine of Method with the outputs Out... (numerator and denominator, or zeros,
// poles and gain).
template <class... Out>
void Design(TIirFilterMethod Method, int Order, double Att, double Cutoff, Out&&... Outputs) {
  const double ripple = 0.1;
  const TSampleArray cutoff{Cutoff};
  switch (Method) {
    case fimButter: ButterFilter(Order, cutoff, ftLowPass, false, Outputs..., ftZeroPoleAnalog); break;
    case fimChebyshevI: ChebyshevIFilter(Order, ripple, cutoff, ftLowPass, false, Outputs..., ftZeroPoleAnalog); break;
    case fimChebyshevII: ChebyshevIIFilter(Order, Att, cutoff, ftLowPass, false, Outputs..., ftZeroPoleAnalog); break;
    case fimElliptic: EllipticFilter(Order, ripple, Att, cutoff, ftLowPass, false, Outputs..., ftZeroPoleAnalog); break;
    default: ERaise("Filter method not supported!");
  }
}

}  // namespace

void DesignIirLowPass(TIirFilterMethod Method, int Order, double Att, double Cutoff, TVec* Num, TVec* Den) {
  Design(Method, Order, Att, Cutoff, Num, Den);
}

void DesignIirLowPassZP(TIirFilterMethod Method, int Order, double Att, double Cutoff, TVec* Zeros, TVec* Poles) {
  double gain = 0;
  Design(Method, Order, Att, Cutoff, Zeros, Poles, gain);
}

void RotateFirstSeries(TChart* Chart, int Last) {
  for (int i = 0; i < Last && i + 1 < Chart->SeriesCount(); ++i) Chart->ExchangeSeries(i, i + 1);
}

void StopAxisScaling(TChart* Chart) {
  for (int i = 0; i < Chart->Tools().Count(); ++i)
    if (auto* scale = dynamic_cast<TAxisScaleTool*>(Chart->Tools()[i])) scale->SetAxisScaleMode(amNone);
}
