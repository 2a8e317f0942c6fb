#!/usr/bin/env bash
# Installs what is missing, builds, creates the embedded demo databases on first use and
# starts OrvaneManager on them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export ORVANE_COMMON_APPDATA="${ORVANE_COMMON_APPDATA:-$HOME/.local/share/orvane}"
export ORVANE_REGISTRY="${ORVANE_REGISTRY:-$ORVANE_COMMON_APPDATA/registry.ini}"
mkdir -p "$ORVANE_COMMON_APPDATA"
if [ -x build/bin/orvane-admin ]; then
  build/bin/orvane-admin init --demo 2>/dev/null || true
fi
if [ -x build/bin/OrvaneManager ]; then
  exec dbus-run-session -- build/bin/OrvaneManager "$@"
fi
echo "OrvaneManager is not built yet; the admin tool and the tests are." >&2
