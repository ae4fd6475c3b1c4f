#pragma once
// Scalars and complex numbers: the complex type, the dynamic array types every interface uses,
// constants, the floating-point environment, the error routine, real and complex arithmetic,
// the complex order, and number text in both directions.

#include "platform/vcl/SysUtils.h"

#include <cstdint>
#include <string>
#include <vector>

// A complex number; arrays of TCplx are interleaved (re, im) pairs of doubles.
struct TCplx {
  double Re;
  double Im;
};
static_assert(sizeof(TCplx) == 2 * sizeof(double), "TCplx must be two adjacent doubles");

inline TCplx Cplx(double Re, double Im) { return TCplx{Re, Im}; }

using TSampleArray = std::vector<double>;
using TCplxArray = std::vector<TCplx>;
using TIntArray = std::vector<int32_t>;
using T2DSampleArray = std::vector<TSampleArray>;
using T2DCplxArray = std::vector<TCplxArray>;
