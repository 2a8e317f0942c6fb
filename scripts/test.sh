#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (offscreen, each on a private D-Bus bus).
#   scripts/test.sh [ctest arguments]             the normal build in ./build
#   scripts/test.sh --sanitize [ctest arguments]  the same suite built with AddressSanitizer and
#                                                 UndefinedBehaviorSanitizer in ./build-san; the
#                                                 first report ends the test that made it
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=build
if [ "${1:-}" = "--sanitize" ]; then
  shift
  build_dir=build-san
  export ORVANE_BUILD_DIR=build-san
  export ORVANE_CMAKE_ARGS="-DORVANE_SANITIZE=address,undefined ${ORVANE_CMAKE_ARGS:-}"
fi
bash scripts/setup.sh
cd "$build_dir"
ctest --output-on-failure -j2 "$@"
