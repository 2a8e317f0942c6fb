#!/usr/bin/env bash
# Installs what is missing, builds the programs (not the tests), creates the embedded demo
# databases on first use and starts OrvaneManager on them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh orvane_programs

# The programs' own default data folder, so a package installed later finds the same data.
export ORVANE_COMMON_APPDATA="${ORVANE_COMMON_APPDATA:-${XDG_DATA_HOME:-$HOME/.local/share}/orvane}"
export ORVANE_REGISTRY="${ORVANE_REGISTRY:-$ORVANE_COMMON_APPDATA/registry.ini}"
mkdir -p "$ORVANE_COMMON_APPDATA"

admin=build/bin/orvane-admin
database_setting() {
  "$admin" setting get 'HKEY_LOCAL_MACHINE\SOFTWARE\Vantora\Shared\Database' "$1" 2>/dev/null || true
}
provider=$(database_setting Provider | tr -d '[:space:]')
provider=${provider,,}
if [ "$provider" = postgresql ] || [[ "$provider" == sqloledb* ]]; then
  # The settings name a server: the embedded files would only sit there unused.
  echo "Databases on the server named in the settings (Provider $provider)."
else
  data=$(database_setting SqliteFolder)
  data=${data:-$ORVANE_COMMON_APPDATA/Nextrel Software/Data}
  # First use only: an existing database is never overwritten.
  if [ ! -e "$data/Licserver.db" ]; then
    "$admin" init --demo
  else
    # Databases made by an earlier build are brought to the current schema (a no-op otherwise).
    "$admin" upgrade >/dev/null
  fi
fi

# The desktop's own session bus when there is one, so that a call's notification shows on
# the desktop. That bus starts Faultline from this build through a service file in the
# folder it reads for services of the running session; the file goes when the program ends.
# ORVANE_PRIVATE_BUS=1, or no session bus: a private bus of our own, without notifications.
session_bus=${DBUS_SESSION_BUS_ADDRESS:-}
if [ -z "$session_bus" ] && [ -n "${XDG_RUNTIME_DIR:-}" ] && [ -S "$XDG_RUNTIME_DIR/bus" ]; then
  session_bus="unix:path=$XDG_RUNTIME_DIR/bus"
fi
bus_ping() {
  DBUS_SESSION_BUS_ADDRESS=$session_bus timeout 5 dbus-send --session --print-reply \
    --dest=org.freedesktop.DBus / "org.freedesktop.DBus.$1" >/dev/null 2>&1
}
if [ "${ORVANE_PRIVATE_BUS:-0}" = 1 ] || [ -z "$session_bus" ] || [ -z "${XDG_RUNTIME_DIR:-}" ] ||
  ! bus_ping GetId; then
  exec dbus-run-session --config-file="$PWD/build/test-session.conf" -- build/bin/OrvaneManager "$@"
fi

export DBUS_SESSION_BUS_ADDRESS=$session_bus
quote() { printf "'%s'" "${1//\'/\'\\\'\'}"; }
services="$XDG_RUNTIME_DIR/dbus-1/services"
service="$services/org.vantora.Faultline.service"
mkdir -p "$services"
# The bus starts Faultline with its own environment: the data folders and the screen of this
# run go on the command line.
exec_line="/usr/bin/env"
for variable in ORVANE_COMMON_APPDATA ORVANE_REGISTRY DISPLAY WAYLAND_DISPLAY XAUTHORITY QT_QPA_PLATFORM; do
  [ -z "${!variable:-}" ] || exec_line+=" $(quote "$variable=${!variable}")"
done
exec_line+=" $(quote "$PWD/build/bin/Faultline")"
printf '[D-BUS Service]\nName=org.vantora.Faultline\nExec=%s\n' "$exec_line" >"$service"
remove_service() {
  rm -f "$service"
  bus_ping ReloadConfig || true
}
trap remove_service EXIT
bus_ping ReloadConfig || true
build/bin/OrvaneManager "$@"
