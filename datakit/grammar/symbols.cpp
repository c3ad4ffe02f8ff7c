/*
 * Keeps the names a grammar declares and the tables behind them. Each declaration appends rows to
 * a table and then calls Define with the table's new size, so numbers start at 1 while rows are
 * indexed from 0. Classes, pairs and variables are numbered separately but share one map of names,
 * so a name can be used only once among them. A name must be declared before Find can resolve it,
 * and WriteTables writes the collected rows in a fixed order.
 */
#include "datakit/grammar/symbols.h"

#include <algorithm>

#include "fe/core/depes/bytecode.h"

namespace kx::datakit::grammar {
namespace {

// The interpreter searches the code for the ops that close lists and groups, so no row or variable
// gets the value of one: those entries stay unused.
template <typename Entry>
void SkipReservedNumbers(std::vector<Entry>& table, std::size_t needed) {
  // The next number is size() + 1. If kList were 10 and kRepeatList 12, a table of 9 would grow to
  // 12 and the next entry would be 13. Growing by the entries needed keeps pairs on even indexes.
  while (table.size() + needed >= depes::kList && table.size() < depes::kRepeatList) {
    table.resize(table.size() + needed);
  }
}

std::string ReadRow(Line& line) {
  std::string row;
  do {
    row += line.String();
  } while (line.AtString());
  if (row.size() >= depes::kFeatureRowBytes) Fail("a class holds at most 255 bytes");
  return row;
}

// For each character's byte offset in `row`, the offset of its partner.
std::string PartnerOffsets(const std::string& row, const std::string& partner_row) {
  // Both rows need equally many characters, which DeclarePair checks. Every byte of a character
  // gets its partner's offset: the row "aéb" with the partner "àxy" gives 0, 2, 2, 3.
  const std::vector<std::string> partners = Characters(partner_row);
  std::string offsets;
  std::size_t index = 0;
  std::size_t offset = 0;
  for (const std::string& character : Characters(row)) {
    offsets.append(character.size(), static_cast<char>(offset));
    offset += partners[index++].size();
  }
  return offsets;
}

}  // namespace

void Symbols::DeclareLayers(Line& line) {
  // Replaces the single unnamed layer that exists by default. A leading count makes unnamed
  // layers, so "2 tone" makes three and gives tone the number 3.
  layers_.assign(line.AtNumber() ? line.Number() : 0, "");
  while (line.AtName()) layers_.push_back(line.Name());
}

void Symbols::DeclareClass(Line& line) {
  const std::string name = line.Name();
  SkipReservedNumbers(classes_, 1);
  classes_.push_back(ReadRow(line));
  Define(name, Symbol::kClass, classes_.size());
}

void Symbols::DeclarePair(Line& line) {
  SkipReservedNumbers(paired_, 2);
  for (int side = 0; side < 2; ++side) {
    const std::string name = line.Name();
    paired_.push_back(ReadRow(line));
    Define(name, Symbol::kPaired, paired_.size());
  }
  if (Characters(paired_.back()).size() != Characters(paired_[paired_.size() - 2]).size()) {
    Fail("the classes of a pair differ in length");
  }
}

void Symbols::DeclareVariable(Line& line) {
  const std::string name = line.Name();
  Domain domain;
  if (line.Accept("in")) {
    const Symbol set = Find(line.Name());
    if (set.kind == Symbol::kVariable) Fail("the domain of a variable is a class");
    domain.kind = set.kind == Symbol::kClass ? depes::kDomainClass : depes::kDomainPaired;
    // The domain holds the row's index from 0, not the symbol's number.
    domain.row = static_cast<std::uint8_t>(set.number - 1);
  }
  SkipReservedNumbers(domains_, 1);
  domains_.push_back(domain);
  Define(name, Symbol::kVariable, domains_.size());
}

void Symbols::Define(const std::string& name, Symbol::Kind kind, std::size_t number) {
  if (!std::in_range<std::uint8_t>(number)) Fail("there is no room for " + name);
  const Symbol symbol{kind, static_cast<std::uint8_t>(number)};
  if (!symbols_.emplace(name, symbol).second) Fail(name + " is declared twice");
}

Symbol Symbols::Find(const std::string& name) const {
  const auto found = symbols_.find(name);
  if (found == symbols_.end()) Fail(name + " is not declared");
  return found->second;
}

std::uint8_t Symbols::ReadLayer(Line& line) const {
  // An unknown name gives layers_.size(), which the check below rejects together with an index
  // that is too large.
  const std::size_t index =
      line.AtNumber() ? line.Number() : std::ranges::find(layers_, line.Name()) - layers_.begin();
  if (index >= layers_.size()) Fail("there is no such layer");
  return static_cast<std::uint8_t>(index + 1);
}

void Symbols::WriteTables(ByteWriter& out) const {
  for (const std::string& row : classes_) out.Field(row, depes::kFeatureRowBytes);
  for (const std::string& row : paired_) out.Field(row, depes::kFeatureRowBytes);
  // Partners lie side by side from an even index, so row ^ 1 swaps 0 with 1 and 2 with 3.
  for (std::size_t row = 0; row < paired_.size(); ++row) {
    out.Field(PartnerOffsets(paired_[row], paired_[row ^ 1]), depes::kFeatureRowBytes);
  }
  for (const Domain& domain : domains_) out.U8(domain.kind).U8(domain.row);
}

}  // namespace kx::datakit::grammar
