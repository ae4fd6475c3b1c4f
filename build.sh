#!/usr/bin/env bash
# One entry point for everything: set-up on a fresh Debian machine, build, tests, demo, benchmarks.
#   ./build.sh test    install missing packages, build with sanitizers, run every test
#   ./build.sh demo    install missing packages, build in Release, run the demo program
#   ./build.sh bench   build the benchmarks in Release and run them
#   ./build.sh fuzz    build the fuzz targets with clang (libFuzzer) and run each for FUZZ_SECONDS (20),
#                      as many at a time as there are cores
#   ./build.sh tsan    build with ThreadSanitizer and run the threaded tests (names matching TSAN_TESTS)
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}

# Debian packages the build needs; GUI and sound packages join when code needing them lands.
# libsndfile is for the tests and benchmarks only (the ".wav" checks against it); SLEEF gives the vector
# forms of the elementary functions.
BASE_PACKAGES=(g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev
               liblapack-dev libopenblas-dev libfftw3-dev locales libsndfile1-dev qt6-base-dev
               libasound2-dev libsleef-dev)
# Qt Charts is the reference the chart benchmark measures against, nothing else uses it (its CMake
# package needs the OpenGL module's, which the Debian package does not pull in).
BENCH_PACKAGES=(qt6-charts-dev libqt6opengl6-dev)
FUZZ_PACKAGES=(clang libclang-rt-14-dev)

ensure_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

configure_and_build() { # dir, build type, extra cmake args...
  local dir=$1 type=$2; shift 2
  cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@"
  cmake --build "$dir" -j "$JOBS"
}

# Tests that run several threads carry "Threads" in their names; they run again under ThreadSanitizer.
TSAN_TESTS=${TSAN_TESTS:-Threads}

# tests/support/tsan.supp leaves Qt's own threads unchecked (Qt is not built with ThreadSanitizer).
run_tsan() {
  configure_and_build build/tsan Debug -DZUNDRA_TSAN=ON
  OPENBLAS_NUM_THREADS=1 \
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$ROOT/tests/support/tsan.supp" \
    ctest --test-dir build/tsan --output-on-failure -j "$JOBS" -R "$TSAN_TESTS"
}

# One fuzz target for the given seconds on a copy of its seed corpus; its output and exit status go
# into the log folder.
fuzz_one() { # target, seconds, log folder
  local target=$1 seconds=$2 logs=$3 name corpus work config rc=0
  name=$(basename "$target")
  corpus="$ROOT/fuzz/corpus/${name#fuzz_}"
  work=$(mktemp -d)
  config=$(mktemp -d)  # settings and FFT wisdom stay out of the user's folders
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
  ZUNDRA_CONFIG_DIR="$config" "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$logs/$name-" "$work" >"$logs/$name.log" 2>&1 || rc=$?
  echo "$rc" >"$logs/$name.rc"
  rm -rf "$work" "$config"
}

# Every fuzz target for FUZZ_SECONDS, as many at a time as the machine has cores; prints each
# target's runs per second and the whole log of any that failed (its crashing input stays beside it).
run_fuzz() {
  ensure_packages "${FUZZ_PACKAGES[@]}"
  local dir=build/fuzz seconds=${FUZZ_SECONDS:-20}
  configure_and_build "$dir" RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
    -DZUNDRA_FUZZ=ON -DZUNDRA_TESTS=OFF -DZUNDRA_QT=OFF
  local targets=() target
  for target in "$dir"/fuzz/fuzz_*; do
    [ -x "$target" ] && targets+=("$target")
  done
  if [ ${#targets[@]} -eq 0 ]; then
    echo "No fuzz targets are built yet."
    return 0
  fi
  local logs
  logs=$(mktemp -d)
  echo "Fuzzing ${#targets[@]} targets for ${seconds}s each, $JOBS at a time"
  for target in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do wait -n || true; done
    fuzz_one "$target" "$seconds" "$logs" &
  done
  wait
  local failed=0 name rate runs
  for target in "${targets[@]}"; do
    name=$(basename "$target")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$logs/$name.log")
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$logs/$name.log")
    if [ "$(cat "$logs/$name.rc")" = 0 ]; then
      printf '%-24s passed  %8s runs/s %10s runs\n' "$name" "${rate:-?}" "${runs:-?}"
    else
      printf '%-24s FAILED\n' "$name"
      cat "$logs/$name.log"
      failed=1
    fi
  done
  if [ $failed -eq 1 ]; then
    echo "Fuzzing found faults; logs and crashing inputs are in $logs"
    return 1
  fi
  rm -rf "$logs"
}

case "${1:-}" in
  test)
    ensure_packages "${BASE_PACKAGES[@]}"
    configure_and_build build/test Debug -DZUNDRA_SANITIZE=ON
    OPENBLAS_NUM_THREADS=1 ctest --test-dir build/test --output-on-failure -j "$JOBS"
    run_tsan
    if [ -d fuzz ]; then run_fuzz; fi
    ;;
  tsan)
    ensure_packages "${BASE_PACKAGES[@]}"
    run_tsan
    ;;
  demo)
    ensure_packages "${BASE_PACKAGES[@]}"
    # The demo program and the libraries it links, nothing else (no test suites or benchmarks).
    cmake -S "$ROOT" -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
    if ! ninja -C build/release -t query Sigdemo >/dev/null 2>&1; then
      echo "This build has no demo program Sigdemo." >&2
      exit 1
    fi
    cmake --build build/release -j "$JOBS" --target Sigdemo
    exec build/release/demo/Sigdemo
    ;;
  bench)
    ensure_packages "${BASE_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
    configure_and_build build/release Release
    found=0
    for b in build/release/bench/bench_*; do
      [ -x "$b" ] || continue
      found=1
      OPENBLAS_NUM_THREADS=1 "$b"
    done
    [ $found -eq 1 ] || echo "No benchmarks are built yet."
    ;;
  fuzz)
    ensure_packages "${BASE_PACKAGES[@]}"
    run_fuzz
    ;;
  *)
    echo "usage: $0 test|tsan|demo|bench|fuzz" >&2
    exit 2
    ;;
esac
