/* Sorting pseudo-random numbers from a linear congruential generator (its
   32-bit multiply is libgcc's): 32-bit signed values by a recursive
   quicksort, 16-bit unsigned values by insertion sort. The results are
   whether each array is in order, checksums that depend on the order, and
   the ends of each sorted array. */
#include "result.h"

#define LONGS 3000
#define SHORTS 600
#define ENDS 6

static long longs[LONGS];
static unsigned short shorts[SHORTS];

/* per array: out-of-order pairs, sum, order hash, duplicates, the 64-bit
   sum (high and low half), first and last values */
RESULT unsigned char result[2 * (4 * 6 + 2 * 4 * ENDS)];
RESULT_SIZE(result);

static unsigned long seed = 12345;
static unsigned long next(void) {
  seed = seed * 1103515245UL + 12345;
  return seed;
}

static void quicksort(long *a, int lo, int hi) {
  while (lo < hi) {
    long pivot = a[lo + (hi - lo) / 2], t;
    int i = lo, j = hi;
    while (i <= j) {
      while (a[i] < pivot) ++i;
      while (a[j] > pivot) --j;
      if (i <= j) {
        t = a[i];
        a[i] = a[j];
        a[j] = t;
        ++i;
        --j;
      }
    }
    /* recurse into the smaller part, loop on the larger: a shallow stack */
    if (j - lo < hi - i) {
      quicksort(a, lo, j);
      lo = i;
    } else {
      quicksort(a, i, hi);
      hi = j;
    }
  }
}

static void insertion(unsigned short *a, int n) {
  int i, j;
  for (i = 1; i < n; ++i) {
    unsigned short v = a[i];
    for (j = i; j > 0 && a[j - 1] > v; --j) a[j] = a[j - 1];
    a[j] = v;
  }
}

/* a hash that changes when two values trade places */
static unsigned long mix(unsigned long hash, unsigned long value) {
  hash ^= value;
  return (hash << 5 | hash >> 27) + 0x9E3779B9UL;
}

static unsigned char *report(unsigned char *out, const long *l, const unsigned short *s, int n) {
  unsigned long unordered = 0, sum = 0, hash = 0, same = 0, v, previous = 0;
  /* ADDX carries from one half to the other */
  long long wide = 0;
  int i;
  for (i = 0; i < n; ++i) {
    v = l ? (unsigned long)l[i] : s[i];
    if (i > 0) {
      if (l ? l[i - 1] > l[i] : s[i - 1] > s[i]) ++unordered;
      if (v == previous) ++same;
    }
    sum += v;
    wide += l ? (long long)l[i] : (long long)s[i];
    hash = mix(hash, v);
    previous = v;
  }
  put32(out, unordered);
  put32(out + 4, sum);
  put32(out + 8, hash);
  put32(out + 12, same);
  put32(out + 16, (unsigned long)((unsigned long long)wide >> 32));
  put32(out + 20, (unsigned long)wide);
  out += 24;
  for (i = 0; i < ENDS; ++i, out += 4) put32(out, l ? (unsigned long)l[i] : s[i]);
  for (i = n - ENDS; i < n; ++i, out += 4) put32(out, l ? (unsigned long)l[i] : s[i]);
  return out;
}

int main(void) {
  unsigned char *out = result;
  int i;
  for (i = 0; i < LONGS; ++i) longs[i] = (long)next();
  /* few distinct values among the shorts: equal keys meet */
  for (i = 0; i < SHORTS; ++i) shorts[i] = (unsigned short)(next() >> 16) % 500;
  quicksort(longs, 0, LONGS - 1);
  insertion(shorts, SHORTS);
  out = report(out, longs, 0, LONGS);
  report(out, 0, shorts, SHORTS);
  return 0;
}
