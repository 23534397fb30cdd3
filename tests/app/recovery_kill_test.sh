#!/bin/sh
# The real program under Xvfb, driven by the keyboard, killed with SIGKILL
# and started again: its recovery copy brings the edit back (Restore, then
# Ctrl+S writes the edited machine to its file), or goes (Discard).
# Usage: recovery_kill_test.sh VOSTREL VOSTREL_CLI MACHINE
# Exits 77 (skipped) where Xvfb, xdotool or python3 are missing. With
# VOSTREL_SHOTS set to a folder, screenshots of the offer and the restored
# window are kept there (xwd and netpbm).
set -u
for tool in Xvfb xdotool python3; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is missing"; exit 77; }
done
program="$1" cli="$2" machine="$3"
work=$(mktemp -d)
mkdir -p "$work/home" "$work/state" "$work/config"
export HOME="$work/home" XDG_STATE_HOME="$work/state" VOSTREL_CONFIG_DIR="$work/config"
export QT_QPA_PLATFORM=xcb VOSTREL_SPLASH_MS=0
copies="$work/state/vostrel/recovery"
vostrel=""

# Xvfb picks a free display and writes its number; a display that then
# takes no connection (another server's start raced this one) is tried anew.
# -noreset: the server would otherwise reset when the killed program, its
# last client, goes, and the next start could meet it resetting.
for attempt in 1 2 3; do
  rm -f "$work/display"
  Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 3>"$work/display" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(cat "$work/display" 2>/dev/null)"
  xdotool getdisplaygeometry >/dev/null 2>&1 && break
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  [ "$attempt" = 3 ] && { echo "FAILED: Xvfb did not start"; rm -rf "$work"; exit 1; }
done

finish() {
  [ -n "$vostrel" ] && kill -9 "$vostrel" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
fail() {
  echo "FAILED: $*"
  cat "$work/program.log" 2>/dev/null
  finish
  exit 1
}
# Waits up to 20 s for a condition given as a shell command.
await() {
  for _ in $(seq 200); do eval "$1" && return 0; sleep 0.1; done
  return 1
}
shot() {
  [ -n "${VOSTREL_SHOTS:-}" ] && command -v xwd >/dev/null && command -v xwdtopnm >/dev/null &&
    sleep 1.5 && xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$VOSTREL_SHOTS/$1.png"
}
start() {
  "$program" "$@" >>"$work/program.log" 2>&1 &
  vostrel=$!
  await 'window=$(xdotool search --onlyvisible --pid "$vostrel" 2>/dev/null | head -1) && [ -n "$window" ]' ||
    fail "no window"
}
# The main window, and its caption.
main() { xdotool search --onlyvisible --pid "$vostrel" --name '^Vostrel' | head -1; }
caption() { xdotool getwindowname "$(main)"; }
# Keys go to the window that has the focus; without a window manager a
# closed box leaves it nowhere.
keys() {
  xdotool windowfocus --sync "$(main)"
  xdotool key "$@"
}

# The edit: the drawing takes the focus by a click on its empty corner, Tab
# focuses the first state, the right arrow moves it one grid step.
edit_and_crash() {
  cp "$machine" "$work/machine.mch"
  start "$work/machine.mch"
  await 'caption | grep -q "machine.mch"' || fail "the machine did not open"
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove --sync $((X + 40)) $((Y + HEIGHT - 80)) click 1
  xdotool key Tab Right
  await 'caption | grep -q "machine.mch \*$"' || fail "the edit did not reach the machine"
  copy="$copies/vostrel-$vostrel.recovery"
  await '[ -f "$copy" ]' || fail "no recovery copy appeared"
  kill -9 "$vostrel"
  wait "$vostrel" 2>/dev/null
  vostrel=""
  [ -f "$copy" ] || fail "the copy went with the killed program"
  # The file itself was never saved.
  cmp -s "$machine" "$work/machine.mch" || fail "the machine file changed without a save"
}
# Waits for the box that offers the copy.
await_offer() {
  start
  await 'xdotool search --onlyvisible --pid "$vostrel" --name "^(Obnovenie|Recovery)$" >/dev/null' ||
    fail "the copy was not offered"
  sleep 0.5
}

# Restore: the machine comes back unsaved, and Ctrl+S writes the edit to its file.
edit_and_crash
await_offer
shot recovery_offer
xdotool key Return
await 'caption | grep -q "machine.mch \*$"' || fail "the restored machine is not marked unsaved: $(caption)"
[ -f "$copy" ] && fail "the old copy stayed after Restore"
sleep 0.5
shot recovery_restored
keys ctrl+s
await 'caption | grep -q "machine.mch$"' || fail "Ctrl+S did not save: $(caption)"
"$cli" info --json "$machine" >"$work/before.json" || fail "the original cannot be read"
"$cli" info --json "$work/machine.mch" >"$work/after.json" || fail "the saved machine cannot be read"
python3 - "$work/before.json" "$work/after.json" <<'EOF' || fail "the saved machine is not the edited one"
import json, sys
before, after = (json.load(open(name)) for name in sys.argv[1:3])
before["states"][0]["x"] += 20
# A line takes its direction from its ends: those of the moved state follow it.
for machine in (before, after):
    for line in machine["transitions"]:
        if line["source"] != line["target"] and 0 in (line["source"], line["target"]):
            line["angle"] = None
if before != after:
    print("expected", json.dumps(before), "\ngot", json.dumps(after))
    sys.exit(1)
EOF
keys ctrl+q
await '! kill -0 "$vostrel" 2>/dev/null' || fail "the window did not close"
vostrel=""
[ -z "$(ls -A "$copies")" ] || fail "a clean exit left a copy: $(ls "$copies")"

# Discard: no machine, and the copy is gone.
edit_and_crash
await_offer
xdotool key alt+z
await '[ ! -f "$copy" ]' || fail "Discard kept the copy"
sleep 0.5
case "$(caption)" in *.mch*) fail "a machine opened after Discard: $(caption)" ;; esac
keys ctrl+q
await '! kill -0 "$vostrel" 2>/dev/null' || fail "the window did not close"
vostrel=""
[ -z "$(ls -A "$copies")" ] || fail "copies left after Discard: $(ls "$copies")"

echo "restored, saved and discarded as expected"
finish
exit 0
