#!/usr/bin/env bash
# Installs what is missing, builds, creates the embedded demo databases on first use and
# starts OrvaneManager on them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export ORVANE_COMMON_APPDATA="${ORVANE_COMMON_APPDATA:-$HOME/.local/share/orvane}"
export ORVANE_REGISTRY="${ORVANE_REGISTRY:-$ORVANE_COMMON_APPDATA/registry.ini}"
mkdir -p "$ORVANE_COMMON_APPDATA"
# First use only: an existing database is never overwritten.
if [ ! -e "$ORVANE_COMMON_APPDATA/Nextrel Software/Data/Licserver.db" ]; then
  build/bin/orvane-admin init --demo
else
  # Databases made by an earlier build are brought to the current schema (a no-op otherwise).
  build/bin/orvane-admin upgrade >/dev/null
fi
# A session bus of our own, so Faultline is started from this build when a procedure fails.
exec dbus-run-session --config-file="$PWD/build/test-session.conf" -- build/bin/OrvaneManager "$@"
