#!/usr/bin/env bash
# Builds the page's module with emscripten and gathers what the page loads
# into web/lib/: the module, Graphviz from the npm registry, the language
# files and the theme's table. Run by ./run.sh --web and ./test.sh --web.
set -euo pipefail
WEB="$(cd "$(dirname "$0")" && pwd)"
ROOT="$(cd "$WEB/.." && pwd)"
# Debian's emscripten runs its optimiser with node and Debian's acorn.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
emcmake cmake -S "$WEB/module" -B "$ROOT/build-web" -G Ninja >/dev/null
cmake --build "$ROOT/build-web" -j "$(nproc)"
cd "$WEB"
[ -d node_modules/@viz-js/viz ] && [ node_modules/.package-lock.json -nt package-lock.json ] || npm ci --no-audit --no-fund
mkdir -p lib/language
cp "$ROOT/build-web/vostrel.mjs" "$ROOT/build-web/vostrel.wasm" lib/
cp node_modules/@viz-js/viz/dist/viz.js lib/viz.js
cp "$ROOT"/language/*.lng lib/language/
node tools/theme_table.mjs "$ROOT/render" > lib/theme.js
