#pragma once
// The loader's parts (cpu_LoadFile, monitor/loader.cpp, tells a file's kind
// and hands it on): hex text (monitor/hex_text.cpp), raw binary and the
// images of cross toolchains (monitor/image_loads.cpp). For the monitor's
// own files only.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "memory/mmu.h"
#include "monitor/monitor.h"
#include "util/hex.h"

namespace load {

// What a load reads of a file to tell its kind, and never more: room for
// "Start   :" at one of the first 511 characters of up to four bytes each,
// and for comment lines before a first record.
inline constexpr size_t kHeadBytes = size_t{64} << 10;
// A UTF-8 byte-order mark, which editors on Windows put before a text; and
// the same three bytes as the Mac OS Roman reading of a file shows them.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
inline constexpr std::string_view kByteOrderMarkRoman = "\xC3\xAF\xC2\xBB\xC2\xBF";

inline std::string_view withoutByteOrderMark(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  return text;
}

inline Int hexDigit(uint8_t b) { return b < 0x80 ? u_HexValues[b] : -1; }

// Only addresses inside the virtual space are written; the others still count.
inline bool inVirtualSpace(Int address) { return static_cast<uint64_t>(address) <= static_cast<uint64_t>(mmu_topVM); }


// A load that invalid data stopped: no name and no end, the start kept.
cpu_LoadResult stoppedLoad(Int start);

// Hex text: the file of count bytes from start, and reading one back.
std::string hexTextFile(const std::string& name, Int start, Int count, const std::string& cpuText);
// Whether a file that begins with these bytes may be a hex-text file, and
// whether it ends its lines with CR alone.
bool mayBeHexText(std::string_view head);
bool endsLinesWithCrAlone(std::string_view head);
// A file that may be a hex-text file, read as text; nothing when its first
// characters show that it is not one after all.
std::optional<cpu_LoadResult> loadHexTextFile(const std::string& path, const std::string& name, Int requested,
                                              bool crOnly);

// Raw bytes of a file of size bytes, at the typed start or at 1000.
cpu_LoadResult loadBinaryFile(const std::string& path, const std::string& name, Int requested, uint64_t size);

// S-records and Intel HEX, told by the shape of the first record line.
enum class RecordFormat { SRecord, IntelHex, Neither };
RecordFormat recordFormatOf(std::string_view head);
cpu_LoadResult loadRecordFile(const std::string& path, const std::string& name, Int requested, RecordFormat format);

// A file that begins with the ELF magic: loaded as one, or refused.
cpu_LoadResult loadElfKind(const std::string& path, const std::string& name, Int requested,
                           std::span<const uint8_t> head, uint64_t fileSize);

}  // namespace load
