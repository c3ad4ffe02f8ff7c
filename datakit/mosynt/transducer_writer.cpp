#include "datakit/mosynt/transducer_writer.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

#include "datakit/riff_writer.h"

namespace kx::datakit {
namespace {

// The indexes of the items in bucket order, and the bounds of the buckets.
template <class Item, class Key>
std::pair<std::vector<std::size_t>, std::vector<int>> Buckets(const std::vector<Item>& items,
                                                              int buckets, Key key) {
  if (buckets < 1) throw std::invalid_argument("a hash table needs a bucket");
  std::vector<std::size_t> order(items.size());
  std::iota(order.begin(), order.end(), 0);
  const auto bucket = [&](std::size_t index) { return key(items[index]) % buckets; };
  std::ranges::stable_sort(order, {}, bucket);
  std::vector<int> bounds(buckets + 1, 0);
  for (std::size_t index : order) ++bounds[bucket(index) + 1];
  std::partial_sum(bounds.begin(), bounds.end(), bounds.begin());
  return {order, bounds};
}

void WriteTransducer(RiffWriter& riff, const Transducer& fst) {
  const auto [order, bounds] =
      Buckets(fst.pairs, fst.buckets, [](const Transducer::Pair& pair) { return pair.input; });
  riff.U32(fst.buckets);
  for (const int bound : bounds) riff.U32(bound);
  riff.U32(fst.pairs.size());
  for (const std::size_t index : order) {
    riff.U16(fst.pairs[index].input).U16(fst.pairs[index].output).U16(index + 1);
  }
  if (fst.pairs.size() % 2 != 0) riff.U16(0);
  const std::size_t columns = fst.pairs.size();
  riff.U32(columns).U32(columns * fst.next.size());
  for (const std::vector<int>& row : fst.next) {
    for (std::size_t column = 0; column < columns; ++column) {
      riff.I16(column < row.size() ? row[column] : 0);
    }
  }
  if (columns * fst.next.size() % 2 != 0) riff.U16(0);
  riff.U32(fst.mode);
}

template <class Entry, class Key, class Write>
void WriteHashTable(RiffWriter& riff, const std::vector<Entry>& entries, int buckets, Key key,
                    Write write) {
  const auto buckets_of = Buckets(entries, buckets, key);
  const std::vector<std::size_t>& order = buckets_of.first;
  const std::vector<int>& bounds = buckets_of.second;
  riff.Chunk("THTB", [&] {
    riff.Chunk("THTD", [&] { riff.U32(buckets).U32(0); });
    riff.Chunk("THTS", [&] {
      for (const int bound : bounds) riff.I32(bound);
    });
    riff.Chunk("THTE", [&] {
      for (const std::size_t index : order) write(entries[index]);
    });
  });
}

}  // namespace

AnalyserFile WriteTransducers(const std::vector<TransducerSequence>& sequences) {
  RiffWriter riff("FSTS");
  riff.Chunk("FSTS", [&] {
    riff.U32(sequences.size());
    for (const TransducerSequence& sequence : sequences) riff.U32(sequence.id);
    for (const TransducerSequence& sequence : sequences) {
      riff.U32(sequence.transducers.size());
      for (const Transducer& fst : sequence.transducers) WriteTransducer(riff, fst);
    }
  });
  return {"fsts", riff.Finish()};
}

AnalyserFile WriteWordGrammar(const WordGrammar& grammar) {
  using Transition = WordGrammar::Transition;
  using Epsilon = WordGrammar::Epsilon;
  const auto check = [](int key) {
    if (key < 0) throw std::invalid_argument("labels and states are not negative");
    return key;
  };
  RiffWriter riff("WGRM");
  riff.Chunk("NFAG", [&] {
    riff.Chunk("NFAS", [&] { riff.U32(grammar.start).U32(grammar.final); });
    WriteHashTable(
        riff, grammar.transitions, grammar.buckets,
        [&](const Transition& transition) { return check(transition.label); },
        [&](const Transition& transition) {
          riff.I32(transition.from).I32(transition.to).I32(transition.label).I32(transition.cost);
        });
    WriteHashTable(
        riff, grammar.epsilons, grammar.buckets,
        [&](const Epsilon& epsilon) { return check(epsilon.from); },
        [&](const Epsilon& epsilon) {
          riff.I32(epsilon.from).I32(epsilon.to).I32(0).I32(epsilon.cost);
        });
  });
  return {"wgram", riff.Finish()};
}

}  // namespace kx::datakit
