#!/usr/bin/env bash
# Installs what is missing, builds and starts Vostrel: ./run.sh [FILE.mch]
#   ./run.sh --web    builds the page and serves web/ on http://localhost:8000/
set -euo pipefail
VOSTREL_ROOT="$(cd "$(dirname "$0")" && pwd)"
. "$VOSTREL_ROOT/scripts_common.sh"
if [ "${1:-}" = --web ]; then
  # The page needs no Qt: only the build tools, emscripten and node.
  vostrel_install_packages cmake ninja-build $(vostrel_web_packages)
  "$VOSTREL_ROOT/web/build.sh"
  exec node "$VOSTREL_ROOT/web/tools/serve.mjs" "${VOSTREL_WEB_PORT:-8000}"
fi
vostrel_install_missing
# Only the two programs (with the converter and the data they start with):
# tests and benchmarks are ./test.sh's.
VOSTREL_TARGETS="vostrel vostrel-cli" vostrel_configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ -x "$VOSTREL_ROOT/build/bin/vostrel" ]; then
  exec "$VOSTREL_ROOT/build/bin/vostrel" "$@"
fi
echo "The window program is not built yet. The command-line companion is ready:"
"$VOSTREL_ROOT/build/bin/vostrel-cli" --help
