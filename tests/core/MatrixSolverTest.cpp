// The solvers, inverse and eigenvalues of the matrix.
//
// Expected values were computed with numpy 1.24 (numpy.linalg.solve / inv / eigvals / eigvalsh /
// lstsq / qr) on the dense matrix each case stands for; the band cases hold LAPACK's band layout of
// that matrix, row by row. RCond is an estimate: it is checked against scipy.linalg.lapack's
// ?gecon / ?pocon / ?sycon / zhecon on the same matrix where scipy has the routine, and everywhere
// against the exact 1 / (norm(A) * norm(inv(A))) in the named norm, which it may only overestimate
// (the estimator never exceeds the norm of the inverse), by a small factor.

#include "core/Quorbel.h"
#include "platform/vcl/Fpu.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <string>
#include <vector>

namespace {

using C = std::complex<double>;

// Mixed tolerance: Tol * (1 + |Want|) acts as absolute near zero and relative for large values;
// Tol 0 demands exact equality.
void ExpectValues(const double* Got, const std::vector<double>& Want, double Tol, const std::string& What) {
  for (size_t i = 0; i < Want.size(); ++i)
    EXPECT_NEAR(Got[i], Want[i], Tol * (1 + std::fabs(Want[i]))) << What << " at " << i;
}

// One solve case: the matrix A and right side B are row-major, with re, im pairs when Cplx; for
// band kinds Rows and Cols give the band layout, so Rows equals Sub + Sup + 1 and Cols is the
// order of the matrix.
struct TSolveCase {
  const char* Name;
  TZundraType Kind;
  TZundraOperation Op;
  bool Cplx;
  TTriangleForm Tri;
  bool Unit;
  int Sub, Sup, Rows, Cols;
  std::vector<double> A, B, X;
  // Reciprocal condition numbers in the 1 and infinity norms of the matrix the case stands for.
  double RCond1, RCondInf;  // exact
  double Est1, EstInf;      // LAPACK's estimate through scipy (NAN: none there)
};

// Every kind, real and complex, with the operations that matter for it (numpy).
const std::vector<TSolveCase>& SolveCases() {
  // The symmetric real cases share one solution across operations because the matrix equals its
  // transpose, while the Hermitian and complex symmetric cases differ under zoTrans or zoConjTrans
  // because transposing conjugates, or fails to conjugate, the off-diagonal values.
  static const std::vector<TSolveCase> cases = {
    {"spd", ztSymmPosDef, zoNone, false, tfUpper, false, 0, 0, 3, 3,
     {4.0, 1.0, 2.0, 1.0, 5.0, 3.0, 2.0, 3.0, 6.0},
     {1.0, 2.0, 3.0},
     {-6.938893903907228e-18, 0.14285714285714282, 0.4285714285714286}, 0.1767676767676768, 0.1767676767676768, 0.17676767676767674, 0.17676767676767674},
    {"spd", ztSymmPosDef, zoTrans, false, tfUpper, false, 0, 0, 3, 3,
     {4.0, 1.0, 2.0, 1.0, 5.0, 3.0, 2.0, 3.0, 6.0},
     {1.0, 2.0, 3.0},
     {-6.938893903907228e-18, 0.14285714285714282, 0.4285714285714286}, 0.1767676767676768, 0.1767676767676768, 0.17676767676767674, 0.17676767676767674},
    {"hpd real", ztHermPosDef, zoNone, false, tfUpper, false, 0, 0, 3, 3,
     {4.0, 1.0, 2.0, 1.0, 5.0, 3.0, 2.0, 3.0, 6.0},
     {1.0, 2.0, 3.0},
     {-6.938893903907228e-18, 0.14285714285714282, 0.4285714285714286}, 0.1767676767676768, 0.1767676767676768, 0.17676767676767674, 0.17676767676767674},
    {"sym", ztSymmetric, zoNone, false, tfUpper, false, 0, 0, 3, 3,
     {1.0, 2.0, 3.0, 2.0, -1.0, 4.0, 3.0, 4.0, 0.0},
     {1.0, 2.0, 3.0},
     {1.0, -0.0, 0.0}, 0.15018315018315018, 0.15018315018315018, 0.3253968253968254, 0.3253968253968254},
    {"sym", ztSymmetric, zoTrans, false, tfUpper, false, 0, 0, 3, 3,
     {1.0, 2.0, 3.0, 2.0, -1.0, 4.0, 3.0, 4.0, 0.0},
     {1.0, 2.0, 3.0},
     {1.0, -0.0, 0.0}, 0.15018315018315018, 0.15018315018315018, 0.3253968253968254, 0.3253968253968254},
    {"upper", ztTriangle, zoNone, false, tfUpper, false, 0, 0, 3, 3,
     {2.0, 1.0, 3.0, 0.0, 4.0, -1.0, 0.0, 0.0, 5.0},
     {1.0, 2.0, 3.0},
     {-0.7249999999999999, 0.65, 0.6}, 0.19323671497584538, 0.17543859649122806, NAN, NAN},
    {"upper", ztTriangle, zoTrans, false, tfUpper, false, 0, 0, 3, 3,
     {2.0, 1.0, 3.0, 0.0, 4.0, -1.0, 0.0, 0.0, 5.0},
     {1.0, 2.0, 3.0},
     {0.5, 0.375, 0.375}, 0.19323671497584538, 0.17543859649122806, NAN, NAN},
    {"lower", ztTriangle, zoNone, false, tfLower, false, 0, 0, 3, 3,
     {2.0, 0.0, 0.0, 1.0, 4.0, 0.0, 3.0, -1.0, 5.0},
     {1.0, 2.0, 3.0},
     {0.5, 0.375, 0.375}, 0.1754385964912281, 0.1932367149758454, NAN, NAN},
    {"lower", ztTriangle, zoTrans, false, tfLower, false, 0, 0, 3, 3,
     {2.0, 0.0, 0.0, 1.0, 4.0, 0.0, 3.0, -1.0, 5.0},
     {1.0, 2.0, 3.0},
     {-0.7249999999999999, 0.65, 0.6}, 0.1754385964912281, 0.1932367149758454, NAN, NAN},
    {"unit upper", ztTriangle, zoNone, false, tfUpper, true, 0, 0, 3, 3,
     {7.0, 1.0, 3.0, 0.0, 7.0, -1.0, 0.0, 0.0, 7.0},
     {1.0, 2.0, 3.0},
     {-13.0, 5.0, 3.0}, 0.03333333333333333, 0.03333333333333333, NAN, NAN},
    {"unit upper", ztTriangle, zoTrans, false, tfUpper, true, 0, 0, 3, 3,
     {7.0, 1.0, 3.0, 0.0, 7.0, -1.0, 0.0, 0.0, 7.0},
     {1.0, 2.0, 3.0},
     {1.0, 1.0, 1.0}, 0.03333333333333333, 0.03333333333333333, NAN, NAN},
    {"general", ztGeneral, zoNone, false, tfUpper, false, 0, 0, 3, 3,
     {3.0, 1.0, 2.0, -1.0, 4.0, 1.0, 2.0, 0.0, 5.0},
     {1.0, 2.0, 3.0},
     {-0.21568627450980396, 0.2745098039215687, 0.6862745098039216}, 0.18214285714285713, 0.2276785714285714, 0.18214285714285713, 0.3167701863354037},
    {"general", ztGeneral, zoTrans, false, tfUpper, false, 0, 0, 3, 3,
     {3.0, 1.0, 2.0, -1.0, 4.0, 1.0, 2.0, 0.0, 5.0},
     {1.0, 2.0, 3.0},
     {0.19607843137254902, 0.4509803921568628, 0.43137254901960786}, 0.18214285714285713, 0.2276785714285714, 0.18214285714285713, 0.3167701863354037},
    {"general", ztGeneral, zoConjTrans, false, tfUpper, false, 0, 0, 3, 3,
     {3.0, 1.0, 2.0, -1.0, 4.0, 1.0, 2.0, 0.0, 5.0},
     {1.0, 2.0, 3.0},
     {0.19607843137254902, 0.4509803921568628, 0.43137254901960786}, 0.18214285714285713, 0.2276785714285714, 0.18214285714285713, 0.3167701863354037},
    {"band spd upper", ztBandSymmPosDef, zoNone, false, tfUpper, false, 0, 1, 2, 4,
     {0.0, 1.0, 2.0, -1.0, 4.0, 5.0, 6.0, 7.0},
     {1.0, -2.0, 3.0, 0.5},
     {0.4527736131934033, -0.8110944527736133, 0.8013493253373314, 0.18590704647676165}, 0.27550598926063613, 0.27550598926063613, 0.2755059892606362, 0.2755059892606362},
    {"band spd lower", ztBandSymmPosDef, zoNone, false, tfLower, false, 1, 0, 2, 4,
     {4.0, 5.0, 6.0, 7.0, 1.0, 2.0, -1.0, 0.0},
     {1.0, -2.0, 3.0, 0.5},
     {0.4527736131934033, -0.8110944527736133, 0.8013493253373314, 0.18590704647676165}, 0.27550598926063613, 0.27550598926063613, 0.2755059892606362, 0.2755059892606362},
    {"band general", ztBandGeneral, zoNone, false, tfUpper, false, 1, 2, 4, 4,
     {0.0, 0.0, 2.0, 3.0, 0.0, 1.0, 1.0, -1.0, 4.0, 5.0, 6.0, 7.0, -1.0, 2.0, 1.0, 0.0},
     {1.0, -2.0, 3.0, 0.5},
     {0.04448398576512458, -0.5100830367734281, 0.6660735468564649, -0.02372479240806643}, 0.2881066302118934, 0.2609907120743034, 0.28810663021189337, 0.2896907216494845},
    {"band general", ztBandGeneral, zoTrans, false, tfUpper, false, 1, 2, 4, 4,
     {0.0, 0.0, 2.0, 3.0, 0.0, 1.0, 1.0, -1.0, 4.0, 5.0, 6.0, 7.0, -1.0, 2.0, 1.0, 0.0},
     {1.0, -2.0, 3.0, 0.5},
     {0.09489916963226572, -0.6204033214709371, 0.50355871886121, 0.4092526690391459}, 0.2881066302118934, 0.2609907120743034, 0.28810663021189337, 0.2896907216494845},
    {"hpd", ztHermPosDef, zoNone, true, tfUpper, false, 0, 0, 3, 3,
     {4.0, 0.0, 1.0, 1.0, 0.5, -1.0, 1.0, -1.0, 5.0, 0.0, 0.0, 2.0, 0.5, 1.0, -0.0, -2.0, 6.0, 0.0},
     {1.0, 1.0, 2.0, -1.0, -0.5, 3.0},
     {-0.1974921630094044, 0.03761755485893416, 0.7429467084639498, -0.2570532915360501, 0.025078369905956112, 0.7774294670846396}, 0.19457290211669448, 0.19457290211669448, 0.1945729021166945, 0.1945729021166945},
    {"hpd", ztHermPosDef, zoTrans, true, tfUpper, false, 0, 0, 3, 3,
     {4.0, 0.0, 1.0, 1.0, 0.5, -1.0, 1.0, -1.0, 5.0, 0.0, 0.0, 2.0, 0.5, 1.0, -0.0, -2.0, 6.0, 0.0},
     {1.0, 1.0, 2.0, -1.0, -0.5, 3.0},
     {0.5047021943573669, 0.47648902821316613, 0.20376175548589343, -0.5517241379310345, -0.3887147335423198, 0.4764890282131662}, 0.19457290211669448, 0.19457290211669448, 0.1945729021166945, 0.1945729021166945},
    {"hpd", ztHermPosDef, zoConjTrans, true, tfUpper, false, 0, 0, 3, 3,
     {4.0, 0.0, 1.0, 1.0, 0.5, -1.0, 1.0, -1.0, 5.0, 0.0, 0.0, 2.0, 0.5, 1.0, -0.0, -2.0, 6.0, 0.0},
     {1.0, 1.0, 2.0, -1.0, -0.5, 3.0},
     {-0.1974921630094044, 0.03761755485893416, 0.7429467084639498, -0.2570532915360501, 0.025078369905956112, 0.7774294670846396}, 0.19457290211669448, 0.19457290211669448, 0.1945729021166945, 0.1945729021166945},
    {"hpd lower", ztHermPosDef, zoNone, true, tfLower, false, 0, 0, 3, 3,
     {4.0, 0.0, 1.0, 1.0, 0.5, -1.0, 1.0, -1.0, 5.0, 0.0, 0.0, 2.0, 0.5, 1.0, -0.0, -2.0, 6.0, 0.0},
     {1.0, 1.0, 2.0, -1.0, -0.5, 3.0},
     {-0.1974921630094044, 0.03761755485893416, 0.7429467084639498, -0.2570532915360501, 0.025078369905956112, 0.7774294670846396}, 0.19457290211669448, 0.19457290211669448, 0.19457290211669445, 0.19457290211669445},
    {"hpd lower", ztHermPosDef, zoTrans, true, tfLower, false, 0, 0, 3, 3,
     {4.0, 0.0, 1.0, 1.0, 0.5, -1.0, 1.0, -1.0, 5.0, 0.0, 0.0, 2.0, 0.5, 1.0, -0.0, -2.0, 6.0, 0.0},
     {1.0, 1.0, 2.0, -1.0, -0.5, 3.0},
     {0.5047021943573669, 0.47648902821316613, 0.20376175548589343, -0.5517241379310345, -0.3887147335423198, 0.4764890282131662}, 0.19457290211669448, 0.19457290211669448, 0.19457290211669445, 0.19457290211669445},
    {"hpd lower", ztHermPosDef, zoConjTrans, true, tfLower, false, 0, 0, 3, 3,
     {4.0, 0.0, 1.0, 1.0, 0.5, -1.0, 1.0, -1.0, 5.0, 0.0, 0.0, 2.0, 0.5, 1.0, -0.0, -2.0, 6.0, 0.0},
     {1.0, 1.0, 2.0, -1.0, -0.5, 3.0},
     {-0.1974921630094044, 0.03761755485893416, 0.7429467084639498, -0.2570532915360501, 0.025078369905956112, 0.7774294670846396}, 0.19457290211669448, 0.19457290211669448, 0.19457290211669445, 0.19457290211669445},
    {"hermitian", ztHermitian, zoNone, true, tfUpper, false, 0, 0, 3, 3,
     {1.0, 0.0, 2.0, 1.0, 0.0, 0.0, 2.0, -1.0, -1.0, 0.0, 0.0, 1.0, 0.0, 0.0, -0.0, -1.0, 2.0, 0.0},
     {1.0, 1.0, 2.0, -1.0, -0.5, 3.0},
     {1.4230769230769231, 0.5384615384615384, -0.0769230769230769, 0.2692307692307692, -0.3846153846153846, 1.4615384615384615}, 0.3161124064590168, 0.3161124064590168, 0.3161124064590168, 0.3161124064590168},
    {"hermitian", ztHermitian, zoTrans, true, tfUpper, false, 0, 0, 3, 3,
     {1.0, 0.0, 2.0, 1.0, 0.0, 0.0, 2.0, -1.0, -1.0, 0.0, 0.0, 1.0, 0.0, 0.0, -0.0, -1.0, 2.0, 0.0},
     {1.0, 1.0, 2.0, -1.0, -0.5, 3.0},
     {0.19230769230769232, -0.23076923076923078, 0.07692307692307687, 0.6538461538461539, 0.07692307692307691, 1.4615384615384615}, 0.3161124064590168, 0.3161124064590168, 0.3161124064590168, 0.3161124064590168},
    {"hermitian", ztHermitian, zoConjTrans, true, tfUpper, false, 0, 0, 3, 3,
     {1.0, 0.0, 2.0, 1.0, 0.0, 0.0, 2.0, -1.0, -1.0, 0.0, 0.0, 1.0, 0.0, 0.0, -0.0, -1.0, 2.0, 0.0},
     {1.0, 1.0, 2.0, -1.0, -0.5, 3.0},
     {1.4230769230769231, 0.5384615384615384, -0.0769230769230769, 0.2692307692307692, -0.3846153846153846, 1.4615384615384615}, 0.3161124064590168, 0.3161124064590168, 0.3161124064590168, 0.3161124064590168},
    {"complex sym", ztSymmetric, zoNone, true, tfUpper, false, 0, 0, 3, 3,
     {2.0, 1.0, 1.0, -1.0, 0.0, 3.0, 1.0, -1.0, -1.0, 2.0, 4.0, 0.0, 0.0, 3.0, 4.0, 0.0, 1.0, 0.0},
     {1.0, 1.0, 2.0, -1.0, -0.5, 3.0},
     {1.0895149786019973, -0.41547788873038505, -0.4714693295292439, -0.14835948644793162, 0.1394436519258202, 0.3248930099857346}, 0.116412147739314, 0.11641214773931398, 0.11641214773931394, 0.11641214773931394},
    {"complex sym", ztSymmetric, zoTrans, true, tfUpper, false, 0, 0, 3, 3,
     {2.0, 1.0, 1.0, -1.0, 0.0, 3.0, 1.0, -1.0, -1.0, 2.0, 4.0, 0.0, 0.0, 3.0, 4.0, 0.0, 1.0, 0.0},
     {1.0, 1.0, 2.0, -1.0, -0.5, 3.0},
     {1.0895149786019973, -0.41547788873038505, -0.4714693295292439, -0.14835948644793162, 0.1394436519258202, 0.3248930099857346}, 0.116412147739314, 0.11641214773931398, 0.11641214773931394, 0.11641214773931394},
    {"complex sym", ztSymmetric, zoConjTrans, true, tfUpper, false, 0, 0, 3, 3,
     {2.0, 1.0, 1.0, -1.0, 0.0, 3.0, 1.0, -1.0, -1.0, 2.0, 4.0, 0.0, 0.0, 3.0, 4.0, 0.0, 1.0, 0.0},
     {1.0, 1.0, 2.0, -1.0, -0.5, 3.0},
     {0.8898002853067046, -0.6230385164051355, 0.45292439372325266, 1.355206847360913, -0.4425820256776034, 0.24857346647646222}, 0.116412147739314, 0.11641214773931398, 0.11641214773931394, 0.11641214773931394},
    {"complex upper", ztTriangle, zoNone, true, tfUpper, false, 0, 0, 3, 3,
     {2.0, 1.0, 1.0, -1.0, 3.0, 0.0, 0.0, 0.0, 4.0, 0.0, -1.0, 2.0, 0.0, 0.0, 0.0, 0.0, 5.0, -1.0},
     {1.0, 1.0, 2.0, -1.0, -0.5, 3.0},
     {0.376923076923077, -0.15961538461538455, 0.7259615384615384, -0.004807692307692346, -0.21153846153846154, 0.5576923076923076}, 0.17410355187284446, 0.17580351088665203, NAN, NAN},
    {"complex upper", ztTriangle, zoTrans, true, tfUpper, false, 0, 0, 3, 3,
     {2.0, 1.0, 1.0, -1.0, 3.0, 0.0, 0.0, 0.0, 4.0, 0.0, -1.0, 2.0, 0.0, 0.0, 0.0, 0.0, 5.0, -1.0},
     {1.0, 1.0, 2.0, -1.0, -0.5, 3.0},
     {0.6000000000000001, 0.2, 0.3, -0.14999999999999997, -0.5057692307692307, 0.22884615384615375}, 0.17410355187284446, 0.17580351088665203, NAN, NAN},
    {"complex upper", ztTriangle, zoConjTrans, true, tfUpper, false, 0, 0, 3, 3,
     {2.0, 1.0, 1.0, -1.0, 3.0, 0.0, 0.0, 0.0, 4.0, 0.0, -1.0, 2.0, 0.0, 0.0, 0.0, 0.0, 5.0, -1.0},
     {1.0, 1.0, 2.0, -1.0, -0.5, 3.0},
     {0.2, 0.6000000000000001, 0.6, -0.45, 0.15192307692307688, 0.3596153846153845}, 0.17410355187284446, 0.17580351088665203, NAN, NAN},
    {"complex general", ztGeneral, zoNone, true, tfUpper, false, 0, 0, 3, 3,
     {1.0, 2.0, 2.0, -1.0, 0.5, 0.0, 0.0, 3.0, 4.0, 0.0, 1.0, -1.0, 2.0, 0.0, -1.0, 1.0, 5.0, 0.5},
     {1.0, 1.0, 2.0, -1.0, -0.5, 3.0},
     {4.3529411764705825, 7.588235294117658, 7.611764705882362, -2.7470588235294056, -1.3058823529411718, -4.3764705882353}, 0.01235814856930239, 0.015585763513481357, 0.012358148569302391, 0.015585763513481354},
    {"complex general", ztGeneral, zoTrans, true, tfUpper, false, 0, 0, 3, 3,
     {1.0, 2.0, 2.0, -1.0, 0.5, 0.0, 0.0, 3.0, 4.0, 0.0, 1.0, -1.0, 2.0, 0.0, -1.0, 1.0, 5.0, 0.5},
     {1.0, 1.0, 2.0, -1.0, -0.5, 3.0},
     {2.8823529411764737, -11.529411764705888, 1.6588235294117644, 6.964705882352944, -2.023529411764707, 0.8941176470588236}, 0.01235814856930239, 0.015585763513481357, 0.012358148569302391, 0.015585763513481354},
    {"complex general", ztGeneral, zoConjTrans, true, tfUpper, false, 0, 0, 3, 3,
     {1.0, 2.0, 2.0, -1.0, 0.5, 0.0, 0.0, 3.0, 4.0, 0.0, 1.0, -1.0, 2.0, 0.0, -1.0, 1.0, 5.0, 0.5},
     {1.0, 1.0, 2.0, -1.0, -0.5, 3.0},
     {7.823529411764713, 5.2941176470588225, -2.811764705882357, -4.847058823529413, -1.4352941176470595, 1.4588235294117657}, 0.01235814856930239, 0.015585763513481357, 0.012358148569302391, 0.015585763513481354},
    {"band hpd upper", ztBandHermPosDef, zoNone, true, tfUpper, false, 0, 1, 2, 4,
     {0.0, 0.0, 1.0, 1.0, 0.0, 2.0, -1.0, 0.0, 4.0, 0.0, 5.0, 0.0, 6.0, 0.0, 7.0, 0.0},
     {1.0, 1.0, -2.0, 0.0, 0.0, 3.0, 0.5, -1.0},
     {0.3482428115015974, 0.3514376996805112, -0.3993610223642172, -0.006389776357827477, 0.014376996805111824, 0.3514376996805112, 0.07348242811501599, -0.0926517571884984}, 0.24321590754101283, 0.24321590754101283, 0.2432159075410128, 0.2432159075410128},
    {"band hpd upper", ztBandHermPosDef, zoTrans, true, tfUpper, false, 0, 1, 2, 4,
     {0.0, 0.0, 1.0, 1.0, 0.0, 2.0, -1.0, 0.0, 4.0, 0.0, 5.0, 0.0, 6.0, 0.0, 7.0, 0.0},
     {1.0, 1.0, -2.0, 0.0, 0.0, 3.0, 0.5, -1.0},
     {0.47603833865814693, 0.08626198083067094, -0.779552715654952, -0.12460063897763578, -0.030351437699680506, 0.7539936102236422, 0.06709265175718851, -0.03514376996805112}, 0.24321590754101283, 0.24321590754101283, 0.2432159075410128, 0.2432159075410128},
    {"band hpd upper", ztBandHermPosDef, zoConjTrans, true, tfUpper, false, 0, 1, 2, 4,
     {0.0, 0.0, 1.0, 1.0, 0.0, 2.0, -1.0, 0.0, 4.0, 0.0, 5.0, 0.0, 6.0, 0.0, 7.0, 0.0},
     {1.0, 1.0, -2.0, 0.0, 0.0, 3.0, 0.5, -1.0},
     {0.3482428115015974, 0.3514376996805112, -0.3993610223642172, -0.006389776357827477, 0.014376996805111824, 0.3514376996805112, 0.07348242811501599, -0.0926517571884984}, 0.24321590754101283, 0.24321590754101283, 0.2432159075410128, 0.2432159075410128},
    {"band hpd lower", ztBandHermPosDef, zoNone, true, tfLower, false, 1, 0, 2, 4,
     {4.0, 0.0, 5.0, 0.0, 6.0, 0.0, 7.0, 0.0, 1.0, -1.0, 0.0, -2.0, -1.0, 0.0, 0.0, 0.0},
     {1.0, 1.0, -2.0, 0.0, 0.0, 3.0, 0.5, -1.0},
     {0.3482428115015974, 0.3514376996805112, -0.3993610223642172, -0.006389776357827477, 0.014376996805111824, 0.3514376996805112, 0.07348242811501599, -0.0926517571884984}, 0.24321590754101283, 0.24321590754101283, 0.2432159075410128, 0.2432159075410128},
    {"band hpd lower", ztBandHermPosDef, zoTrans, true, tfLower, false, 1, 0, 2, 4,
     {4.0, 0.0, 5.0, 0.0, 6.0, 0.0, 7.0, 0.0, 1.0, -1.0, 0.0, -2.0, -1.0, 0.0, 0.0, 0.0},
     {1.0, 1.0, -2.0, 0.0, 0.0, 3.0, 0.5, -1.0},
     {0.47603833865814693, 0.08626198083067094, -0.779552715654952, -0.12460063897763578, -0.030351437699680506, 0.7539936102236422, 0.06709265175718851, -0.03514376996805112}, 0.24321590754101283, 0.24321590754101283, 0.2432159075410128, 0.2432159075410128},
    {"band hpd lower", ztBandHermPosDef, zoConjTrans, true, tfLower, false, 1, 0, 2, 4,
     {4.0, 0.0, 5.0, 0.0, 6.0, 0.0, 7.0, 0.0, 1.0, -1.0, 0.0, -2.0, -1.0, 0.0, 0.0, 0.0},
     {1.0, 1.0, -2.0, 0.0, 0.0, 3.0, 0.5, -1.0},
     {0.3482428115015974, 0.3514376996805112, -0.3993610223642172, -0.006389776357827477, 0.014376996805111824, 0.3514376996805112, 0.07348242811501599, -0.0926517571884984}, 0.24321590754101283, 0.24321590754101283, 0.2432159075410128, 0.2432159075410128},
    {"complex band general", ztBandGeneral, zoNone, true, tfUpper, false, 1, 1, 3, 4,
     {0.0, 0.0, 1.0, 0.0, 1.0, -1.0, -1.0, 0.0, 4.0, 1.0, 5.0, 0.0, 0.0, 6.0, 7.0, 0.0, -0.0, -1.0, 2.0, 0.0, 1.0, 1.0, 0.0, 0.0},
     {1.0, 1.0, -2.0, 0.0, 0.0, 3.0, 0.5, -1.0},
     {0.39368756308956104, 0.10379320547182291, -0.4709570468864213, 0.1911396150231473, 0.4065012704932298, -0.15550924153294576, -0.008858644575167943, -0.17871314699432628}, 0.3748398184589774, 0.37578238608954156, 0.3757757561669168, 0.3757823860895417},
    {"complex band general", ztBandGeneral, zoTrans, true, tfUpper, false, 1, 1, 3, 4,
     {0.0, 0.0, 1.0, 0.0, 1.0, -1.0, -1.0, 0.0, 4.0, 1.0, 5.0, 0.0, 0.0, 6.0, 7.0, 0.0, -0.0, -1.0, 2.0, 0.0, 1.0, 1.0, 0.0, 0.0},
     {1.0, 1.0, -2.0, 0.0, 0.0, 3.0, 0.5, -1.0},
     {0.25479480664137283, 0.033615858540151096, -0.6107417591980228, 0.014436631974659747, 0.39945699467437085, -0.0528995092067249, 0.12849385638205296, -0.1504142156009607}, 0.3748398184589774, 0.37578238608954156, 0.3757757561669168, 0.3757823860895417},
    {"complex band general", ztBandGeneral, zoConjTrans, true, tfUpper, false, 1, 1, 3, 4,
     {0.0, 0.0, 1.0, 0.0, 1.0, -1.0, -1.0, 0.0, 4.0, 1.0, 5.0, 0.0, 0.0, 6.0, 7.0, 0.0, -0.0, -1.0, 2.0, 0.0, 1.0, 1.0, 0.0, 0.0},
     {1.0, 1.0, -2.0, 0.0, 0.0, 3.0, 0.5, -1.0},
     {0.14466218803299802, 0.33651536774687596, -0.20139928295450585, -0.08483588012113194, -0.5688328866302342, 0.04383201642939189, -0.009833269518604892, -0.13659542622437257}, 0.3748398184589774, 0.37578238608954156, 0.3757757561669168, 0.3757823860895417},
  };
  // Built once as a function-local static, so every test sees the same list.
  return cases;
}

// Values and shape first, then the flags; Sub and Sup only matter for band kinds, TriangleUnit
// only for triangles.
void Load(TZundra& M, const TSolveCase& K) {
  M.SetIt(K.Rows, K.Cols, K.Cplx, K.A);
  M.SetTriangleForm(K.Tri);
  M.SetTriangleUnit(K.Unit);
  M.SetSubDiag(K.Sub);
  M.SetSuperDiag(K.Sup);
}

// The kind name alone is ambiguous, since most names appear with several operations, so the
// operation's number is added.
std::string Label(const TSolveCase& K) {
  return std::string(K.Name) + " op " + std::to_string(static_cast<int>(K.Op));
}

TEST(MatrixSolver, LUSolveEveryKindAndOperationMatchesNumpy) {
  for (const auto& k : SolveCases()) {
    TZundra a;
    Load(a, k);
    TVec b, x;
    b.SetIt(k.Cplx, k.B);
    a.LUSolve(&b, &x, k.Kind, k.Op);
    // X has as many entries as the matrix order, with B's size halved for complex cases because B
    // holds re, im pairs.
    ASSERT_EQ(x.Length(), static_cast<int>(k.X.size()) / (k.Cplx ? 2 : 1)) << Label(k);
    ExpectValues(x.Values(), k.X, 1e-12, Label(k));
    // Tolerance 0: LUSolve must leave Self's values exactly as loaded, as the factorization works
    // elsewhere.
    ExpectValues(a.Values(), k.A, 0, Label(k) + " Self kept");
  }
}

TEST(MatrixSolver, RefinementAndConditionEstimateMatchNumpy) {
  for (const auto& k : SolveCases()) {
    for (const TConditionNumber cn : {cnNorm1, cnNormInf}) {
      TZundra a;
      Load(a, k);
      // Refinement enables FErr and BErr, the forward and backward error bounds checked below.
      a.SetRefineSolution(true);
      a.SetConditionNumber(cn);
      TVec b, x;
      b.SetIt(k.Cplx, k.B);
      a.LUSolve(&b, &x, k.Kind, k.Op);
      ExpectValues(x.Values(), k.X, 1e-12, Label(k));
      EXPECT_LT(a.FErr(), 1e-12) << Label(k);
      EXPECT_LT(a.BErr(), 1e-14) << Label(k);
      // Exact and estimated values are picked for the same norm ConditionNumber selects.
      const double exact = cn == cnNorm1 ? k.RCond1 : k.RCondInf;
      const double estimate = cn == cnNorm1 ? k.Est1 : k.EstInf;
      const std::string what = Label(k) + " norm " + std::to_string(static_cast<int>(cn));
      // Triangle cases hold NaN as the estimate, so only the bounds below apply to them.
      if (!std::isnan(estimate)) {
        EXPECT_NEAR(a.RCond(), estimate, 1e-12) << what;
      }
      // The 1 - 1e-12 factor leaves room for rounding where the estimate equals the exact value,
      // such as the spd cases.
      EXPECT_GE(a.RCond(), exact * (1 - 1e-12)) << what;
      EXPECT_LE(a.RCond(), exact * 3) << what;
    }
  }
}

// Only the zoTrans cases are used; each kind, real and complex, has one.
TEST(MatrixSolver, MatrixFormSolvesEveryColumnAndInPlace) {
  for (const auto& k : SolveCases()) {
    if (k.Op != zoTrans) continue;
    TZundra a, b, x;
    Load(a, k);
    const int n = static_cast<int>(k.B.size()) / (k.Cplx ? 2 : 1);
    // Columns b and -2 b: the solutions are x and -2 x.
    b.Size(n, 2, k.Cplx);
    const int w = k.Cplx ? 2 : 1;
    for (int i = 0; i < n; ++i)
      for (int p = 0; p < w; ++p) {
        b.Values()[(i * 2) * w + p] = k.B[i * w + p];
        b.Values()[(i * 2 + 1) * w + p] = -2 * k.B[i * w + p];
      }
    // Refinement stays on for the matrix form to cover its path with several columns.
    a.SetRefineSolution(true);
    a.LUSolve(&b, &x, k.Kind, k.Op);
    ASSERT_EQ(x.Rows(), n);
    ASSERT_EQ(x.Cols(), 2);
    for (int i = 0; i < n; ++i)
      for (int p = 0; p < w; ++p) {
        const double want = k.X[i * w + p];
        EXPECT_NEAR(x.Values()[(i * 2) * w + p], want, 1e-12 * (1 + std::fabs(want))) << Label(k);
        EXPECT_NEAR(x.Values()[(i * 2 + 1) * w + p], -2 * want, 1e-12 * (1 + std::fabs(want))) << Label(k);
      }
    // X may be B in the matrix form; the in-place result must agree with the separate one to a few
    // units in the last place.
    a.LUSolve(&b, &b, k.Kind, k.Op);
    for (int i = 0; i < n * 2 * w; ++i) EXPECT_DOUBLE_EQ(b.Values()[i], x.Values()[i]) << Label(k);
  }
}

// The symmetric-like kinds read only the triangle TriangleForm names: NaN in the other one must not
// reach the solution, the inverse or the eigenvalues.
TEST(MatrixSolver, OnlyTheNamedTriangleIsRead) {
  for (const auto& k : SolveCases()) {
    // Only the kinds that read one triangle; triangles and band kinds take other paths.
    if (k.Kind != ztSymmPosDef && k.Kind != ztHermPosDef && k.Kind != ztSymmetric && k.Kind != ztHermitian) continue;
    for (const TTriangleForm tri : {tfUpper, tfLower}) {
      TZundra a, full;
      Load(a, k);
      // full keeps both triangles and serves as the reference for the eigenvalues and the inverse.
      Load(full, k);
      a.SetTriangleForm(tri);
      full.SetTriangleForm(tri);
      const int n = a.Rows(), w = k.Cplx ? 2 : 1;
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
          if (tri == tfUpper ? i > j : i < j)
            for (int p = 0; p < w; ++p) a.Values()[(i * n + j) * w + p] = NAN;
      TVec b, x, e, eFull;
      b.SetIt(k.Cplx, k.B);
      a.LUSolve(&b, &x, k.Kind, k.Op);
      ExpectValues(x.Values(), k.X, 1e-12, Label(k) + " poisoned");
      // Complex symmetric matrices are skipped for Eig, which rejects that kind with an exception.
      if (!(k.Cplx && k.Kind == ztSymmetric)) {
        a.Eig(&e, k.Kind);
        full.Eig(&eFull, k.Kind);
        // Eigenvalues of these kinds come out real, so the first n doubles of eFull are its
        // eigenvalues.
        ExpectValues(e.Values(), std::vector<double>(eFull.Values(), eFull.Values() + n), 1e-12, Label(k) + " eig");
      }
      // Inv overwrites Self, and the other triangle of a keeps its NaN, so only the named triangle
      // is compared below.
      a.Inv(k.Kind);
      full.Inv(k.Kind);
      EXPECT_EQ(a.LapackInfo(), 0);
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
          if (tri == tfUpper ? i <= j : i >= j) {
            for (int p = 0; p < w; ++p)
              EXPECT_NEAR(a.Values()[(i * n + j) * w + p], full.Values()[(i * n + j) * w + p], 1e-13) << Label(k);
          }
    }
  }
}

TEST(MatrixSolver, ControlWordIsRestoredOnEveryPath) {
  TZundra a;
  TVec b, x;
  a.SetIt(2, 2, false, {1, 2, 2, 4});
  b.SetIt(false, {1, 1});
  // Sets a specific control word first; each call below must restore exactly this value on return,
  // including the failing paths.
  Set8087CW(0x133F);
  // The singular matrix makes LUSolve throw, so the restore happens on the exception path.
  EXPECT_NE(MessageOf([&] { a.LUSolve(&b, &x, ztGeneral); }), "");
  EXPECT_EQ(Get8087CW(), 0x133F);
  // [[1, 2], [2, 4]] is singular, so the positive definite kind fails inside Eig, which reports
  // instead of throwing.
  a.Eig(&x, ztSymmPosDef);
  EXPECT_EQ(Get8087CW(), 0x133F);
  // The columns of [[1, 2], [2, 4]] are dependent, so LQRSolve reports rank deficiency rather than
  // throwing.
  a.LQRSolve(&b, &x, nullptr);
  EXPECT_EQ(Get8087CW(), 0x133F);
}

TEST(MatrixSolver, LUSolveSmallClosedForms) {
  TZundra a;
  // [[4, 2], [2, 3]] x = [2, 1] has x = [0.5, 0]: 4 * 0.5 = 2 and 2 * 0.5 = 1.
  a.SetIt(2, 2, false, {4, 2, 2, 3});
  TVec b, x;
  b.SetIt(false, {2, 1});
  for (const TZundraType kind : {ztSymmPosDef, ztGeneral}) {
    a.LUSolve(&b, &x, kind);
    ExpectValues(x.Values(), {0.5, 0}, 1e-15, "[[4,2],[2,3]]");
  }
  // The identity is perfectly conditioned.
  TZundra eye;
  eye.Eye(3, 3, false);
  eye.SetConditionNumber(cnNorm1);
  b.SetIt(false, {1, 2, 3});
  eye.LUSolve(&b, &x, ztGeneral);
  // The identity and its inverse both have 1-norm 1, so the reciprocal condition number is exactly
  // 1.
  EXPECT_DOUBLE_EQ(eye.RCond(), 1);
  // In place: X is B.
  b.SetIt(false, {2, 1});
  // The matrix is symmetric, so the transposed solve gives the same [0.5, 0] into B itself.
  a.LUSolve(&b, &b, ztGeneral, zoTrans);
  ExpectValues(b.Values(), {0.5, 0}, 1e-15, "in place");
}

TEST(MatrixSolver, LUSolveFailuresRaiseTheirMessagesAndReturnThePool) {
  // Gives both pools room so that UsedCount shows whether temporaries taken during a failing solve
  // are handed back.
  SetZundraCacheSize(8, 4);
  SetVecCacheSize(8, 4);
  TZundra a, bm, xm;
  TVec b, x;
  struct TFailure {
    std::vector<double> A;
    int Rows, Cols;
    bool Cplx;
    TZundraType Kind;
    int Sub, Sup;
    std::vector<double> B;
    const char* Message;
  };
  // Each row feeds one failing LUSolve: the matrix, its shape and kind, band widths, right side,
  // and the exact message expected.
  const TFailure failures[] = {
      {{1, 2, 2, 4}, 2, 2, false, ztGeneral, 0, 0, {1, 1}, "LUSolve: LU factorization: U(2,2) = 0 (singular)"},
      {{1, 2, 2, 1}, 2, 2, false, ztSymmPosDef, 0, 0, {1, 1},
       "LUSolve: Cholesky: leading minor of order 2is not positive definite"},
      {{1, 2, 2, 1}, 2, 2, false, ztBandSymmPosDef, 0, 1, {1, 1},
       "LUSolve: Cholesky: leading minor of order 2is not positive definite"},
      {{0, 0, 0, 0}, 2, 2, false, ztSymmetric, 0, 0, {1, 1}, "LUSolve: Bunch Kauffman: singular at D(1,1) = 0"},
      {{1, 2, 0, 0}, 2, 2, false, ztTriangle, 0, 0, {1, 1}, "LUSolve: Triangle: Erorr at solve:2"},
      {{0, 1, 1, 0, 0, 0}, 3, 2, false, ztBandGeneral, 1, 1, {1, 1},
       "LUSolve: LU factorization: U(2,2) = 0 (singular)"},
      {{1, 0, 0, 1}, 2, 2, false, ztHermitian, 0, 0, {1, 1}, "Hermitian solve: not complex!"},
      {{1, 0, 0, 0, 0, 0, 1, 0}, 2, 2, true, ztSymmPosDef, 0, 0, {1, 0, 1, 0},
       "Eig: Complex symmetric positive definite matrix type not supported. Use general!"},
      {{1, 0, 1, 0}, 1, 2, true, ztBandSymmPosDef, 0, 0, {1, 0, 1, 0},
       "Eig: Complex band symmetric positive definite matrix type not supported. Use general!"},
      {{1, 2, 3, 4, 5, 6}, 2, 3, false, ztGeneral, 0, 0, {1, 1}, "Quadratic = False"},
      {{1, 0, 0, 1}, 2, 2, false, ztGeneral, 0, 0, {1, 1, 1}, "B.Length <> Rows"},
      {{1, 1, 1}, 1, 3, false, ztBandSymmPosDef, 0, 0, {1, 1}, "B.Length <> Cols"},
      {{1, 1, 1, 1, 1, 1}, 2, 3, false, ztBandGeneral, 1, 1, {1, 1, 1}, "SubDiag+SuperDiag+1 <> Rows"},
      {{1, 1, 1}, 1, 3, false, ztBandSymmPosDef, 0, 1, {1, 1, 1}, "Rows < SuperDiag+1"},
      {{1, 1, 1}, 1, 3, false, ztBandGeneral, -1, 1, {1, 1, 1}, "SubDiag < 0"},
      {{1, 0, 0, 1}, 2, 2, false, ztGeneral, 0, 0, {1, 0, 1, 0}, "B.Complex <> Complex"},
  };
  for (const auto& f : failures) {
    a.SetIt(f.Rows, f.Cols, f.Cplx, f.A);
    a.SetSubDiag(f.Sub);
    a.SetSuperDiag(f.Sup);
    // For the complex-mismatch case only, B's complex flag is the opposite of the matrix's; other
    // cases use the matrix's flag.
    const bool bCplx = f.Message == std::string("B.Complex <> Complex") ? !f.Cplx : f.Cplx;
    b.SetIt(bCplx, f.B);
    // MessageOf returns the text of the exception the call throws.
    EXPECT_EQ(MessageOf([&] { a.LUSolve(&b, &x, f.Kind); }), f.Message);
    // Both pools must be empty again after each failed call, whatever step failed.
    EXPECT_EQ(ZundraCache().UsedCount(), 0) << f.Message;
    EXPECT_EQ(VecCache().UsedCount(), 0) << f.Message;
  }
  // The matrix form checks the same shapes and its operands.
  a.SetIt(2, 2, false, {1, 0, 0, 1});
  bm.SetIt(3, 1, false, {1, 1, 1});
  EXPECT_EQ(MessageOf([&] { a.LUSolve(&bm, &xm, ztGeneral); }), "B.Rows <> Rows");
  EXPECT_EQ(MessageOf([&] { a.LUSolve(&a, &xm, ztGeneral); }), "B = Self");
  EXPECT_EQ(MessageOf([&] { a.LUSolve(&bm, &a, ztGeneral); }), "X = Self");
  a.SetIt(2, 3, false, {0, 1, 1, 2, 2, 2});
  a.SetSuperDiag(1);
  a.SetSubDiag(0);
  a.SetTriangleForm(tfUpper);
  // The 2x3 layout stands for the tridiagonal [[2, 1, 0], [1, 2, 1], [0, 1, 2]], which is positive
  // definite, so a 3-row B matching Cols succeeds.
  EXPECT_EQ(MessageOf([&] { a.LUSolve(&bm, &xm, ztBandSymmPosDef); }), "");
  bm.SetIt(2, 1, false, {1, 1});
  // For a band kind B's rows are checked against Cols, the matrix order, not against the layout's
  // Rows.
  EXPECT_EQ(MessageOf([&] { a.LUSolve(&bm, &xm, ztBandSymmPosDef); }), "B.Rows <> Cols");
  // A failure does not stop the next call.
  a.SetIt(2, 2, false, {1, 2, 2, 4});
  b.SetIt(false, {1, 1});
  EXPECT_NE(MessageOf([&] { a.LUSolve(&b, &x, ztGeneral); }), "");
  // The failing call leaves a positive LapackInfo behind; the successful call below must reset it.
  EXPECT_GT(a.LapackInfo(), 0);
  a.SetIt(2, 2, false, {1, 2, 2, 5});
  a.LUSolve(&b, &x, ztGeneral);
  EXPECT_EQ(a.LapackInfo(), 0);
  EXPECT_EQ(a.LapackMessage(), "");
  // [[1, 2], [2, 5]] x = [1, 1] gives x = [3, -1]: 3 - 2 = 1 and 6 - 5 = 1.
  ExpectValues(x.Values(), {3, -1}, 1e-15, "after a failure");
  // Sets both pools back to zero sizes so the pooling enabled above does not carry into later
  // tests.
  SetZundraCacheSize(0, 0);
  SetVecCacheSize(0, 0);
}

TEST(MatrixSolver, BandConditionEstimateUsesTheMatrixTheLayoutStandsFor) {
  // Tridiagonal [[4,1,0],[1,4,1],[0,1,4]] in the upper band layout: row 0 holds the super-diagonal
  // (its first value unused), row 1 the diagonal. Norm1 of the layout (8) differs from the matrix's (6).
  // numpy: 1 / (norm(A, 1) * norm(inv(A), 1)) = 0.38888888888888895 (scipy's dpocon agrees).
  TZundra a;
  // The unused slot holds 99 so that reading it would also shift the estimate away from the
  // expected value.
  a.SetIt(2, 3, false, {99, 1, 1, 4, 4, 4});
  a.SetSuperDiag(1);
  a.SetConditionNumber(cnNorm1);
  TVec b, x;
  b.SetIt(false, {1, 1, 1});
  a.LUSolve(&b, &x, ztBandSymmPosDef);
  EXPECT_NEAR(a.RCond(), 0.38888888888888895, 1e-12);
}

TEST(MatrixSolver, InvByKind) {
  TZundra a;
  a.SetIt(2, 2, false, {4, 2, 2, 3});
  a.Inv(ztGeneral);
  // [[4, 2], [2, 3]] has determinant 8, so its inverse is [[3, -2], [-2, 4]] / 8.
  ExpectValues(a.Values(), {0.375, -0.25, -0.25, 0.5}, 1e-15, "general");
  // Only the named triangle receives the inverse.
  a.SetIt(2, 2, false, {4, 2, 2, 3});
  a.SetTriangleForm(tfUpper);
  a.Inv(ztSymmPosDef);
  // The lower off-diagonal entry keeps its old value 2; only the upper triangle is overwritten.
  ExpectValues(a.Values(), {0.375, -0.25, 2, 0.5}, 1e-15, "positive definite upper");

  // numpy.linalg.inv
  a.SetIt(3, 3, false, {1, 2, 3, 2, -1, 4, 3, 4, 0});
  a.Inv(ztSymmetric);
  const std::vector<double> invS = {-0.39024390243902435, 0.29268292682926833, 0.26829268292682923,
                                    0.2926829268292683,   -0.21951219512195125, 0.048780487804878064,
                                    0.26829268292682923,  0.04878048780487805,  -0.1219512195121951};
  // Only the upper triangle, j >= i, is compared, the part the inverse is written to.
  for (int i = 0; i < 3; ++i)
    for (int j = i; j < 3; ++j) EXPECT_NEAR(a.Values()[i * 3 + j], invS[i * 3 + j], 1e-14);
  // A real matrix taken as Hermitian is inverted as the symmetric matrix it is.
  a.SetIt(3, 3, false, {1, 2, 3, 2, -1, 4, 3, 4, 0});
  a.Inv(ztHermitian);
  for (int i = 0; i < 3; ++i)
    for (int j = i; j < 3; ++j) EXPECT_NEAR(a.Values()[i * 3 + j], invS[i * 3 + j], 1e-14);

  // Unit triangle: the stored diagonal (7) is neither read nor written.
  a.SetIt(3, 3, false, {7, 1, 3, 0, 7, -1, 0, 0, 7});
  a.SetTriangleUnit(true);
  a.Inv(ztTriangle);
  // [[1, 1, 3], [0, 1, -1], [0, 0, 1]] has inverse [[1, -1, -4], [0, 1, 1], [0, 0, 1]]; the stored
  // 7s and the zeros below stay as they were.
  ExpectValues(a.Values(), {7, -1, -4, 0, 7, 1, 0, 0, 7}, 1e-15, "unit triangle");
  // Resets the flag so it does not carry into the calls below.
  a.SetTriangleUnit(false);

  a.SetIt(3, 3, true, {1, 2, 2, -1, 0.5, 0, 0, 3, 4, 0, 1, -1, 2, 0, -1, 1, 5, 0.5});
  a.Inv(ztGeneral);
  ExpectValues(a.Values(),
               {4.235294117647063, -0.9411764705882311, -2.1176470588235325, 1.4705882352941164, -0.352941176470588,
                -0.5882352941176481, -0.05882352941176028, -3.7647058823529447, 1.1294117647058808, 2.0823529411764734,
                -0.6117647058823538, 0.24705882352941133, -2.4705882352941195, -0.11764705882353244,
                1.4352941176470606, -0.541176470588234, 0.30588235294117616, 0.3764705882352946},
               1e-13, "complex general");

  // Upper triangle of the Hermitian inverse, row-major re, im pairs; the lower entries are not
  // compared.
  const std::vector<double> invH = {
      0.3260188087774295,   0,                    -0.10031347962382443, -0.08777429467084638, -0.05642633228840126,
      0.0877742946708464,   -0.10031347962382445, 0.0877742946708464,   0.2852664576802507,   0,
      -0.006269592476489028, -0.11912225705329153, -0.05642633228840126, -0.0877742946708464, -0.006269592476489028,
      0.11912225705329155,  0.22570532915360503,  0};
  for (const TZundraType kind : {ztHermPosDef, ztHermitian}) {
    // Reloaded on each pass because Inv overwrote the previous values.
    a.SetIt(3, 3, true, {4, 0, 1, 1, 0.5, -1, 1, -1, 5, 0, 0, 2, 0.5, 1, 0, -2, 6, 0});
    a.Inv(kind);
    for (int i = 0; i < 3; ++i)
      for (int j = i; j < 3; ++j)
        for (int p = 0; p < 2; ++p)
          EXPECT_NEAR(a.Values()[(i * 3 + j) * 2 + p], invH[(i * 3 + j) * 2 + p], 1e-14) << kind;
  }
}

TEST(MatrixSolver, InvFailureKeepsSelfAndReports) {
  TZundra a;
  const std::vector<double> singular = {1, 2, 2, 4};
  a.SetIt(2, 2, false, singular);
  // A singular matrix does not throw from Inv; the failure is reported through LapackInfo and
  // LapackMessage and Self is left as it was.
  EXPECT_EQ(MessageOf([&] { a.Inv(ztGeneral); }), "");
  EXPECT_GT(a.LapackInfo(), 0);
  EXPECT_EQ(a.LapackMessage(), "LU factorization: U(2,2) = 0 (singular)");
  ExpectValues(a.Values(), singular, 0, "kept");
  a.SetIt(2, 2, false, {1, 2, 2, 1});
  a.Inv(ztSymmPosDef);
  EXPECT_EQ(a.LapackMessage(), "Cholesky: leading minor of order 2is not positive definite");
  ExpectValues(a.Values(), {1, 2, 2, 1}, 0, "kept");
  a.SetIt(2, 2, false, {1, 2, 0, 0});
  a.Inv(ztTriangle);
  EXPECT_EQ(a.LapackMessage(), "Triangle: Erorr at inverse:2");
  ExpectValues(a.Values(), {1, 2, 0, 0}, 0, "kept");
  // A later success clears the report.
  a.SetIt(1, 1, false, {2});
  a.Inv(ztGeneral);
  EXPECT_EQ(a.LapackInfo(), 0);
  EXPECT_EQ(a.LapackMessage(), "");
  EXPECT_DOUBLE_EQ(a.Values()[0], 0.5);
  a.SetIt(2, 3, false, {1, 2, 3, 4, 5, 6});
  // Shape and kind errors still throw, unlike numerical failures.
  EXPECT_EQ(MessageOf([&] { a.Inv(ztGeneral); }), "Quadratic = False");
  a.SetIt(2, 2, false, {1, 0, 0, 1});
  EXPECT_EQ(MessageOf([&] { a.Inv(ztBandGeneral); }), "ZundraType not supported");
}

// Expects a complex result vector, as Eig gives for ztGeneral.
std::vector<C> SortedEig(const TVec& V) {
  std::vector<C> e;
  for (int i = 0; i < V.Length(); ++i) e.emplace_back(V.CValues()[i].Re, V.CValues()[i].Im);
  // Real parts equal after rounding to 1e-9 are ordered by imaginary part, so the conjugate pair 0
  // - i, 0 + i sorts with -i first despite rounding noise.
  std::sort(e.begin(), e.end(), [](C p, C q) {
    return std::round(p.real() * 1e9) != std::round(q.real() * 1e9) ? p.real() < q.real() : p.imag() < q.imag();
  });
  return e;
}

TEST(MatrixSolver, EigOrderingsPerKind) {
  TZundra a;
  TVec v;
  a.SetIt(2, 2, false, {2, 0, 0, 3});
  a.Eig(&v, ztGeneral);
  // ztGeneral gives a complex result even for real input with real eigenvalues.
  ASSERT_TRUE(v.Complex());
  EXPECT_EQ(SortedEig(v), (std::vector<C>{{2, 0}, {3, 0}}));
  a.Eig(&v, ztSymmetric);
  // The symmetric kind gives a real vector, in ascending order.
  ASSERT_FALSE(v.Complex());
  ExpectValues(v.Values(), {2, 3}, 1e-15, "symmetric ascending");

  // numpy.linalg.eigvalsh; the positive definite kinds come out descending.
  a.SetIt(3, 3, false, {4, 1, 2, 1, 5, 3, 2, 3, 6});
  a.Eig(&v, ztSymmPosDef);
  ExpectValues(v.Values(), {9.418832675970037, 3.3867701566075485, 2.194397167422409}, 1e-13, "spd descending");
  a.SetIt(3, 3, false, {1, 2, 3, 2, -1, 4, 3, 4, 0});
  a.Eig(&v, ztSymmetric);
  ExpectValues(v.Values(), {-4.589922326834909, -1.4732558917980234, 6.063178218632931}, 1e-13, "sym ascending");
  a.SetIt(3, 3, true, {4, 0, 1, 1, 0.5, -1, 1, -1, 5, 0, 0, 2, 0.5, 1, 0, -2, 6, 0});
  // The stored Hermitian matrix is complete, so both triangle forms must give the same
  // eigenvalues.
  for (const TTriangleForm tri : {tfUpper, tfLower}) {
    a.SetTriangleForm(tri);
    a.Eig(&v, ztHermitian);
    ExpectValues(v.Values(), {1.9105458270998634, 5.500000000000001, 7.589454172900138}, 1e-13, "herm ascending");
    a.Eig(&v, ztHermPosDef);
    ExpectValues(v.Values(), {7.589454172900138, 5.500000000000001, 1.9105458270998634}, 1e-13, "hpd descending");
  }

  // numpy.linalg.eigvals, compared as sorted sets, under every balancing.
  for (const TBalanceType bal : {btNone, btScale, btPerm, btFull}) {
    a.SetIt(3, 3, false, {3, 1, 2, -1, 4, 1, 2, 0, 5});
    a.SetBalance(bal);
    a.Eig(&v, ztGeneral);
    const std::vector<C> wantG = {{2.6972243622680034, 0}, {3.000000000000003, 0}, {6.302775637731989, 0}};
    auto got = SortedEig(v);
    // Compared by distance in the complex plane after sorting, since each balancing may change the
    // order and last digits.
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(std::abs(got[i] - wantG[i]), 0, 1e-12) << bal;
    a.SetIt(3, 3, true, {1, 2, 2, -1, 0.5, 0, 0, 3, 4, 0, 1, -1, 2, 0, -1, 1, 5, 0.5});
    a.Eig(&v, ztGeneral);
    const std::vector<C> wantGc = {{0.17292598262156067, -0.05302625900619484},
                                   {4.322789503233029, 1.3063223030617201},
                                   {5.504284514145416, 1.246703955944475}};
    got = SortedEig(v);
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(std::abs(got[i] - wantGc[i]), 0, 1e-12) << bal;
  }
  // A rotation: eigenvalues +-i.
  a.SetIt(2, 2, false, {0, -1, 1, 0});
  a.Eig(&v, ztGeneral);
  EXPECT_EQ(SortedEig(v), (std::vector<C>{{0, -1}, {0, 1}}));
}

TEST(MatrixSolver, EigFailuresAndShapes) {
  TZundra a;
  TVec v;
  // Indefinite matrix passed as positive definite: reported, values NAN.
  a.SetIt(2, 2, false, {1, 2, 2, 1});
  // An indefinite matrix as ztSymmPosDef does not throw; the failure is reported and the values
  // are NaN.
  EXPECT_EQ(MessageOf([&] { a.Eig(&v, ztSymmPosDef); }), "");
  EXPECT_GT(a.LapackInfo(), 0);
  // rfind at position 0 checks only the prefix, leaving the order number in the message open.
  EXPECT_EQ(a.LapackMessage().rfind("Cholesky: leading minor of order ", 0), 0u) << a.LapackMessage();
  ASSERT_EQ(v.Length(), 2);
  EXPECT_TRUE(std::isnan(v.Values()[0]) && std::isnan(v.Values()[1]));
  a.Eig(&v, ztSymmetric);
  EXPECT_EQ(a.LapackInfo(), 0);
  EXPECT_EQ(a.LapackMessage(), "");
  ExpectValues(v.Values(), {-1, 3}, 1e-15, "after a failure");
  // Self must keep its values after both the failing and the succeeding call.
  ExpectValues(a.Values(), {1, 2, 2, 1}, 0, "Self kept");

  a.SetIt(2, 3, false, {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(MessageOf([&] { a.Eig(&v, ztGeneral); }), "Quadratic = False");
  // For a 0x0 matrix Eig returns without touching v, which keeps the single value set next.
  a.Size(0, 0);
  v.SetIt(false, {5});
  a.Eig(&v, ztGeneral);
  EXPECT_EQ(v.Length(), 1);
  a.SetIt(1, 1, true, {1, 0});
  EXPECT_EQ(MessageOf([&] { a.Eig(&v, ztSymmetric); }),
            "Eig: Complex symmetric matrix type not supported. Use general!");
  // Band kinds are rejected by Eig with an exception.
  EXPECT_EQ(MessageOf([&] { a.Eig(&v, ztBandGeneral); }), "ZundraType not supported");
}

TEST(MatrixSolver, LQRSolveOverAndUnderDetermined) {
  TZundra a, r;
  TVec b, x;
  // A = [[1, 0], [0, 1], [1, 1]], b = [1, 1, 0]: the normal equations [[2, 1], [1, 2]] x = [1, 1]
  // give x = [1/3, 1/3].
  a.SetIt(3, 2, false, {1, 0, 0, 1, 1, 1});
  b.SetIt(false, {1, 1, 0});
  a.LQRSolve(&b, &x, nullptr);
  ASSERT_EQ(x.Length(), 2);
  ExpectValues(x.Values(), {1.0 / 3, 1.0 / 3}, 1e-15, "over");
  ExpectValues(a.Values(), {1, 0, 0, 1, 1, 1}, 0, "Self kept");

  // numpy.linalg.lstsq: minimum-norm solution, also through the transposed 3 x 2 matrix.
  a.SetIt(2, 3, false, {1, 1, 0, 0, 1, 1});
  b.SetIt(false, {1, 2});
  // Two equations in three unknowns; [0, 1, 1] satisfies 0 + 1 = 1 and 1 + 1 = 2 with least norm.
  a.LQRSolve(&b, &x, nullptr);
  ASSERT_EQ(x.Length(), 3);
  ExpectValues(x.Values(), {0, 1, 1}, 1e-14, "under");
  a.SetIt(3, 2, false, {1, 0, 1, 1, 0, 1});
  // The 3x2 matrix transposed is the same 2x3 system; B is also X here and grows from length 2 to
  // 3.
  a.LQRSolve(&b, &b, nullptr, zoTrans);
  ASSERT_EQ(b.Length(), 3);
  ExpectValues(b.Values(), {0, 1, 1}, 1e-14, "under, transposed, in place");

  // Complex, and the triangular factor (numpy.linalg.qr, magnitudes: the signs are a convention).
  a.SetIt(3, 2, true, {1, 1, 2, 0, 0, 0.5, 1, -1, 3, 0, 0, -1});
  b.SetIt(true, {1, 0, 0, 2, -1, 1});
  // The third argument receives the triangular factor R; nullptr elsewhere skips it.
  a.LQRSolve(&b, &x, &r);
  ExpectValues(x.Values(), {-0.2378378378378377, 0.15135135135135147, 0.027027027027027195, 0.2972972972972971},
               1e-14, "complex over");
  ASSERT_EQ(r.Rows(), 2);
  ASSERT_TRUE(r.Complex());
  // R is 2x2 row-major; the lower-left entry is 0.
  const double absR[] = {3.3541019662496843, 1.6996731711975954, 0.0, 2.0275875100994067};
  // Compared by magnitude via hypot, so the phase chosen for each row of R does not matter.
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(std::hypot(r.CValues()[k].Re, r.CValues()[k].Im), absR[k], 1e-14);
  b.SetIt(true, {1, 1, -2, 0});
  // With zoConjTrans the 3x2 matrix acts as 2x3: two equations, a complex solution of length 3
  // (six doubles).
  a.LQRSolve(&b, &x, nullptr, zoConjTrans);
  ExpectValues(x.Values(),
               {-0.4972972972972971, -0.172972972972973, -0.508108108108108, 0.35675675675675655, 0.4972972972972973,
                0.14054054054054052},
               1e-14, "complex under, conjugate transposed");

  // Matrix form: columns b and 3 b.
  a.SetIt(3, 2, false, {1, 0, 0, 1, 1, 1});
  TZundra bm, xm;
  // Columns [1, 1, 0] and 3 times that, so the second solution column is 3 times the first.
  bm.SetIt(3, 2, false, {1, 3, 1, 3, 0, 0});
  a.LQRSolve(&bm, &xm, nullptr);
  ASSERT_EQ(xm.Rows(), 2);
  ASSERT_EQ(xm.Cols(), 2);
  // Row-major 2x2: each row holds the solution entry for column 1 and 3 times it.
  ExpectValues(xm.Values(), {1.0 / 3, 1, 1.0 / 3, 1}, 1e-14, "matrix form");
  a.SetIt(4, 2, false, {2, 1, 1, 3, 0, 1, 1, -1});
  bm.SetIt(4, 1, false, {1, 2, 3, 4});
  // In place with B as X: bm shrinks from 4x1 to the 2x1 solution.
  a.LQRSolve(&bm, &bm, &r);
  const double absRr[] = {2.449489742783178, 1.632993161855452, 0.0, 3.055050463303893};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(std::fabs(r.Values()[k]), absRr[k], 1e-14);
  EXPECT_EQ(bm.Rows(), 2);
}

TEST(MatrixSolver, LQRSolveReportsRankDeficiencyAndChecks) {
  TZundra a;
  TVec b, x;
  // The second column is zero, so R(2,2) = 0 and the solve is rank deficient.
  a.SetIt(3, 2, false, {1, 0, 2, 0, 3, 0});
  b.SetIt(false, {1, 2, 3});
  // Rank deficiency does not throw; it sets LapackInfo to the column number and fills the solution
  // with NaN.
  EXPECT_EQ(MessageOf([&] { a.LQRSolve(&b, &x, nullptr); }), "");
  EXPECT_EQ(a.LapackInfo(), 2);
  EXPECT_EQ(a.LapackMessage(), "LQRSolve: rank deficient, R(2,2) = 0");
  ASSERT_EQ(x.Length(), 2);
  EXPECT_TRUE(std::isnan(x.Values()[0]) && std::isnan(x.Values()[1]));

  b.SetIt(false, {1, 2});
  // B must have as many entries as the matrix has rows, here 2 against 3.
  EXPECT_EQ(MessageOf([&] { a.LQRSolve(&b, &x, nullptr); }), "fRows <> B.Length");
  b.SetIt(false, {1, 2, 3});
  // With zoTrans the matrix acts as 2x3, so B is checked against its 2 columns.
  EXPECT_EQ(MessageOf([&] { a.LQRSolve(&b, &x, nullptr, zoTrans); }), "fCols <> B.Length");
  b.SetIt(true, {1, 0, 2, 0, 3, 0});
  EXPECT_EQ(MessageOf([&] { a.LQRSolve(&b, &x, nullptr); }), "fComplex <> B.Complex");
  TZundra bm, xm;
  bm.SetIt(2, 1, false, {1, 2});
  EXPECT_EQ(MessageOf([&] { a.LQRSolve(&bm, &xm, nullptr); }), "fRows <> B.Rows");
  // With zoConjTrans a 2-row B fits the 2 columns, so the call raises nothing; the rank deficiency
  // is only reported.
  EXPECT_EQ(MessageOf([&] { a.LQRSolve(&bm, &xm, nullptr, zoConjTrans); }), "");
  // Self as B or X is refused in the matrix form.
  EXPECT_EQ(MessageOf([&] { a.LQRSolve(&a, &xm, nullptr); }), "B = Self or X = Self");
}

}  // namespace
