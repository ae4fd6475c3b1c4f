#pragma once
// The floating-point control word of the platform, kept in software.
//
// Callers load and read an x87-style control word, which holds the exception masks, the precision
// and the rounding mode. On x86-64 Linux doubles run on SSE, so we keep the word that was loaded and
// act on the only part that still means something here:
// - Get8087CW answers exactly the value last loaded by Set8087CW (initially 0x037F, the processor's
//   reset value: everything masked, 64-bit precision, rounding to nearest).
// - The rounding bits 0x0C00 select the rounding mode through fesetround: 0x0000 to nearest,
//   0x0400 downward, 0x0800 upward, 0x0C00 toward zero.
// - The exception mask bits and the precision bits are kept but not applied: every floating-point
//   exception stays masked for the whole process, so NaN and infinity flow through.
// The rounding mode is a per-thread setting of the C library; the kept word is process-wide.

#include <cstdint>

// Loads the control word: keeps it and applies its rounding bits to the calling thread.
void Set8087CW(uint16_t CW);

// The control word last loaded.
uint16_t Get8087CW();

// Clears the pending floating-point exception flags (nothing else changes).
void ClearFPUFlags();
