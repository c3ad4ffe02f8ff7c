/*
 * Turns the chunks of a RIFF rule file into the tables of PandPRules. ReadAll first gathers the
 * chunks it knows, then runs their readers in a fixed order, because records are checked against
 * the strings, patterns and domains that earlier readers filled. The readers share one stream,
 * in_. A bad index or a short read is noted there while the reader itself goes on to return kOk,
 * and ReadAll turns the note into kBadData after each chunk. Nested lists are flattened: their
 * records go to a common table, and the owner keeps a Run into it.
 */
#include "fe/prosody/pandp/rules/table_reader.h"

namespace kx::prosody::pandp {
namespace {

// Every record of the tables has a reader of its own, which reads its fields in their order in the
// file (docs/formats/phrasing-rules.md); a list is a count and that many records of one reader.
class TableReader {
 public:
  explicit TableReader(PandPRules& rules) : rules_(rules) {}

  ErrorCode ReadAll(mrblriff_reader& riff);

 private:
  struct Chunk {
    u32 id;
    ErrorCode (TableReader::*read)();
    // Set for the chunks whose bytes the string views in the rules point into. The bytes of other
    // chunks go when ReadAll returns.
    RiffDetachedData PandPRules::*keep = nullptr;
  };
  // A block of bytes and the places in it where its entries begin.
  struct Pool {
    ByteSpan bytes;
    PackedArray<u32> offsets;
  };
  template <class T>
  using RecordReader = ErrorCode (TableReader::*)(T&);

  // The values that records are made of.

  // u32 index into the strings.
  std::string_view String() {
    const u32 index = in_.U32();
    // A bad index marks the stream as failed and gives an empty string, so callers need no check
    // of their own. Without a STRS chunk strings_ is empty and every index fails.
    return in_.Require(index < strings_.size()) ? strings_[index] : "";
  }
  // u16 integer part, u16 digits behind the point.
  FLOATSUR Number() { return {in_.U16(), in_.U16()}; }
  Operator OperatorValue() { return Operator{in_.U16()}; }
  // u16 domain, u16 pattern index, u16 flags of which the low byte counts.
  RegexItem UncheckedItem() { return {in_.U16(), in_.U16(), u8(in_.U16())}; }

  // The records.

  // An item whose domain and pattern exist, where it tests a string.
  ErrorCode ReadItem(RegexItem& item) {
    // Braced lists are evaluated from left to right, which is what keeps the reads inside
    // UncheckedItem and Number in file order.
    item = UncheckedItem();
    // An item that tests a flag never uses its domain and pattern, so these may hold anything.
    in_.Require(!item.TestsString() ||
                (item.domain < rules_.domain_count && item.regex < rules_.patterns.size()));
    return kOk;
  }
  // Three lists of items: the left, current and right contexts.
  ErrorCode ReadRule(PandPRule& rule) {
    // All three contexts append to the one table of items. With 10 items there already, lists of
    // 2, 1 and 0 items give the runs {10, 2}, {12, 1} and {13, 0}.
    for (Run* context : {&rule.left, &rule.current, &rule.right}) {
      KX_TRY(ReadRun(rules_.items, *context, &TableReader::ReadItem));
    }
    return kOk;
  }
  ErrorCode ReadString(std::string_view& text) {
    text = String();
    return kOk;
  }
  // String key, string value.
  ErrorCode ReadStringSetting(Entry<std::string_view, std::string_view>& setting) {
    setting.condition = String();
    setting.value = String();
    return kOk;
  }
  // String, number.
  ErrorCode ReadNamedNumber(NamedNumber& entry) {
    entry.condition = String();
    entry.value = Number();
    return kOk;
  }
  // String, then the rule that gives it.
  ErrorCode ReadTagRule(TagRule& rule) {
    rule.value = String();
    return ReadRule(rule.condition);
  }
  // Rule, number.
  ErrorCode ReadWeightRule(WeightRule& rule) {
    KX_TRY(ReadRule(rule.condition));
    rule.value = Number();
    return kOk;
  }
  // Rule, operator, operand.
  ErrorCode ReadWordWeightRule(Entry<PandPRule, Operation>& rule) {
    KX_TRY(ReadRule(rule.condition));
    rule.value.kind = OperatorValue();
    rule.value.operand = Number();
    return kOk;
  }
  // The rule that selects the set; a list of weight rules for the boundaries and a list of word
  // weight rules.
  ErrorCode ReadTokenRuleSet(Entry<PandPRule, TokenRuleSet>& set) {
    // The fields must be read in this order. Each nested list is finished before the next record
    // begins, so its run stays in one piece.
    KX_TRY(ReadRule(set.condition));
    KX_TRY(ReadRun(rules_.token_boundary_rules, set.value.boundary_rules,
                   &TableReader::ReadWeightRule));
    return ReadRun(rules_.token_word_weight_rules, set.value.word_weight_rules,
                   &TableReader::ReadWordWeightRule);
  }
  // String name (not used), number factor, u16 first rule, u16 end rule.
  ErrorCode ReadWeightGroup(WeightGroup& group) {
    // The name is a string index of four bytes, passed over without a check.
    in_.Skip(sizeof(u32));
    group.factor = Number();
    const u16 first = in_.U16();
    const u16 end = in_.U16();
    // The end is exclusive: 3 and 7 give {3, 4}. An end at or before the first gives an empty run.
    // The rules follow later in the chunk, so ReadPhraseWeights checks the range.
    group.rules = first < end ? Run{first, u32(end - first)} : Run{};
    return kOk;
  }
  // Item, number.
  ErrorCode ReadPosWeightRule(Entry<RegexItem, FLOATSUR>& rule) {
    KX_TRY(ReadItem(rule.condition));
    rule.value = Number();
    return kOk;
  }
  // Number of syllables, operand, operator: the operator comes last here.
  ErrorCode ReadSyllableWeightRule(Entry<FLOATSUR, Operation>& rule) {
    rule.condition = Number();
    rule.value.operand = Number();
    rule.value.kind = OperatorValue();
    return kOk;
  }

  // A count and that many records, which are added to the table.
  template <class T>
  ErrorCode ReadList(Vector<T>& table, RecordReader<T> read) {
    // Testing ok() ends the loop at the first failed record, so a large count in a short chunk
    // does not fill the table with empty records. The result is still kOk, and ReadAll reports the
    // failure.
    for (u16 count = in_.U16(); count > 0 && in_.ok(); --count) {
      T value{};
      KX_TRY((this->*read)(value));
      KX_TRY(table.Add(value));
    }
    return kOk;
  }
  // The same, with the run of the table that the records fill.
  template <class T>
  ErrorCode ReadRun(Vector<T>& table, Run& run, RecordReader<T> read) {
    // The run is right only if the record reader adds nothing to this same table. It may add to
    // others, as ReadWeightRule does to the items.
    run.first = u32(table.size());
    KX_TRY(ReadList(table, read));
    run.count = u32(table.size()) - run.first;
    return kOk;
  }
  // A chunk that is one list.
  template <auto kTable, auto kRead>
  ErrorCode ReadTable() {
    // Table and reader are template arguments, so that each pair makes a function without
    // parameters, which fits Chunk::read.
    return ReadList(rules_.*kTable, kRead);
  }

  Pool ReadPool();
  ErrorCode ReadTexts(Vector<std::string_view>& texts);
  ErrorCode ReadMap(Vector<MapEntry>& map);

  ErrorCode ReadStrings() { return ReadTexts(strings_); }
  ErrorCode ReadRegexSources() { return ReadTexts(rules_.regex_sources); }
  ErrorCode ReadCompoundRules() { return ReadMap(rules_.compound_rules); }
  ErrorCode ReadPatterns();
  ErrorCode ReadDomains();
  ErrorCode ReadConfiguration();
  ErrorCode ReadTokenTags();
  ErrorCode ReadTokenRules();
  ErrorCode ReadPhraseWeights();
  ErrorCode ReadProminence();
  ErrorCode ReadTreeDefinitions();
  ErrorCode ReadPhraseTypes();

  PandPRules& rules_;
  // Stands in the chunk that ReadAll is at, and remembers a failure until ReadAll asks for it.
  ByteReader in_;
  // Needed only while reading: records copy the views, and string_pool keeps the bytes.
  Vector<std::string_view> strings_{rules_.heap};
};

ErrorCode TableReader::ReadAll(mrblriff_reader& riff) {
  // What others refer to comes first, whatever the order in the file.
  static constexpr Chunk kChunks[] = {
      {FourCC("STRS"), &TableReader::ReadStrings, &PandPRules::string_pool},
      {FourCC("REST"), &TableReader::ReadRegexSources, &PandPRules::regex_source_pool},
      {FourCC("REGX"), &TableReader::ReadPatterns},
      {FourCC("DEFM"), &TableReader::ReadDomains},
      {FourCC("CFIG"), &TableReader::ReadConfiguration},
      {FourCC("STSE"),
       &TableReader::ReadTable<&PandPRules::string_settings, &TableReader::ReadStringSetting>},
      {FourCC("NUMS"),
       &TableReader::ReadTable<&PandPRules::numeric_settings, &TableReader::ReadNamedNumber>},
      {FourCC("PAUD"),
       &TableReader::ReadTable<&PandPRules::pause_domains, &TableReader::ReadNamedNumber>},
      {FourCC("RTAG"),
       &TableReader::ReadTable<&PandPRules::retagging_rules, &TableReader::ReadTagRule>},
      {FourCC("STAG"),
       &TableReader::ReadTable<&PandPRules::subtagging_rules, &TableReader::ReadTagRule>},
      {FourCC("TPOS"),
       &TableReader::ReadTable<&PandPRules::token_pos_rules, &TableReader::ReadTagRule>},
      {FourCC("GENR"),
       &TableReader::ReadTable<&PandPRules::general_rules, &TableReader::ReadWeightRule>},
      {FourCC("TDEF"), &TableReader::ReadTokenTags},
      {FourCC("TOKR"), &TableReader::ReadTokenRules},
      {FourCC("PWGT"), &TableReader::ReadPhraseWeights},
      {FourCC("PROM"), &TableReader::ReadProminence},
      {FourCC("MSDF"), &TableReader::ReadTreeDefinitions},
      {FourCC("PHRT"), &TableReader::ReadPhraseTypes},
      {FourCC("CMPD"), &TableReader::ReadCompoundRules}};

  // Runs parallel to kChunks; an entry stays empty when the file lacks that chunk.
  std::array<std::optional<RiffDetachedData>, std::size(kChunks)> found;
  KX_TRY(riff.ForEachChunk([&](const RiffChunk& chunk) {
    for (size_t i = 0; i < found.size(); ++i) {
      // If an id occurs twice, the later chunk replaces the earlier one. Unknown ids are passed
      // over.
      if (kChunks[i].id == chunk.id) return riff.DetachChunkData(found[i].emplace());
    }
    return kOk;
  }));

  // Fresh rules start with two domains and POS at 1. A file without DEFM gets a single domain
  // instead, which all the core names share at index 0.
  rules_.domain_count = 1;
  rules_.core = {};
  for (size_t i = 0; i < found.size(); ++i) {
    // A missing chunk is no error; its tables stay as they were.
    if (!found[i]) continue;
    in_ = found[i]->reader();
    KX_TRY((this->*kChunks[i].read)());
    // On failure the rules are left partly filled.
    if (!in_.ok()) return kPhrasingModule.Error(Reason::kBadData);
    // The views into these bytes exist already, so the move must leave the bytes where they are.
    if (kChunks[i].keep != nullptr) rules_.*kChunks[i].keep = std::move(*found[i]);
  }
  return kOk;
}

TableReader::Pool TableReader::ReadPool() {
  const u32 size = in_.U32();
  // A block that is not empty has a second u32 in front, which tells how many bytes to skip before
  // it begins. An empty block has no such field.
  if (size > 0) in_.Skip(in_.U32());
  const ByteSpan bytes = in_.Bytes(size);
  return {bytes, in_.Array<u32>(in_.U16())};
}

ErrorCode TableReader::ReadTexts(Vector<std::string_view>& texts) {
  const Pool pool = ReadPool();
  KX_TRY(texts.Reserve(pool.offsets.size()));
  for (const u32 offset : pool.offsets) {
    // Each text gets a reader of its own, as offsets may come in any order. Its failure has to be
    // handed on to in_, or ReadAll would not see it.
    ByteReader text = ByteReader(pool.bytes).At(offset);
    KX_TRY(texts.Add(text.CString()));
    in_.Require(text.ok());
  }
  return kOk;
}

ErrorCode TableReader::ReadPatterns() {
  const Pool pool = ReadPool();
  // Items refer to patterns by index, so pattern i must land in slot i.
  KX_TRY(rules_.patterns.Resize(pool.offsets.size()));
  for (size_t i = 0; i < pool.offsets.size(); ++i) {
    KX_TRY(rules_.regex.LoadAt(pool.bytes, pool.offsets[i], rules_.patterns[i]));
  }
  return kOk;
}

ErrorCode TableReader::ReadMap(Vector<MapEntry>& map) {
  // The types of all entries stand together in front of the entries, so they are taken as a whole
  // before the first key is read.
  for (const u16 type : in_.Array<u16>(in_.U16())) {
    MapKey key;
    if (type == kPatternEntry) {
      key.pattern = UncheckedItem();
      // Only the pattern is checked here, since most maps ignore the domain; ReadTokenTags checks
      // it for the map that does not.
      in_.Require(key.pattern->regex < rules_.patterns.size());
    } else {
      key.literal = String();
    }
    KX_TRY(map.Add({key, String()}));
  }
  return kOk;
}

ErrorCode TableReader::ReadDomains() {
  static constexpr std::pair<std::string_view, size_t CoreDomains::*> kCoreNames[] = {
      {"ORT", &CoreDomains::ort},
      {"POS", &CoreDomains::pos},
      {"TOK", &CoreDomains::tok},
      {"TOKT", &CoreDomains::tokt},
      {"PHR", &CoreDomains::phr}};
  const u16 count = in_.U16();
  const u16 core_count = in_.U16();
  in_.Require(core_count <= count);
  for (size_t i = 0; i < count && in_.ok(); ++i) {
    Domain domain;
    // Only the domains behind the core ones have a source key, and it comes before the name. With
    // counts 5 and 3, domains 3 and 4 have one.
    if (i >= core_count) domain.source_key = String();
    domain.name = String();
    for (const auto& [name, index] : kCoreNames) {
      // A marker domain that happens to be called POS does not take the role of the core domain.
      if (i < core_count && domain.name == name) rules_.core.*index = i;
    }
    KX_TRY(rules_.domains.Add(domain));
    // Counts along with the table. A count of 0 leaves the 1 set by ReadAll, so that the number of
    // domains is never 0.
    rules_.domain_count = i + 1;
  }
  return kOk;
}

ErrorCode TableReader::ReadConfiguration() {
  for (u16& word : rules_.configuration) word = in_.U16();
  return kOk;
}

// The one map whose patterns test a domain.
ErrorCode TableReader::ReadTokenTags() {
  KX_TRY(ReadMap(rules_.token_tags));
  for (const auto& [key, tag] : rules_.token_tags) {
    in_.Require(!key.pattern || key.pattern->domain < rules_.domain_count);
  }
  return kOk;
}

ErrorCode TableReader::ReadTokenRules() {
  // This weight is a single u16, not the two that Number() reads.
  rules_.token_end_weight = {in_.U16()};
  return ReadList(rules_.token_rule_sets, &TableReader::ReadTokenRuleSet);
}

ErrorCode TableReader::ReadPhraseWeights() {
  KX_TRY(ReadList(rules_.weight_groups, &TableReader::ReadWeightGroup));
  KX_TRY(ReadList(rules_.group_weight_rules, &TableReader::ReadWeightRule));
  for (const WeightGroup& group : rules_.weight_groups) {
    // Possible only now that both lists are read. A group with rules 3 to 7 needs a table of at
    // least 7; an empty run always passes.
    in_.Require(group.rules.first + group.rules.count <= rules_.group_weight_rules.size());
  }
  rules_.pos_weight_factor = Number();
  KX_TRY(ReadList(rules_.pos_weight_rules, &TableReader::ReadPosWeightRule));
  rules_.syllable_weight_factor = Number();
  return ReadList(rules_.syllable_weight_rules, &TableReader::ReadSyllableWeightRule);
}

ErrorCode TableReader::ReadProminence() {
  KX_TRY(ReadList(rules_.accentable_pos, &TableReader::ReadString));
  return ReadList(rules_.stress_shift_rules, &TableReader::ReadRule);
}

ErrorCode TableReader::ReadTreeDefinitions() {
  // Any value but 1 leaves the tree off.
  rules_.use_tree = in_.U16() == 1;
  KX_TRY(ReadMap(rules_.selected_nodes));
  KX_TRY(ReadMap(rules_.primitive_nodes));
  return ReadMap(rules_.node_chunks);
}

ErrorCode TableReader::ReadPhraseTypes() {
  // All the names come first and then one list of rules for each type in the same order, hence two
  // loops.
  for (u16 count = in_.U16(); count > 0 && in_.ok(); --count) {
    KX_TRY(rules_.phrase_types.Add({{}, String()}));
  }
  for (auto& type : rules_.phrase_types)
    KX_TRY(ReadRun(rules_.phrase_type_rules, type.condition, &TableReader::ReadRule));
  return kOk;
}

}  // namespace

ErrorCode ReadTables(mrblriff_reader& riff, PandPRules& rules) {
  return TableReader(rules).ReadAll(riff);
}

}  // namespace kx::prosody::pandp
