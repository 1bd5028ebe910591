#!/usr/bin/env python3
"""Writes the bell sound, resources/sysbeep.aif: a short struck tone.

    tools/make_sysbeep.py OUTPUT

16-bit mono at 44.1 kHz, 0.25 s: a 1046.5 Hz tone (C6) and its octave, a
4 ms soft attack against a click, and a decay that reaches silence exactly at
the last sample so the end cannot click either.

Only + - * / and rounding touch the samples: IEEE arithmetic gives the same
bytes on every machine, where the math library's sin() may differ in the last
bit and so, rarely, in a sample. A test checks that this script still makes
the committed file.
"""
import struct
import sys

RATE = 44100
FRAMES = RATE // 4
ATTACK_FRAMES = RATE * 4 // 1000
PI = 3.141592653589793
# (frequency, amplitude, decay power): the octave dies away faster, which
# gives the strike its brightness and leaves a plain tone behind.
PARTIALS = ((1046.5, 1.0, 4), (2093.0, 0.25, 8))
LEVEL = 0.45  # of full scale for both partials together; the peak comes out near half


def sine(turns):
    """sin(2 pi turns) from its power series after reducing to [-pi, pi]."""
    turns = turns % 1.0
    if turns > 0.5:
        turns -= 1.0
    x = 2.0 * PI * turns
    term, total, k = x, x, 1
    while k < 25:  # the next term is below 1e-13 for |x| <= pi
        term *= -x * x / ((k + 1) * (k + 2))
        total += term
        k += 2
    return total


def sample(n):
    left = 1.0 - n / FRAMES
    attack = 1.0
    if n < ATTACK_FRAMES:
        a = n / ATTACK_FRAMES
        attack = a * a * (3.0 - 2.0 * a)  # smoothstep: no corner at either end
    value = 0.0
    for frequency, amplitude, power in PARTIALS:
        decay = 1.0
        for _ in range(power):  # not **, which goes through the math library's pow()
            decay *= left
        value += amplitude * decay * sine(n * frequency / RATE)
    value *= LEVEL * attack * 32767.0
    return max(-32768, min(32767, int(round(value))))


def extended80(value):
    """A positive whole number as the 80-bit IEEE extended float of COMM."""
    exponent = value.bit_length() - 1
    return struct.pack(">HQ", 16383 + exponent, value << (63 - exponent))


def aiff(samples):
    data = struct.pack(">%dh" % len(samples), *samples)
    comm = struct.pack(">hLh", 1, len(samples), 16) + extended80(RATE)
    ssnd = struct.pack(">LL", 0, 0) + data
    chunks = b"COMM" + struct.pack(">L", len(comm)) + comm + b"SSND" + struct.pack(">L", len(ssnd)) + ssnd
    return b"FORM" + struct.pack(">L", 4 + len(chunks)) + b"AIFF" + chunks


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_sysbeep.py OUTPUT")
    with open(sys.argv[1], "wb") as out:
        out.write(aiff([sample(n) for n in range(FRAMES)]))


if __name__ == "__main__":
    main()
