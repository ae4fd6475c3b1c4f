/*
 * Designs a digital low pass by one of four IIR methods, either as numerator and denominator or as
 * zeros and poles, and reorders chart series. Both design functions share the file's fixed
 * pass-band ripple and digital setting; only Chebyshev II and elliptic use Att.
 */
#include "demo/FilterDemoSupport.h"

namespace {

constexpr bool Analog = false;  // a digital filter: the cut-off is normalised, 1 = FS/2
constexpr double Ripple = 0.1;  // dB in the pass band, Chebyshev I and elliptic

}  // namespace

void DesignIirLowPass(TIirFilterMethod Method, int Order, double Att, double Cutoff, TVec* Num, TVec* Den) {
  const TSampleArray cutoff{Cutoff};
  switch (Method) {
    case fimButter: ButterFilter(Order, cutoff, ftLowPass, Analog, Num, Den, ftZeroPoleAnalog); break;
    case fimChebyshevI: ChebyshevIFilter(Order, Ripple, cutoff, ftLowPass, Analog, Num, Den, ftZeroPoleAnalog); break;
    case fimChebyshevII: ChebyshevIIFilter(Order, Att, cutoff, ftLowPass, Analog, Num, Den, ftZeroPoleAnalog); break;
    case fimElliptic:
      EllipticFilter(Order, Ripple, Att, cutoff, ftLowPass, Analog, Num, Den, ftZeroPoleAnalog);
      break;
    // Any method other than the four listed raises an error, leaving Num and Den as the call
    // received them.
    default: ERaise("Filter method not supported!");
  }
}

void DesignIirLowPassZP(TIirFilterMethod Method, int Order, double Att, double Cutoff, TVec* Zeros, TVec* Poles) {
  const TSampleArray cutoff{Cutoff};
  double gain = 0;  // not shown: the zeros and poles alone
  switch (Method) {
    case fimButter: ButterFilter(Order, cutoff, ftLowPass, Analog, Zeros, Poles, gain, ftZeroPoleAnalog); break;
    case fimChebyshevI:
      ChebyshevIFilter(Order, Ripple, cutoff, ftLowPass, Analog, Zeros, Poles, gain, ftZeroPoleAnalog);
      break;
    case fimChebyshevII:
      ChebyshevIIFilter(Order, Att, cutoff, ftLowPass, Analog, Zeros, Poles, gain, ftZeroPoleAnalog);
      break;
    case fimElliptic:
      EllipticFilter(Order, Ripple, Att, cutoff, ftLowPass, Analog, Zeros, Poles, gain, ftZeroPoleAnalog);
      break;
    default: ERaise("Filter method not supported!");
  }
}

// Successive swaps carry series 0 to index Last. With four series and Last = 3, the swaps (0,1),
// (1,2), (2,3) turn order ABCD into BCDA. The bound i + 1 < SeriesCount stops the loop at the last
// series when Last is too large.
void RotateFirstSeries(TChart* Chart, int Last) {
  for (int i = 0; i < Last && i + 1 < Chart->SeriesCount(); ++i) Chart->ExchangeSeries(i, i + 1);
}
