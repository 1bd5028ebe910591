#!/usr/bin/env bash
# Installs the Debian packages that building and testing Quorvel need, when
# any of them is missing. With --fuzz also clang and its libFuzzer.
set -euo pipefail

packages=(
  cmake g++ ninja-build pkg-config
  libicu-dev
  libgtest-dev libbenchmark-dev libcapstone-dev binutils-m68k-linux-gnu
  libfreetype-dev fonts-dejavu-core
  qt6-base-dev libxcb1-dev
  libsndfile1-dev libpulse-dev
  desktop-file-utils shared-mime-info
  xvfb xdotool openbox python3
  xxd
)
if [[ "${1:-}" == "--fuzz" ]]; then
  packages+=(clang-14 libclang-rt-14-dev)
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
