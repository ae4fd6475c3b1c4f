// IIRFilters: prototypes, order estimators and designs against scipy.signal 1.10 (the values printed
// by the quoted calls); the routes against each other.

#include "routines/IIRFilters.h"

#include "tests/routines/LtiTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace ltitest;

namespace {

struct ProtoCase {
  // Quoted call that produced the expected values; used only as the SCOPED_TRACE label, so a
  // failure names its case.
  const char* Call;
  TIirFilterMethod Method;
  int Order;
  // Ripple and attenuation in dB. PrototypeEdgeCases shows the scale: Rp = 3 gives eps =
  // sqrt(10^(3/10) - 1).
  double Rp, Rs;
  // Expected roots in the order the reference printed them; the comparison goes through
  // ExpectSameRoots.
  std::vector<C> Z, P;
  double K;
};

// Sends a case to the prototype routine of its method and passes each routine only the parameters
// it takes. The outputs come back through z, p and k.
void Prototype(const ProtoCase& c, TVec& z, TVec& p, double& k) {
  switch (c.Method) {
    case fimButter: ButterAnalog(c.Order, &z, &p, k); break;
    case fimChebyshevI: ChebyshevIAnalog(c.Order, c.Rp, &z, &p, k); break;
    case fimChebyshevII: ChebyshevIIAnalog(c.Order, c.Rs, &z, &p, k); break;
    case fimElliptic: EllipticAnalog(c.Order, c.Rp, c.Rs, &z, &p, k); break;
    // Every method not listed above, fimBessel included, lands here. A new ProtoCase with another
    // method would therefore quietly test the Bessel prototype.
    default: BesselAnalog(c.Order, &z, &p, k); break;
  }
}

// One complete design case. It holds the method and order, the ripples, the frequencies, the band
// kind and the analog flag, together with the expected zeros, poles and gain. The same table
// serves both Design overloads and all three route tests.
struct DesignCase {
  const char* Call;
  TIirFilterMethod Method;
  int Order;
  double Rp, Rs;
  // One cutoff for low and high pass, two band edges for band pass and band stop. For digital
  // designs the values lie in (0, 1), as in the quoted calls; for analog ones they are in the
  // s-plane units of the call.
  TSampleArray W;
  TFilterType Kind;
  // True designs in the s-plane, so there is no bilinear step. The analog band pass and band stop
  // cases therefore expect zeros on the imaginary axis, or at 0, instead of on the unit circle.
  bool Analog;
  std::vector<C> Z, P;
  double K;
};

// Zero-pole overload. It dispatches exactly as Prototype does and forwards the chosen route. It
// returns the design routine's double result, which the route tests keep as wn and compare between
// forms and routes.
double Design(const DesignCase& c, TVec& z, TVec& p, double& k, TIirFrequencyTransform route) {
  switch (c.Method) {
    case fimButter: return ButterFilter(c.Order, c.W, c.Kind, c.Analog, &z, &p, k, route);
    case fimChebyshevI: return ChebyshevIFilter(c.Order, c.Rp, c.W, c.Kind, c.Analog, &z, &p, k, route);
    case fimChebyshevII: return ChebyshevIIFilter(c.Order, c.Rs, c.W, c.Kind, c.Analog, &z, &p, k, route);
    case fimElliptic: return EllipticFilter(c.Order, c.Rp, c.Rs, c.W, c.Kind, c.Analog, &z, &p, k, route);
    default: return BesselFilter(c.Order, c.W, c.Kind, c.Analog, &z, &p, k, route);
  }
}

// Polynomial overload with the same dispatch. Keeping both overloads in step case by case is what
// lets PolynomialFormIsTheZeroPoleForm compare the two forms for every entry of Designs.
double Design(const DesignCase& c, TVec& num, TVec& den, TIirFrequencyTransform route) {
  switch (c.Method) {
    case fimButter: return ButterFilter(c.Order, c.W, c.Kind, c.Analog, &num, &den, route);
    case fimChebyshevI: return ChebyshevIFilter(c.Order, c.Rp, c.W, c.Kind, c.Analog, &num, &den, route);
    case fimChebyshevII: return ChebyshevIIFilter(c.Order, c.Rs, c.W, c.Kind, c.Analog, &num, &den, route);
    case fimElliptic: return EllipticFilter(c.Order, c.Rp, c.Rs, c.W, c.Kind, c.Analog, &num, &den, route);
    default: return BesselFilter(c.Order, c.W, c.Kind, c.Analog, &num, &den, route);
  }
}

// Builds the table once, as a function-local static, on first use. Three tests share it through
// the const reference, so adding a case here extends all of them at once.
const std::vector<DesignCase>& Designs() {
  // scipy.signal.<call>; its route is ftZeroPoleAnalog's (prewarp with fs = 2, s-plane transform,
  // bilinear_zpk with fs = 2).
  static const std::vector<DesignCase> cases = {
      {"butter(4, 0.3, 'lowpass', output='zpk')", fimButter, 4, 0, 0, {0.29999999999999999}, ftLowPass, false,
       {-1, -1, -1, -1},
       {C(0.44882897001832223, 0.57073589365300059), C(0.33637045559576367, 0.17717256118095542), C(0.33637045559576367, -0.17717256118095542), C(0.44882897001832223, -0.57073589365300059)},
       0.018563010626897174},
      {"butter(3, [0.2, 0.5], 'bandpass', output='zpk')", fimButter, 3, 0, 0, {0.20000000000000001, 0.5}, ftBandPass, false,
       {1, 1, 1, -1, -1, -1},
       {C(0.68073241933819617, -0.51012566954783523), C(0.3375401518835468, -0.4593324962370271), C(0.68073241933819617, 0.51012566954783523), C(0.042028867091537782, 0.76429888675811231), C(0.3375401518835468, 0.4593324962370271), C(0.042028867091537782, -0.76429888675811231)},
       0.049532996357253181},
      {"butter(2, 2.0, 'highpass', analog=True, output='zpk')", fimButter, 2, 0, 0, {2}, ftHighPass, true,
       {0, 0},
       {C(-1.4142135623730951, -1.4142135623730949), C(-1.4142135623730951, 1.4142135623730949)},
       1},
      {"butter(3, [0.2, 0.4], 'bandstop', output='zpk')", fimButter, 3, 0, 0, {0.20000000000000001, 0.40000000000000002}, ftBandStop, false,
       {C(0.61803398874989479, 0.78615137775742328), C(0.61803398874989479, 0.78615137775742328), C(0.61803398874989479, 0.78615137775742328), C(0.61803398874989479, -0.78615137775742328), C(0.61803398874989479, -0.78615137775742328), C(0.61803398874989479, -0.78615137775742328)},
       {C(0.70896727490109279, 0.53458340412957606), C(0.46646901733525986, 0.5403074174585295), C(0.70896727490109279, -0.53458340412957606), C(0.2954975427261663, -0.77772733797223503), C(0.46646901733525986, -0.5403074174585295), C(0.2954975427261663, 0.77772733797223503)},
       0.5276243825019431},
      {"cheby1(3, 1, [0.2, 0.5], 'bandpass', output='zpk')", fimChebyshevI, 3, 1, 0, {0.20000000000000001, 0.5}, ftBandPass, false,
       {1, 1, 1, -1, -1, -1},
       {C(0.74801635220851026, -0.54809023442559346), C(0.40703666913892811, -0.6572899177167224), C(0.74801635220851026, 0.54809023442559346), C(0.011863421186209044, 0.88028204635057583), C(0.40703666913892811, 0.6572899177167224), C(0.011863421186209044, -0.88028204635057583)},
       0.034384966351816024},
      {"cheby1(4, 0.5, 0.4, 'highpass', output='zpk')", fimChebyshevI, 4, 0.5, 0, {0.40000000000000002}, ftHighPass, false,
       {1, 1, 1, 1},
       {C(0.29014124733951907, -0.7998664288249534), C(-0.11434532106095299, -0.4079364567244208), C(-0.11434532106095299, 0.4079364567244208), C(0.29014124733951907, 0.7998664288249534)},
       0.12926985604483177},
      {"cheby1(3, 1, [1.0, 2.0], 'bandstop', analog=True, output='zpk')", fimChebyshevI, 3, 1, 0, {1, 2}, ftBandStop, true,
       {C(0, 1.4142135623730951), C(0, 1.4142135623730951), C(0, 1.4142135623730951), C(0, -1.4142135623730951), C(0, -1.4142135623730951), C(0, -1.4142135623730951)},
       {C(-0.083766173056641469, 1.0048946557737164), C(-1.0117963209452721, 0.98806285474235522), C(-0.083766173056641469, -1.0048946557737164), C(-0.1647594380242495, -1.9765243261966372), C(-1.0117963209452721, -0.98806285474235522), C(-0.1647594380242495, 1.9765243261966372)},
       0.99999999999999989},
      {"cheby2(4, 40, 0.4, 'highpass', output='zpk')", fimChebyshevII, 4, 0, 40, {0.40000000000000002}, ftHighPass, false,
       {C(0.37877771312458736, 0.92548767903203744), C(0.85648636444100867, 0.51616964994720849), C(0.85648636444100867, -0.51616964994720849), C(0.37877771312458736, -0.92548767903203744)},
       {C(-0.26332540495049273, 0.67001257479650633), C(-0.13684226828100621, 0.22235833595045865), C(-0.13684226828100621, -0.22235833595045865), C(-0.26332540495049273, -0.67001257479650633)},
       0.076944698102151043},
      {"cheby2(3, 30, [1.0, 3.0], 'bandstop', analog=True, output='zpk')", fimChebyshevII, 3, 0, 30, {1, 3}, ftBandStop, true,
       {C(0, -1.0704662693192697), C(0, -2.8025170768881469), C(-0, 2.8025170768881469), C(0, 1.0704662693192697), C(0, 1.7320508075688772), C(0, -1.7320508075688772)},
       {C(-0.23349697920352475, -0.61192652266618941), -1.1710302280673481, C(-0.23349697920352475, 0.61192652266618941), C(-1.6329415166932972, 4.2794567511573973), -2.5618467637262938, C(-1.6329415166932972, -4.2794567511573973)},
       1},
      {"cheby2(5, 40, 0.25, 'lowpass', output='zpk')", fimChebyshevII, 5, 0, 40, {0.25}, ftLowPass, false,
       {C(0.68111542556569671, -0.73217605605240865), C(0.33635778238895364, -0.94173427368148033), C(0.33635778238895364, 0.94173427368148033), C(0.68111542556569671, 0.73217605605240865), -1},
       {C(0.77821576183745722, -0.42264771948599189), C(0.59925282883538056, -0.2641225944151504), 0.50794862880593705, C(0.59925282883538056, 0.2641225944151504), C(0.77821576183745722, 0.42264771948599189)},
       0.015252772668856258},
      {"ellip(4, 1, 40, 0.3, 'lowpass', output='zpk')", fimElliptic, 4, 1, 40, {0.29999999999999999}, ftLowPass, false,
       {C(-0.52678620205274662, 0.84999782195417595), C(0.19576080284358874, 0.98065167519870855), C(-0.52678620205274662, -0.84999782195417595), C(0.19576080284358874, -0.98065167519870855)},
       {C(0.6184200587361145, -0.33288063633531623), C(0.54207658650847101, -0.74103403179160499), C(0.6184200587361145, 0.33288063633531623), C(0.54207658650847101, 0.74103403179160499)},
       0.035306770274680946},
      {"ellip(3, 0.5, 50, [0.2, 0.4], 'bandstop', output='zpk')", fimElliptic, 3, 0.5, 50, {0.20000000000000001, 0.40000000000000002}, ftBandStop, false,
       {C(0.5579731434557148, -0.82985900680907743), C(0.6716539175476598, -0.7408650450945039), C(0.6716539175476598, 0.7408650450945039), C(0.5579731434557148, 0.82985900680907743), C(0.61803398874989479, 0.78615137775742328), C(0.61803398874989479, -0.78615137775742328)},
       {C(0.41022675177065432, 0.39904344005442266), C(0.7490353724419988, -0.5675581422136583), C(0.7490353724419988, 0.5675581422136583), C(0.41022675177065432, -0.39904344005442266), C(0.31283181190281339, 0.85245029025694807), C(0.31283181190281339, -0.85245029025694807)},
       0.52786579143036338},
      {"ellip(5, 1, 60, [1.0, 2.0], 'bandpass', analog=True, output='zpk')", fimElliptic, 5, 1, 60, {1, 2}, ftBandPass, true,
       {C(0, 3.2663890591418863), C(0, 2.5308093550345534), C(0, -3.2663890591418863), C(0, -2.5308093550345534), C(0, -0.61229693211298608), C(0, -0.79026102697992218), C(0, 0.61229693211298608), C(0, 0.79026102697992218), 0},
       {C(-0.16275892578356249, -1.4048165474814787), C(-0.088892659565017643, 1.1160084472408485), C(-0.023969140408348518, 1.0015560979081017), C(-0.088892659565017643, -1.1160084472408485), C(-0.023969140408348518, -1.0015560979081017), C(-0.16275892578356249, 1.4048165474814787), C(-0.14184507397296578, -1.7808028416288886), C(-0.047762079962754042, -1.9957496022180721), C(-0.14184507397296578, 1.7808028416288886), C(-0.047762079962754042, 1.9957496022180721)},
       0.0075048252333634402},
      {"bessel(3, 0.2, 'lowpass', output='zpk')", fimBessel, 3, 0, 0, {0.20000000000000001}, ftLowPass, false,
       {-1, -1, -1},
       {C(0.55608293144383458, 0.28952437340012466), 0.53145877288417864, C(0.55608293144383458, -0.28952437340012466)},
       0.016450876442181975},
      {"bessel(4, [0.2, 0.4], 'bandstop', output='zpk')", fimBessel, 4, 0, 0, {0.20000000000000001, 0.40000000000000002}, ftBandStop, false,
       {C(0.61803398874989479, 0.78615137775742328), C(0.61803398874989479, 0.78615137775742328), C(0.61803398874989479, 0.78615137775742328), C(0.61803398874989479, 0.78615137775742328), C(0.61803398874989479, -0.78615137775742328), C(0.61803398874989479, -0.78615137775742328), C(0.61803398874989479, -0.78615137775742328), C(0.61803398874989479, -0.78615137775742328)},
       {C(0.67568331098267331, 0.53696707734986016), C(0.53606993985176066, 0.50319052216360483), C(0.53606993985176066, -0.50319052216360483), C(0.67568331098267331, -0.53696707734986016), C(0.32186832065903714, -0.73857673897476794), C(0.3885095223625461, -0.57181665036323792), C(0.3885095223625461, 0.57181665036323792), C(0.32186832065903714, 0.73857673897476794)},
       0.38138399151799379},
      {"bessel(2, 3.0, 'highpass', analog=True, output='zpk')", fimBessel, 2, 0, 0, {3}, ftHighPass, true,
       {0, 0},
       {C(-2.5980762113533156, -1.5000000000000002), C(-2.5980762113533156, 1.5000000000000002)},
       1},
  };
  // Returned by reference to the static. Callers must not keep a copy that they expect to change.
  return cases;
}

// Digital band stops of Chebyshev I and elliptic designs get unit gain at z = 1 on ftZeroPoleAnalog;
// scipy keeps the prototype's gain there.
bool RenormalisedBandStop(const DesignCase& c) {
  return !c.Analog && c.Kind == ftBandStop && (c.Method == fimChebyshevI || c.Method == fimElliptic);
}

}  // namespace

// Each analog prototype must match its scipy call in zeros, poles and gain. The table runs up to
// order 50 for Bessel, so the highest-order path is covered too.
TEST(IIRFilters, PrototypesMatchScipy) {
  const std::vector<ProtoCase> cases = {
      {"sg.buttap(3)", fimButter, 3, 0, 0,
       {},
       {C(-0.50000000000000011, 0.8660254037844386), -1, C(-0.50000000000000011, -0.8660254037844386)},
       1},
      {"sg.cheb1ap(2, 3)", fimChebyshevI, 2, 3, 0,
       {},
       {C(-0.32244982565143349, 0.77715757093567561), C(-0.32244982565143349, -0.77715757093567561)},
       0.50118864650380024},
      {"sg.cheb1ap(3, 0.5)", fimChebyshevI, 3, 0.5, 0,
       {},
       {C(-0.31322824317013731, 1.0219274910473599), -0.62645648634027451, C(-0.31322824317013731, -1.0219274910473599)},
       0.71569379031079738},
      {"sg.cheb2ap(4, 40)", fimChebyshevII, 4, 0, 40,
       {C(0, -1.082392200292394), C(0, -2.6131259297527532), C(-0, 2.6131259297527532), C(-0, 1.082392200292394)},
       {C(-0.17116012188825783, -0.47610224689532044), C(-0.50453703605011457, -0.24079048688074287), C(-0.50453703605011457, 0.24079048688074287), C(-0.17116012188825783, 0.47610224689532044)},
       0.009999999999999995},
      {"sg.cheb2ap(5, 40)", fimChebyshevII, 5, 0, 40,
       {C(0, -1.0514622242382672), C(0, -1.7013016167040802), C(-0, 1.7013016167040802), C(-0, 1.0514622242382672)},
       {C(-0.15591559527845494, -0.61087031763987576), C(-0.52479947861315868, -0.48538901129882239), -0.78777026685692331, C(-0.52479947861315868, 0.48538901129882239), C(-0.15591559527845494, 0.61087031763987576)},
       0.050002500187515543},
      {"sg.ellipap(1, 1, 40)", fimElliptic, 1, 1, 40,
       {},
       {-1.9652267283602722},
       1.9652267283602722},
      {"sg.ellipap(4, 1, 40)", fimElliptic, 4, 1, 40,
       {C(0, 3.5252874329960022), C(0, 1.6095504012251538), C(0, -3.5252874329960022), C(0, -1.6095504012251538)},
       {C(-0.3642905958734215, -0.47860276764064974), C(-0.10528126462117136, -0.99371081120877214), C(-0.3642905958734215, 0.47860276764064974), C(-0.10528126462117136, 0.99371081120877214)},
       0.0099999999999999967},
      {"sg.ellipap(5, 0.5, 60)", fimElliptic, 5, 0.5, 60,
       {C(0, 2.8470779076397914), C(0, 1.8522601861475565), C(0, -2.8470779076397914), C(0, -1.8522601861475565)},
       {-0.40278938096188699, C(-0.28890670817936481, -0.67627682190621874), C(-0.091559249190058603, -1.012423641952835), C(-0.28890670817936481, 0.67627682190621874), C(-0.091559249190058603, 1.012423641952835)},
       0.0080944629832746876},
      {"sg.ellipap(8, 0.1, 80)", fimElliptic, 8, 0.1, 80,
       {C(0, 6.1147395826634243), C(0, 2.2542450507067158), C(0, 1.6068871134245313), C(0, 1.4222943229692451), C(0, -6.1147395826634243), C(0, -2.2542450507067158), C(0, -1.6068871134245313), C(0, -1.4222943229692451)},
       {C(-0.37906543923655672, -0.25544663086344721), C(-0.2697216407994763, -0.67494862704794667), C(-0.14252686476926321, -0.92014053914742999), C(-0.042686479554780228, -1.0233323621050203), C(-0.37906543923655672, 0.25544663086344721), C(-0.2697216407994763, 0.67494862704794667), C(-0.14252686476926321, 0.92014053914742999), C(-0.042686479554780228, 1.0233323621050203)},
       0.00010000000000000024},
      {"sg.ellipap(10, 3, 20)", fimElliptic, 10, 3, 20,
       {C(0, 1.7098265524788576), C(0, 1.036609979553972), C(0, 1.0024755285718894), C(0, 1.0001753811293359), C(0, 1.0000184913079546), C(0, -1.7098265524788576), C(0, -1.036609979553972), C(0, -1.0024755285718894), C(0, -1.0001753811293359), C(0, -1.0000184913079546)},
       {C(-0.24596853757527037, -0.64149247344853921), C(-0.02386830683252043, -0.97375893932249447), C(-0.0016782640028298918, -0.99820176153077145), C(-0.00011530883642396403, -0.99988222783460345), C(-7.3721574223910364e-06, -0.9999970046441079), C(-0.24596853757527037, 0.64149247344853921), C(-0.02386830683252043, 0.97375893932249447), C(-0.0016782640028298918, 0.99820176153077145), C(-0.00011530883642396403, 0.99988222783460345), C(-7.3721574223910364e-06, 0.9999970046441079)},
       0.099999999999773451},
      {"sg.besselap(2)", fimBessel, 2, 0, 0,
       {},
       {C(-0.8660254037844386, 0.50000000000000011), C(-0.8660254037844386, -0.50000000000000011)},
       1},
      {"sg.besselap(5)", fimBessel, 5, 0, 0,
       {},
       {C(-0.59057594461191909, 0.90720675645745485), C(-0.85155361936883955, 0.44271746394433276), -0.92644207738775997, C(-0.85155361936883955, -0.44271746394433276), C(-0.59057594461191909, -0.90720675645745485)},
       1},
      {"sg.besselap(25)", fimBessel, 25, 0, 0,
       {},
       {C(-0.2373280669322031, 1.2114766583825658), C(-0.39345298781910809, 1.0824339271738321), C(-0.50733628610784687, 0.96890063053448705), C(-0.59728986613355628, 0.86266763303880323), C(-0.67048271280295579, 0.76073488581678383), C(-0.73065492718499681, 0.66161496473577508), C(-0.78004962781865017, 0.56444412103497144), C(-0.82012260439368778, 0.46866685746569658), C(-0.85186168865540235, 0.37389778759075964), C(-0.87594979896778646, 0.27985213217714111), C(-0.89285514598835536, 0.18630689698043018), C(-0.90288333902280249, 0.09307713118510301), -0.90620738718117111, C(-0.90288333902280249, -0.09307713118510301), C(-0.89285514598835536, -0.18630689698043018), C(-0.87594979896778646, -0.27985213217714111), C(-0.85186168865540235, -0.37389778759075964), C(-0.82012260439368778, -0.46866685746569658), C(-0.78004962781865017, -0.56444412103497144), C(-0.73065492718499681, -0.66161496473577508), C(-0.67048271280295579, -0.76073488581678383), C(-0.59728986613355628, -0.86266763303880323), C(-0.50733628610784687, -0.96890063053448705), C(-0.39345298781910809, -1.0824339271738321), C(-0.2373280669322031, -1.2114766583825658)},
       1},
      // scipy besselap(50) agrees with an 80-digit Newton refinement (Python decimal) to 1.2e-15.
      {"sg.besselap(50)", fimBessel, 50, 0, 0,
       {},
       {C(-0.15382620878447933, 1.2669134837557618), C(-0.26037411637189634, 1.1898327336124412), C(-0.34210429130287107, 1.1235606862477245), C(-0.41017859703763287, 1.0626178593444431), C(-0.46895782344487325, 1.0049639168519457), C(-0.52072935331272774, 0.94957177363418732), C(-0.56688479377503898, 0.89583877392050903), C(-0.60835116176080628, 0.84337606613696148), C(-0.64578498883376678, 0.79191581069923533), C(-0.67967210446439286, 0.74126443256718499), C(-0.7103839580463136, 0.69127673093530129), C(-0.73821170353190946, 0.6418404864734909), C(-0.76338797019837557, 0.59286678882656618), C(-0.78610137796844315, 0.5442836811694054), C(-0.80650655740423483, 0.49603182695466541), C(-0.82473126575531075, 0.44806146112868406), C(-0.84088155930143649, 0.40033018553974692), C(-0.85504562387854666, 0.35280133521596502), C(-0.86729665314200077, 0.30544273993522086), C(-0.87769503356265177, 0.25822576482479798), C(-0.88629001219283943, 0.21112455083630544), C(-0.89312096891631865, 0.16411539975594522), C(-0.89821837828308371, 0.1171762640065806), C(-0.90160452061384699, 0.070286311855192865), C(-0.90329398382641024, 0.023425545548191606), C(-0.90329398382641024, -0.023425545548191606), C(-0.90160452061384699, -0.070286311855192865), C(-0.89821837828308371, -0.1171762640065806), C(-0.89312096891631865, -0.16411539975594522), C(-0.88629001219283943, -0.21112455083630544), C(-0.87769503356265177, -0.25822576482479798), C(-0.86729665314200077, -0.30544273993522086), C(-0.85504562387854666, -0.35280133521596502), C(-0.84088155930143649, -0.40033018553974692), C(-0.82473126575531075, -0.44806146112868406), C(-0.80650655740423483, -0.49603182695466541), C(-0.78610137796844315, -0.5442836811694054), C(-0.76338797019837557, -0.59286678882656618), C(-0.73821170353190946, -0.6418404864734909), C(-0.7103839580463136, -0.69127673093530129), C(-0.67967210446439286, -0.74126443256718499), C(-0.64578498883376678, -0.79191581069923533), C(-0.60835116176080628, -0.84337606613696148), C(-0.56688479377503898, -0.89583877392050903), C(-0.52072935331272774, -0.94957177363418732), C(-0.46895782344487325, -1.0049639168519457), C(-0.41017859703763287, -1.0626178593444431), C(-0.34210429130287107, -1.1235606862477245), C(-0.26037411637189634, -1.1898327336124412), C(-0.15382620878447933, -1.2669134837557618)},
       1},
  };
  // Cases run independently, so one failing prototype does not hide the others.
  for (const ProtoCase& c : cases) {
    SCOPED_TRACE(c.Call);
    TVec z, p;
    // k starts at 0, so a routine that never writes the gain fails the EXPECT_NEAR below instead
    // of passing on a stale value.
    double k = 0;
    Prototype(c, z, p, k);
    // Zeros use an absolute tolerance of 1e-11. For the elliptic cases they lie on the imaginary
    // axis at up to about 6.1.
    ExpectSameRoots(z, c.Z, 1e-11);
    // The Bessel poles are refined in double-quad precision: they are the correctly rounded poles
    // at every order up to 50 (checked against 80-digit values), whatever the machine.
    ExpectSameRoots(p, c.P, c.Method == fimBessel ? 1e-13 : 1e-12);
    // Relative bound, so gains of very different size are judged alike. For ellipap(8, 0.1, 80), K
    // is about 1e-4 and the allowed error is about 3e-15.
    EXPECT_NEAR(k, c.K, 3e-11 * std::fabs(c.K));
  }
}

// Covers the smallest orders, where the closed forms can be checked by hand, and the order limits
// of the elliptic and Bessel prototypes.
TEST(IIRFilters, PrototypeEdgeCases) {
  TVec z, p;
  double k = 0;
  // Order 1 must give the single pole -1 exactly, since the tolerance is 0.
  ButterAnalog(1, &z, &p, k);
  ExpectSameRoots(p, {-1.0}, 0);
  EXPECT_NEAR(k, 1.0, 1e-15);
  // Chebyshev I, order 1, Rp 3: P = [-1/eps], K = 1/eps with eps = sqrt(10^0.3 - 1).
  const double eps = std::sqrt(std::pow(10.0, 0.3) - 1.0);
  // With Rp = 3, 10^0.3 - 1 is about 0.995 and eps is about 0.9976, so the pole is about -1.0024
  // and k is about 1.0024.
  ChebyshevIAnalog(1, 3, &z, &p, k);
  ExpectSameRoots(p, {-1.0 / eps}, 1e-14);
  EXPECT_NEAR(k, 1.0 / eps, 1e-14);
  // Orders 0 and 51 both raise the same range message. Order 50 is accepted and yields 50 poles,
  // so the upper bound is inclusive.
  EXPECT_EQ(MessageOf([&] { EllipticAnalog(0, 1, 40, &z, &p, k); }), "Order out of range [1..50]");
  EXPECT_EQ(MessageOf([&] { EllipticAnalog(51, 1, 40, &z, &p, k); }), "Order out of range [1..50]");
  EllipticAnalog(50, 1, 40, &z, &p, k);
  EXPECT_EQ(p.Length(), 50);
  // Bessel rejects 51 with a different message from the elliptic range check.
  EXPECT_EQ(MessageOf([&] { BesselAnalog(51, &z, &p, k); }), "Order > MaxIirOrder");
  // Order 0 is not an error for Bessel. It gives an empty pole list and a gain of exactly 1.0.
  BesselAnalog(0, &z, &p, k);
  EXPECT_EQ(p.Length(), 0);
  EXPECT_EQ(k, 1.0);
}

// One order-estimation case. Estimator points to one of the four order routines, which share this
// signature: band edges, Rp, Rs, kind, cutoff output and analog flag, returning the order.
struct OrderCase {
  const char* Call;
  int (*Estimator)(const TSampleArray&, double, double, TFilterType, TSampleArray&, bool);
  // Edges are stored in ascending order, whatever the kind; Kind tells pass from stop. For
  // example, highpass buttord(0.3, 0.2, ...) becomes {0.2, 0.3}, and the bandpass call with [0.2,
  // 0.5] and [0.1, 0.6] becomes {0.1, 0.2, 0.5, 0.6}.
  TSampleArray BEdg;
  double Rp, Rs;
  TFilterType Kind;
  bool Analog;
  int Order;
  TSampleArray Cutoff;  // empty: not compared
};

// Each estimator must reproduce scipy's order and, where one is listed, its cutoff. The cases
// cover every kind, both digital and analog.
TEST(IIRFilters, OrderEstimators) {
  // scipy.signal.<call>. Butterworth cutoffs: W0 = WA/Gs^(1/(2n)) (the stop edge met exactly), computed
  // with numpy; newer scipy meets the pass edge instead. The band-stop edges move by a bounded
  // minimisation (scipy: fminbound, xtol 1e-5), so those cutoffs agree to that tolerance.
  const std::vector<OrderCase> cases = {
      {"buttord(0.2, 0.3, 3, 40, analog=True)", ButterOrder, {0.20000000000000001, 0.29999999999999999}, 3, 40, ftLowPass, true, 12, {0.20438847237683272}},
      {"cheb1ord(0.2, 0.3, 3, 40, analog=True)", ChebyshevIOrder, {0.20000000000000001, 0.29999999999999999}, 3, 40, ftLowPass, true, 6, {0.20000000000000001}},
      {"cheb2ord(0.2, 0.3, 3, 40, analog=True)", ChebyshevIIOrder, {0.20000000000000001, 0.29999999999999999}, 3, 40, ftLowPass, true, 6, {0.28325582869127292}},
      {"ellipord(0.2, 0.3, 3, 40, analog=True)", EllipticOrder, {0.20000000000000001, 0.29999999999999999}, 3, 40, ftLowPass, true, 4, {0.20000000000000001}},
      {"buttord(0.3, 0.2, 1, 40)", ButterOrder, {0.20000000000000001, 0.29999999999999999}, 1, 40, ftHighPass, false, 12, {0.28330188928027866}},
      {"cheb1ord(0.3, 0.2, 1, 40)", ChebyshevIOrder, {0.20000000000000001, 0.29999999999999999}, 1, 40, ftHighPass, false, 6, {0.29999999999999999}},
      {"cheb2ord(0.3, 0.2, 1, 40)", ChebyshevIIOrder, {0.20000000000000001, 0.29999999999999999}, 1, 40, ftHighPass, false, 6, {0.2036646842947451}},
      {"ellipord(0.3, 0.2, 1, 40)", EllipticOrder, {0.20000000000000001, 0.29999999999999999}, 1, 40, ftHighPass, false, 4, {0.29999999999999999}},
      {"buttord([0.2, 0.5], [0.1, 0.6], 1, 40)", ButterOrder, {0.10000000000000001, 0.20000000000000001, 0.5, 0.59999999999999998}, 1, 40, ftBandPass, false, 11, {0.18977376072251143, 0.5177882040027297}},
      {"cheb1ord([0.2, 0.5], [0.1, 0.6], 1, 40)", ChebyshevIOrder, {0.10000000000000001, 0.20000000000000001, 0.5, 0.59999999999999998}, 1, 40, ftBandPass, false, 6, {0.20000000000000001, 0.5}},
      {"cheb2ord([0.2, 0.5], [0.1, 0.6], 1, 40)", ChebyshevIIOrder, {0.10000000000000001, 0.20000000000000001, 0.5, 0.59999999999999998}, 1, 40, ftBandPass, false, 6, {0.15706857725752202, 0.58021982832245378}},
      {"ellipord([0.2, 0.5], [0.1, 0.6], 1, 40)", EllipticOrder, {0.10000000000000001, 0.20000000000000001, 0.5, 0.59999999999999998}, 1, 40, ftBandPass, false, 4, {0.20000000000000001, 0.5}},
      {"buttord([0.1, 0.6], [0.2, 0.5], 1, 40)", ButterOrder, {0.10000000000000001, 0.20000000000000001, 0.5, 0.59999999999999998}, 1, 40, ftBandStop, false, 11, {}},
      {"cheb1ord([0.1, 0.6], [0.2, 0.5], 1, 40)", ChebyshevIOrder, {0.10000000000000001, 0.20000000000000001, 0.5, 0.59999999999999998}, 1, 40, ftBandStop, false, 6, {0.14758236056266297, 0.59999870809156208}},
      {"cheb2ord([0.1, 0.6], [0.2, 0.5], 1, 40)", ChebyshevIIOrder, {0.10000000000000001, 0.20000000000000001, 0.5, 0.59999999999999998}, 1, 40, ftBandStop, false, 6, {0.19093199891797238, 0.51572962705159142}},
      {"ellipord([0.1, 0.6], [0.2, 0.5], 1, 40)", EllipticOrder, {0.10000000000000001, 0.20000000000000001, 0.5, 0.59999999999999998}, 1, 40, ftBandStop, false, 4, {0.14758235223075689, 0.59999870809156208}},
      {"buttord([2, 5], [1, 6], 1, 40, analog=True)", ButterOrder, {1, 2, 5, 6}, 1, 40, ftBandPass, true, 15, {1.9473609931500973, 5.135154722301263}},
      {"cheb1ord([2, 5], [1, 6], 1, 40, analog=True)", ChebyshevIOrder, {1, 2, 5, 6}, 1, 40, ftBandPass, true, 7, {2, 5}},
      {"cheb2ord([2, 5], [1, 6], 1, 40, analog=True)", ChebyshevIIOrder, {1, 2, 5, 6}, 1, 40, ftBandPass, true, 7, {1.7049336405881625, 5.8653309207684075}},
      {"ellipord([2, 5], [1, 6], 1, 40, analog=True)", EllipticOrder, {1, 2, 5, 6}, 1, 40, ftBandPass, true, 5, {2, 5}},
      {"buttord([1, 6], [2, 5], 1, 40, analog=True)", ButterOrder, {1, 2, 5, 6}, 1, 40, ftBandStop, true, 15, {}},
      {"cheb1ord([1, 6], [2, 5], 1, 40, analog=True)", ChebyshevIOrder, {1, 2, 5, 6}, 1, 40, ftBandStop, true, 7, {1.6666651277028472, 5.999994039139013}},
      {"cheb2ord([1, 6], [2, 5], 1, 40, analog=True)", ChebyshevIIOrder, {1, 2, 5, 6}, 1, 40, ftBandStop, true, 7, {1.964819047997447, 5.0895174502964906}},
      {"ellipord([1, 6], [2, 5], 1, 40, analog=True)", EllipticOrder, {1, 2, 5, 6}, 1, 40, ftBandStop, true, 5, {1.6666652132013169, 5.999994039139013}},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.Call);
    // One cutoff per pair of edges: 1 for low and high pass, 2 for the band kinds. The estimators
    // check this size, as OrderEstimatorErrors shows.
    TSampleArray cutoff(c.BEdg.size() / 2);
    // The order is compared exactly, because it is an integer result.
    EXPECT_EQ(c.Estimator(c.BEdg, c.Rp, c.Rs, c.Kind, cutoff, c.Analog), c.Order);
    // Cases with an empty Cutoff, the two Butterworth band stops, check only the order.
    if (!c.Cutoff.empty()) ExpectNearRel(cutoff, c.Cutoff, c.Kind == ftBandStop ? 1e-4 : 1e-12);
  }
}

// Each call breaks one rule, and the message shows which check fires first.
TEST(IIRFilters, OrderEstimatorErrors) {
  TSampleArray cutoff(1);
  // Low pass with 4 edges and 1 cutoff: 1*2 = 2 is not 4, so the cutoff-size check fires before
  // the kind checks.
  EXPECT_EQ(MessageOf([&] { ButterOrder({0.1, 0.2, 0.3, 0.4}, 1, 40, ftLowPass, cutoff, true); }),
            "(Length(CuttoffFreq)*2) <> Length(BEdg)");
  // Band pass with 2 edges and 1 cutoff passes the size check (1*2 = 2) and then fails the band
  // kinds' need for 4 edges.
  EXPECT_EQ(MessageOf([&] { ButterOrder({0.1, 0.2}, 1, 40, ftBandPass, cutoff, true); }), "Length(BEdg) <> 4");
  TSampleArray two(2);
  // High pass with 4 edges and 2 cutoffs passes the size check (2*2 = 4) and then fails the need
  // for 2 edges.
  EXPECT_EQ(MessageOf([&] { ButterOrder({0.1, 0.2, 0.3, 0.4}, 1, 40, ftHighPass, two, true); }),
            "Length(BEdg) <> 2");
  // Pass edge equal to stop edge leaves no transition band, so the elliptic estimate diverges and
  // is reported rather than returned.
  EXPECT_EQ(MessageOf([&] { EllipticOrder({0.2, 0.2}, 1, 40, ftLowPass, cutoff, true); }), "Order = Inf");
}

// Every design case on the ftZeroPoleAnalog route must match the scipy zeros and poles. The gain
// must match too, except for the renormalised band stops.
TEST(IIRFilters, DesignsMatchScipy) {
  for (const DesignCase& c : Designs()) {
    SCOPED_TRACE(c.Call);
    TVec z, p;
    double k = 0;
    // Only the out-parameters are checked here; the returned value is compared between forms and
    // routes in the tests below.
    Design(c, z, p, k, ftZeroPoleAnalog);
    // Absolute root tolerance of 1e-9, looser than the prototype checks because the frequency
    // transform and the bilinear step add rounding.
    ExpectSameRoots(z, c.Z, 1e-9);
    ExpectSameRoots(p, c.P, 1e-9);
    // For these cases scipy's k is not the target. The gain is checked through the magnitude of
    // ZpValue at 1.0 instead.
    if (RenormalisedBandStop(c)) {
      EXPECT_NEAR(std::abs(ZpValue(z, p, k, 1.0)), 1.0, 1e-12);
    } else {
      // Relative 1e-9, which scales with gains as small as about 0.0075 in the analog elliptic
      // band pass.
      EXPECT_NEAR(k, c.K, 1e-9 * std::fabs(c.K));
    }
  }
}

// The polynomial overload must agree exactly with the zero-pole overload followed by
// ZeroPoleToTransferFun. It must then match scipy's b and a for two low passes.
TEST(IIRFilters, PolynomialFormIsTheZeroPoleForm) {
  for (const DesignCase& c : Designs()) {
    SCOPED_TRACE(c.Call);
    TVec z, p, num, den;
    double k = 0;
    const double wn = Design(c, z, p, k, ftZeroPoleAnalog);
    // EXPECT_EQ, not NEAR: both forms must return the identical double.
    EXPECT_EQ(Design(c, num, den, ftZeroPoleAnalog), wn);
    TVec num2, den2;
    // Tolerance 0 below demands bit-equal coefficients. Any change in how one form is produced
    // that alters rounding shows up here.
    ZeroPoleToTransferFun(&num2, &den2, &z, &p, k);
    ExpectNearRel(RealOf(num), RealOf(num2), 0);
    ExpectNearRel(RealOf(den), RealOf(den2), 0);
  }
  // scipy.signal.butter(4, 0.3) and ellip(4, 1, 40, 0.3)
  TVec num, den;
  // butter(4, 0.3) coefficients are compared at a relative 1e-13.
  ButterFilter(4, {0.3}, ftLowPass, false, &num, &den, ftZeroPoleAnalog);
  ExpectNearRel(RealOf(num), {0.018563010626897174, 0.074252042507588698, 0.11137806376138304, 0.074252042507588698,
                          0.018563010626897174},
             1e-13);
  ExpectNearRel(RealOf(den), {1, -1.5703988512281719, 1.27561332498328, -0.48440336833508568, 0.076197064610332418}, 1e-13);
  // The elliptic coefficients are held only to 1e-10.
  EllipticFilter(4, 1, 40, {0.3}, ftLowPass, false, &num, &den, ftZeroPoleAnalog);
  ExpectNearRel(RealOf(num), {0.035306770274680946, 0.023374875449924577, 0.056049626350187287, 0.023374875449924559,
                          0.035306770274680939},
             1e-10);
  ExpectNearRel(RealOf(den), {1, -2.320993290489171, 2.6771554868803458, -1.5773912625031947, 0.41580156009729408}, 1e-10);
}

// The state-space and discrete routes must give the zeros and poles of the ftZeroPoleAnalog route.
// The state-space route must also give its gain, except for the renormalised band stops.
TEST(IIRFilters, RoutesAgree) {
  for (const DesignCase& c : Designs()) {
    SCOPED_TRACE(c.Call);
    TVec z, p;
    double k = 0;
    // The ftZeroPoleAnalog design is the reference for both other routes in this iteration.
    const double wn = Design(c, z, p, k, ftZeroPoleAnalog);
    // State space: the same filter; its gain is the prototype's also for the band stops.
    TVec zs, ps;
    double ks = 0;
    // The returned value must agree to about one ulp in relative terms.
    EXPECT_NEAR(Design(c, zs, ps, ks, ftStateSpaceAnalog), wn, 1e-15 * wn);
    ExpectSameRoots(ps, Roots(p), 1e-8);
    // Zeros get a looser 1e-6 than poles. Many cases have zeros of multiplicity 3 or 4 at ±1 or at
    // one point on the unit circle.
    ExpectSameRoots(zs, Roots(z), 1e-6);
    // Skipped for the renormalised band stops, because there the two routes keep different gains,
    // as GainNormalisationOfTheRoutes shows.
    if (!RenormalisedBandStop(c)) {
      EXPECT_NEAR(ks, k, 1e-8 * std::fabs(k));
    }
    // Analog cases stop here, because the discrete route rejects Analog for every method but
    // Butterworth.
    if (c.Analog) continue;
    // Discrete route: the same zeros and poles, unit gain at the pass point of each kind.
    TVec zd, pd;
    double kd = 0;
    // The discrete route's return value and gain are not compared here; HighOrderGainsOnEveryRoute
    // checks its gain.
    Design(c, zd, pd, kd, ftZeroPoleDiscrete);
    ExpectSameRoots(pd, Roots(p), 1e-8);
    ExpectSameRoots(zd, Roots(z), 1e-6);
  }
}

// Shows, with one design, that the two analog routes normalise a digital band stop differently.
TEST(IIRFilters, GainNormalisationOfTheRoutes) {
  // Chebyshev I of even order, digital band stop: unit gain at z = 1 on ftZeroPoleAnalog, the
  // prototype's DC gain 1/sqrt(1 + eps^2) on ftStateSpaceAnalog.
  TVec z, p;
  double k = 0;
  ChebyshevIFilter(4, 1, {0.2, 0.4}, ftBandStop, false, &z, &p, k, ftZeroPoleAnalog);
  // ftZeroPoleAnalog scales k so that the magnitude at 1.0 is 1.
  EXPECT_NEAR(std::abs(ZpValue(z, p, k, 1.0)), 1.0, 1e-13);
  ChebyshevIFilter(4, 1, {0.2, 0.4}, ftBandStop, false, &z, &p, k, ftStateSpaceAnalog);
  // With Rp = 1 dB, eps^2 = 10^0.1 - 1, so 1/sqrt(1 + eps^2) = 10^(-0.05), about 0.891. The
  // state-space route keeps this DC gain.
  EXPECT_NEAR(std::abs(ZpValue(z, p, k, 1.0)), std::pow(10.0, -0.05), 1e-9);
}

// Exercises the state-space overloads, which write a matrix a, vectors b and c and the scalar d,
// with their argument checks. It then ties the state-space result back to the polynomial form.
TEST(IIRFilters, StateSpaceFormAndOrderChecks) {
  TZundra a;
  TVec b, c;
  double d = 0;
  // Chebyshev I, Chebyshev II and elliptic all reject order 51 in the state-space form.
  EXPECT_EQ(MessageOf([&] { ChebyshevIFilter(51, 1, {0.3}, ftLowPass, false, &a, &b, &c, d); }),
            "Order > MaxIirOrder");
  EXPECT_EQ(MessageOf([&] { ChebyshevIIFilter(51, 40, {0.3}, ftLowPass, false, &a, &b, &c, d); }),
            "Order > MaxIirOrder");
  EXPECT_EQ(MessageOf([&] { EllipticFilter(51, 1, 40, {0.3}, ftLowPass, false, &a, &b, &c, d); }),
            "Order > MaxIirOrder");
  // A third cutoff for a band pass is rejected by both Chebyshev types, but with different
  // messages. Tests depend on each exact text.
  EXPECT_EQ(MessageOf([&] { ChebyshevIIFilter(4, 40, {0.1, 0.2, 0.3}, ftBandPass, false, &a, &b, &c, d); }),
            "CutoffFreq.Length > 2");
  EXPECT_EQ(MessageOf([&] { ChebyshevIFilter(4, 1, {0.1, 0.2, 0.3}, ftBandPass, false, &a, &b, &c, d); }),
            "(Length(CutoffFreq) <> 2)");
  // A low pass given two cutoffs is rejected by the one-cutoff check.
  EXPECT_EQ(MessageOf([&] { ChebyshevIFilter(4, 1, {0.1, 0.2}, ftLowPass, false, &a, &b, &c, d); }),
            "(Length(CutoffFreq) <> 1)");
  EXPECT_EQ(MessageOf([&] { BesselFilter(51, {0.3}, ftLowPass, false, &a, &b, &c, d); }), "Order > MaxIirOrder");
  // The Butterworth analog design is not limited at 51 here. The state matrix gets one row per
  // order, so 51 rows.
  ButterFilter(51, {0.3}, ftLowPass, true, &a, &b, &c, d);
  EXPECT_EQ(a.Rows(), 51);
  // A kind outside the four band kinds raises instead of producing a filter.
  EXPECT_EQ(MessageOf([&] { ButterFilter(2, {0.3}, ftHilbertIII, false, &a, &b, &c, d); }),
            "FilterType not supported!");
  // The state-space design is the filter of the zero-pole one: butter(4, 0.3) at a few points.
  ButterFilter(4, {0.3}, ftLowPass, false, &a, &b, &c, d);
  TVec num, den;
  // Only the numerator is compared, against the same butter(4, 0.3) values used in
  // PolynomialFormIsTheZeroPoleForm, at a relative 1e-12.
  StateSpaceToTransferFun(&num, &den, &a, &b, &c, d);
  ExpectNearRel(RealOf(num), {0.018563010626897174, 0.074252042507588698, 0.11137806376138304, 0.074252042507588698,
                          0.018563010626897174},
             1e-12);
}

// The discrete route rejects Analog = true for Chebyshev I. Butterworth accepts it and returns the
// digital design.
TEST(IIRFilters, DiscreteRouteAndAnalogFlag) {
  TVec z, p;
  double k = 0;
  EXPECT_EQ(MessageOf([&] { ChebyshevIFilter(3, 1, {0.3}, ftLowPass, true, &z, &p, k, ftZeroPoleDiscrete); }),
            "Analog not supported with ftZeroPoleDiscrete");
  // Butterworth ignores Analog there and gives butter(3, 0.3), digital (zeros at -1).
  ButterFilter(3, {0.3}, ftLowPass, true, &z, &p, k, ftZeroPoleDiscrete);
  // The triple zero at -1 is only matched to 1e-7.
  ExpectSameRoots(z, {-1.0, -1.0, -1.0}, 1e-7);
  // A low pass must have unit magnitude at z = 1 on this route.
  EXPECT_NEAR(std::abs(ZpValue(z, p, k, 1.0)), 1.0, 1e-13);
}

// ExactIirZeros returns the zeros a design of the given order and kind must have. The cases check
// band pass zeros at ±1, analog band stop zeros at ±3i, and digital band stop zeros at ±i. An
// analog low pass has no finite zeros.
TEST(IIRFilters, ExactZerosAndNames) {
  TVec z;
  ExactIirZeros(2, 0, ftBandPass, false, &z);
  // Order 2 band pass, digital: each of 1 and -1 appears order times, giving 4 zeros.
  ExpectNearRel(RealOf(z), {1, 1, -1, -1}, 0);
  ExactIirZeros(2, 3, ftBandStop, true, &z);
  // Analog band stop: the pair ±3i appears once per order.
  ExpectSameRoots(z, {C(0, 3), C(0, -3), C(0, 3), C(0, -3)}, 0);
  ExactIirZeros(1, 4, ftBandStop, false, &z);
  // Digital band stop, order 1: the single conjugate pair on the unit circle at angles ±π/2.
  ExpectSameRoots(z, {std::exp(C(0, PI / 2)), std::exp(C(0, -PI / 2))}, 1e-15);
  ExactIirZeros(3, 0, ftLowPass, true, &z);
  EXPECT_EQ(z.Length(), 0);
  // The display names are compared as exact strings, so callers showing them depend on this text.
  EXPECT_EQ(IirFilterMethodToString(fimButter), "Butterworth");
  EXPECT_EQ(IirFilterMethodToString(fimChebyshevII), "Chebyshev type II");
  EXPECT_EQ(IirFilterMethodToString(fimBessel), "Bessel filter");
  EXPECT_EQ(IirFilterMethodToString(fimNotch), "Notch filter");
}

// High orders: the gain of every route is the reference's. References: the k of scipy.signal's
// zpk output (scipy 1.10): butter(20, [0.25, 0.35], 'bandpass'), cheby1(25, 0.5, 0.6, 'highpass'),
// butter(43, 0.1280832760143482). The state-space route once lost these digits in its zero deflation.
// Every route's zeros and poles also pair into second-order sections.
TEST(IIRFilters, HighOrderGainsOnEveryRoute) {
  // A fixed high-order design with its reference gain K; the route is left as the argument.
  struct Case {
    const char* Name;
    // Binds one design call so the route loop below can run it unchanged on each route.
    std::function<void(TVec&, TVec&, double&, TIirFrequencyTransform)> Design;
    double K;
  };
  const Case cases[] = {
      {"ButterworthBandPass20",
       [](TVec& z, TVec& p, double& k, TIirFrequencyTransform r) { ButterFilter(20, {0.25, 0.35}, ftBandPass, false, &z, &p, k, r); },
       1.3182164400170731e-17},
      {"ChebyshevIHighPass25",
       [](TVec& z, TVec& p, double& k, TIirFrequencyTransform r) { ChebyshevIFilter(25, 0.5, {0.6}, ftHighPass, false, &z, &p, k, r); },
       1.7525498176544226e-12},
      {"ButterworthLowPass43",
       [](TVec& z, TVec& p, double& k, TIirFrequencyTransform r) { ButterFilter(43, {0.1280832760143482}, ftLowPass, false, &z, &p, k, r); },
       7.861731125535933e-33}};
  // All three cases are digital, so ftZeroPoleDiscrete can run on each of them.
  for (const Case& c : cases) {
    for (TIirFrequencyTransform route : {ftStateSpaceAnalog, ftZeroPoleAnalog, ftZeroPoleDiscrete}) {
      // The route appears in the trace as its integer value.
      SCOPED_TRACE(std::string(c.Name) + " route " + std::to_string(route));
      TVec z, p;
      double k = 0;
      c.Design(z, p, k, route);
      // K is positive and as small as about 7.9e-33, so only a bound relative to K, here 1e-9, can
      // tell a lost digit from a correct gain.
      EXPECT_NEAR(k, c.K, 1e-9 * c.K);
      TVec sos;  // the roots of every route pair into real sections
      // ZeroPoleToSos raises when roots do not come in conjugate pairs, so reaching the next line
      // shows that each route's roots pair.
      ZeroPoleToSos(&sos, &z, &p, k);
      // Six coefficients per section, one section per pair of poles, rounded up. For example, the
      // order-20 band pass has 40 poles and 120 values, the order-25 high pass has 13 sections and
      // 78 values, and the order-43 low pass has 22 sections and 132 values.
      EXPECT_EQ(sos.Length(), 6 * ((p.Length() + 1) / 2));
    }
  }
}
