#!/usr/bin/env bash
# Runs one fuzz target under libFuzzer for a while:
#   scripts/fuzz.sh NAME SECONDS [libFuzzer options]     e.g. scripts/fuzz.sh tsql 600
# NAME is one of fuzz/fuzz_NAME.cpp. The targets are built with clang in ./build-fuzz
# (ORVANE_FUZZ=ON, with ASan and UBSan). The seeds in fuzz/corpus/NAME are read, never
# written; inputs found are kept in build-fuzz/corpus/NAME. A crash, a leak, an input slower
# than one second or a broken property stops the run and leaves that input in
# build-fuzz/artifacts/NAME/; once the fault is fixed, copy it into fuzz/corpus/NAME so every
# test run replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
usage="usage: scripts/fuzz.sh NAME SECONDS [libFuzzer options]"
name=${1:?$usage}
seconds=${2:?$usage}
shift 2
if [ ! -f "fuzz/fuzz_$name.cpp" ]; then
  echo "no fuzz target \"$name\"; there are: $(ls fuzz/fuzz_*.cpp | sed 's/.*fuzz_\(.*\)\.cpp/\1/' | tr '\n' ' ')" >&2
  exit 2
fi
command -v clang++ >/dev/null || { echo "clang is missing: run scripts/setup.sh first" >&2; exit 1; }
if [ ! -f build-fuzz/build.ninja ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_FUZZ=ON
fi
cmake --build build-fuzz --target "fuzz_$name"
mkdir -p "build-fuzz/corpus/$name" "build-fuzz/artifacts/$name"
# Scratch files on a memory file system: the settings targets sync every write, and a busy
# disk would pass for a slow input.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$PWD/cmake/lsan.supp:print_suppressions=0"
# -max_len: the corpus holds a few long inputs (slow-growth regressions); without it libFuzzer
# would make every input that long.
exec "build-fuzz/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 -max_len=4096 \
  -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$name/" "$@" \
  "build-fuzz/corpus/$name" "fuzz/corpus/$name"
