#pragma once
// Helpers of the linear-system and IIR design tests: root sets compared without regard to order,
// responses of zero-pole systems, values compared relative to their size. The shared vocabulary
// (SetReal, RealOf, MessageOf, ...) comes from tests/support/TestHelpers.h.

#include "core/Quorbel.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace ltitest {

using C = std::complex<double>;

inline std::vector<C> Roots(const TVec& v) {
  std::vector<C> r;
  for (int i = 0; i < v.Length(); ++i)
    r.push_back(v.Complex() ? C(v.CValues()[i].Re, v.CValues()[i].Im) : C(v.Values()[i], 0.0));
  return r;
}

inline void SetRoots(TVec& v, const std::vector<C>& x) {
  std::vector<TCplx> t;
  for (const C& z : x) t.push_back(TCplx{z.real(), z.imag()});
  v.SetCplx(std::span<const TCplx>(t));
}

// Every expected root matched to a distinct computed one within Tol (relative above magnitude 1).
inline void ExpectSameRoots(const TVec& Got, const std::vector<C>& Want, double Tol) {
  std::vector<C> got = Roots(Got);
  ASSERT_EQ(got.size(), Want.size());
  for (const C& w : Want) {
    size_t best = got.size();
    double bestDist = 0;
    for (size_t i = 0; i < got.size(); ++i) {
      const double d = std::abs(got[i] - w);
      if (best == got.size() || d < bestDist) {
        best = i;
        bestDist = d;
      }
    }
    EXPECT_LE(bestDist, Tol * std::max(1.0, std::abs(w))) << "root " << w.real() << "+" << w.imag() << "i";
    got.erase(got.begin() + static_cast<std::ptrdiff_t>(best));
  }
}

// H at s (or z) of a zero-pole system.
inline C ZpValue(const TVec& Z, const TVec& P, double K, C s) {
  C v = K;
  for (const C& z : Roots(Z)) v *= s - z;
  for (const C& p : Roots(P)) v /= s - p;
  return v;
}

// Every value within Tol, relative above magnitude 1.
inline void ExpectNearRel(const std::vector<double>& Got, const std::vector<double>& Want, double Tol) {
  ASSERT_EQ(Got.size(), Want.size());
  for (size_t i = 0; i < Want.size(); ++i)
    EXPECT_NEAR(Got[i], Want[i], Tol * std::max(1.0, std::fabs(Want[i]))) << "index " << i;
}

}  // namespace ltitest
