/*
 * Turns a CRF model into RIFF chunks, either as text or as binary tables. WeightLayout first walks
 * the weights, numbers each distinct observation and reserves its run of slots; both forms then
 * write every weight with the slot that IndexOf gives. The binary form also stores labels and
 * observations as key lists, each with a crit-bit tree whose leaves are positions in that list.
 * The order of labels and observations thus fixes the ids, and lists, trees and slots must agree
 * on it.
 */
#include "datakit/classifiers/crf_writer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <numeric>
#include <stdexcept>

namespace kx::datakit {
namespace {

using Strings = std::vector<std::string>;

// Rounds to the nearest 1/65536, so 2.0 becomes 131072 and 0.5 becomes 32768.
std::int32_t ToFix16(double value) { return static_cast<std::int32_t>(std::lround(value * 65536)); }

std::string WithLength(const std::string& text) { return std::to_string(text.size()) + ":" + text; }

// Numbers the observations and gives each its run of weights: unigram ones first, then bigram ones.
class WeightLayout {
 public:
  explicit WeightLayout(const Crf& model) : labels_(model.labels) {
    std::size_t next = 0;
    for (const Crf::Weight& weight : model.weights) {
      // Only the first weight of an observation claims slots. With two labels an observation in
      // 'u' takes 2, one in 'b' 4 and one in '*' 6.
      if (!offsets_.emplace(weight.observation, next).second) continue;
      observations_.push_back(weight.observation);
      next += UnigramCount(weight.observation) + BigramCount(weight.observation);
    }
  }

  const Strings& observations() const { return observations_; }

  // Finds a weight's slot. With the labels N and V and "u:runs" at offset 0, "b" starts at 2, and
  // its weight for N followed by V gets 2 + 1 + 0 + 0 * 2 = 3. The label varies fastest, then the
  // previous label.
  std::size_t IndexOf(const Crf::Weight& weight) const {
    const std::string& key = weight.observation;
    const bool unigram = weight.previous.empty();
    // This also refuses an observation that begins with none of the three characters, since both
    // counts are 0 for it.
    if ((unigram ? UnigramCount(key) : BigramCount(key)) == 0) {
      throw std::invalid_argument(key + " has no weight of this kind");
    }
    const std::size_t index = offsets_.at(key) + LabelId(weight.label);
    return unigram ? index : index + UnigramCount(key) + LabelId(weight.previous) * labels_.size();
  }

 private:
  std::size_t UnigramCount(const std::string& key) const {
    return key.starts_with('u') || key.starts_with('*') ? labels_.size() : 0;
  }
  std::size_t BigramCount(const std::string& key) const {
    return key.starts_with('b') || key.starts_with('*') ? labels_.size() * labels_.size() : 0;
  }
  std::size_t LabelId(const std::string& label) const {
    const auto found = std::ranges::find(labels_, label);
    if (found == labels_.end()) throw std::invalid_argument(label + " is no label of the model");
    return found - labels_.begin();
  }

  // Refers to the model's own list, so the model must outlive the layout.
  const Strings& labels_;
  Strings observations_;
  std::map<std::string, std::size_t> offsets_;
};

// The inner nodes of the crit-bit tree over `keys`, children before their parent.
class CritBitWriter {
 public:
  CritBitWriter(ByteWriter& out, const Strings& keys) : out_(out), keys_(keys) {}

  void Write() {
    std::vector<int> ids(keys_.size());
    std::iota(ids.begin(), ids.end(), 0);
    // Strings compare by unsigned bytes, as ByteAt reads them, so the keys of every subtree lie
    // side by side. The ids still name positions in the unsorted list.
    std::ranges::sort(ids, {}, [&](int id) -> const std::string& { return keys_[id]; });
    if (!ids.empty()) Subtree(ids);
  }

 private:
  unsigned ByteAt(int id, std::size_t position) const {
    // A key reads as zero past its end, so "run" and "runs" differ at position 3.
    return position < keys_[id].size() ? static_cast<std::uint8_t>(keys_[id][position]) : 0;
  }

  // Gives the link to the subtree over the sorted `ids`: a key's id, or minus a node's number.
  int Subtree(std::span<const int> ids) {
    if (ids.size() == 1) return ids.front();
    const std::string& first = keys_[ids.front()];
    if (first == keys_[ids.back()]) throw std::invalid_argument(first + " is listed twice");
    // In a sorted run the first and last key have the shortest common prefix of all, so the keys
    // in between agree up to this position too.
    const std::size_t position =
        std::ranges::mismatch(first, keys_[ids.back()]).in1 - first.begin();
    // The highest differing bit splits the run into keys without it, which sort first, and keys
    // with it. For "N" (0x4E) and "V" (0x56) the difference is 0x18 and the bit 0x10.
    const unsigned bit =
        std::bit_floor(ByteAt(ids.front(), position) ^ ByteAt(ids.back(), position));
    const auto split =
        std::ranges::partition_point(ids, [&](int id) { return !(ByteAt(id, position) & bit); });
    const int without_bit = Subtree({ids.begin(), split});
    const int with_bit = Subtree({split, ids.end()});
    // The bit is stored inverted within its byte: 0x10 becomes 0xEF.
    out_.I32(without_bit).I32(with_bit).U32(position).U32(~bit & 0xFF);
    // Nodes count from 1, so a node's link is always negative and cannot be confused with key id
    // 0. The root comes last.
    return -++nodes_;
  }

  ByteWriter& out_;
  const Strings& keys_;
  int nodes_ = 0;
};

// Strings that the labeller uses in place are never scrambled.
void PlainStrings(RiffWriter& riff, std::string_view id, const Strings& strings) {
  riff.Chunk(id, [&] {
    // Text and a plain zero are used because StringZ would mask both.
    for (const std::string& text : strings) riff.Text(text).U8(0);
  });
}

void WriteCommonChunks(RiffWriter& riff, const Crf& model) {
  Strings parameters;
  for (const auto& [key, value] : model.parameters)
    parameters.insert(parameters.end(), {key, value});
  if (!parameters.empty()) PlainStrings(riff, "PARA", parameters);
  if (!model.forcing_rules.empty()) {
    Strings rules{"Rule_Number: " + std::to_string(model.forcing_rules.size())};
    rules.insert(rules.end(), model.forcing_rules.begin(), model.forcing_rules.end());
    PlainStrings(riff, "RULE", rules);
  }
  if (model.sparse) riff.Chunk("SPRS", [] {});
}

void WriteTextList(RiffWriter& riff, std::string_view id, const std::string& header,
                   const Strings& items) {
  riff.Chunk(id, [&] {
    riff.StringZ(header);
    for (const std::string& item : items) riff.StringZ(WithLength(item));
  });
}

void WriteTextForm(RiffWriter& riff, const Crf& model, const WeightLayout& layout) {
  using std::to_string;
  WriteCommonChunks(riff, model);
  riff.Chunk("MODE", [&] {
    riff.StringZ("#mdl#" + to_string(model.markov) + "#" + to_string(model.weights.size()));
  });
  WriteTextList(riff, "RDER",
                "#rdr#" + to_string(model.patterns.size()) + "/0/" + to_string(model.autouni),
                model.patterns);
  WriteTextList(riff, "QRKL", "#qrk#" + to_string(model.labels.size()), model.labels);
  WriteTextList(riff, "QRKO", "#qrk#" + to_string(layout.observations().size()),
                layout.observations());
  riff.Chunk("OBSW", [&] {
    for (const Crf::Weight& weight : model.weights) {
      // The value stays in fixed point: a weight of 0.5 in slot 3 is written as "3=32768".
      riff.StringZ(to_string(layout.IndexOf(weight)) + "=" + to_string(weight.value));
    }
  });
}

void WriteBinaryForm(RiffWriter& riff, const Crf& model, const WeightLayout& layout) {
  riff.Chunk("FAST", [] {});
  WriteCommonChunks(riff, model);
  riff.Chunk("MODE", [&] { riff.U32(model.markov); });
  riff.Chunk("RDER", [&] {
    riff.U32(model.patterns.size()).U32(0).U32(model.autouni);
    for (const std::string& pattern : model.patterns) riff.StringZ(WithLength(pattern));
  });
  PlainStrings(riff, "KEYL", model.labels);
  riff.Chunk("QRKL", [&] { CritBitWriter(riff, model.labels).Write(); });
  PlainStrings(riff, "KEYO", layout.observations());
  riff.Chunk("QRKO", [&] { CritBitWriter(riff, layout.observations()).Write(); });
  riff.Chunk("OBSW", [&] {
    for (const Crf::Weight& weight : model.weights)
      riff.U32(layout.IndexOf(weight)).I32(weight.value);
  });
}

}  // namespace

void Crf::AddUnigram(const std::string& observation, const std::string& label, double weight) {
  weights.push_back({observation, "", label, ToFix16(weight)});
}

void Crf::AddBigram(const std::string& observation, const std::string& previous,
                    const std::string& label, double weight) {
  weights.push_back({observation, previous, label, ToFix16(weight)});
}

void WriteCrfChunks(RiffWriter& riff, const Crf& model) {
  const WeightLayout layout(model);
  if (model.binary) return WriteBinaryForm(riff, model, layout);
  WriteTextForm(riff, model, layout);
}

Bytes WriteCrf(const Crf& model, const RiffOptions& options) {
  RiffWriter riff("CRPH", options);
  WriteCrfChunks(riff, model);
  return riff.Finish();
}

}  // namespace kx::datakit
