// A code stream into the decoder the font loader uses, and the input's bytes
// through the font generator's encoder and back.
#include <algorithm>

#include "fuzz/harness.h"
#include "tools/font_lzw.h"
#include "util/lzw.h"

namespace {

// As the font loader bounds a stream: a small multiple of its length.
size_t limitFor(size_t codes) { return 64 * (codes + 1); }

}  // namespace

void fuzz_LzwCodes(const uint8_t* data, size_t size) {
  if (size == 0) return;
  // As a font stores it: the code width, then the packed codes.
  const Bytes stream(data + 1, data + size);
  const std::vector<Int> codes = u_UnpackBits(stream, data[0]);
  const Bytes decoded = u_LzwDecode(codes, limitFor(codes.size()));
  fuzz_Require(decoded.size() <= limitFor(codes.size()), "the decoder keeps to its output limit");
  fuzz_Require(decoded.empty() || decoded.size() >= codes.size(), "every code gives at least one byte");

  // Whatever the encoder makes of a text decodes to that text, and needs
  // exactly its length: one byte less of room refuses it.
  const Bytes text(data, data + size);
  const std::vector<uint8_t> packed = fontgen::compressGlyphData(text);
  const Bytes packedStream(packed.begin() + 1, packed.end());
  const std::vector<Int> textCodes = u_UnpackBits(packedStream, packed[0]);
  fuzz_Require(u_LzwDecode(textCodes, text.size()) == text, "encoded text decodes to itself");
  fuzz_Require(u_LzwDecode(textCodes, text.size() - 1).empty(), "too little room refuses the text");
}
