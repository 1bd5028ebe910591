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
