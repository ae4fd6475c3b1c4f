#!/usr/bin/env python3
"""Speed of the library against its references, as ratios measured in one run.

Runs the benchmark programs of a Release build (default build/rel) and prints each row as the library's
time over its reference's time, the reference measured in the same run: FFTW's measured plan in the
same process, a plain -O2 loop, the streaming form of a filter, the full-rate filter, one QImage fill
of the picture the grid series paints. Where Debian's python3-scipy is installed, the IIR row is also
set beside scipy.signal.sosfilt on the same filter and length, and the equiripple designs of
bench_optimalfir beside scipy.signal.remez (bench/remez_scipy.py); without it those rows say so and are
skipped. With scipy the spectrum analyzer is also set beside scipy.signal.welch (2^16 samples, 1024-point
Hann frames, 50 % overlap, averaged amplitude and power spectra), and the hour-long file chain (48 kHz
mono 16-bit ".wav", 64-tap FIR, 4096-point Hann frames, averaged power) beside scipy's wavfile.read,
lfilter and welch on whole arrays, run in a child process so that its memory is its own. The analyzer
and the chain run first with the analyzer's defaults, phase in degrees included (what a user gets),
then with PhaseMode pmIgnore; the phase's share of the update is the difference over the default time.
Neither the build nor the tests use this script; run it with the Python that has Debian's scipy
(/usr/bin/python3). On a shared machine pin it to one core (taskset -c N python3 ...): the benchmark
programs and scipy then run on the same core.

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
# (spectrum, analyzer with its defaults, the same with pmIgnore)
WELCH_CASES = (("amplitude", "BM_AnalyzerWelch/type:0/phase:1", "BM_AnalyzerWelch/type:0/phase:0"),
               ("power", "BM_AnalyzerWelch/type:1/phase:1", "BM_AnalyzerWelch/type:1/phase:0"))
HOUR_CASES = (("defaults", "BM_FileChainHour/phase:1/iterations:1"),
              ("pmIgnore", "BM_FileChainHour/phase:0/iterations:1"))
HOUR_WAV = "zundra_bench_hour_48k_mono16.wav"  # written by bench_analyzer under the temporary directory

# welch on the 2^16 samples of bench_analyzer's analyzer rows; "steps" is what welch computes there,
# written out on contiguous frames (a lower bound of welch's own time).
WELCH_SCRIPT = r"""
import sys, timeit
import numpy as np, scipy.fft, scipy.signal as signal
reps = int(sys.argv[1])
x = np.random.default_rng(11).standard_normal(1 << 16)
def welch(scaling):
    return signal.welch(x, fs=1024, window="hann", nperseg=1024, noverlap=512, scaling=scaling)
win = signal.get_window("hann", 1024)
def steps(power):
    frames = np.lib.stride_tricks.sliding_window_view(x, 1024)[::512]
    y = scipy.fft.rfft((frames - frames.mean(axis=-1, keepdims=True)) * win)
    p = y.real ** 2 + y.imag ** 2
    return (p if power else np.sqrt(p)).mean(axis=0)
for name, f in (("welch", lambda: welch("spectrum")), ("steps_power", lambda: steps(True)),
                ("steps_amplitude", lambda: steps(False))):
    print(name, min(timeit.repeat(f, number=1, repeat=reps)))
"""

# The hour's chain in scipy: the whole file read, filtered and averaged in arrays.
HOUR_SCRIPT = r"""
import resource, sys, time
import numpy as np, scipy.signal as signal
from scipy.io import wavfile
wall, cpu = time.perf_counter(), time.process_time()
rate, x = wavfile.read(sys.argv[1])
y = signal.lfilter(signal.firwin(64, 0.2), [1.0], x.astype(np.float64))
f, p = signal.welch(y, fs=rate, window="hann", nperseg=4096, noverlap=0, scaling="spectrum")
print(time.perf_counter() - wall, time.process_time() - cpu, len(y) // 4096,
      resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024)
"""


def run_cases(build, program, names, repetitions, clock="real_time", min_time=None):
    """Minimum real time (or the clock named) in seconds of each named case of one benchmark program
    (min_time: seconds a repetition runs, the program's default when None)."""
    exe = os.path.join(build, "bench", program)
    pattern = "^(" + "|".join(names) + ")$"
    extra = ["--benchmark_min_time=%g" % min_time] if min_time else []
    out = subprocess.run(
        [exe, "--benchmark_filter=" + pattern, "--benchmark_format=json",
         "--benchmark_repetitions=%d" % repetitions] + extra,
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


def faster(reference, ours):
    return "%.2fx faster" % (reference / ours) if ours <= reference else "%.2fx slower" % (ours / reference)


def scipy_available():
    try:
        import numpy  # noqa: F401
        import scipy  # noqa: F401
    except ImportError:
        return False
    return True


def hour_wav_path():
    import tempfile
    return os.environ.get("ZUNDRA_BENCH_WAV", os.path.join(tempfile.gettempdir(), HOUR_WAV))


def run_python(script, *args):
    # glibc otherwise maps every large numpy array afresh and the page faults, which cost much on some
    # virtual machines, dominate: welch on 2^16 samples took 16 to 86 ms that way instead of about 1 ms.
    # Reusing the heap gives scipy its best time.
    env = dict(os.environ, OPENBLAS_NUM_THREADS="1", OMP_NUM_THREADS="1", MALLOC_MMAP_THRESHOLD_="1073741824",
               MALLOC_TRIM_THRESHOLD_="2147483648")
    out = subprocess.run([sys.executable, "-c", script] + [str(a) for a in args], check=True, capture_output=True,
                         text=True, env=env).stdout
    return out.split("\n")


def analyzer_rows(build, repetitions):
    """The analyzer beside welch, and the hour's file chain beside scipy's arrays: defaults, then pmIgnore."""
    if not scipy_available():
        print("scipy not installed (Debian python3-scipy, run with /usr/bin/python3): analyzer rows skipped")
        return
    # Both sides as the best of many short runs (a few milliseconds each), which a shared machine
    # disturbs least: 50 repetitions here, 50 single calls of welch.
    ours = run_cases(build, "bench_analyzer", [c for _, d, i in WELCH_CASES for c in (d, i)], 50, min_time=0.003)
    ref = dict((line.split()[0], float(line.split()[1])) for line in run_python(WELCH_SCRIPT, 50) if line)
    for kind, default_case, ignore_case in WELCH_CASES:
        steps = ref["steps_" + kind]
        for label, case in (("defaults (phase on)", default_case), ("pmIgnore", ignore_case)):
            t = ours[case]
            print("%-72s %10.3fms %10.3fms %7.2fx  (%s)" % (
                "analyzer %s, %s, 2^16, 1024 Hann 50%% vs scipy.signal.welch" % (kind, label), t * 1e3,
                ref["welch"] * 1e3, t / ref["welch"], faster(ref["welch"], t)))
            print("%-72s %10.3fms %10.3fms %7.2fx" % (
                "  the same vs welch's steps in numpy on contiguous frames", t * 1e3, steps * 1e3, t / steps))
        share = (ours[default_case] - ours[ignore_case]) / ours[default_case]
        print("  phase's share of the %s analyzer's update: %.0f %%" % (kind, 100 * share))
    exe = os.path.join(build, "bench", "bench_analyzer")
    out = subprocess.run([exe, "--benchmark_filter=^BM_FileChainHour", "--benchmark_format=json"],
                         check=True, capture_output=True, text=True).stdout
    runs = dict((b["run_name"], b) for b in json.loads(out)["benchmarks"] if b.get("run_type") == "iteration")
    fields = run_python(HOUR_SCRIPT, hour_wav_path())[0].split()
    swall, scpu, sframes, smb = float(fields[0]), float(fields[1]), int(fields[2]), float(fields[3])
    for label, case in HOUR_CASES:
        b = runs[case]
        unit = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
        wall, cpu = b["real_time"] * unit, b["cpu_time"] * unit
        print("%-72s %10.3fs  %10.3fs  %7.2fx  (%s; frames %d vs %d; peak %.0f MB, %.0f MB half-way, vs %.0f MB)" % (
            "hour of 48 kHz .wav, FIR 64, 4096 Hann power, %s vs scipy wavfile+lfilter+welch" % label, wall, swall,
            wall / swall, faster(swall, wall), int(b["frames"]), sframes, b["peak MB"], b["peak MB half-way"], smb))
        print("%-72s %10.3fs  %10.3fs  %7.2fx  (%s)" % ("  the same, CPU time (one core, per hour of audio)", cpu, scpu,
                                                      cpu / scpu, faster(scpu, cpu)))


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
    analyzer_rows(build, repetitions)


if __name__ == "__main__":
    main()
