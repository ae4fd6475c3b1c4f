#pragma once
// The FFTW plan cache behind the transforms of PellanFft.cpp, and the wisdom file that keeps
// measured plans from one run to the next.
//
// Plans are kept per (kind, length, placement, alignment). Arrays whose start FFTW calls aligned (owned
// vector storage is 32-byte aligned) get plans that use its SIMD codelets; others, such as views at
// odd offsets, get plans made with FFTW_UNALIGNED. A new plan is made with FFTW_ESTIMATE, which costs
// microseconds to milliseconds; once it has served kMeasureAfter transforms, a measured plan for the
// same problem is made on a background thread (milliseconds at small lengths, seconds at 2^20) and
// takes over when ready. Both compute the same transform; their results differ only by rounding.
// Measured plans found in the wisdom file are used from the first transform on.
//
// FFTW's planner is not re-entrant: every planner and wisdom call runs under one lock. Executing a
// plan on new arrays is thread-safe, so transforms run outside it. A transform that needs a new plan
// while a measurement runs waits for that measurement, which FFTW's time limit keeps to about
// kMeasureSeconds.
//
// Choices:
// - The wisdom file is "fftw.wisdom" in $ZUNDRA_CONFIG_DIR/cache when ZUNDRA_CONFIG_DIR is set (so tests,
//   which set it, never touch the user's files), else in $XDG_CACHE_HOME/zundra, else in
//   ~/.cache/zundra; the folder is created on demand. Its first line names the FFTW version and the
//   processor; a file with another first line, or one FFTW does not accept, is ignored (and replaced
//   by the next save).

#include <string>

// Transforms a plan serves with its estimated plan before a measured one is made for it.
constexpr int kMeasureAfter = 16;
// FFTW's time limit for one measurement, which bounds how long a new plan may wait for the planner.
constexpr double kMeasureSeconds = 2.0;

// Path of the wisdom file ("" when no folder can be named: then wisdom is neither read nor written).
std::string FftWisdomFile();
// Merges the wisdom of File into FFTW's; false (and FFTW's wisdom unchanged) when the file is missing,
// too large, written for another FFTW build or processor, or not accepted by FFTW.
bool FftLoadWisdom(const std::string& File);
// Writes FFTW's wisdom to File through a temporary file and a rename, creating the folder; false
// when that fails.
bool FftSaveWisdom(const std::string& File);
