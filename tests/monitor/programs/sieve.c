/* Sieve of Eratosthenes over 0..65535: how many primes, their sum, the
   twin pairs, the count in each 4096-number block, the largest gap, the
   last primes, and the count printed in decimal (divisions by ten). */
#include "result.h"

#define LIMIT 65536UL
#define BLOCKS 16
#define LAST 8

static unsigned char composite[LIMIT];

/* count, sum, twins, largest gap, gap's start, decimal count (8 bytes),
   counts per block, last primes */
RESULT unsigned char result[4 * 5 + 8 + 2 * BLOCKS + 4 * LAST];
RESULT_SIZE(result);

static void put16(unsigned char *at, unsigned short value) {
  at[0] = (unsigned char)(value >> 8);
  at[1] = (unsigned char)value;
}

/* value in decimal, right-aligned in width characters with leading blanks.
   16 bits, so that the compiler divides with DIVU itself: libgcc's 32-bit
   modulo calls with BSR.L, an instruction the 68000 does not have. */
static void decimal(unsigned char *at, int width, unsigned short value) {
  int i;
  for (i = width - 1; i >= 0; --i) {
    at[i] = value != 0 || i == width - 1 ? (unsigned char)('0' + value % 10) : ' ';
    value /= 10;
  }
}

int main(void) {
  unsigned long i, j, count = 0, sum = 0, twins = 0, gap = 0, gapAt = 0, previous = 0;
  unsigned short blocks[BLOCKS];
  unsigned long last[LAST];
  unsigned char *out = result;
  int b;

  composite[0] = composite[1] = 1;
  for (i = 2; i * i < LIMIT; ++i) {
    if (composite[i]) continue;
    for (j = i * i; j < LIMIT; j += i) composite[j] = 1;
  }
  for (b = 0; b < BLOCKS; ++b) blocks[b] = 0;
  for (i = 0; i < LIMIT; ++i) {
    if (composite[i]) continue;
    last[count % LAST] = i;
    ++count;
    sum += i;
    ++blocks[i >> 12];
    if (previous != 0) {
      if (i - previous == 2) ++twins;
      if (i - previous > gap) {
        gap = i - previous;
        gapAt = previous;
      }
    }
    previous = i;
  }
  put32(out, count);
  put32(out + 4, sum);
  put32(out + 8, twins);
  put32(out + 12, gap);
  put32(out + 16, gapAt);
  decimal(out + 20, 8, (unsigned short)count);
  out += 28;
  for (b = 0; b < BLOCKS; ++b, out += 2) put16(out, blocks[b]);
  for (b = 0; b < LAST; ++b, out += 4) put32(out, last[(count + b) % LAST]);
  return 0;
}
