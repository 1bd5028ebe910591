#pragma once
// Whole-file access and the one-time set-up of the shared utility tables.
#include <array>
#include <string>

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
// a neutral value; none throws. Writing is in place, not atomic.

// Writes text as UTF-8. Answers 0, or the errno-style code of the failure.
Int setstringtofile(const std::string& path, const std::string& text);
// Writes the bytes. Answers 0, or the errno-style code of the failure.
Int setbinarytofile(const std::string& path, const Bytes& bytes);
// The file as UTF-8 text; if it is not valid UTF-8, decoded from Mac OS
// Roman; "" if the file cannot be read.
std::string getstringfromfile(const std::string& path);
// The file's bytes; empty if it cannot be read.
Bytes getbinaryfromfile(const std::string& path);

// Seeds the C library's random generator, between its two diagnostic lines.
void initqxtools();
