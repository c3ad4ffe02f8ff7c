#include "fe/prosody/pandp/rules/table_reader.h"

namespace kx::prosody::pandp {
namespace {

// Each Read overload reads one value of its type from the current chunk.
class TableReader {
 public:
  explicit TableReader(PandPRules& rules) : rules_(rules) {}

  ErrorCode ReadAll(mrblriff_reader& riff);

 private:
  struct Chunk {
    u32 id;
    ErrorCode (TableReader::*read)();
    RiffDetachedData PandPRules::*keep = nullptr;
  };
  struct Pool {
    ByteSpan bytes;
    PackedArray<u32> offsets;
  };

  std::string_view String() {
    const u32 index = in_.U32();
    return in_.Require(index < strings_.size()) ? strings_[index] : "";
  }
  FLOATSUR Number() { return {in_.U16(), in_.U16()}; }
  RegexItem UncheckedItem() { return {in_.U16(), in_.U16(), u8(in_.U16())}; }

  ErrorCode Read(std::string_view& text) {
    text = String();
    return kOk;
  }
  ErrorCode Read(FLOATSUR& number) {
    number = Number();
    return kOk;
  }
  ErrorCode Read(Operation& operation) {
    operation = {Operator{in_.U16()}, Number()};
    return kOk;
  }
  ErrorCode Read(RegexItem& item) {
    item = UncheckedItem();
    in_.Require(!item.TestsString() ||
                (item.domain < rules_.domain_count && item.regex < rules_.patterns.size()));
    return kOk;
  }
  ErrorCode Read(PandPRule& rule) {
    for (Run* context : {&rule.left, &rule.current, &rule.right}) {
      KX_TRY(ReadRun(rules_.items, *context));
    }
    return kOk;
  }
  template <class Condition, class Value>
  ErrorCode Read(Entry<Condition, Value>& entry) {
    KX_TRY(Read(entry.condition));
    return Read(entry.value);
  }
  ErrorCode Read(TagRule& rule) {
    rule.value = String();
    return Read(rule.condition);
  }
  ErrorCode Read(Entry<FLOATSUR, Operation>& rule) {
    rule.condition = Number();
    rule.value.operand = Number();
    rule.value.kind = Operator{in_.U16()};
    return kOk;
  }
  ErrorCode Read(TokenRuleSet& set) {
    KX_TRY(ReadRun(rules_.token_boundary_rules, set.boundary_rules));
    return ReadRun(rules_.token_word_weight_rules, set.word_weight_rules);
  }
  ErrorCode Read(WeightGroup& group) {
    in_.Skip(sizeof(u32));  // its name
    group.factor = Number();
    const u16 first = in_.U16();
    const u16 end = in_.U16();
    group.rules = first < end ? Run{first, u32(end - first)} : Run{};
    return kOk;
  }

  // A count and that many values, which are added to the table.
  template <class T>
  ErrorCode ReadList(Vector<T>& table) {
    for (u16 count = in_.U16(); count > 0 && in_.ok(); --count) {
      T value{};
      KX_TRY(Read(value));
      KX_TRY(table.Add(value));
    }
    return kOk;
  }
  template <class T>
  ErrorCode ReadRun(Vector<T>& table, Run& run) {
    run.first = u32(table.size());
    KX_TRY(ReadList(table));
    run.count = u32(table.size()) - run.first;
    return kOk;
  }
  template <auto kTable>
  ErrorCode ReadTable() {
    return ReadList(rules_.*kTable);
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
  ByteReader in_;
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
      {FourCC("STSE"), &TableReader::ReadTable<&PandPRules::string_settings>},
      {FourCC("NUMS"), &TableReader::ReadTable<&PandPRules::numeric_settings>},
      {FourCC("PAUD"), &TableReader::ReadTable<&PandPRules::pause_domains>},
      {FourCC("RTAG"), &TableReader::ReadTable<&PandPRules::retagging_rules>},
      {FourCC("STAG"), &TableReader::ReadTable<&PandPRules::subtagging_rules>},
      {FourCC("TPOS"), &TableReader::ReadTable<&PandPRules::token_pos_rules>},
      {FourCC("GENR"), &TableReader::ReadTable<&PandPRules::general_rules>},
      {FourCC("TDEF"), &TableReader::ReadTokenTags},
      {FourCC("TOKR"), &TableReader::ReadTokenRules},
      {FourCC("PWGT"), &TableReader::ReadPhraseWeights},
      {FourCC("PROM"), &TableReader::ReadProminence},
      {FourCC("MSDF"), &TableReader::ReadTreeDefinitions},
      {FourCC("PHRT"), &TableReader::ReadPhraseTypes},
      {FourCC("CMPD"), &TableReader::ReadCompoundRules}};

  std::array<std::optional<RiffDetachedData>, std::size(kChunks)> found;
  KX_TRY(riff.ForEachChunk([&](const RiffChunk& chunk) {
    for (size_t i = 0; i < found.size(); ++i) {
      if (kChunks[i].id == chunk.id) return riff.DetachChunkData(found[i].emplace());
    }
    return kOk;
  }));

  rules_.domain_count = 1;
  rules_.core = {};
  for (size_t i = 0; i < found.size(); ++i) {
    if (!found[i]) continue;
    in_ = found[i]->reader();
    KX_TRY((this->*kChunks[i].read)());
    if (!in_.ok()) return kPhrasingModule.Error(Reason::kBadData);
    if (kChunks[i].keep != nullptr) rules_.*kChunks[i].keep = std::move(*found[i]);
  }
  return kOk;
}

TableReader::Pool TableReader::ReadPool() {
  const u32 size = in_.U32();
  if (size > 0) in_.Skip(in_.U32());
  const ByteSpan bytes = in_.Bytes(size);
  return {bytes, in_.Array<u32>(in_.U16())};
}

ErrorCode TableReader::ReadTexts(Vector<std::string_view>& texts) {
  const Pool pool = ReadPool();
  KX_TRY(texts.Reserve(pool.offsets.size()));
  for (const u32 offset : pool.offsets) {
    ByteReader text = ByteReader(pool.bytes).At(offset);
    KX_TRY(texts.Add(text.CString()));
    in_.Require(text.ok());
  }
  return kOk;
}

ErrorCode TableReader::ReadPatterns() {
  const Pool pool = ReadPool();
  KX_TRY(rules_.patterns.Resize(pool.offsets.size()));
  for (size_t i = 0; i < pool.offsets.size(); ++i) {
    KX_TRY(rules_.regex.LoadAt(pool.bytes, pool.offsets[i], rules_.patterns[i]));
  }
  return kOk;
}

ErrorCode TableReader::ReadMap(Vector<MapEntry>& map) {
  for (const u16 type : in_.Array<u16>(in_.U16())) {
    MapKey key;
    if (type == kPatternEntry) {
      key.pattern = UncheckedItem();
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
    if (i >= core_count) domain.source_key = String();
    domain.name = String();
    for (const auto& [name, index] : kCoreNames) {
      if (i < core_count && domain.name == name) rules_.core.*index = i;
    }
    KX_TRY(rules_.domains.Add(domain));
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
  rules_.token_end_weight = {in_.U16()};
  return ReadList(rules_.token_rule_sets);
}

ErrorCode TableReader::ReadPhraseWeights() {
  KX_TRY(ReadList(rules_.weight_groups));
  KX_TRY(ReadList(rules_.group_weight_rules));
  for (const WeightGroup& group : rules_.weight_groups) {
    in_.Require(group.rules.first + group.rules.count <= rules_.group_weight_rules.size());
  }
  rules_.pos_weight_factor = Number();
  KX_TRY(ReadList(rules_.pos_weight_rules));
  rules_.syllable_weight_factor = Number();
  return ReadList(rules_.syllable_weight_rules);
}

ErrorCode TableReader::ReadProminence() {
  KX_TRY(ReadList(rules_.accentable_pos));
  return ReadList(rules_.stress_shift_rules);
}

ErrorCode TableReader::ReadTreeDefinitions() {
  rules_.use_tree = in_.U16() == 1;
  KX_TRY(ReadMap(rules_.selected_nodes));
  KX_TRY(ReadMap(rules_.primitive_nodes));
  return ReadMap(rules_.node_chunks);
}

ErrorCode TableReader::ReadPhraseTypes() {
  for (u16 count = in_.U16(); count > 0 && in_.ok(); --count) {
    KX_TRY(rules_.phrase_types.Add({{}, String()}));
  }
  for (auto& type : rules_.phrase_types) KX_TRY(ReadRun(rules_.phrase_type_rules, type.condition));
  return kOk;
}

}  // namespace

ErrorCode ReadTables(mrblriff_reader& riff, PandPRules& rules) {
  return TableReader(rules).ReadAll(riff);
}

}  // namespace kx::prosody::pandp
