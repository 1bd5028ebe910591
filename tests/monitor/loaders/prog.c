/* Checksum: adds up a table of words into `total` and counts its runs. The
   loader tests' program, built by make.sh: a function of its own and the
   entry point, a constant table, initialised data and bss, so that the ELF
   file has function and object names and memory beyond its file part. */
static const unsigned short table[] = {0x1234, 0x0F0F, 0x8001, 0x00FF, 0x7E57, 0xA5A5};
unsigned short total;
unsigned short runs = 1;

unsigned short sum(const unsigned short *p, int n) {
  unsigned short s = 0;
  while (n-- > 0) s += *p++;
  return s;
}

void _start(void) {
  total = sum(table, sizeof table / sizeof table[0]);
  ++runs;
  for (;;) {
  }
}
