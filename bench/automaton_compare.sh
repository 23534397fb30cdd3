#!/bin/bash
# vostrel-cli minimize and equiv against the automaton library packaged by
# Debian as libautomaton-java (minimize(), subsetOf both ways), on the same
# random complete machines: 100 000 states over 26 symbols and 1 000 000 over
# 2. Not part of the tests or CI; needs
#   apt-get install libautomaton-java default-jdk-headless
# Usage: bench/automaton_compare.sh [PATH/TO/vostrel-cli]
# The library's times leave out building its automata; the tool's times are
# whole processes, reading the machine files included. The library gets
# LIBRARY_SECONDS (default 900) per size: its minimisation removes from a
# linked list by value, which grows with the square of the states.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cli=${1:-$here/../build/bin/vostrel-cli}
jar=/usr/share/java/automaton.jar
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

javac -cp "$jar" -d "$work" "$here/automaton_compare/AutomatonCompare.java"

run() {  # prints the wall time of a command in milliseconds, and its output
  local start=$EPOCHREALTIME out
  out=$("$@") || true
  local end=$EPOCHREALTIME
  echo "$(( (${end/./} - ${start/./}) / 1000 )) ms ($out)"
}

for size in "100000 26" "1000000 2"; do
  set -- $size
  echo "== $1 states over $2 symbols"
  timeout "${LIBRARY_SECONDS:-900}" java -Xmx8g -cp "$jar:$work" AutomatonCompare "$1" "$2" "$work" ||
    echo "library: not finished within ${LIBRARY_SECONDS:-900} s"
  for round in 1 2; do
    echo "vostrel-cli: minimize $(run "$cli" minimize "$work/machine.mch" "$work/minimal.mch"), equiv $(run "$cli" equiv "$work/machine.mch" "$work/copy.mch")"
  done
done
