#pragma once
// Helpers shared by the sources of the spectral routines; not part of the unit's interface.

#include "core/Quorbel.h"

#include <cstdint>

namespace SpectraImpl {

// The largest double; thresholded reciprocals use 1/MAXNUM.
inline constexpr double MAXNUM = 1.797693134862315e308;

// Raises Msg for a nil pointer.
void CheckNil(const void* P, const char* Msg);
// LargestExp2(ZeroPadding*Len) without overflow. Raises "ZeroPadding < 1", "LargestExp2: N > 2^30".
int PaddedLength(int64_t ZeroPadding, int64_t Len);
// Dst := Src extended with zeros to N values and transformed in place (half spectrum for real Src).
// Dst may be Src.
void PadAndTransform(TVec* Src, TVec* Dst, int N);

}  // namespace SpectraImpl
