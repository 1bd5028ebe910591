#pragma once
// Whole-file access and the one-time set-up of the shared utility tables.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "files/catalog_item.h"
#include "util/types.h"

// A byte string.
struct Text {
  Bytes Elements;
};

// One file slot of the user program.
struct cpu_File {
  Text Buffer;                  // the contents while the file is open
  Int Position = -1;            // position in Buffer; -1 = none
  bool FileIsOpen = false;
  bool BufferModified = false;  // Buffer differs from the file on disk
  f_CatItem Info;
};

// The user program's file table.
extern std::array<cpu_File, 16> cpu_Files;
// Sets every slot of the file table to the default record.
void cpu_InitFileTable();

// Name of the encoding the last getstringfromfile succeeded with, or
// "Error: Unknown Encoding"; empty before the first call.
extern std::string f_LastTextEncoding;

// Each access operation reports a failure as one diagnostic line and answers
// a neutral value; none throws. Writing replaces a file only once the new
// contents are wholly on the disk, so a failed write leaves the old file; it
// writes in place only where the folder takes no new file, and then only once
// the room for the new contents is reserved. A symbolic link stays a link:
// the file at its end is written, made where it is missing.

// The code of a write refused because the path names something other than a
// regular file or a folder (a FIFO, a device, a socket), which the writers
// never open: opening one could block or act on a device. It lies outside
// the range of the system's error numbers.
constexpr Int f_NotRegularFile = 0x10000;

// Writes text as UTF-8. Answers 0, or the errno-style code of the failure.
Int setstringtofile(const std::string& path, const std::string& text);
// Writes the bytes. Answers 0, or the errno-style code of the failure.
Int setbinarytofile(const std::string& path, const Bytes& bytes);
// The file as UTF-8 text; if it is not valid UTF-8, decoded from Mac OS
// Roman; "" if the file cannot be read.
std::string getstringfromfile(const std::string& path);
// The file's bytes; empty if it cannot be read.
Bytes getbinaryfromfile(const std::string& path);

// The same two for files of any size, without holding them whole. Each
// answers false from piece to stop early.

// The text of getstringfromfile, with the same diagnostics and
// f_LastTextEncoding, handed to piece in consecutive pieces that end on
// character boundaries. The file is read twice: once to decide whether it is
// UTF-8, once to decode it. Answers false where getstringfromfile would
// answer "" (a failure late in the file comes after the pieces before it).
using f_TextPiece = std::function<bool(std::string_view)>;
bool f_ReadTextPieces(const std::string& path, const f_TextPiece& piece);
// The first `limit` bytes of the file, reported as getbinaryfromfile reports
// a failure. Answers the file's length: its size, or fewer bytes when it
// ended sooner; after a failure, the bytes handed over before it.
using f_BinaryPiece = std::function<bool(const uint8_t*, size_t)>;
Int f_ReadBinaryPieces(const std::string& path, uint64_t limit, const f_BinaryPiece& piece);
// The same from byte `offset` on: at most `limit` bytes from there. Answers
// the file's length as above (an offset past the end hands over nothing).
Int f_ReadBinaryPiecesAt(const std::string& path, uint64_t offset, uint64_t limit, const f_BinaryPiece& piece);

// The first `limit` bytes of the file (all of it when shorter) into out, and
// the file's size, reporting nothing: for a reader that tells a file's kind
// by its beginning and reports a failure its own way. Answers 0, or the
// errno-style code of the failure with out empty.
Int f_ReadHead(const std::string& path, size_t limit, Bytes& out, uint64_t& size);

// Seeds the C library's random generator, between its two diagnostic lines.
void initqxtools();
