/*
 * Encodes a PandPFile into named chunks and joins them into a RIFF file. The Put overloads
 * serialise the tables into one shared buffer, and Chunk cuts that buffer off under an id. Strings
 * and patterns are not written in place: the first use of a text adds it to a pool, and the tables
 * hold its index. The pools are therefore complete only after every table has been encoded, which
 * is why their chunks are produced last.
 */
#include "datakit/prosody/pandp_writer.h"

#include <algorithm>
#include <stdexcept>

#include "datakit/pattern_writer.h"

namespace kx::datakit {
namespace {

using File = PandPFile;
using Texts = std::vector<std::string>;

// Equal texts share one index. New ones go at the end, so indexes already written stay valid.
size_t IndexIn(Texts& texts, const std::string& text) {
  const size_t index = std::find(texts.begin(), texts.end(), text) - texts.begin();
  if (index == texts.size()) texts.push_back(text);
  return index;
}

Bytes Terminated(const std::string& text) { return ByteWriter().StringZ(text).Take(); }

// Each Put overload writes one value of its type into the current chunk.
class Encoder {
 public:
  explicit Encoder(const File& file) : file_(file), domains_(file.domains) {
    // Marker names continue the numbering of the plain domains: after the five default ones, the
    // first marker has index 5.
    for (const auto& [key, name] : file.marker_domains) domains_.push_back(name);
  }

  PandPChunks Encode() {
    Chunk("CFIG", 0, 0, 0);
    Chunk("STSE", file_.string_settings);
    Chunk("NUMS", file_.numeric_settings);
    Chunk("PAUD", file_.pause_domains);
    Chunk("RTAG", file_.retagging_rules);
    Chunk("STAG", file_.subtagging_rules);
    Chunk("TPOS", file_.token_pos_rules);
    Chunk("TDEF", file_.token_tags);
    Chunk("GENR", file_.general_rules);
    Chunk("TOKR", file_.token_end_weight, file_.token_rule_sets);
    Chunk("PROM", file_.accentable_pos, file_.stress_shift_rules);
    Chunk("MSDF", int{file_.use_tree}, file_.selected_nodes, file_.primitive_nodes,
          file_.node_chunks);
    Chunk("CMPD", file_.compound_rules);
    DomainChunk();
    WeightChunk();
    PhraseTypeChunk();
    // Both chunks come from the same list in the same order, so one pattern index finds the stored
    // form in REGX and the source text in REST. A table encoded after this point could add texts
    // that the pools lack.
    PoolChunk("REGX", patterns_, [](const std::string& source) { return StoredPattern(source); });
    PoolChunk("REST", patterns_, Terminated);
    PoolChunk("STRS", strings_, Terminated);
    return std::move(chunks_);
  }

 private:
  // Ends the current chunk with these values.
  void Chunk(const char* id, const auto&... values) {
    (Put(values), ...);
    // Whatever was put into out_ by hand before the call becomes the front of this chunk. Take has
    // to leave the buffer empty for the next one.
    chunks_.emplace_back(id, out_.Take());
  }

  void DomainChunk() {
    // This count includes the marker domains, while the list that follows writes its own count of
    // the plain ones.
    out_.U16(domains_.size());
    Put(file_.domains);
    for (const auto& domain : file_.marker_domains) Put(domain);
    Chunk("DEFM");
  }

  void WeightChunk() {
    File::Table<File::Rule, File::Number> rules;
    out_.U16(file_.weight_groups.size());
    for (const File::WeightGroup& group : file_.weight_groups) {
      Put(group.name);
      Put(group.factor);
      // Each group stores a half-open range of the joined rule list, so groups of 2 and 3 rules
      // get 0, 2 and 2, 5. The list itself follows the last group.
      out_.U16(rules.size()).U16(rules.size() + group.rules.size());
      rules.insert(rules.end(), group.rules.begin(), group.rules.end());
    }
    Chunk("PWGT", rules, file_.pos_weight_factor, file_.pos_weight_rules,
          file_.syllable_weight_factor, file_.syllable_weight_rules);
  }

  void PhraseTypeChunk() {
    out_.U16(file_.phrase_types.size());
    // All names come first and then all rule lists in the same order, so the position links a name
    // to its rules.
    for (const auto& [name, rules] : file_.phrase_types) Put(name);
    for (const auto& [name, rules] : file_.phrase_types) Put(rules);
    Chunk("PHRT");
  }

  void PoolChunk(const char* id, const Texts& texts, Bytes (*encode)(const std::string&)) {
    ByteWriter pool;
    std::vector<size_t> offsets;
    for (const std::string& text : texts) {
      offsets.push_back(pool.size());
      pool.Append(encode(text));
    }
    // An empty pool has neither the zero word nor any bytes after its size. The terminated strings
    // "NN" and "VB" give size 6 and offsets 0 and 3.
    out_.U32(pool.size());
    if (pool.size() > 0) out_.U32(0).Append(pool.bytes());
    out_.U16(offsets.size()).Array<std::uint32_t>(offsets);
    Chunk(id);
  }

  size_t DomainIndex(const std::string& name) const {
    const auto found = std::find(domains_.begin(), domains_.end(), name);
    if (found != domains_.end()) return found - domains_.begin();
    // An empty name stands for an item that tests a flag instead of a domain, so it gets index 0
    // where another unknown name throws.
    if (!name.empty()) throw std::invalid_argument("unknown domain " + name);
    return 0;
  }

  void Put(int number) { out_.U16(number); }
  void Put(File::Number number) { out_.U16(number.integer).U16(number.fraction); }
  void Put(const std::string& text) { out_.U32(IndexIn(strings_, text)); }
  void Put(const File::Item& item) {
    out_.U16(DomainIndex(item.domain)).U16(IndexIn(patterns_, item.pattern)).U16(item.flags);
  }
  void Put(const File::Rule& rule) {
    for (const auto* context : {&rule.left, &rule.current, &rule.right}) Put(*context);
  }
  void Put(const File::Operation& operation) {
    Put(int(operation.kind));
    Put(operation.operand);
  }
  // Here the operand precedes the kind, the reverse of a plain Operation. Being no template, this
  // overload wins over the general one for pairs.
  void Put(const std::pair<File::Number, File::Operation>& syllable_rule) {
    Put(syllable_rule.first);
    Put(syllable_rule.second.operand);
    Put(int(syllable_rule.second.kind));
  }
  void Put(const File::TokenRuleSet& set) {
    Put(set.selection);
    Put(set.boundary_rules);
    Put(set.word_weight_rules);
  }
  void Put(const std::vector<File::MapEntry>& map) {
    out_.U16(map.size());
    // The kinds of all entries are written before the first key, because the kind decides whether
    // a key is a string index or a whole item.
    for (const auto& entry : map) out_.U16(entry.is_pattern ? prosody::pandp::kPatternEntry : 0);
    for (const auto& entry : map) {
      entry.is_pattern ? Put(File::Item{entry.domain, entry.key}) : Put(entry.key);
      Put(entry.value);
    }
  }
  template <class First, class Second>
  void Put(const std::pair<First, Second>& pair) {
    Put(pair.first);
    Put(pair.second);
  }
  template <class T>
  void Put(const std::vector<T>& list) {
    out_.U16(list.size());
    for (const T& element : list) Put(element);
  }

  const File& file_;
  Texts domains_;
  Texts strings_;
  Texts patterns_;
  ByteWriter out_;
  PandPChunks chunks_;
};

}  // namespace

PandPChunks EncodePandP(const PandPFile& file) { return Encoder(file).Encode(); }

Bytes WritePandP(const PandPChunks& chunks) {
  RiffWriter riff("PANP");
  for (const auto& [id, data] : chunks) riff.Chunk(id, data);
  return riff.Finish();
}

}  // namespace kx::datakit
