#pragma once
// A core on a flat RAM of 1 MiB for hand-made cases: addresses from 0x100000
// up answer bus errors. Every exception vector points to a handler of its own
// at 0x1000 + 4n, so that where a run went tells which vector it took.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "cpu/core.h"

class Machine {
 public:
  static constexpr uint32_t kRamSize = 0x100000;
  static constexpr uint32_t kStack = 0x8000;      // SSP after reset
  static constexpr uint32_t kUserStack = 0x7000;
  static constexpr uint32_t kCode = 0x2000;       // where code() puts code
  static constexpr uint32_t handler(uint32_t vector) { return 0x1000 + 4 * vector; }

  explicit Machine(cpu_Model model = cpu_Model::M68000) : ram_(kRamSize, 0) {
    cpu_SetModel(core, model);
    cpu_UseFlatBus(core, ram_.data(), kRamSize);
    putLong(0, kStack);
    putLong(4, kCode);
    for (uint32_t n = 2; n < 256; ++n) putLong(4 * n, handler(n));
    cpu_Reset(core);
    cpu_Set(core, cpu_Register::USP, kUserStack);
  }

  // Words at kCode (or at), PC there.
  void code(std::initializer_list<uint16_t> words, uint32_t at = kCode) {
    uint32_t a = at;
    for (uint16_t w : words) {
      putWord(a, w);
      a += 2;
    }
    core.PC = at;
  }
  void putByte(uint32_t a, uint8_t v) { ram_[a] = v; }
  void putWord(uint32_t a, uint16_t v) {
    ram_[a] = static_cast<uint8_t>(v >> 8);
    ram_[a + 1] = static_cast<uint8_t>(v);
  }
  void putLong(uint32_t a, uint32_t v) {
    putWord(a, static_cast<uint16_t>(v >> 16));
    putWord(a + 2, static_cast<uint16_t>(v));
  }
  uint8_t byteAt(uint32_t a) const { return ram_[a]; }
  uint16_t wordAt(uint32_t a) const { return static_cast<uint16_t>(ram_[a] << 8 | ram_[a + 1]); }
  uint32_t longAt(uint32_t a) const { return static_cast<uint32_t>(wordAt(a)) << 16 | wordAt(a + 2); }

  cpu_RunResult step() { return cpu_Step(core); }
  uint32_t sp() const { return core.R[15]; }

  cpu_Core core;

 private:
  std::vector<uint8_t> ram_;
};
