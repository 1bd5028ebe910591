#!/usr/bin/env bash
# Rebuilds the whole-program tests' fixtures with the Debian m68k cross
# toolchain (gcc-m68k-linux-gnu, binutils-m68k-linux-gnu) and qemu-user.
# Each program is compiled twice from the same C file with the same flags:
#  - NAME.elf for the monitor: linked at 2000 with start-monitor.S, which
#    ends the run with TRAP #15 task 9; sieve.srec is the same image as
#    S-records. The result buffer is linked at 1000 (section .result),
#    where the test reads it.
#  - a Linux build with start-linux.S, linked where the Linux linker puts
#    it (no result depends on an address), run under qemu-m68k -cpu m68000;
#    what it writes, the raw bytes of the result buffer, is NAME.expected.
#    The Linux builds are not kept. model.py computes the same results in
#    Python and must agree.
# Not run by the build; the tests read the committed files.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cd "$here"

programs=(sieve crc32 sort)
flags=(-m68000 -O2 -Wall -Wextra -Werror -nostdlib -static -fno-pie -no-pie -fno-asynchronous-unwind-tables
  -Wl,--build-id=none -Wl,-N -Wl,--no-warn-rwx-segments)
gcc=m68k-linux-gnu-gcc
objdump=m68k-linux-gnu-objdump
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for p in "${programs[@]}"; do
  # libgcc for the multiply helper; it is built for the 68020, and only
  # some of its helpers keep to the 68000 (the check below).
  $gcc "${flags[@]}" -Ttext=0x2000 -Wl,--section-start=.result=0x1000 -o "$p.elf" start-monitor.S "$p.c" -lgcc
  $gcc "${flags[@]}" -o "$work/$p" start-linux.S "$p.c" -lgcc
  # Code the 68000 cannot run shows as words the disassembler cannot decode
  # (BSR.L's displacement after 61FF, for one).
  for built in "$p.elf" "$work/$p"; do
    if $objdump -d -m m68k:68000 "$built" | grep -q '\.short'; then
      echo "$built: instructions the 68000 does not have" >&2
      $objdump -d -m m68k:68000 "$built" | grep -B3 '\.short' >&2
      exit 1
    fi
  done
  qemu-m68k -cpu m68000 "$work/$p" > "$p.expected"
done
python3 model.py
m68k-linux-gnu-objcopy -O srec sieve.elf sieve.srec

chmod 644 ./*.elf ./*.expected ./*.srec
