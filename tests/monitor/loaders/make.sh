#!/usr/bin/env bash
# Rebuilds the loader tests' fixtures from prog.c with the Debian m68k cross
# toolchain (gcc-m68k-linux-gnu, binutils-m68k-linux-gnu): one program linked
# at 10000 as ELF, and the same image as a raw binary, S-records and Intel
# HEX. Two copies are moved elsewhere to reach the other record types:
# prog.s19 to 1000 (S1/S9), prog.ihex above 1 MB (Intel HEX 04/05).
# The ELF file also goes to the library of the load dialog as Checksum.elf.
# Not run by the build; the tests read the committed files.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cd "$here"

# -N: text, data and bss in one segment, so the binary has no hole; the
# bss makes the segment's memory larger than its file part.
m68k-linux-gnu-gcc -m68000 -O1 -nostdlib -static -fno-pie -no-pie -fno-asynchronous-unwind-tables \
  -Wl,--build-id=none -Wl,-N -Wl,--no-warn-rwx-segments -Ttext=0x10000 -o prog.elf prog.c

objcopy=m68k-linux-gnu-objcopy
$objcopy -O binary prog.elf prog.bin
$objcopy -O srec prog.elf prog.s28
$objcopy -O srec --srec-forceS3 prog.elf prog.s37
$objcopy -O srec --change-addresses=-0xF000 prog.elf prog.s19
$objcopy -O ihex prog.elf prog.hex
$objcopy -O ihex --change-addresses=0x100000 prog.elf prog.ihex

chmod 644 prog.*
install -m 644 prog.elf ../../../resources/ZendrikLibrary/Checksum.elf
