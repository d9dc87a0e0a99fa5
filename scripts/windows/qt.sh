#!/usr/bin/env bash
# Cross-builds Qt 5 for 64-bit Windows from Debian's qtbase source package at
# the installed version: Core, Gui, Widgets and the Windows platform plugin,
# static, with Qt's own copies of the image and font libraries. Nothing is
# downloaded but Debian's source package.
#
#   scripts/windows/qt.sh PREFIX
#
# Installs into PREFIX (with moc, uic and rcc for this machine); does nothing
# when PREFIX/.done exists. Runs under nice with at most two jobs
# (VELLMARK_JOBS overrides); takes 25 to 50 minutes on 2 cores.
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
prefix="$1"
jobs="${VELLMARK_JOBS:-2}"
[ -f "$prefix/.done" ] && exit 0

work="$prefix.work"
rm -rf "$prefix" "$work"
mkdir -p "$prefix" "$work"
step() { echo "== $(date +%H:%M:%S) $*"; }
source "$here/scripts/windows/fetch.sh"

step "fetching qtbase"
fetch libqt5core5a qtbase

# Debian's source leaves out the Wintab header (src/3rdparty/wintab, not free):
# the Windows plugin is built without tablet input, which the window does not use.
plugin="$work/qtbase/src/plugins/platforms/windows"
sed -i 's/^qtConfig(tabletevent) {/false {/' "$plugin/windows.pri"
sed -i 's|#if QT_CONFIG(tabletevent)|#if 0 // no Wintab header in the Debian source|' \
  "$plugin/qwindowscontext.cpp" "$plugin/qwindowspointerhandler.cpp"

# Qt's win32-g++ spec names the compilers by a prefix: point that prefix at
# the POSIX-threads flavour the rest of the build uses.
mkdir -p "$work/bin"
for tool in gcc g++ ar ranlib strip objcopy windres nm ld as; do
  target="$(command -v "x86_64-w64-mingw32-$tool-posix" || command -v "x86_64-w64-mingw32-$tool")"
  ln -sf "$target" "$work/bin/x86_64-w64-mingw32-$tool"
done

step "configuring"
mkdir -p "$work/build"
(cd "$work/build" && "$work/qtbase/configure" -prefix "$prefix" -opensource -confirm-license -release -static \
  -platform linux-g++ -xplatform win32-g++ -device-option CROSS_COMPILE="$work/bin/x86_64-w64-mingw32-" \
  -no-opengl -no-dbus -no-icu -no-fontconfig \
  -qt-zlib -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz -qt-pcre \
  -no-feature-sql -no-feature-network -no-feature-testlib -no-feature-printer -no-feature-concurrent \
  -no-feature-xml -nomake examples -nomake tests -silent) >"$work/configure.log" 2>&1 ||
  { tail -n 60 "$work/configure.log"; exit 1; }

step "building (the longest step)"
(cd "$work/build" && nice -n 19 make -j"$jobs") >"$work/build.log" 2>&1 || { tail -n 60 "$work/build.log"; exit 1; }
(cd "$work/build" && make install) >"$work/install.log" 2>&1 || { tail -n 60 "$work/install.log"; exit 1; }

rm -rf "$work"
touch "$prefix/.done"
step "done"
