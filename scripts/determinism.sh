#!/usr/bin/env bash
# Proves that the maps do not depend on the CPU (run after scripts/test.sh has
# built everything): the exhaustive check of the height map's normalisation,
# then the golden-file tests again with OpenCV's vector paths switched off,
# with the C library's AVX2/FMA code switched off, and with both.
set -euo pipefail
cd "$(dirname "$0")/../build"

tests/vellmark_exhaustive_tests

# OpenCV back to plain SSE2. OpenCV 4.6 spells some names with a dot or a
# hyphen (SSE4.1, AVX512-SKX) and only warns about the underscore forms, so
# both are given.
opencv_off=SSE3,SSSE3,SSE4_1,POPCNT,SSE4_2,AVX,FP16,AVX2,FMA3,AVX_512F,AVX512_COMMON,AVX512_SKX
opencv_off+=,SSE4.1,SSE4.2,AVX512F,AVX512-COMMON,AVX512-SKX
glibc_off=glibc.cpu.hwcaps=-AVX2,-FMA,-FMA4,-AVX512F

golden() { ctest -L golden --output-on-failure -j"$(nproc)"; }
echo "Golden files, OPENCV_CPU_DISABLE=$opencv_off"
OPENCV_CPU_DISABLE=$opencv_off golden
echo "Golden files, GLIBC_TUNABLES=$glibc_off"
GLIBC_TUNABLES=$glibc_off golden
echo "Golden files, both"
OPENCV_CPU_DISABLE=$opencv_off GLIBC_TUNABLES=$glibc_off golden
