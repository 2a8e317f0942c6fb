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

# --- Throwaway PostgreSQL server for the tests that run on both back ends ---------------------
# Its own cluster in a temporary folder, run as the postgres user (initdb refuses root), on a
# Unix socket in that folder only (no TCP port). Stopped and removed at exit, also on failure.
# ORVANE_TEST_PG carries its connection string (no catalog: each test makes its own databases).
pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
if [ -z "$pg_bin" ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends postgresql
  pg_bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
fi
pg_dir=$(mktemp -d /tmp/orvane-pg.XXXXXX)
pg_run=()
if [ "$(id -u)" -eq 0 ]; then
  chown postgres "$pg_dir"
  # From a folder the postgres user may enter: the server's tools change to the caller's
  # folder first, and root's checkout is closed to that user ("Permission denied").
  pg_run=(runuser -u postgres -- env --chdir="$pg_dir")
fi
stop_pg() {
  "${pg_run[@]}" "$pg_bin/pg_ctl" -D "$pg_dir/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$pg_dir"
}
trap stop_pg EXIT
pg_user=$(if [ "$(id -u)" -eq 0 ]; then echo postgres; else id -un; fi)
"${pg_run[@]}" "$pg_bin/initdb" -D "$pg_dir/data" -U "$pg_user" -A trust -E UTF8 --locale=C.UTF-8 >/dev/null
"${pg_run[@]}" "$pg_bin/pg_ctl" -D "$pg_dir/data" -l "$pg_dir/log" -w \
  -o "-c listen_addresses='' -c unix_socket_directories='$pg_dir' -c max_connections=200 -c fsync=off" start >/dev/null
export ORVANE_TEST_PG="Data Source=$pg_dir;User ID=$pg_user"
export ORVANE_TEST_PG_CTL="${pg_run[*]} $pg_bin/pg_ctl -D $pg_dir/data -l $pg_dir/log"
# ---------------------------------------------------------------------------------------------

cd "$build_dir"
# A pattern that matches no test is a mistake, not a pass.
ctest --output-on-failure --no-tests=error -j2 "$@"
