/*
 * Rewrites a string of phonetic symbols with replacement rules that belong to a language.
 * LoadSettings parses the rules and sorts them by language and source; ConvertTranscription picks
 * the language's run of rules and replaces the longest match at the front until no symbols are
 * left. The rules are views into the bytes given to LoadSettings, so those bytes must stay in
 * place until the rules are unloaded or replaced.
 */
#include "fe/pronunciation/clm.h"

#include "common/base/byte_reader.h"
#include "common/base/sort.h"
#include "common/qzp/qzp_symbols.h"
#include "common/runtime/component.h"
#include "fe/support/data_names.h"

namespace kx {
namespace {

constexpr char kFieldStart = '\t';

struct Rule {
  std::string_view language;
  std::string_view source;  // one or more whole symbols
  std::string_view target;
};

// A byte that starts no symbol is passed on by itself.
size_t StepLength(std::string_view symbols) {
  // At least 1, so that the loops built on it move forward.
  return std::max<size_t>(QzpSymbolLength(symbols), 1);
}

// The longest rule that covers whole symbols at the front of the text, or else the rule that leaves
// the first symbol as it is. `rules` are sorted by their sources.
Rule LongestMatch(std::span<const Rule> rules, std::string_view symbols) {
  size_t length = StepLength(symbols);
  Rule best{"", symbols.substr(0, length), symbols.substr(0, length)};
  // With sources a and abc and the text abd, taking one-byte symbols, the front a becomes the best
  // match, ab is merely the start of abc, and abd finds nothing, so the rule for a is returned.
  for (;; length += StepLength(symbols.substr(length))) {
    const std::string_view front = symbols.substr(0, length);
    const auto rule = std::partition_point(rules.begin(), rules.end(),
                                           [&](const Rule& r) { return r.source < front; });
    // In sorted order, if this source does not begin with the front, no source does, and a longer
    // front cannot match either.
    if (rule == rules.end() || !rule->source.starts_with(front)) return best;
    if (rule->source == front) best = *rule;
    if (length == symbols.size()) return best;
  }
}

class Clm : public Component {
 public:
  static constexpr ModuleInfo kModule{"CLM", "5.0", 0xbf};
  static constexpr u32 kTag = FourCC("CLMP");

  explicit Clm(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  ErrorCode LoadSettings(ByteSpan bytes);
  ErrorCode UnloadSettings() {
    rules_.Reset();
    return kOk;
  }
  ErrorCode ConvertTranscription(std::string_view language, std::string_view symbols,
                                 std::span<char> out) const;

 private:
  std::span<const Rule> RulesOf(std::string_view language) const;

  Vector<Rule> rules_{heap()};  // by language and source
};

ErrorCode Clm::LoadSettings(ByteSpan bytes) {
  // Cleared first, so a failed load leaves no rules instead of the old ones.
  rules_.Clear();
  Vector<Rule> rules(heap());
  for (ByteReader in(bytes); !in.at_end();) {
    std::string_view line = in.CString();
    if (in.ok() && line.empty()) continue;  // padding
    in.Require(TakeField(line, kFieldStart).empty());
    // Braced initialisers run from left to right, so the language is taken first, then the source,
    // and the target is what remains. It may be empty, which deletes the source.
    const Rule rule{TakeField(line, kFieldStart), TakeField(line, kFieldStart), line};
    if (!in.Require(!rule.language.empty() && !rule.source.empty())) {
      return kModule.Error(Reason::kBadData);
    }
    KX_TRY(rules.Add(rule));
  }
  // Being stable, the sort keeps duplicates in file order, and the search then finds the first of
  // them.
  StableSort(rules, [](const Rule& a, const Rule& b) {
    const int order = tts_kx_QZ_stricmp(a.language, b.language);
    return order != 0 ? order < 0 : a.source < b.source;
  });
  rules_.Swap(rules);
  return kOk;
}

std::span<const Rule> Clm::RulesOf(std::string_view language) const {
  const auto is_own = [&](const Rule& rule) { return EqualsNoCase(rule.language, language); };
  const Rule* first = std::find_if(rules_.begin(), rules_.end(), is_own);
  return {first, std::find_if_not(first, rules_.end(), is_own)};
}

ErrorCode Clm::ConvertTranscription(std::string_view language, std::string_view symbols,
                                    std::span<char> out) const {
  if (out.empty()) return kModule.Error(Reason::kNoRoom);
  out[0] = '\0';
  const std::span<const Rule> rules = RulesOf(language);
  // The voice's own language needs no rules: its symbols pass unchanged.
  if (rules.empty() && !EqualsNoCase(language, DataNames(params()).language())) {
    return kModule.Error(Reason::kNotFound);
  }
  while (!symbols.empty()) {
    const Rule rule = LongestMatch(rules, symbols);
    // Equal size is refused too, to leave room for the terminator: 4 bytes take a target of 3.
    if (rule.target.size() >= out.size()) return kModule.Error(Reason::kNoRoom);
    out = out.subspan(CopyCut(rule.target, out).size());
    symbols.remove_prefix(rule.source.size());
  }
  return kOk;
}

constexpr ICLM kTable = [] {
  auto table = MakeObjectInterface<Clm, ICLM>();
  table.LoadSettings = kSlot<Clm, &Clm::LoadSettings, "LoadSettings">;
  table.UnloadSettings = kSlot<Clm, &Clm::UnloadSettings, "UnloadSettings">;
  table.ConvertTranscription = kSlot<Clm, &Clm::ConvertTranscription, "ConvertTranscription">;
  return table;
}();

}  // namespace

ErrorCode tts_kx_CLM_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<Clm>(kTable, version, table);
}

}  // namespace kx
