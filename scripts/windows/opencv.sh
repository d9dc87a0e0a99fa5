#!/usr/bin/env bash
# Cross-builds the image libraries the engine links for 64-bit Windows, from
# Debian's own source packages at the versions the Linux build links: zlib,
# libpng, libjpeg-turbo, then OpenCV's core, imgproc and imgcodecs, all
# static. Nothing is downloaded but Debian's source packages.
#
#   scripts/windows/opencv.sh PREFIX
#
# Installs into PREFIX; does nothing when PREFIX/.done exists. Heavy steps run
# under nice with at most two jobs (VELLMARK_JOBS overrides).
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
prefix="$1"
jobs="${VELLMARK_JOBS:-2}"
toolchain="$here/cmake/mingw-w64-x86_64.cmake"
[ -f "$prefix/.done" ] && exit 0

work="$prefix.work"
rm -rf "$prefix" "$work"
mkdir -p "$prefix" "$work"
export VELLMARK_WINDOWS_PREFIX="$prefix" # read by the toolchain file
heavy=(nice -n 19)

source "$here/scripts/windows/fetch.sh"

cmake_configure() {
  local src="$1" build="$2"
  shift 2
  cmake -S "$src" -B "$build" -G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >"$build.configure.log" 2>&1 ||
    { tail -n 40 "$build.configure.log"; exit 1; }
}
cmake_compile() {
  local build="$1"
  shift
  "${heavy[@]}" cmake --build "$build" -j"$jobs" "$@" >"$build.build.log" 2>&1 ||
    { tail -n 40 "$build.build.log"; exit 1; }
}
cmake_build() {
  cmake_configure "$@"
  cmake_compile "$2"
  cmake --install "$2" >/dev/null
}

step() { echo "== $(date +%H:%M:%S) $*"; }

step "fetching sources"
fetch zlib1g zlib
fetch libpng16-16 libpng
fetch libjpeg62-turbo libjpeg
fetch libopencv-core406 opencv

step "zlib"
# The static library alone: Debian's tarball lacks the Windows resource file
# of the DLL.
cmake_configure "$work/zlib" "$work/zlib-build"
cmake_compile "$work/zlib-build" --target zlibstatic
mkdir -p "$prefix/include" "$prefix/lib"
cp "$work/zlib/zlib.h" "$work/zlib-build/zconf.h" "$prefix/include/"
cp "$work/zlib-build/libzlibstatic.a" "$prefix/lib/libz.a"
zlib=(-DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a")

step "libpng"
cmake_build "$work/libpng" "$work/libpng-build" "${zlib[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON \
  -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF

step "libjpeg-turbo"
cmake_build "$work/libjpeg" "$work/libjpeg-build" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
  -DWITH_TURBOJPEG=OFF -DWITH_SIMD=ON -DCMAKE_ASM_NASM_COMPILER=nasm

step "GoogleTest (for the golden-file tests under Wine)"
cmake_build /usr/src/googletest "$work/gtest-build" -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=OFF

step "OpenCV (the longest step)"
# Debian's tarball carries no third-party folder: every optional component is
# off, and the image formats use the libraries above. The CPU baseline is
# Debian's (SSE2, SSE3 off); HAVE_PTHREAD makes the parallel loops run on
# threads under mingw instead of serially.
cmake_build "$work/opencv" "$work/opencv-build" "${zlib[@]}" \
  -DPNG_PNG_INCLUDE_DIR="$prefix/include" -DPNG_LIBRARY="$prefix/lib/libpng16.a" \
  -DJPEG_INCLUDE_DIR="$prefix/include" -DJPEG_LIBRARY="$prefix/lib/libjpeg.a" \
  -DBUILD_LIST=core,imgproc,imgcodecs -DBUILD_SHARED_LIBS=OFF -DOPENCV_FORCE_3RDPARTY_BUILD=OFF \
  -DBUILD_ZLIB=OFF -DBUILD_PNG=OFF -DBUILD_JPEG=OFF -DBUILD_TIFF=OFF -DBUILD_WEBP=OFF \
  -DBUILD_OPENJPEG=OFF -DBUILD_JASPER=OFF -DBUILD_OPENEXR=OFF -DBUILD_PROTOBUF=OFF \
  -DWITH_PNG=ON -DWITH_JPEG=ON -DWITH_TIFF=OFF -DWITH_WEBP=OFF -DWITH_OPENJPEG=OFF -DWITH_JASPER=OFF \
  -DWITH_OPENEXR=OFF -DWITH_IMGCODEC_HDR=OFF -DWITH_IMGCODEC_SUNRASTER=OFF -DWITH_IMGCODEC_PXM=OFF \
  -DWITH_IMGCODEC_PFM=OFF -DWITH_IPP=OFF -DWITH_ITT=OFF -DWITH_LAPACK=OFF -DWITH_EIGEN=OFF \
  -DWITH_OPENCL=OFF -DWITH_VA=OFF -DWITH_VA_INTEL=OFF -DWITH_ADE=OFF -DWITH_QUIRC=OFF -DWITH_PROTOBUF=OFF \
  -DWITH_FFMPEG=OFF -DWITH_GSTREAMER=OFF -DWITH_DSHOW=OFF -DWITH_MSMF=OFF -DWITH_WIN32UI=OFF \
  -DWITH_DIRECTX=OFF -DWITH_OPENCLAMDFFT=OFF -DWITH_OPENCLAMDBLAS=OFF -DWITH_1394=OFF -DWITH_GTK=OFF \
  -DWITH_QT=OFF -DWITH_VTK=OFF -DWITH_CUDA=OFF -DWITH_TBB=OFF -DWITH_OPENMP=OFF \
  -DWITH_PTHREADS_PF=ON -DHAVE_PTHREAD=1 \
  -DCPU_BASELINE=SSE2 -DCPU_BASELINE_DISABLE=SSE3 -DENABLE_PRECOMPILED_HEADERS=OFF \
  -DBUILD_TESTS=OFF -DBUILD_PERF_TESTS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOCS=OFF -DBUILD_opencv_apps=OFF \
  -DBUILD_JAVA=OFF -DBUILD_opencv_python2=OFF -DBUILD_opencv_python3=OFF -DOPENCV_GENERATE_PKGCONFIG=OFF

rm -rf "$work"
touch "$prefix/.done"
step "done"
