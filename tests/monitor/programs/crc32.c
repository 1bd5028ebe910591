/* CRC-32 (the reflected polynomial EDB88320 of zip and Ethernet), table
   driven, over a buffer of pseudo-random bytes from a xorshift generator:
   the CRC of the check string "123456789", of prefixes of the buffer, of
   the whole buffer in one go and in pieces, and one bit at a time over a
   part as a second way to the same value. */
#include "result.h"

#define BUFFER 16384
#define POLY 0xEDB88320UL

static unsigned long table[256];
static unsigned char buffer[BUFFER];

static const unsigned short lengths[] = {0, 1, 2, 3, 7, 64, 255, 1000, 4096, BUFFER};
#define LENGTHS (sizeof lengths / sizeof lengths[0])

/* check, table sum, prefixes, pieces, bitwise, bitwise expected, state */
RESULT unsigned char result[4 * (2 + LENGTHS + 3 + 1)];
RESULT_SIZE(result);

static void makeTable(void) {
  unsigned long c;
  int n, k;
  for (n = 0; n < 256; ++n) {
    c = (unsigned long)n;
    for (k = 0; k < 8; ++k) c = c & 1 ? POLY ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
}

/* crc is the running value as the caller keeps it: start with 0 */
static unsigned long update(unsigned long crc, const unsigned char *p, unsigned long n) {
  crc = ~crc;
  while (n-- != 0) crc = table[(crc ^ *p++) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

static unsigned long bitwise(const unsigned char *p, unsigned long n) {
  unsigned long crc = 0xFFFFFFFFUL;
  int k;
  while (n-- != 0) {
    crc ^= *p++;
    for (k = 0; k < 8; ++k) crc = (crc >> 1) ^ (POLY & -(crc & 1));
  }
  return ~crc;
}

static unsigned long state = 0x2545F491UL;
static unsigned long xorshift(void) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

int main(void) {
  static const unsigned char check[] = "123456789";
  unsigned long sum = 0, crc;
  unsigned char *out = result;
  unsigned int i, piece;

  makeTable();
  for (i = 0; i < 256; ++i) sum += table[i] ^ (sum << 1);
  for (i = 0; i < BUFFER; i += 4) put32(buffer + i, xorshift());
  put32(out, update(0, check, 9));
  put32(out + 4, sum);
  out += 8;
  for (i = 0; i < LENGTHS; ++i, out += 4) put32(out, update(0, buffer, lengths[i]));
  /* pieces of growing odd lengths give the same CRC as the whole */
  crc = 0;
  for (i = 0, piece = 1; i < BUFFER; i += piece, piece += 2)
    crc = update(crc, buffer + i, piece < BUFFER - i ? piece : BUFFER - i);
  put32(out, crc);
  put32(out + 4, bitwise(buffer + 3, 1500));
  put32(out + 8, update(0, buffer + 3, 1500));
  put32(out + 12, state);
  return 0;
}
