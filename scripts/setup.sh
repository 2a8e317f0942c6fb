#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need (only those
# missing), then configures and builds into ./build.
#   scripts/setup.sh [TARGET...]   only those targets (scripts/run.sh: orvane_programs)
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libqt6sql6-sqlite libqt6sql6-odbc libgl-dev
  tdsodbc unixodbc-dev libsodium-dev libsqlite3-dev sqlite3 libicu-dev
  dbus dbus-bin xdg-utils unrtf libqt6svg6
  postgresql libpq-dev libqt6sql6-psql qt6-translations-l10n
  clang libfuzzer-14-dev desktop-file-utils appstream lintian
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# ORVANE_BUILD_DIR: another build folder (scripts/test.sh --sanitize uses build-san).
build_dir="${ORVANE_BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${ORVANE_CMAKE_ARGS:-}
targets=()
[ $# -eq 0 ] || targets=(--target "$@")
cmake --build "$build_dir" "${targets[@]}"
