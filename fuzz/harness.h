#pragma once
// The fuzz harnesses: each takes one input's bytes, drives one part of the
// system with them and aborts (with a line on standard error) when a
// property that must hold for every input does not. Sanitizer reports and
// crashes are the other findings.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Command lines, split on LF, into cpu_Monitor on the monitor's memory map.
void fuzz_MonitorLines(const uint8_t* data, size_t size);
// A font file's bytes into the font loader, the font then drawn with.
void fuzz_FontFile(const uint8_t* data, size_t size);
// A code stream (its first byte the code width) into the LZW decoder.
void fuzz_LzwCodes(const uint8_t* data, size_t size);
// A file's bytes into the monitor's loader, as "r" loads a file.
void fuzz_LoaderFile(const uint8_t* data, size_t size);
// Key presses into the line editors.
void fuzz_LineEditor(const uint8_t* data, size_t size);
// A file name and its record's fields into the catalog's line formatting.
void fuzz_CatalogNames(const uint8_t* data, size_t size);
// A processor state and code into the core, on a flat RAM or the memory map.
void fuzz_CpuCode(const uint8_t* data, size_t size);

struct fuzz_Target {
  std::string_view name;  // as scripts/fuzz.sh and fuzz/corpus/ name it
  void (*run)(const uint8_t* data, size_t size);
};
inline constexpr fuzz_Target fuzz_Targets[] = {
    {"monitor", fuzz_MonitorLines},   {"font", fuzz_FontFile},
    {"lzw", fuzz_LzwCodes},           {"loader", fuzz_LoaderFile},
    {"line_editor", fuzz_LineEditor}, {"catalog", fuzz_CatalogNames},
    {"cpu", fuzz_CpuCode},
};

// Shared set-up, done once per process: the headless platform, diagnostics
// dropped (they would cost more than the code under test).
void fuzz_Start();
// A folder of this process's own for files the harnesses write, ending in
// "/"; removed when the process ends normally.
const std::string& fuzz_ScratchFolder();
// Writes bytes to a file in the scratch folder and answers its path.
std::string fuzz_WriteScratchFile(const std::string& name, const uint8_t* data, size_t size);
// Aborts with the property's description when it does not hold.
void fuzz_Require(bool holds, const char* property);
// Sets up window n once (depth bits per pixel, columns x lines text cells, a
// plain 8 x 16 font) and answers n; later calls only answer n.
uint8_t fuzz_TextWindow(uint8_t n, long depth, long columns, long lines);
