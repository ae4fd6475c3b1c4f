#pragma once
// The FFTW plan cache behind the transforms of PellanFft.cpp, and the wisdom file that keeps
// measured plans from one run to the next.
//
// Plans are kept per (kind, length, placement, alignment). Arrays whose start FFTW calls aligned (owned
// vector storage is 32-byte aligned) get plans that use its SIMD codelets; others, such as views at
// odd offsets, get plans made with FFTW_UNALIGNED. A new plan is made with FFTW_ESTIMATE, which costs
// microseconds to milliseconds, unless the wisdom holds a measured plan for the problem: that one is
// used from the first transform on. nspFftFinishPlanning measures the best plan of every problem
// planned so far on the calling thread (FFTW_MEASURE without a time limit: a fraction of a second up
// to 2^14 values, 10 to 30 s at 2^20), switches to them and writes the wisdom file. Estimated and
// measured plans compute the same transform; their results differ only by rounding.
//
// Sharing FFTW with the program: FFTW's planner is not re-entrant, and the program may plan transforms
// of its own on any thread. Choices:
// - FFTW's own planner lock (fftw_make_planner_thread_safe, libfftw3_threads) is installed before
//   main, so every plan made or destroyed in the process, by the library or by the program, takes its
//   turn; executing plans needs no lock. The library's own calls also run under a lock of its own.
// - Nothing plans in the background: the library plans only inside a transform of a problem it has
//   not planned yet (estimated or from wisdom) and inside nspFftFinishPlanning, on the caller's thread.
//   A measurement blocks the planner for its duration, so it happens only when the program asks.
// - FFTW's lock does not cover its wisdom calls. The library reads the wisdom file before main, while
//   the program runs one thread, and touches FFTW's wisdom afterwards only in calls the program makes
//   for it (nspFftFinishPlanning, FftLoadWisdom, FftSaveWisdom); the program makes those while it
//   plans nothing of its own on another thread.
// - The wisdom file is "fftw.wisdom" in $ZUNDRA_CONFIG_DIR/cache when ZUNDRA_CONFIG_DIR is set (so tests,
//   which set it, never touch the user's files), else in $XDG_CACHE_HOME/zundra, else in
//   ~/.cache/zundra; the folder is created on demand. Its first line names the FFTW version and the
//   processor; a file with another first line, or one FFTW does not accept, is ignored (and replaced
//   by the next save). Its plans join FFTW's wisdom, so the program's own plans of the same problems
//   come from it too.

#include <string>

// Path of the wisdom file ("" when no folder can be named: then wisdom is neither read nor written).
std::string FftWisdomFile();
// Merges the wisdom of File into FFTW's; false (and FFTW's wisdom unchanged) when the file is missing,
// too large, written for another FFTW build or processor, or not accepted by FFTW.
bool FftLoadWisdom(const std::string& File);
// Writes FFTW's wisdom to File by the library's rule for files (platform/vcl/FileReplacement.h: a
// temporary file, flushed, renamed over the file, the folder flushed), creating the folder; false
// when that fails (the file is then as it was).
bool FftSaveWisdom(const std::string& File);
