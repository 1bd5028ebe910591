#pragma once
// Bit unpacking and LZW decoding of font glyph data.
#include <vector>

#include "util/types.h"

std::vector<Int> u_UnpackBits(const Bytes& b, Int n);
// Empty on an invalid code.
Bytes u_LzwDecode(const std::vector<Int>& codes);
