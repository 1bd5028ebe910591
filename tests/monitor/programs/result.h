/* What each program shares with its two start-ups: the result buffer sits in
   a section of its own, which the monitor's link places at a fixed address
   (make.sh) so that the test knows where to read it without a symbol lookup
   (an S-record file carries no symbols). result_size tells the Linux
   start-up how many bytes to write. */
#define RESULT __attribute__((section(".result"), aligned(4)))
#define RESULT_SIZE(object) const unsigned long result_size = sizeof(object)

/* A 32-bit number stored big-endian byte by byte, so that a result does not
   depend on how the compiler lays out a struct. */
static inline void put32(unsigned char *at, unsigned long value) {
  at[0] = (unsigned char)(value >> 24);
  at[1] = (unsigned char)(value >> 16);
  at[2] = (unsigned char)(value >> 8);
  at[3] = (unsigned char)value;
}
