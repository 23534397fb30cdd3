#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
#   ./test.sh              the normal build in build/
#   ./test.sh --asan       AddressSanitizer + UndefinedBehaviorSanitizer, in build-asan/
#   ./test.sh --tsan       ThreadSanitizer, in build-tsan/ (the threaded tests)
#   ./test.sh --fuzz SECS  builds the fuzz targets with clang and runs each for SECS seconds
#                          (one target after another: about 7 x SECS plus the build)
#   ./test.sh --latex      installs LaTeX and compiles the TikZ of a sample machine with pdflatex
#   ./test.sh --web        builds the page's module with emscripten and the companion, compares the
#                          two on the fuzz corpora, drives the page in headless chromium (screenshots
#                          in web/test-output/) and measures the page against the companion
set -euo pipefail
VOSTREL_ROOT="$(cd "$(dirname "$0")" && pwd)"
. "$VOSTREL_ROOT/scripts_common.sh"

mode=normal; fuzz_seconds=0
while [ $# -gt 0 ]; do
  case "$1" in
    --asan) mode=asan ;;
    --tsan) mode=tsan ;;
    --fuzz) mode=fuzz; fuzz_seconds="${2:?--fuzz needs a number of seconds}"; shift ;;
    --latex) mode=latex ;;
    --web) mode=web ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done

case "$mode" in
  latex) vostrel_install_missing texlive-latex-base texlive-pictures poppler-utils ;;
  web) vostrel_install_missing $(vostrel_web_packages) ;;
  *) vostrel_install_missing ;;
esac
export QT_QPA_PLATFORM=offscreen

case "$mode" in
  normal)
    vostrel_configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cd "$VOSTREL_ROOT/build" && ctest --output-on-failure -j "$(nproc)" ;;
  asan)
    vostrel_configure_and_build build-asan -DCMAKE_BUILD_TYPE=Debug -DVOSTREL_SANITIZE=address -DVOSTREL_BENCH=OFF \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    export LSAN_OPTIONS=suppressions="$VOSTREL_ROOT/tests/lsan.supp"
    cd "$VOSTREL_ROOT/build-asan" && ctest --output-on-failure -j "$(nproc)" ;;
  tsan)
    VOSTREL_TARGETS=vostrel_thread_tests vostrel_configure_and_build build-tsan -DCMAKE_BUILD_TYPE=Debug -DVOSTREL_SANITIZE=thread -DVOSTREL_BENCH=OFF \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
    export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$VOSTREL_ROOT/tests/tsan.supp"
    cd "$VOSTREL_ROOT/build-tsan" && ctest --output-on-failure -j "$(nproc)" -L threads ;;
  fuzz)
    VOSTREL_TARGETS=vostrel_fuzzers vostrel_configure_and_build build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOSTREL_FUZZ=ON -DVOSTREL_SANITIZE=address \
      -DVOSTREL_BENCH=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
    # The targets write and read back scratch files; in memory their syncs
    # cost nothing, which makes the file round trips some fifty times faster.
    [ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
    status=0
    for f in "$VOSTREL_ROOT"/build-fuzz/fuzz/*; do
      [ -f "$f" ] && [ -x "$f" ] || continue
      name="$(basename "$f")"
      work="$VOSTREL_ROOT/build-fuzz/corpus-$name"; mkdir -p "$work"
      echo "== fuzzing $name for $fuzz_seconds s"
      # The memory limit sanitizer builds commonly get (OSS-Fuzz's): the
      # sanitizer's quarantine and caches alone hold a few hundred MB after a
      # while. One allocation of 512 MB or more is still caught at once, and
      # the plain test run replays the grown corpus with a bound per input.
      # The time limit is OSS-Fuzz's too: it counts wall-clock seconds, and on
      # a busy machine a sanitized input of a few CPU seconds took longer than 5.
      LSAN_OPTIONS="suppressions=$VOSTREL_ROOT/fuzz/lsan.supp" \
      "$f" -max_total_time="$fuzz_seconds" -rss_limit_mb=2560 -malloc_limit_mb=512 -timeout=25 \
        "$work" "$VOSTREL_ROOT/fuzz/corpus/$name" \
        >"$VOSTREL_ROOT/build-fuzz/$name.log" 2>&1 || { status=1; tail -40 "$VOSTREL_ROOT/build-fuzz/$name.log"; }
      grep -E '^(#[0-9]+.*DONE|Done)' "$VOSTREL_ROOT/build-fuzz/$name.log" | tail -2 || true
      echo "peak resident size: $(grep -o 'rss: [0-9]*Mb' "$VOSTREL_ROOT/build-fuzz/$name.log" | tr -dc '0-9\n' |
        sort -n | tail -1) MB"
    done
    exit $status ;;
  web)
    VOSTREL_TARGETS=vostrel-cli vostrel_configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    "$VOSTREL_ROOT/web/build.sh"
    cd "$VOSTREL_ROOT/web"
    node --no-experimental-fetch --test test/texts.test.mjs test/compare.test.mjs test/browser.test.mjs
    node --no-experimental-fetch "$VOSTREL_ROOT/bench/web_bench.mjs" ;;
  latex)
    VOSTREL_TARGETS=vostrel-cli vostrel_configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    sh "$VOSTREL_ROOT/tests/latex/compile_tikz.sh" "$VOSTREL_ROOT/build/bin/vostrel-cli" \
      "$VOSTREL_ROOT/tests/data/sample_machine.mch" ;;
esac
