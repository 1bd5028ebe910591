#!/usr/bin/env bash
# Rebuilds the sample program of the load dialog's library: assembles
# FillSum.s into the binary FillSum.bin with the Debian m68k cross binutils
# (binutils-m68k-linux-gnu), then has Quorvel load it at 1000 and save the
# same bytes as the hex-text file FillSum.obj. Not run by the build.
# Usage: make_sample.sh [QUORVEL]   (default: build/quorvel of this repository)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
quorvel=${1:-$here/../../build/quorvel}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

m68k-linux-gnu-as -m68000 -o "$work/FillSum.o" "$here/FillSum.s"
m68k-linux-gnu-objcopy -O binary -j .text "$work/FillSum.o" "$here/FillSum.bin"

size=$(stat -c %s "$here/FillSum.bin")
end=$(printf '%X' $((0x1000 + size - 1)))
printf '1000r\n%s\n1000.%sh\n%s\n' "$here/FillSum.bin" "$end" "$here/FillSum.obj" |
  "$quorvel" --batch 2>/dev/null >"$work/out.txt"
if ! grep -q "^Write 00001000.0000$end: FillSum.obj$" "$work/out.txt"; then
  echo "make_sample.sh: Quorvel did not write FillSum.obj:" >&2
  cat "$work/out.txt" >&2
  exit 1
fi
