/*
 * Reads and writes binary test-vector files, and runs one test on the core. A file is a
 * little-endian header (magic, test count) followed by one size-prefixed, magic-tagged block per
 * test; each test block holds a name block, an initial and a final state block, and a transactions
 * block. Reader walks fields within a byte range, and block() hands out a child Reader bounded to
 * one block while moving the parent past it, so a bad size can never carry reading beyond the
 * enclosing range. vector_Blocks only finds test blocks, vector_Parse decodes them,
 * vector_WriteSubset copies chosen ones, and VectorMachine::run steps one test on a 16 MiB flat
 * RAM.
 */
#include "tests/cpu/vector_file.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

constexpr uint32_t kFileMagic = 0x1A3F5D71;
constexpr uint32_t kTestMagic = 0xABC12367;
constexpr uint32_t kNameMagic = 0x89ABCDEF;
constexpr uint32_t kStateMagic = 0x01234567;
constexpr uint32_t kTransactionsMagic = 0x456789AB;

// Reads little-endian fields, refusing to go past the end.
class Reader {
 public:
  Reader(const std::vector<uint8_t>& bytes, size_t at, size_t end) : bytes_(&bytes), at_(at), end_(end) {}
  bool u32(uint32_t& v) {
    // Every advance is checked first, so at_ never passes end_ and the subtraction cannot wrap,
    // provided the constructor is given at no greater than end.
    if (end_ - at_ < 4) return false;
    // Least significant byte first: bytes 67 45 23 01 give 0x01234567.
    v = static_cast<uint32_t>((*bytes_)[at_]) | (*bytes_)[at_ + 1] << 8 | (*bytes_)[at_ + 2] << 16 |
        static_cast<uint32_t>((*bytes_)[at_ + 3]) << 24;
    at_ += 4;
    return true;
  }
  bool u16(uint16_t& v) {
    if (end_ - at_ < 2) return false;
    v = static_cast<uint16_t>((*bytes_)[at_] | (*bytes_)[at_ + 1] << 8);
    at_ += 2;
    return true;
  }
  bool u8(uint8_t& v) {
    if (end_ - at_ < 1) return false;
    v = (*bytes_)[at_++];
    return true;
  }
  bool text(std::string& s, uint32_t length) {
    if (end_ - at_ < length) return false;
    s.assign(bytes_->begin() + static_cast<std::ptrdiff_t>(at_), bytes_->begin() + static_cast<std::ptrdiff_t>(at_ + length));
    at_ += length;
    return true;
  }
  // A block's header: its size (header included) and magic; answers a reader
  // of the block and moves past it.
  bool block(uint32_t magic, Reader& inner) {
    const size_t start = at_;
    uint32_t size = 0, found = 0;
    // The size counts the 8-byte header, so it must be at least 8 and fit between start and end_.
    // Example: size 20 at start 100 gives inner 108..120, and the parent moves to 120. On failure
    // the parent may already have moved past the header, and callers give up.
    if (!u32(size) || !u32(found) || found != magic || size < 8 || size > end_ - start) return false;
    inner = Reader(*bytes_, at_, start + size);
    at_ = start + size;
    return true;
  }
  size_t at() const { return at_; }

 private:
  const std::vector<uint8_t>* bytes_;
  size_t at_, end_;
};

bool readState(Reader& r, VectorState& s) {
  // Reader has no default constructor, so b starts as a copy of r; block() replaces it.
  Reader b = r;
  if (!r.block(kStateMagic, b)) return false;
  // Twenty-one fields in the file's order; A7 has no field of its own, since it comes from USP or
  // SSP.
  uint32_t* fields[] = {&s.D[0], &s.D[1], &s.D[2], &s.D[3], &s.D[4], &s.D[5], &s.D[6], &s.D[7],
                        &s.A[0], &s.A[1], &s.A[2], &s.A[3], &s.A[4], &s.A[5], &s.A[6], &s.USP,
                        &s.SSP,  &s.SR,   &s.PC,   &s.Prefetch[0], &s.Prefetch[1]};
  for (uint32_t* f : fields)
    if (!b.u32(*f)) return false;
  uint32_t count = 0;
  // The count is not checked against the block size; a count that is too large fails at the first
  // read past the block's end.
  if (!b.u32(count)) return false;
  s.Ram.clear();
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t address = 0;
    uint16_t word = 0;
    if (!b.u32(address) || !b.u16(word)) return false;
    // Each entry is a big-endian word: address 0x3000 with word 0xBEEF gives 0x3000 = BE and
    // 0x3001 = EF.
    s.Ram.emplace_back(address, static_cast<uint8_t>(word >> 8));
    s.Ram.emplace_back(address | 1, static_cast<uint8_t>(word));
  }
  return true;
}

bool readTest(Reader& block, VectorTest& t) {
  Reader name = block;
  uint32_t length = 0;
  if (!block.block(kNameMagic, name) || !name.u32(length) || !name.text(t.Name, length)) return false;
  // Bytes left over inside a state block are ignored, since the parent Reader has already moved
  // past the whole block.
  if (!readState(block, t.Initial) || !readState(block, t.Final)) return false;
  Reader transactions = block;
  uint32_t count = 0;
  // Of the transactions, only the cycle count is kept; the count is read just to require that it
  // is present, and the entries themselves are not parsed.
  if (!block.block(kTransactionsMagic, transactions) || !transactions.u32(t.Cycles) || !transactions.u32(count))
    return false;
  return true;
}

}  // namespace

bool vector_Blocks(const std::vector<uint8_t>& bytes, std::vector<std::pair<size_t, size_t>>& blocks,
                   std::string& error) {
  Reader r(bytes, 0, bytes.size());
  uint32_t magic = 0, count = 0;
  if (!r.u32(magic) || magic != kFileMagic || !r.u32(count)) {
    error = "not a test vector file";
    return false;
  }
  blocks.clear();
  for (uint32_t i = 0; i < count; ++i) {
    const size_t start = r.at();
    Reader block = r;
    if (!r.block(kTestMagic, block)) {
      error = "test " + std::to_string(i) + " is damaged";
      return false;
    }
    // Each pair is [start, end) of a whole test block, header included. Bytes after the last
    // counted block are ignored.
    blocks.emplace_back(start, r.at());
  }
  return true;
}

bool vector_Parse(const std::vector<uint8_t>& bytes, std::vector<VectorTest>& tests, std::string& error) {
  std::vector<std::pair<size_t, size_t>> blocks;
  if (!vector_Blocks(bytes, blocks, error)) return false;
  // Every test gets a default-constructed slot first; on failure, the tests before the damaged one
  // stay filled.
  tests.assign(blocks.size(), {});
  for (size_t i = 0; i < blocks.size(); ++i) {
    // The +8 skips the test block's size and magic, which vector_Blocks has already checked.
    Reader block(bytes, blocks[i].first + 8, blocks[i].second);
    if (!readTest(block, tests[i])) {
      error = "test " + std::to_string(i) + " is damaged";
      return false;
    }
  }
  return true;
}

bool vector_ReadFile(const std::string& path, std::vector<VectorTest>& tests, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return vector_Parse(bytes, tests, error);
}

bool vector_WriteSubset(const std::string& path, const std::vector<uint8_t>& bytes,
                        const std::vector<std::pair<size_t, size_t>>& blocks) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // Little-endian, matching Reader.
  const auto put = [&out](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.put(static_cast<char>(v >> (8 * i)));
  };
  put(kFileMagic);
  put(static_cast<uint32_t>(blocks.size()));
  for (const auto& [start, end] : blocks) {
    // The name and both states as they are; of the bus transactions only the
    // cycle count.
    Reader block(bytes, start + 8, end), skip(bytes, 0, 0);
    // The three blocks are skipped only to find where the transactions block begins; kept is the
    // offset just after the final state.
    if (!block.block(kNameMagic, skip) || !block.block(kStateMagic, skip) || !block.block(kStateMagic, skip))
      return false;
    const size_t kept = block.at();
    Reader transactions(bytes, 0, 0);
    uint32_t cycles = 0;
    if (!block.block(kTransactionsMagic, transactions) || !transactions.u32(cycles)) return false;
    // The new size is the 8-byte header, plus the kept name and states, plus a 16-byte
    // transactions block. Example: start 100 and kept 300 copy 192 bytes, for a size of 8 + 192 +
    // 16 = 216 = 300 − 100 + 16.
    put(static_cast<uint32_t>(kept - start + 16));
    put(kTestMagic);
    out.write(reinterpret_cast<const char*>(bytes.data() + start + 8), static_cast<std::streamsize>(kept - start - 8));
    // Size 16, magic, cycles, and a transaction count of zero, which readTest accepts.
    put(16);
    put(kTransactionsMagic);
    put(cycles);
    put(0);
  }
  // A damaged block returns false partway through, leaving the file written up to that test.
  return static_cast<bool>(out);
}

// 16 MiB covers the 24-bit address space; every access below masks its address with 0xFFFFFF.
VectorMachine::VectorMachine() : ram_(0x1000000, 0) {}

namespace {

// Upper-case hex with no prefix.
std::string hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", v);
  return text;
}

void compare(std::string& out, const char* name, uint32_t expected, uint32_t got) {
  // Appends "NAME got (expected want) " in hex; an empty result means every field matched.
  if (expected != got) out += std::string(name) + " " + hex(got) + " (expected " + hex(expected) + ") ";
}

}  // namespace

std::string VectorMachine::run(const VectorTest& test, cpu_Model model) {
  // Only the listed bytes are set; all other RAM is zero, because each run clears the addresses it
  // set before returning.
  for (const auto& [address, value] : test.Initial.Ram) ram_[address & 0xFFFFFF] = value;
  // A fresh core for each test, so no state carries over from the one before.
  core_ = cpu_Core{};
  cpu_SetModel(core_, model);
  cpu_UseFlatBus(core_, ram_.data(), static_cast<uint32_t>(ram_.size()));
  const VectorState& in = test.Initial;
  cpu_Regs regs;
  for (int i = 0; i < 8; ++i) regs.D[i] = in.D[i];
  for (int i = 0; i < 7; ++i) regs.A[i] = in.A[i];
  regs.SR = static_cast<uint16_t>(in.SR);
  regs.USP = in.USP;
  regs.SSP = in.SSP;
  // The S bit (0x2000) of SR picks the active stack: with SR 0x2700, A7 is SSP.
  regs.A[7] = (in.SR & 0x2000) ? in.SSP : in.USP;
  // The vectors' PC lies past the two prefetched words, so the instruction itself starts 4 bytes
  // earlier. The Prefetch fields are not given to the core, which reads the words from RAM.
  regs.PC = in.PC - 4;
  cpu_SetRegs(core_, regs);
  cpu_Step(core_);

  const VectorState& want = test.Final;
  const cpu_Regs got = cpu_GetRegs(core_);
  std::string out;
  static const char* const kD[] = {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7"};
  static const char* const kA[] = {"A0", "A1", "A2", "A3", "A4", "A5", "A6"};
  for (int i = 0; i < 8; ++i) compare(out, kD[i], want.D[i], got.D[i]);
  for (int i = 0; i < 7; ++i) compare(out, kA[i], want.A[i], got.A[i]);
  compare(out, "USP", want.USP, got.USP);
  compare(out, "SSP", want.SSP, got.SSP);
  compare(out, "SR", want.SR, got.SR);
  // The vectors' PC is where the next prefetch reads, two words past the
  // next instruction; a stopped processor has not fetched ahead.
  compare(out, "PC", core_.Stopped ? want.PC : want.PC - 4, got.PC);
  // Memory is compared only at the addresses the final state lists.
  for (const auto& [address, value] : want.Ram) {
    const uint8_t have = ram_[address & 0xFFFFFF];
    if (have != value) out += "RAM " + hex(address) + " " + hex(have) + " (expected " + hex(value) + ") ";
  }
  // Both lists are cleared so that the next test starts on zeroed RAM at these addresses.
  for (const auto& [address, value] : test.Initial.Ram) ram_[address & 0xFFFFFF] = 0;
  for (const auto& [address, value] : want.Ram) ram_[address & 0xFFFFFF] = 0;
  return out;
}

namespace {

// Tests the core is not held to, by file and name prefix, each with its
// reason. The suite's own caveats (TAS's bus timing, TRAPV) concern nothing
// these tests compare, and every test passes: the table is empty.
struct Exclusion {
  const char* file;
  const char* namePrefix;
  const char* reason;
};
// With the table empty, vector_Exclusion returns null for every test.
constexpr std::array<Exclusion, 0> kExclusions{};

}  // namespace

const char* vector_Exclusion(const std::string& file, const VectorTest& test) {
  for (const Exclusion& e : kExclusions)
    if (file == e.file && test.Name.rfind(e.namePrefix, 0) == 0) return e.reason;
  return nullptr;
}
