#!/usr/bin/env python3
"""Times scipy.signal.remez on the designs of bench_optimalfir, the reference of its ratios.

Run it beside bench_optimalfir in the same session and compare CPU times per design;
bench/speed_ratios.py prints the ratios of the same designs, timed in one run. It needs
Debian's python3-scipy; without it, it says so and exits 0. It is no part of the build or the tests.
"""
import sys
import time

try:
    import scipy
    import scipy.signal as sg
except ImportError:
    if __name__ != "__main__":
        raise  # bench/speed_ratios.py skips its rows
    print("remez_scipy: python3-scipy is not installed; skipped")
    sys.exit(0)

# Name in bench_optimalfir, taps, band edges (fractions of FS), gains.
DESIGNS = [
    ("BM_OptimalFirLowPass101", 101, [0, 0.2, 0.22, 0.5], [1, 0]),
    ("BM_OptimalFirBandPass255", 255, [0, 0.1, 0.12, 0.3, 0.32, 0.5], [0, 1, 0]),
    ("BM_OptimalFirBandPass255Wide", 255, [0, 0.1, 0.15, 0.3, 0.35, 0.5], [0, 1, 0]),
]


def cpu_us_per_call(design, min_seconds=1.0):
    """Best of five runs of the CPU time per call, each run at least min_seconds / 5 long."""
    best = float("inf")
    for _ in range(5):
        calls, start = 0, time.process_time()
        while True:
            design()
            calls += 1
            spent = time.process_time() - start
            if spent >= min_seconds / 5:
                break
        best = min(best, spent / calls)
    return best * 1e6


def main():
    print(f"scipy {scipy.__version__}, scipy.signal.remez, grid density 16, CPU time per design")
    for name, taps, bands, gains in DESIGNS:
        us = cpu_us_per_call(lambda: sg.remez(taps, bands, gains, fs=1))
        print(f"{name:32s} {us:10.1f} us")


if __name__ == "__main__":
    main()
