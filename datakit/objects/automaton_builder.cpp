// From a key set to the smallest automaton that accepts it, and from that to a hash table's bits.
#include "datakit/objects/compact_store.h"
#include "datakit/objects/huffman_builder.h"
#include "objects/compact/hash_table.h"

namespace kx::datakit {
namespace {

using Table = ooc::EHashTableFSM;
using Writer = ooc::BinBlockStreamWriter;

constexpr u16 kEnd = 0;
constexpr u32 kExplicitLink = 0;
// A direct link is counted as this plus its target's place, until addresses are known.
constexpr u32 kDirectLinkBase = 256;

struct Arc {
  u16 symbol;
  u32 target;  // a state; meaningless for END and inside a chain
  u32 keys;
  auto operator<=>(const Arc&) const = default;
};

struct State {
  bool is_chain;
  std::vector<Arc> arcs;
  auto operator<=>(const State&) const = default;

  bool HasLink(const Arc& arc) const {
    return arc.symbol != kEnd && (!is_chain || &arc == &arcs.back());
  }
};

// States that lead to the same keys are shared. Records are numbered depth first, so that a state's
// first successor tends to follow it.
class Automaton {
 public:
  explicit Automaton(const std::set<SymbolKey>& key_set) {
    const std::vector<SymbolKey> keys(key_set.begin(), key_set.end());
    first_arcs = Branch(keys, 0);
    places.assign(states_.size(), kUnplaced);
    for (const Arc& arc : first_arcs) {
      if (arc.symbol != kEnd) Place(arc.target);
    }
  }

  std::vector<Arc> first_arcs;
  std::vector<State> records;
  std::vector<u32> places;  // of each state among the records

 private:
  static constexpr u32 kUnplaced = ~u32{0};
  using Keys = std::span<const SymbolKey>;

  static u16 SymbolAt(const SymbolKey& key, size_t depth) {
    return depth < key.size() ? key[depth] : kEnd;
  }

  std::vector<Arc> Branch(Keys keys, size_t depth) {
    std::vector<Arc> arcs;
    while (!keys.empty()) {
      const u16 symbol = SymbolAt(keys[0], depth);
      u32 count = 1;
      while (count < keys.size() && SymbolAt(keys[count], depth) == symbol) ++count;
      arcs.push_back({symbol, symbol == kEnd ? 0 : StateOf(keys.first(count), depth + 1), count});
      keys = keys.subspan(count);
    }
    return arcs;
  }

  u32 StateOf(Keys keys, size_t depth) {
    State state{true};
    while (SymbolAt(keys.front(), depth) == SymbolAt(keys.back(), depth) &&
           (state.arcs.empty() || state.arcs.back().symbol != kEnd)) {
      state.arcs.push_back({SymbolAt(keys.front(), depth++)});
    }
    if (state.arcs.empty()) {
      state = {false, Branch(keys, depth)};
    } else if (state.arcs.back().symbol != kEnd) {
      state.arcs.back().target = StateOf(keys, depth);
    }
    const auto [known, is_new] = numbers_.emplace(state, states_.size());
    if (is_new) states_.push_back(state);
    return known->second;
  }

  void Place(u32 number) {
    if (places[number] != kUnplaced) return;
    places[number] = records.size();
    const State& state = states_[number];
    records.push_back(state);
    for (const Arc& arc : state.arcs) {
      if (state.HasLink(arc)) Place(arc.target);
    }
  }

  std::vector<State> states_;
  std::map<State, u32> numbers_;
};

class TableEncoder {
 public:
  TableEncoder(const std::set<SymbolKey>& keys, AutomatonLayout layout)
      : automaton_(keys), layout_(layout), addresses_(automaton_.records.size()) {
    for (const State& state : automaton_.records) {
      if (!state.is_chain) chain_base_ = std::max<u32>(chain_base_, state.arcs.size() + 1);
    }
    ChooseDirectLinks();
    MakeCodes();
    // No code's length depends on an address, so a second pass writes the addresses of the first.
    do {
      ++address_width_;
      Encode();
    } while (std::bit_width(bits_.size() >> layout_.address_shift) > address_width_);
    Encode();
  }

  ooc::Status Write(Writer& writer) const {
    KX_TRY(writer.AddNestedStream(Table::kFirstNodeSection, ooc::EHashTableFirstNode::kSectionCount,
                                  [&](Writer& nested) { return WriteFirstNode(nested); }));
    KX_TRY(writer.AddSection(Table::kStatesSection, ooc::kVersion1, bits_.bytes()));
    for (size_t field = 0; field < Table::kFieldCount; ++field) {
      KX_TRY(writer.AddNestedStream(
          Table::kDecoderSections[field], ooc::EHuffman::kSectionCount, [&](Writer& nested) {
            if (field != Table::kLink) return codes_[field].Write(nested);
            return codes_[field].Write(
                nested,
                [&](u32 link) {
                  return link < kDirectLinkBase ? link : LinkAddress(link - kDirectLinkBase);
                },
                address_width_);
          }));
    }
    const ooc::FSMConstants constants{
        u16(chain_base_), layout_.address_shift, 0, kEnd, layout_.largest_relative_link,
        StartAddress()};
    return writer.AddSection(Table::kConstantsSection, ooc::kVersion1, constants.GetBuffer());
  }

 private:
  // Every address must be larger than any relative link.
  u32 StartAddress() const { return (layout_.largest_relative_link + 1u) << layout_.address_shift; }
  u32 LinkAddress(u32 place) const { return addresses_[place] >> layout_.address_shift; }

  u32 LinkCode(u32 from, u32 to) const {
    if (to > from && to - from <= layout_.largest_relative_link) return to - from;
    return direct_.contains(to) ? kDirectLinkBase + to : kExplicitLink;
  }

  // Calls `visit(field, value, place of a link's target)` for the fields of one record.
  template <class Visit>
  void ForEachField(u32 place, Visit visit) const {
    const State& state = automaton_.records[place];
    visit(Table::kType, state.arcs.size() + (state.is_chain ? chain_base_ : 0), 0);
    for (const Arc& arc : state.arcs) {
      if (state.is_chain || &arc == &state.arcs.front()) {
        visit(Table::kSymbol, arc.symbol, 0);
      } else {
        visit(Table::kSymbolOffset, arc.symbol - (&arc - 1)->symbol, 0);
      }
      if (!state.HasLink(arc)) continue;
      const u32 target = automaton_.places[arc.target];
      visit(Table::kLink, LinkCode(place, target), target);
      if (!state.is_chain) visit(Table::kCount, arc.keys, 0);
    }
  }

  void ChooseDirectLinks() {
    std::map<u32, u32> uses;
    for (u32 place = 0; place < addresses_.size(); ++place) {
      ForEachField(place, [&](Table::Field field, u32 value, u32 target) {
        if (field == Table::kLink && value == kExplicitLink) ++uses[target];
      });
    }
    std::multimap<u32, u32, std::greater<>> most_wanted;
    for (const auto& [target, count] : uses) most_wanted.emplace(count, target);
    for (const auto& [count, target] : most_wanted) {
      if (count > 1 && direct_.size() < layout_.direct_links) direct_.insert(target);
    }
  }

  void MakeCodes() {
    std::array<HuffmanCode::Frequencies, Table::kFieldCount> frequencies;
    for (u32 place = 0; place < addresses_.size(); ++place) {
      ForEachField(place, [&](Table::Field field, u32 value, u32) { ++frequencies[field][value]; });
    }
    for (const auto& counted : frequencies) codes_.emplace_back(counted);
  }

  void Encode() {
    // While the width is being found, an address may not fit.
    const u64 address_mask = (u64{1} << address_width_) - 1;
    bits_ = {};
    bits_.PackU32(0, StartAddress());
    for (u32 place = 0; place < addresses_.size(); ++place) {
      addresses_[place] = bits_.size();
      ForEachField(place, [&](Table::Field field, u32 value, u32 target) {
        codes_[field].Put(value, bits_);
        if (field == Table::kLink && value == kExplicitLink)
          bits_.PackU32(LinkAddress(target) & address_mask, address_width_);
      });
      bits_.AlignTo(1 << layout_.address_shift);
    }
  }

  ooc::Status WriteFirstNode(Writer& writer) const {
    const std::vector<Arc>& arcs = automaton_.first_arcs;
    const bool wide =
        std::any_of(arcs.begin(), arcs.end(), [](const Arc& arc) { return arc.keys > 0xffff; });
    ByteWriter symbols, states, counts;
    for (const Arc& arc : arcs) {
      const u32 place = arc.symbol != kEnd ? automaton_.places[arc.target] : 0;
      const bool relative = arc.symbol == kEnd || place < layout_.largest_relative_link;
      symbols.U16(arc.symbol);
      states.U32(relative ? place + 1 : addresses_[place]);
      wide ? counts.U32(arc.keys) : counts.U16(arc.keys);
    }
    using FirstNode = ooc::EHashTableFirstNode;
    KX_TRY(writer.AddSection(FirstNode::kSymbolsSection, ooc::kVersion1, symbols.bytes()));
    KX_TRY(writer.AddSection(FirstNode::kStatesSection, ooc::kVersion1, states.bytes()));
    return writer.AddSection(FirstNode::kCountsSection, ooc::kVersion1, counts.bytes());
  }

  Automaton automaton_;
  AutomatonLayout layout_;
  u32 chain_base_ = 1;
  std::set<u32> direct_;
  std::vector<HuffmanCode> codes_;
  std::vector<u32> addresses_;
  u32 address_width_ = 0;
  BitWriter bits_;
};

}  // namespace

ooc::Status AddHashTable(Writer& writer, const std::set<SymbolKey>& keys, AutomatonLayout layout) {
  return TableEncoder(keys, layout).Write(writer);
}

}  // namespace kx::datakit
