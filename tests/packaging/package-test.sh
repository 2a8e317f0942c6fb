#!/usr/bin/env bash
# Usage: package-test.sh BUILD_DIR
# Builds the .deb with cpack, unpacks it with dpkg -x and checks the installed tree.
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
need_file() { [ -f "$1" ] || fail "missing $1"; }

cd "$work"
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >cpack.log 2>&1; then
  cat cpack.log >&2
  exit 1
fi
deb=$(ls "$work"/pkg/*.deb)
echo "package: $(basename "$deb")"

# Debian's own checks: any error or warning fails (notes and pedantic tags do not).
if ! command -v lintian >/dev/null; then
  fail "lintian is not installed (bash scripts/setup.sh installs it)"
elif ! lintian --fail-on error,warning --tag-display-limit 0 "$deb" >lintian.log 2>&1; then
  grep -v 'running with root privileges' lintian.log >&2 || true
  fail "lintian does not accept $(basename "$deb")"
fi
# The programs go out stripped, their debug information in a package of its own.
dbgsym=$(ls "$work"/pkg/orvane-manager-dbgsym_*.*deb 2>/dev/null | head -1)
if [ -z "$dbgsym" ]; then
  fail "no orvane-manager-dbgsym package"
else
  dpkg-deb -c "$dbgsym" >dbgsym.list
  grep -q '/usr/lib/debug/.build-id/.*\.debug$' dbgsym.list || fail "no debug files in $dbgsym"
fi

# Libraries come from dpkg-shlibdeps, not from a hand-written list.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libqt6widgets6 libqt6dbus6 libqt6network6 libsodium libsqlite3 libc6; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib"
done
for runtime in dbus libqt6sql6-sqlite xdg-utils; do
  grep -q "$runtime" <<<"$depends" || fail "Depends lacks $runtime"
done

root="$work/root"
dpkg -x "$deb" "$root"
usr="$root/usr"
for program in bin/OrvaneManager bin/orvane-admin libexec/orvane/Faultline libexec/orvane/LaunchRDP; do
  [ -x "$usr/$program" ] || fail "missing program $program"
done
# What users start has a manual page; helpers stay off the PATH.
for program in "$usr"/bin/*; do
  name=$(basename "$program")
  page="$usr/share/man/man1/$name.1.gz"
  if [ ! -f "$page" ]; then
    fail "no manual page for $name"
  else
    gzip -t "$page" || fail "$page is not gzip"
    entry="$(sed 's/-/\\-/g' <<<"$name") \\- "
    zcat "$page" | grep -qF -- "$entry" || fail "$page names no $name in NAME"
  fi
done
for helper in Faultline LaunchRDP; do
  [ ! -e "$usr/bin/$helper" ] || fail "$helper is on the PATH (/usr/bin)"
done
# The SQLite extension for standard tools, and the nightly backup, off until a user turns it on.
ls "$usr"/lib/*/orvane/orvanesqlite.so >/dev/null 2>&1 || fail "no SQLite extension below /usr/lib/<arch>/orvane"
for unit in orvane-backup.service orvane-backup.timer; do
  [ -f "$usr/lib/systemd/user/$unit" ] || fail "missing user unit $unit"
done
if find "$root/etc" -path '*systemd*' 2>/dev/null | grep -q .; then
  fail "the backup timer is enabled by the package: $(find "$root/etc" -path '*systemd*')"
fi
# Nothing of the build tree or the tests goes into the package.
if find "$root" -name 'test_*' -o -name '*.a' -o -name 'CMakeLists.txt' | grep -q .; then
  fail "build or test files in the package: $(find "$root" -name 'test_*' -o -name '*.a' -o -name 'CMakeLists.txt')"
fi
need_file "$usr/share/orvane/templates/Utilizador.doc"
need_file "$usr/share/orvane/templates/Utilizador_Envelope.doc"
for dialect in sqlite sqlserver demo; do
  need_file "$usr/share/orvane/db/$dialect/nextrel.sql"
  need_file "$usr/share/orvane/db/$dialect/licserver.sql"
done

app=org.vantora.OrvaneManager
desktop-file-validate "$usr/share/applications/$app.desktop" || fail "desktop entry not valid"
appstreamcli validate --no-net "$usr/share/metainfo/$app.metainfo.xml" >appstream.log 2>&1 ||
  { cat appstream.log >&2; fail "metainfo not valid"; }
need_file "$usr/share/icons/hicolor/scalable/apps/$app.svg"
for size in 48 256; do
  icon="$usr/share/icons/hicolor/${size}x${size}/apps/$app.png"
  need_file "$icon"
  [ -f "$icon" ] && { file "$icon" | grep -q "$size x $size" || fail "$icon is not $size px"; }
done
# orvane-admin's page is its --help: every command of the help is a heading there.
admin_man="$usr/share/man/man1/orvane-admin.1.gz"
if [ -f "$admin_man" ]; then
  "$usr/bin/orvane-admin" --help | sed -n 's/^  \([a-z][a-z-]*\) .*/\1/p; s/^  \([a-z][a-z-]*\)$/\1/p' |
    sort -u >commands.txt
  [ -s commands.txt ] || fail "no commands found in orvane-admin --help"
  while read -r command; do
    zcat "$admin_man" | grep -qF "\\fB$command\\fR" || fail "orvane-admin.1 lacks the command $command"
  done <commands.txt
fi
service="$usr/share/dbus-1/services/org.vantora.Faultline.service"
need_file "$service"
grep -qx "Exec=/usr/libexec/orvane/Faultline" "$service" || fail "service file names $(grep Exec "$service")"

# The installed programs, run from the scratch root with their own settings and data.
export ORVANE_REGISTRY="$work/registry.ini" ORVANE_COMMON_APPDATA="$work/appdata"
export ORVANE_DESKTOP="$work/desktop" XDG_CONFIG_HOME="$work/config"
unset ORVANE_SOURCE_DIR ORVANE_BINARY_DIR
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
mkdir -p "$ORVANE_COMMON_APPDATA" "$ORVANE_DESKTOP"

"$usr/bin/orvane-admin" --help >help.txt || fail "orvane-admin --help failed"
grep -q "Usage: orvane-admin" help.txt || fail "orvane-admin --help printed no usage"
# The schema and demo scripts are found under the prefix, not in the build tree.
if ORVANE_DEMO_PASSWORD=demo "$usr/bin/orvane-admin" init --demo >init.log 2>&1; then
  need_file "$ORVANE_COMMON_APPDATA/Nextrel Software/Data/Nextrel.db"
  need_file "$ORVANE_COMMON_APPDATA/Nextrel Software/Data/Licserver.db"
else
  cat init.log >&2
  fail "orvane-admin init --demo failed"
fi

# Faultline started by the bus from the installed service file, moved with the scratch root.
mkdir services
sed "s|^Exec=/usr/|Exec=$usr/|" "$service" >services/org.vantora.Faultline.service
cat >bus.conf <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=$work</listen>
  <servicedir>$work/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
cat >report.sh <<'SH'
set -e
dbus-send --session --print-reply --reply-timeout=60000 --dest=org.vantora.Faultline /General \
  org.vantora.Faultline.General.Report string:OrvaneManager string:orvane_telephony string:frmMain \
  string:Fill_Calls "string:Erro de teste do pacote"
pid=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
  org.freedesktop.DBus.GetConnectionUnixProcessID string:org.vantora.Faultline | awk '/uint32/ {print $2}')
readlink "/proc/$pid/exe"
kill "$pid"
SH
# Output to a file: the activated Faultline must not hold the test's own output open.
if dbus-run-session --config-file="$work/bus.conf" -- bash report.sh >bus.log 2>&1; then
  grep -qx "$usr/libexec/orvane/Faultline" bus.log || fail "the bus started another Faultline: $(cat bus.log)"
  grep -q "Erro de teste do pacote" "$ORVANE_COMMON_APPDATA/Deri07/ErrorReport.txt" ||
    fail "the report was not saved"
else
  cat bus.log >&2
  fail "Report through the bus failed"
fi

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "package installs and runs"
