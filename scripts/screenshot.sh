#!/usr/bin/env bash
# Usage: scripts/screenshot.sh [WIDTHxHEIGHT] [OUTPUT.png]
# Takes a picture of OrvaneManager's main window on fresh demo data: the program from ./build
# runs on a virtual X screen of that size (default 1280x720), the demo technician logs in,
# and the whole screen is saved (default docs/screenshots/main-window-WIDTHxHEIGHT.png).
# Needs xvfb, xdotool and imagemagick; installs the ones missing.
set -euo pipefail
cd "$(dirname "$0")/.."
size="${1:-1280x720}"
[[ "$size" =~ ^[0-9]+x[0-9]+$ ]] || { echo "size must read WIDTHxHEIGHT, e.g. 1920x1080" >&2; exit 2; }
out="${2:-docs/screenshots/main-window-$size.png}"
[ -x build/bin/OrvaneManager ] || { echo "build first: bash scripts/setup.sh" >&2; exit 1; }

missing=()
for p in xvfb xdotool imagemagick xauth; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Demo data of its own, so the picture never shows someone's real requests.
export ORVANE_COMMON_APPDATA="$work/appdata" ORVANE_REGISTRY="$work/registry.ini"
export ORVANE_DESKTOP="$work/desktop" XDG_CONFIG_HOME="$work/config"
export ORVANE_DEMO_PASSWORD=orvane LANG=pt_PT.UTF-8
mkdir -p "$ORVANE_COMMON_APPDATA" "$ORVANE_DESKTOP"
build/bin/orvane-admin init --demo >/dev/null

display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 "${size}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY="$display" QT_QPA_PLATFORM=xcb
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

dbus-run-session --config-file="$PWD/build/test-session.conf" -- build/bin/OrvaneManager \
  >"$work/orvane.log" 2>&1 &
pids+=($!)

# No window manager: the login window is given the keyboard focus directly, and the keys go
# through XTEST as if typed.
login=$(timeout 30 xdotool search --sync --onlyvisible --name "^Login Orvane$" | head -1)
xdotool windowfocus --sync "$login"
sleep 0.5
xdotool key ctrl+a
xdotool type --delay 20 tecnico
xdotool key Tab
xdotool type --delay 20 "$ORVANE_DEMO_PASSWORD"
xdotool key Return
# The queues and the work list fill after the login; give them a moment to settle.
sleep 4
mkdir -p "$(dirname "$out")"
import -display "$display" -window root "$out"
echo "$out"
