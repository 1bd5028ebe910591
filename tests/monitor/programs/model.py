#!/usr/bin/env python3
"""The three programs again in Python, as a check of qemu's results: make.sh
runs it after writing the .expected files and stops when one disagrees."""
import struct
import sys
import zlib

M32 = 0xFFFFFFFF


def sieve():
    limit = 65536
    composite = bytearray(limit)
    composite[0] = composite[1] = 1
    for i in range(2, 256):
        if not composite[i]:
            composite[i * i::i] = b"\x01" * len(range(i * i, limit, i))
    primes = [i for i in range(limit) if not composite[i]]
    pairs = list(zip(primes, primes[1:]))
    gap = max(b - a for a, b in pairs)
    gap_at = next(a for a, b in pairs if b - a == gap)
    blocks = [sum(1 for p in primes if p >> 12 == k) for k in range(16)]
    return (struct.pack(">5I", len(primes), sum(primes) & M32, sum(1 for a, b in pairs if b - a == 2), gap, gap_at)
            + b"%8d" % len(primes) + struct.pack(">16H", *blocks) + struct.pack(">8I", *primes[-8:]))


def crc32():
    state = 0x2545F491

    def xorshift():
        nonlocal state
        state ^= (state << 13) & M32
        state ^= state >> 17
        state ^= (state << 5) & M32
        return state

    table = []
    for n in range(256):
        c = n
        for _ in range(8):
            c = 0xEDB88320 ^ (c >> 1) if c & 1 else c >> 1
        table.append(c)
    total = 0
    for t in table:
        total = (total + (t ^ ((total << 1) & M32))) & M32
    data = b"".join(struct.pack(">I", xorshift()) for _ in range(16384 // 4))
    out = struct.pack(">II", zlib.crc32(b"123456789"), total)
    for length in (0, 1, 2, 3, 7, 64, 255, 1000, 4096, 16384):
        out += struct.pack(">I", zlib.crc32(data[:length]))
    crc, i, piece = 0, 0, 1
    while i < len(data):
        crc = zlib.crc32(data[i:i + piece], crc)
        i += piece
        piece += 2
    part = zlib.crc32(data[3:1503])
    return out + struct.pack(">4I", crc, part, part, state)


def sort():
    seed = 12345

    def next_value():
        nonlocal seed
        seed = (seed * 1103515245 + 12345) & M32
        return seed

    def signed(v):
        return v - (1 << 32) if v >> 31 else v

    longs = sorted((signed(next_value()) for _ in range(3000)))
    shorts = sorted(((next_value() >> 16) % 500 for _ in range(600)))

    def report(values):
        words = [v & M32 for v in values]
        h = 0
        for v in words:
            h ^= v
            h = (((h << 5) | (h >> 27)) & M32) + 0x9E3779B9 & M32
        wide = sum(values) & 0xFFFFFFFFFFFFFFFF
        same = sum(1 for a, b in zip(values, values[1:]) if a == b)
        return struct.pack(">6I", 0, sum(words) & M32, h, same, wide >> 32, wide & M32) + struct.pack(
            ">12I", *(words[:6] + words[-6:]))

    return report(longs) + report(shorts)


failed = False
for name, model in (("sieve", sieve), ("crc32", crc32), ("sort", sort)):
    with open(name + ".expected", "rb") as f:
        if f.read() != model():
            print(name + ".expected: qemu and the model disagree", file=sys.stderr)
            failed = True
sys.exit(1 if failed else 0)
