#pragma once
// Byte-array operations.
#include <vector>

#include "util/types.h"

Bytes u_TrimBytes(const Bytes& b);
Bytes u_SquashSpaces(const Bytes& b);
Bytes u_JoinBytes(const std::vector<Bytes>& parts, uint8_t separator);
std::vector<Bytes> u_SplitBytes(const Bytes& b, uint8_t separator);
Bytes u_RepeatBytes(const Bytes& b, Int n);
int u_CompareBytes(const Bytes& a, const Bytes& b);
Int u_GetLongBE(const Bytes& b, Int offset);

// Where a run of plain bytes from `from` on ends, taken eight at a time (most
// of any output is plain): plain is 32 or more, and with asciiOnly also below
// 128. The answer is the start of the first eight bytes that hold another
// byte, or of the last fewer than eight; the caller looks at those one by one.
const uint8_t* u_SkipPlainWords(const uint8_t* from, const uint8_t* end, bool asciiOnly);
