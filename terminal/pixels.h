#pragma once
// The conversion of a graphic block to 32-bit pixels behind t_WindowImage:
// portable code, and on x86-64 vector code for the instruction sets the
// processor may have, all giving the same bytes.
#include <cstdint>
#include <vector>

#include "terminal/image.h"
#include "util/types.h"

enum class t_PixelCode : uint8_t {
  Portable,  // plain C++, on every machine
  Sse2,      // x86-64's baseline
  Ssse3,     // byte shuffles (Intel since 2006, AMD since 2011)
};

const char* t_PixelCodeName(t_PixelCode code);
// The codes this processor runs, Portable first, each faster than the one before.
std::vector<t_PixelCode> t_PixelCodesAvailable();
// The last of those, found once.
t_PixelCode t_FastestPixelCode();

// How many bytes from the start of the graphic block a width x height
// picture reads (0 for an unknown depth). Pixels past the last whole byte of
// a 1- or 4-bit row follow the layout formula, which reads on into the next
// row's bytes, so the last row may read one byte more than its share.
Int t_PictureBytes(Int depth, Int width, Int height);

// Converts the picture whose block starts at block into width x height x 4
// bytes at pixels, reading no byte past t_PictureBytes. False, with nothing
// written, for an unknown depth. A code the processor lacks is replaced by
// the fastest it has.
bool t_ConvertPixels(t_PixelCode code, Int depth, t_PixelOrder order, const uint8_t* block, uint8_t* pixels, Int width,
                     Int height);
