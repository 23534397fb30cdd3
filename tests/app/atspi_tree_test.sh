#!/bin/sh
# Starts the real program on a sample machine, on a D-Bus session of its own
# under Xvfb with Qt's accessibility bridge on, and finds the drawing's states
# and transitions by name through AT-SPI, as a screen reader does.
# Usage: atspi_tree_test.sh VOSTREL MACHINE EXPECTED_NAMES
# Exits 77 (skipped) where Xvfb, a D-Bus session, the AT-SPI bus or the
# system Python's pyatspi are missing.
set -u
if [ "${1:-}" != "--inside" ]; then
  for tool in Xvfb dbus-run-session /usr/libexec/at-spi-bus-launcher /usr/bin/python3; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is missing"; exit 77; }
  done
  /usr/bin/python3 -c "import pyatspi" 2>/dev/null || { echo "skipped: pyatspi is missing"; exit 77; }
  exec dbus-run-session -- "$0" --inside "$@"
fi
shift
program="$1" machine="$2" expected="$3"
here=$(dirname "$0")
work=$(mktemp -d)
# Xvfb picks a free display and writes its number.
Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 VOSTREL_SPLASH_MS=0 VOSTREL_CONFIG_DIR="$work" XDG_STATE_HOME="$work"
"$program" "$machine" >"$work/program.log" 2>&1 &
vostrel=$!
/usr/bin/python3 "$here/atspi_tree.py" "$expected"
result=$?
kill "$vostrel" "$xvfb" 2>/dev/null
wait "$vostrel" "$xvfb" 2>/dev/null
[ $result -eq 0 ] || cat "$work/program.log"
rm -rf "$work"
exit $result
