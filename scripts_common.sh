# Shared by run.sh and test.sh: installs what a fresh Debian machine lacks.
# clang with its sanitizer and libFuzzer runtimes (libclang-rt-dev) and llvm
# for llvm-symbolizer, which turns sanitizer reports into file:line stacks.
# qt6-translations-l10n gives Qt's own buttons and file dialogs in Slovak.
# xvfb, dbus-daemon, at-spi2-core and python3-pyatspi let a test read the
# running program's drawing as a screen reader does. librsvg2-bin's
# rsvg-convert reads the SVG pictures back with a renderer other than Qt's.
# libgraphviz-dev: automatic layout. (The benchmarks' comparison with the
# automaton library wants libautomaton-java and default-jdk-headless too; it
# says so and skips without them, so a new user's first run need not fetch a JDK.)
# help2man makes the manual pages from --help; bash-completion runs the
# completion's test; lintian and desktop-file-utils check the Debian package.
VOSTREL_PACKAGES="cmake ninja-build g++ clang libclang-rt-dev llvm libgtest-dev libbenchmark-dev qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-translations-l10n libgl-dev fonts-liberation2 fontconfig xvfb dbus-daemon at-spi2-core python3-pyatspi librsvg2-bin libgraphviz-dev xdotool help2man bash-completion lintian desktop-file-utils"

# The page (./run.sh --web, ./test.sh --web) wants these besides: emscripten
# compiles the model for it, and headless chromium runs its browser test.
# node and npm come with Debian's nodejs and npm unless a node is there already.
VOSTREL_WEB_PACKAGES="emscripten chromium"

vostrel_install_missing() {
  vostrel_install_packages $VOSTREL_PACKAGES "$@"
}

vostrel_web_packages() {
  local extra=""
  command -v node >/dev/null || extra="nodejs"
  command -v npm >/dev/null || extra="$extra npm"
  echo "$VOSTREL_WEB_PACKAGES $extra"
}

# vostrel_install_packages PACKAGE...: installs those not installed yet.
vostrel_install_packages() {
  local missing=""
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
  done
  [ -z "$missing" ] && return 0
  echo "Installing:$missing"
  local SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
}

# vostrel_configure_and_build DIR CMAKE_ARGS...; VOSTREL_TARGETS, when set,
# names the targets to build instead of all.
vostrel_configure_and_build() {
  local dir="$1"; shift
  cmake -S "$VOSTREL_ROOT" -B "$VOSTREL_ROOT/$dir" -G Ninja "$@" >/dev/null
  cmake --build "$VOSTREL_ROOT/$dir" -j "$(nproc)" ${VOSTREL_TARGETS:+--target $VOSTREL_TARGETS}
}
