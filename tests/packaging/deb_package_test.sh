#!/bin/sh
# Builds the Debian package from the build folder, checks what it holds,
# unpacks it into a scratch root and runs the companion from there: the
# installed programs must find their language and graphics data. Where
# lintian is installed, it must report no error and no warning.
#   deb_package_test.sh CPACK BUILD_DIR SAMPLE_MACHINE
# Exit 77 (skipped) when the Debian tools are missing.
set -eu
cpack="$1" build="$2" sample="$3"
for tool in "$cpack" dpkg-deb dpkg; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIPPED: $tool is not installed"; exit 77; }
done

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; fail "cpack -G DEB"; }
set -- "$scratch"/out/vostrel_*.deb
[ -f "$1" ] || fail "no vostrel_*.deb was made"
deb="$1"
echo "package: $(basename "$deb"), $(wc -c <"$deb") bytes"

dpkg-deb --field "$deb" Package Version Depends
dpkg-deb --contents "$deb" >"$scratch/contents"
for path in usr/bin/vostrel usr/bin/vostrel-cli usr/lib/vostrel/vostrel usr/lib/vostrel/vostrel-cli usr/lib/vostrel/vostrel-cli-convert \
    usr/lib/vostrel/language/en.lng usr/lib/vostrel/language/default.lng usr/lib/vostrel/graphics/common.glc \
    usr/share/applications/vostrel.desktop usr/share/mime/packages/vostrel-mime.xml \
    usr/share/icons/hicolor/48x48/apps/vostrel.png usr/share/icons/hicolor/256x256/apps/vostrel.png \
    usr/share/metainfo/io.github.vostrel.vostrel.metainfo.xml \
    usr/share/man/man1/vostrel.1.gz usr/share/man/man1/vostrel-cli.1.gz \
    usr/share/bash-completion/completions/vostrel-cli \
    usr/share/doc/vostrel/copyright usr/share/doc/vostrel/changelog.Debian.gz \
    usr/share/icons/hicolor/48x48/mimetypes/application-x-vostrel-machine.png \
    usr/share/icons/hicolor/48x48/mimetypes/application-x-vostrel-automaton-xml.png \
    usr/share/icons/hicolor/48x48/mimetypes/application-x-vostrel-tests.png \
    usr/share/icons/hicolor/48x48/mimetypes/application-x-vostrel-task.png; do
  grep -q " \./$path\( ->.*\)\?\$" "$scratch/contents" || fail "the package lacks /$path"
done
dpkg-deb --field "$deb" Depends | grep -q libqt6 || fail "the package does not depend on Qt"

root="$scratch/root"
dpkg -x "$deb" "$root"
# Run from elsewhere, so nothing is found through the working folder.
cd "$scratch"
"$root/usr/bin/vostrel-cli" info "$sample" >"$scratch/info" 2>&1 || { cat "$scratch/info"; fail "vostrel-cli info"; }
grep -q . "$scratch/info" || fail "vostrel-cli info printed nothing"
# A picture needs the graphics data beside the installed program.
QT_QPA_PLATFORM=offscreen "$root/usr/bin/vostrel-cli" convert "$sample" "$scratch/sample.png" ||
  fail "vostrel-cli convert to PNG"
[ -s "$scratch/sample.png" ] || fail "no picture was written"

if command -v appstreamcli >/dev/null 2>&1; then
  appstreamcli validate --no-net "$root/usr/share/metainfo/io.github.vostrel.vostrel.metainfo.xml" ||
    fail "appstreamcli validate"
else
  echo "note: appstreamcli is not installed; the metainfo file was not validated"
fi
# The file types a file manager learns: machines, the automaton XML, test
# files and assignments.
if command -v update-mime-database >/dev/null 2>&1; then
  update-mime-database "$root/usr/share/mime" >/dev/null 2>&1 || fail "update-mime-database"
  grep -q '^[0-9]*:application/x-vostrel-machine:\*\.mch$' "$root/usr/share/mime/globs2" || fail "no .mch file type"
  grep -q '^[0-9]*:application/x-vostrel-automaton-xml:\*\.jff$' "$root/usr/share/mime/globs2" || fail "no .jff file type"
  grep -q '^[0-9]*:application/x-vostrel-tests:\*\.tests$' "$root/usr/share/mime/globs2" || fail "no .tests file type"
  grep -q '^[0-9]*:application/x-vostrel-task:\*\.task$' "$root/usr/share/mime/globs2" || fail "no .task file type"
fi
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$root/usr/share/applications/vostrel.desktop" || fail "desktop-file-validate"
fi
# The manual pages and the version come from the programs themselves.
zcat "$root/usr/share/man/man1/vostrel-cli.1.gz" | grep -q 'minimize .*IN.mch OUT.mch' || fail "vostrel-cli(1) lacks the commands"
zcat "$root/usr/share/man/man1/vostrel.1.gz" | grep -q 'assignment (\\\?\.task)' || fail "vostrel(1) does not name the assignments it opens"
version="$(dpkg-deb --field "$deb" Version)"
"$root/usr/bin/vostrel-cli" --version | grep -q "^vostrel-cli ${version%-*}\$" || fail "vostrel-cli --version is not $version"
zcat "$root/usr/share/doc/vostrel/changelog.Debian.gz" | head -1 | grep -q "^vostrel ($version)" ||
  fail "the changelog's last entry is not $version"

if command -v lintian >/dev/null 2>&1; then
  lintian --display-info --pedantic "$deb" >"$scratch/lintian" 2>&1
  cat "$scratch/lintian"
  ! grep -q '^[EW]: ' "$scratch/lintian" || fail "lintian reports errors or warnings"
else
  echo "note: lintian is not installed; the package was not checked by it"
fi
echo "ok"
