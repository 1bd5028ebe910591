#pragma once
// The single-instruction test vectors of the 68000 (the SingleStepTests
// "m68000" suite, files *.json.bin) and one test run on the core.
//
// A file is little-endian: a header (0x1A3F5D71, test count), then per test a
// block (byte size, 0xABC12367) holding the name block (size, 0x89ABCDEF,
// length, UTF-8 bytes), the initial and final state blocks (size, 0x01234567,
// D0-D7, A0-A6, USP, SSP, SR, PC, two prefetch words as 32-bit values, a RAM
// count and that many pairs of a 32-bit word address and a 16-bit word) and
// the bus transaction block (size, 0x456789AB, cycle count, transaction
// count, each transaction a kind byte and a 32-bit cycle count, and for kinds
// other than 0 five 32-bit fields: function code, address, data, UDS, LDS).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cpu/core.h"

struct VectorState {
  uint32_t D[8] = {};
  uint32_t A[7] = {};
  uint32_t USP = 0, SSP = 0, SR = 0;
  uint32_t PC = 0;  // the next prefetch: four bytes past the instruction, as the vectors count it
  uint32_t Prefetch[2] = {};
  std::vector<std::pair<uint32_t, uint8_t>> Ram;  // byte address, byte
};

struct VectorTest {
  std::string Name;
  VectorState Initial, Final;
  uint32_t Cycles = 0;
};

// Reads a whole file; false with a reason when it is not one (every length is
// checked against the bytes that are there).
bool vector_ReadFile(const std::string& path, std::vector<VectorTest>& tests, std::string& error);
bool vector_Parse(const std::vector<uint8_t>& bytes, std::vector<VectorTest>& tests, std::string& error);
// The byte ranges of the test blocks of a file, for writing a file that holds
// some of them (vector_WriteSubset, which keeps of the bus transactions only
// the cycle count).
bool vector_Blocks(const std::vector<uint8_t>& bytes, std::vector<std::pair<size_t, size_t>>& blocks, std::string& error);
bool vector_WriteSubset(const std::string& path, const std::vector<uint8_t>& bytes,
                        const std::vector<std::pair<size_t, size_t>>& blocks);

// A 16 MiB RAM for the flat bus, cleared again after each test.
class VectorMachine {
 public:
  VectorMachine();
  // Runs one test on a fresh core of the model; answers "" when the
  // registers and the RAM the test lists end as it says, else what differs.
  std::string run(const VectorTest& test, cpu_Model model = cpu_Model::M68000);

 private:
  std::vector<uint8_t> ram_;
  cpu_Core core_;
};

// Why a test is not held against the core, or nullptr when it is (see the
// table in vector_file.cpp).
const char* vector_Exclusion(const std::string& file, const VectorTest& test);
