#!/usr/bin/env bash
# Installs every package the build and the tests need, from Debian's archive.
# Idempotent: a machine that already has them is left alone.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config ccache
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  nlohmann-json3-dev libfmt-dev libstb-dev
  libx11-dev libgl-dev libglx-dev libgl1-mesa-dri libglx-mesa0
  g++-mingw-w64-x86-64-posix wine wine64
  xvfb xauth x11-apps
  fonts-roboto-unhinted fonts-dejavu-core
  clang libclang-rt-14-dev
  dpkg-dev jq
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get -o DPkg::Lock::Timeout=300 update -qq
  $sudo apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=300 "${missing[@]}"
fi
