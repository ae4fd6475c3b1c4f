/*
 * Keeps the loaded x87-style control word in an atomic and applies only its rounding bits to the
 * calling thread through fesetround.
 */
#include "platform/vcl/Fpu.h"

#include <atomic>
#include <cfenv>

namespace {

std::atomic<uint16_t> KeptCW{0x037F};

int RoundingModeOf(uint16_t CW) {
  switch (CW & 0x0C00) {
    case 0x0400: return FE_DOWNWARD;
    case 0x0800: return FE_UPWARD;
    case 0x0C00: return FE_TOWARDZERO;
    default: return FE_TONEAREST;
  }
}

}  // namespace

void Set8087CW(uint16_t CW) {
  KeptCW.store(CW);
  std::fesetround(RoundingModeOf(CW));
}

uint16_t Get8087CW() { return KeptCW.load(); }

void ClearFPUFlags() { std::feclearexcept(FE_ALL_EXCEPT); }
