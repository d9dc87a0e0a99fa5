#!/usr/bin/env bash
# Builds Vellmark for 64-bit Windows on Debian 12 and packs it as a zip:
#
#   scripts/windows.sh           vellmark-cli.exe, Reference/ and a README
#   scripts/windows.sh --gui     the same with the window, vellmark.exe (builds Qt first)
#   scripts/windows.sh --test    the runner, then the golden-file tests under Wine
#
# Installs the cross compilers and Wine with apt, cross-builds the libraries
# from Debian's source packages once into a cache (see scripts/windows/), then
# builds into build-windows/. The cache lives in VELLMARK_WINDOWS_CACHE,
# by default /var/cache/vellmark-windows when it can be written, otherwise
# build-windows/cache, in one folder per version of the script that built it.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
gui=0
test=0
for arg in "$@"; do
  case "$arg" in
    --gui) gui=1 ;;
    --test) test=1 ;;
    *) echo "usage: scripts/windows.sh [--gui] [--test]" >&2; exit 2 ;;
  esac
done
jobs="${VELLMARK_JOBS:-2}"
build="$root/build-windows"
step() { echo "== $(date +%H:%M:%S) $*"; }

# Packages: the compilers, Wine, and what the library builds need.
step "packages"
packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine64 cmake make nasm dpkg-dev zip
          libgtest-dev libcli11-dev zlib1g libpng16-16 libjpeg62-turbo libopencv-core406)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -ne 0 ]; then
  [ "$(id -u)" -eq 0 ] || { echo "Please install as root: apt-get install ${missing[*]}" >&2; exit 1; }
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Source lines: the system's own package sources, as deb-src, when it has none.
if ! grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  [ "$(id -u)" -eq 0 ] || { echo "Please add deb-src lines to the apt sources (as root)" >&2; exit 1; }
  step "adding the source lines of the system's apt sources"
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: .*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
      >/etc/apt/sources.list.d/vellmark-deb-src.sources
  else
    grep -hE '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
      sed 's/^deb /deb-src /' >/etc/apt/sources.list.d/vellmark-deb-src.list
  fi
  apt-get update -qq
fi

# The cache, one folder per version of the scripts and toolchain that build it.
if [ -n "${VELLMARK_WINDOWS_CACHE:-}" ]; then
  cache="$VELLMARK_WINDOWS_CACHE"
elif mkdir -p /var/cache/vellmark-windows 2>/dev/null && [ -w /var/cache/vellmark-windows ]; then
  cache=/var/cache/vellmark-windows
else
  cache="$build/cache"
fi
key() { cat "$@" | sha256sum | cut -c1-16; }
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
mkdir -p "$cache" "$build"
# cached NAME WHAT: builds NAME once with scripts/windows/NAME.sh into the
# cache folder keyed by the scripts that build it, linked as build-windows/NAME;
# its folder is left in $built.
cached() {
  built="$cache/$1-$(key "scripts/windows/$1.sh" scripts/windows/fetch.sh "$toolchain")"
  ln -sfn "$built" "$build/$1"
  if [ ! -f "$built/.done" ]; then
    step "cross-building $2 into $built"
    "scripts/windows/$1.sh" "$built"
  fi
}

cached opencv "zlib, libpng, libjpeg-turbo, OpenCV and GoogleTest (20-25 minutes on 2 cores)"
libs="$built"
prefixes="$libs"
app=OFF
if [ "$gui" -eq 1 ]; then
  cached qt "Qt 5 (25-50 minutes on 2 cores)"
  prefixes="$libs;$built"
  app=ON
fi

step "Vellmark"
tests=OFF
[ "$test" -eq 1 ] && tests=ON
export VELLMARK_WINDOWS_PREFIX="$prefixes"
export WINEPREFIX="${WINEPREFIX:-$build/wine}" WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="mscoree,mshtml="
if [ "$test" -eq 1 ] && [ ! -f "$WINEPREFIX/system.reg" ]; then
  /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1 || true
fi
# CLI11 is header-only: its headers are copied, as /usr/include must not reach the cross compiler.
rm -rf "$build/cli11" && mkdir -p "$build/cli11" && cp -r /usr/include/CLI "$build/cli11/"
cmake -S . -B "$build/vellmark" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$prefixes" -DOpenCV_DIR="$libs/lib/cmake/opencv4" \
  -DCMAKE_EXE_LINKER_FLAGS="-static" -DVELLMARK_BUILD_APP="$app" -DVELLMARK_BUILD_TESTS="$tests" \
  -DVELLMARK_BUILD_BENCHMARKS=OFF -DCLI11_INCLUDE_DIR="$build/cli11" >"$build/configure.log" 2>&1 || { tail -n 40 "$build/configure.log"; exit 1; }
cmake --build "$build/vellmark" -j"$jobs"

step "zip"
version="$(sed -n 's/^project(Vellmark VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
stage="$build/Vellmark-$version-windows"
rm -rf "$stage"
mkdir -p "$stage"
cp "$build/vellmark/vellmark-cli.exe" "$stage/"
[ "$app" = ON ] && cp "$build/vellmark/vellmark.exe" "$stage/"
cp -r Reference "$stage/Reference"
rm -f "$stage"/Reference/[0-9]*.bmp
sed 's/$/\r/' scripts/windows/README-Windows.txt >"$stage/README.txt"
dlls="$(x86_64-w64-mingw32-objdump -p "$stage"/*.exe | sed -n 's/.*DLL Name: //p' | sort -u | tr '\n' ' ')"
echo "DLLs the programs load (all part of Windows): $dlls"
(cd "$build" && rm -f "Vellmark-$version-windows.zip" && zip -qr "Vellmark-$version-windows.zip" "Vellmark-$version-windows")
echo "Zip: $build/Vellmark-$version-windows.zip"

if [ "$test" -eq 1 ]; then
  step "golden-file tests under Wine"
  (cd "$build/vellmark" && ctest -L golden --output-on-failure)
fi
step "done"
