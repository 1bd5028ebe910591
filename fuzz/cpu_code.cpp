// Random code from a random state on the processor core, on a flat RAM or on
// the monitor's memory map. Beyond crashes and sanitizer reports: a run ends
// within its count, the status register keeps to the model's bits, and on the
// flat RAM the machine ends the same whether the instructions run in one
// slice or in many (as the monitor runs them).
//
// The input: a flags byte (bit 0 the 68010, bit 1 the memory manager as the
// bus, bits 2-3 what the exception hook answers, bit 4 an odd address error
// vector), SR, D0-D7, A0-A7, the other stack pointer, VBR, SFC and DFC, then
// code, placed at 0x1000 and again at 0x800, where the exception vectors lead.
#include <algorithm>
#include <cstring>
#include <vector>

#include "cpu/core.h"
#include "fuzz/harness.h"
#include "memory/mmu.h"
#include "monitor/program.h"

namespace {

constexpr uint32_t kFlatSize = 1u << 20;
constexpr uint32_t kCodeAt = 0x1000;
constexpr uint32_t kHandlers = 0x800;
constexpr size_t kCodeLimit = 0x1000;
constexpr uint64_t kSteps = 2000;

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint32_t u32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | byte();
    return v;
  }
  const uint8_t* rest() const { return data_ + at_; }
  size_t restSize() const { return at_ < size_ ? size_ - at_ : 0; }

 private:
  const uint8_t* data_;
  size_t size_, at_ = 0;
};

struct Setup {
  uint8_t flags = 0;
  cpu_Regs regs;
  const uint8_t* code = nullptr;
  size_t codeSize = 0;
};

Setup readSetup(const uint8_t* data, size_t size) {
  Input in(data, size);
  Setup s;
  s.flags = in.byte();
  const uint32_t addressMask = (s.flags & 2) ? 0xFFFFFF : kFlatSize - 1;
  s.regs.SR = static_cast<uint16_t>(in.byte() << 8 | in.byte());
  for (uint32_t& d : s.regs.D) d = in.u32();
  for (uint32_t& a : s.regs.A) a = in.u32() & addressMask;
  const uint32_t other = in.u32() & addressMask;
  s.regs.USP = (s.regs.SR & 0x2000) ? other : s.regs.A[7];
  s.regs.SSP = (s.regs.SR & 0x2000) ? s.regs.A[7] : other;
  s.regs.VBR = (s.flags & 1) ? in.u32() & (addressMask & ~3u) : 0;
  const uint8_t codes = in.byte();
  s.regs.SFC = codes & 7;
  s.regs.DFC = (codes >> 4) & 7;
  s.regs.PC = kCodeAt;
  s.code = in.rest();
  s.codeSize = in.restSize() < kCodeLimit ? in.restSize() : kCodeLimit;
  return s;
}

cpu_ExceptionHook hookFor(uint8_t flags) {
  switch ((flags >> 2) & 3) {
    case 1:  // the monitor's way with firmware: TRAP #15 served, the rest taken
      return [](cpu_Core& core, const cpu_Exception& e) {
        if (e.Vector != cpu_VectorTrap0 + 15) return cpu_ExceptionAnswer::Take;
        core.R[0] += 1;
        return cpu_ExceptionAnswer::Continue;
      };
    case 2:  // stop where a handler would be missing
      return [](cpu_Core&, const cpu_Exception& e) {
        return e.Vector >= cpu_VectorTrap0 ? cpu_ExceptionAnswer::Stop : cpu_ExceptionAnswer::Take;
      };
    case 3:
      return [](cpu_Core&, const cpu_Exception&) { return cpu_ExceptionAnswer::Stop; };
    default:
      return {};
  }
}

// Vectors leading into the copy of the code at kHandlers; an odd address
// error vector when asked (a double fault then halts).
template <class Put>
void writeVectors(const Setup& s, Put putLong) {
  putLong(0, s.regs.SSP);
  putLong(4, kCodeAt);
  for (uint32_t n = 2; n < 256; ++n) putLong(s.regs.VBR + 4 * n, kHandlers + 4 * (n % 64));
  if (s.flags & 16) putLong(s.regs.VBR + 4 * cpu_VectorAddressError, kHandlers + 1);
}

void prepare(cpu_Core& core, const Setup& s) {
  core = cpu_Core{};
  cpu_SetModel(core, (s.flags & 1) ? cpu_Model::M68010 : cpu_Model::M68000);
  cpu_SetRegs(core, s.regs);
  core.Hook = hookFor(s.flags);
}

void requireSane(const cpu_Core& core, const cpu_RunResult& r, uint64_t asked) {
  fuzz_Require(r.Executed <= asked, "a run ends within its count");
  fuzz_Require((cpu_GetSR(core) & ~0xA71Fu) == 0, "SR keeps to the model's bits");
  fuzz_Require(r.Reason != cpu_StopReason::Halted || core.Halted, "a halted run leaves the core halted");
  fuzz_Require(r.Reason != cpu_StopReason::Count || r.Executed == asked, "a run that ends by its count ran it");
}

bool sameRegisters(const cpu_Regs& x, const cpu_Regs& y) {
  return std::equal(std::begin(x.D), std::end(x.D), std::begin(y.D)) &&
         std::equal(std::begin(x.A), std::end(x.A), std::begin(y.A)) && x.PC == y.PC && x.SR == y.SR &&
         x.USP == y.USP && x.SSP == y.SSP && x.VBR == y.VBR && x.SFC == y.SFC && x.DFC == y.DFC;
}

void runFlat(const Setup& s) {
  static std::vector<uint8_t> once(kFlatSize), sliced(kFlatSize);
  for (std::vector<uint8_t>* ram : {&once, &sliced}) {
    std::memset(ram->data(), 0, kFlatSize);
    uint8_t* bytes = ram->data();
    writeVectors(s, [bytes](uint32_t a, uint32_t v) {
      for (uint32_t i = 0; i < 4; ++i) bytes[(a + i) & (kFlatSize - 1)] = static_cast<uint8_t>(v >> (24 - 8 * i));
    });
    std::memcpy(bytes + kCodeAt, s.code, s.codeSize);
    std::memcpy(bytes + kHandlers, s.code, s.codeSize < 0x400 ? s.codeSize : 0x400);
  }
  cpu_Core a, b;
  prepare(a, s);
  prepare(b, s);
  cpu_UseFlatBus(a, once.data(), kFlatSize);
  cpu_UseFlatBus(b, sliced.data(), kFlatSize);

  const cpu_RunResult whole = cpu_Run(a, kSteps);
  requireSane(a, whole, kSteps);

  // The same instructions in slices of 1 to 8, until a slice ends otherwise
  // than by its count.
  uint64_t done = 0;
  uint32_t seed = s.regs.D[0] | 1;
  cpu_RunResult last;
  while (done < kSteps) {
    seed = seed * 1103515245u + 12345u;
    const uint64_t slice = std::min<uint64_t>(1 + ((seed >> 16) & 7), kSteps - done);
    last = cpu_Run(b, slice);
    requireSane(b, last, slice);
    done += last.Executed;
    if (last.Reason != cpu_StopReason::Count) break;
  }
  fuzz_Require(done == whole.Executed, "slices run as many instructions as one run");
  fuzz_Require(last.Reason == whole.Reason, "slices end for the reason one run ends");
  fuzz_Require(sameRegisters(cpu_GetRegs(a), cpu_GetRegs(b)), "slices leave the registers of one run");
  fuzz_Require(a.Stopped == b.Stopped && a.Halted == b.Halted, "slices leave the state of one run");
  fuzz_Require(once == sliced, "slices leave the memory of one run");
}

void runOnMmu(const Setup& s) {
  static const bool prepared = [] {
    cpu_MonitorPrepareMemory();
    return true;
  }();
  (void)prepared;
  // Memory keeps what earlier inputs stored, as the monitor's does.
  const auto putLong = [](uint32_t a, uint32_t v) {
    for (uint32_t i = 0; i < 4; ++i) mmu_SetByte((a + i) & 0xFFFFFF, static_cast<uint8_t>(v >> (24 - 8 * i)), 1);
  };
  writeVectors(s, putLong);
  for (size_t i = 0; i < s.codeSize; ++i) mmu_SetByte(kCodeAt + i, s.code[i], 1);
  for (size_t i = 0; i < s.codeSize && i < 0x400; ++i) mmu_SetByte(kHandlers + i, s.code[i], 1);
  cpu_Core core;
  prepare(core, s);
  cpu_UseMmuBus(core);
  requireSane(core, cpu_Run(core, kSteps), kSteps);
}

}  // namespace

void fuzz_CpuCode(const uint8_t* data, size_t size) {
  fuzz_Start();
  const Setup s = readSetup(data, size);
  if (s.flags & 2)
    runOnMmu(s);
  else
    runFlat(s);
}
