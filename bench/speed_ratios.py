#!/usr/bin/env python3
"""Speed of the library against its references, as ratios measured in one run.

Runs the benchmark programs of a Release build (default build/rel) and prints each row as the library's
time over its reference's time, the reference measured in the same run: FFTW's measured plan in the
same process, a plain -O2 loop, the streaming form of a filter, the full-rate filter, one QImage fill
of the picture the grid series paints. Where Debian's python3-scipy is installed, the IIR row is also
set beside scipy.signal.sosfilt on the same filter and length, and the equiripple designs of
bench_optimalfir beside scipy.signal.remez (bench/remez_scipy.py); without it those rows say so and are
skipped. Neither the build nor the tests use this script.

    cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build build/rel
    python3 bench/speed_ratios.py [build dir] [repetitions]

Times are the minimum over the repetitions (the run least disturbed by the rest of the machine).
"""

import json
import os
import subprocess
import sys
import timeit

# (row, program, library case, reference case)
PAIRS = [
    ("complex FFT 1024 vs FFTW measured plan", "bench_fft", "BM_ComplexFFT_Vec/1024", "BM_ComplexFFT_RawPlan/1024"),
    ("complex FFT 2^14 vs FFTW measured plan", "bench_fft", "BM_ComplexFFT_Vec/16384", "BM_ComplexFFT_RawPlan/16384"),
    ("complex FFT 2^20 vs FFTW measured plan", "bench_fft", "BM_ComplexFFT_Vec/1048576",
     "BM_ComplexFFT_RawPlan/1048576"),
    ("real FFT 2^20 vs FFTW measured plan", "bench_fft", "BM_RealFFT_Vec/1048576", "BM_RealFFT_RawPlan/1048576"),
    ("multiply-add z += x*y, 10^6 (Mul then Add) vs plain -O2 loop", "bench_vecmath", "BM_MulAddVec",
     "BM_MulAddLoop"),
    ("one-call FirFilter, 64 taps, 2^20 vs FirInit + one streaming FirFilter", "bench_fir", "BM_FirOneCall",
     "BM_FirInitAndStream"),
    ("FIR DownSample 8, 65 taps, 2^20 inputs vs same filter at full rate", "bench_fir", "BM_FirDown8",
     "BM_FirDown1"),
    ("overview of a 2^24-sample 16-bit .wav vs one sequential TSignalRead pass", "bench_signalbrowse",
     "BM_BuildOverview", "BM_ReadSequential/32768"),
    ("grid series, 512x512 matrix onto a 1024x1024 plot vs one QImage fill of 1024x1024", "bench_grid",
     "BM_GridSeriesDraw", "BM_QImageFill"),
]
IIR_CASE = ("bench_iir", "BM_IirButter8/1048576")
IIR_SAMPLES = 1 << 20


def run_cases(build, program, names, repetitions, clock="real_time"):
    """Minimum real time (or the clock named) in seconds of each named case of one benchmark program."""
    exe = os.path.join(build, "bench", program)
    pattern = "^(" + "|".join(names) + ")$"
    out = subprocess.run(
        [exe, "--benchmark_filter=" + pattern, "--benchmark_format=json",
         "--benchmark_repetitions=%d" % repetitions],
        check=True, capture_output=True, text=True).stdout
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    best = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        t = b[clock] * scale[b["time_unit"]]
        name = b["run_name"]
        best[name] = min(best.get(name, t), t)
    return best


def scipy_sosfilt_seconds(repetitions):
    """Minimum time of scipy.signal.sosfilt on the order-8 Butterworth low pass at 0.2, or None."""
    try:
        import numpy as np
        import scipy
        import scipy.signal as signal
    except ImportError:
        return None, "scipy not installed (Debian python3-scipy): IIR row against sosfilt skipped"
    sos = signal.butter(8, 0.2, output="sos")
    x = np.random.default_rng(5).standard_normal(IIR_SAMPLES)
    t = min(timeit.repeat(lambda: signal.sosfilt(sos, x), number=1, repeat=max(repetitions, 5)))
    return t, "scipy %s, numpy %s" % (scipy.__version__, np.__version__)


def remez_rows(build, repetitions):
    """The equiripple designs of bench_optimalfir against scipy.signal.remez on the same designs (CPU time)."""
    try:
        import remez_scipy
    except ImportError:
        print("equiripple designs: scipy not installed (Debian python3-scipy): rows against remez skipped")
        return
    # CPU times on both sides, as remez_scipy.py measures them: a design is too short for the wall
    # clock of a busy machine.
    times = run_cases(build, "bench_optimalfir", [d[0] for d in remez_scipy.DESIGNS], repetitions, "cpu_time")
    for name, taps, bands, gains in remez_scipy.DESIGNS:
        theirs = remez_scipy.cpu_us_per_call(lambda: remez_scipy.sg.remez(taps, bands, gains, fs=1)) * 1e-6
        row = "equiripple %d taps, %d bands, transitions %g vs scipy.signal.remez" % (
            taps, len(gains), bands[2] - bands[1])
        print("%-72s %10.3fms %10.3fms %7.2fx" % (row, times[name] * 1e3, theirs * 1e3, times[name] / theirs))


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/rel"
    repetitions = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    by_program = {}
    for _, program, lib, ref in PAIRS:
        by_program.setdefault(program, set()).update([lib, ref])
    by_program.setdefault(IIR_CASE[0], set()).add(IIR_CASE[1])
    times = {}
    for program, names in by_program.items():
        times.update(run_cases(build, program, sorted(names), repetitions))

    print("%-72s %12s %12s %8s" % ("row", "library", "reference", "ratio"))
    for row, _, lib, ref in PAIRS:
        print("%-72s %10.3fms %10.3fms %7.2fx" % (row, times[lib] * 1e3, times[ref] * 1e3, times[lib] / times[ref]))
    scipy_time, note = scipy_sosfilt_seconds(repetitions)
    ours = times[IIR_CASE[1]]
    if scipy_time is None:
        print("IIR order-8 Butterworth, 2^20: %.3f ms; %s" % (ours * 1e3, note))
    else:
        print("%-72s %10.3fms %10.3fms %7.2fx  (%.2fx faster; %s)" % (
            "IIR order-8 Butterworth, 2^20 vs scipy.signal.sosfilt", ours * 1e3, scipy_time * 1e3,
            ours / scipy_time, scipy_time / ours, note))
    remez_rows(build, repetitions)


if __name__ == "__main__":
    main()
