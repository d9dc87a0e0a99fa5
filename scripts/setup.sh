#!/usr/bin/env bash
# Installs what Vellmark needs to build and test on Debian 12; does nothing
# when everything is already there. "setup.sh fuzz" adds clang with its
# libFuzzer and sanitizer runtimes for scripts/fuzz.sh.
set -euo pipefail

packages=(build-essential cmake pkg-config qtbase5-dev libopencv-dev libgtest-dev libbenchmark-dev libcli11-dev)
if [ "${1:-}" = "fuzz" ]; then
  packages+=(clang-14 libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "Please install as root: apt-get install ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
