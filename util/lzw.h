#pragma once
// Bit unpacking and LZW decoding of font glyph data.
#include <cstdint>
#include <vector>

#include "util/types.h"

std::vector<Int> u_UnpackBits(const Bytes& b, Int n);
// Empty on an invalid code, and when the output would grow past maxBytes (a
// hostile stream can make it grow with the square of its length).
Bytes u_LzwDecode(const std::vector<Int>& codes, size_t maxBytes = SIZE_MAX);
