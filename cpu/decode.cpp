// The decode table: one handler per opcode word and model, filled once from
// the rows of the groups. Of the rows whose pattern matches a word and whose
// effective-address class takes its bits 5-0, the one with the most fixed bits
// decides, whatever the order of the rows; a word no row takes is illegal
// (lines A and F have rows of their own).
#include <array>
#include <bit>
#include <memory>

#include "cpu/exec.h"

namespace m68k {

template <class B>
std::vector<OpRow> allRows() {
  std::vector<OpRow> rows;
  for (const RowList list : {dataRows<B>(), aluRows<B>(), shiftRows<B>(), systemRows<B>()})
    rows.insert(rows.end(), list.rows, list.rows + list.count);
  return rows;
}

template std::vector<OpRow> allRows<FlatBus>();
template std::vector<OpRow> allRows<MmuBus>();

namespace {

bool eaTakes(uint16_t ea, uint32_t op) {
  if (ea == kEaNone) return true;
  const int index = eaIndex(op);
  return index < 12 && ((ea >> index) & 1);
}

using Table = std::array<Handler, 65536>;

template <class B>
const Table* build(cpu_Model model) {
  auto* table = new Table;
  auto rank = std::make_unique<std::array<int8_t, 65536>>();
  table->fill(&illegalInstruction<B>);
  rank->fill(-1);
  const uint8_t modelBit = model == cpu_Model::M68010 ? kOn68010 : kOn68000;
  for (const OpRow& row : allRows<B>()) {
    if (!(row.models & modelBit)) continue;
    const auto fixed = static_cast<int8_t>(std::popcount(row.pattern.mask));
    const uint32_t free = ~static_cast<uint32_t>(row.pattern.mask) & 0xFFFF;
    // Every word the pattern matches: the subsets of its free bits.
    uint32_t sub = 0;
    do {
      const uint32_t op = row.pattern.match | sub;
      if (eaTakes(row.ea, op) && fixed > (*rank)[op]) {
        (*rank)[op] = fixed;
        (*table)[op] = rowHandler(row, op);
      }
      sub = (sub - free) & free;
    } while (sub != 0);
  }
  return table;
}

}  // namespace

template <class B>
const Handler* decodeTable(cpu_Model model) {
  if (model == cpu_Model::M68010) {
    static const Table* const table68010 = build<B>(cpu_Model::M68010);
    return table68010->data();
  }
  static const Table* const table68000 = build<B>(cpu_Model::M68000);
  return table68000->data();
}

template const Handler* decodeTable<FlatBus>(cpu_Model);
template const Handler* decodeTable<MmuBus>(cpu_Model);

}  // namespace m68k
