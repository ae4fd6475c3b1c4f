#pragma once
// Helpers shared by the sources of the spectral routines; not part of the unit's interface.

#include "core/Quorbel.h"

#include <cstdint>

namespace SpectraImpl {

// LargestExp2(ZeroPadding*Len) without overflow. Raises "ZeroPadding < 1", "LargestExp2: N > 2^30".
int PaddedLength(int64_t ZeroPadding, int64_t Len);
// Dst := Src extended with zeros to N values and transformed in place (half spectrum for real Src).
// Dst may be Src.
void PadAndTransform(TVec* Src, TVec* Dst, int N);

}  // namespace SpectraImpl
