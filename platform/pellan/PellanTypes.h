#pragma once
// The complex type and the dynamic array types every interface uses, from the signal primitives up.
// They live in the lowest layer that needs them, so the primitives depend on nothing above; the
// numeric core includes them through core/ScalarMath.h.

#include <cstdint>
#include <vector>

// A complex number; arrays of TCplx are interleaved (re, im) pairs of doubles.
struct TCplx {
  double Re;
  double Im;
};
static_assert(sizeof(TCplx) == 2 * sizeof(double), "TCplx must be two adjacent doubles");

constexpr TCplx Cplx(double Re, double Im) { return TCplx{Re, Im}; }

using TSampleArray = std::vector<double>;
using TCplxArray = std::vector<TCplx>;
using TIntArray = std::vector<int32_t>;
using T2DSampleArray = std::vector<TSampleArray>;
using T2DCplxArray = std::vector<TCplxArray>;
