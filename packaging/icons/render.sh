#!/usr/bin/env bash
# Renders the icon's PNG sizes from quorvel.svg with rsvg-convert (Debian
# package librsvg2-bin). The PNGs are committed; the build does not run this.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for size in 48 128 256; do
  mkdir -p "$here/$size"
  rsvg-convert -w "$size" -h "$size" "$here/quorvel.svg" -o "$here/$size/quorvel.png"
done
