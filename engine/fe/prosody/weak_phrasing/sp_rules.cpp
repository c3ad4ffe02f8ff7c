#include "fe/prosody/weak_phrasing/sp_rules.h"

#include "common/base/numbers.h"

namespace kx::prosody {
namespace {

constexpr ErrorCode kMalformedCondition = kPhrasingModule.Error(Reason::kBadData);

bool LastPos(const WeakWord& word, std::string_view tag) {
  return word.pos.substr(word.pos.rfind('-') + 1) == tag;
}
bool FirstPos(const WeakWord& word, std::string_view tag) {
  return word.pos.substr(0, word.pos.find('-')) == tag;
}
bool HasPos(const WeakWord& word, std::string_view tag) { return Contains(word.pos, tag); }
bool FirstCharacter(const WeakWord& word, std::string_view character) {
  return FirstCharacters(word.orthography, 1) == character;
}
bool LastCharacter(const WeakWord& word, std::string_view character) {
  return LastCharacters(word.orthography, 1) == character;
}

struct NamedPredicate {
  std::string_view name;
  bool (*holds)(const WeakWord&, std::string_view);
};

constexpr NamedPredicate kPredicates[] = {{"last-pos", LastPos},
                                          {"first-pos", FirstPos},
                                          {"has-pos", HasPos},
                                          {"first-character", FirstCharacter},
                                          {"last-character", LastCharacter}};

}  // namespace

ErrorCode SpRules::Load(mrblriff_reader& riff) {
  Clear();
  return riff.ForEachChunk([&](const RiffChunk& chunk) {
    if (chunk.id != FourCC("DSTR")) return kOk;
    ByteReader in;
    KX_TRY(riff.GetChunkData(in));
    return LoadLines(riff, in);
  });
}

ErrorCode SpRules::LoadLines(const mrblriff_reader& riff, ByteReader in) {
  Clear();
  mrblstring line(conditions_.heap());
  KX_TRY(riff.ReadStringZ(in, line));
  constexpr std::string_view kBeforeCount = ": ";
  const std::string_view count = Slice(line, line.view().find(kBeforeCount));
  for (i32 left = tts_kx_cstdlib_atoi(Slice(count, kBeforeCount.size()));
       left > 0 && !in.at_end();) {
    KX_TRY(riff.ReadStringZ(in, line));
    const std::string_view text = TrimLeft(line, " \t");
    if (text.empty() || Contains("\n\r#", text.front())) continue;
    KX_TRY(AddPhrasingRule(text.substr(0, text.find('#'))));
    --left;
  }
  return kOk;
}

void SpRules::Clear() {
  conditions_.Clear();
  rule_ends_.Clear();
}

ErrorCode SpRules::AddPhrasingRule(std::string_view line) {
  const size_t arrow = line.find("-->");
  if (arrow == std::string_view::npos) return kOk;
  const size_t first = conditions_.size();
  std::string_view rest = line.substr(0, arrow);
  ErrorCode result;
  for (auto left = std::count(line.begin(), line.end(), '^'); left >= 0 && result.ok(); --left) {
    result = AddCondition(TakeField(rest, '^'));
  }
  if (result.ok()) result = rule_ends_.Add(u32(conditions_.size()));
  if (result.failed()) conditions_.Truncate(first);
  return result == kMalformedCondition ? kOk : result;
}

ErrorCode SpRules::AddCondition(std::string_view text) {
  // A negative offset becomes one beyond every sentence.
  const u16 offset = u16(tts_kx_cstdlib_atoi(TakeField(text, '_')));
  const std::string_view name = TrimLeft(TakeField(text, '('), " ");
  if (!Contains(text, ')')) return kMalformedCondition;
  for (const NamedPredicate& predicate : kPredicates) {
    if (predicate.name != name) continue;
    mrblstring alternatives(conditions_.heap());
    KX_TRY(alternatives.Assign(TakeField(text, ')')));
    return conditions_.Add({predicate.holds, offset, std::move(alternatives)});
  }
  return kMalformedCondition;
}

bool SpRules::Condition::HoldsAt(std::span<const WeakWord> words, size_t index) const {
  if (index + offset >= words.size()) return false;
  for (const std::string_view alternative : Tokens(alternatives, "|")) {
    if (predicate(words[index + offset], alternative)) return true;
  }
  return false;
}

bool SpRules::ApplyRules(std::span<const WeakWord> words, size_t index, size_t rule_limit) const {
  const auto holds = [&](const Condition& condition) { return condition.HoldsAt(words, index); };
  const Condition* first = conditions_.begin();
  for (const u32 end : rule_ends_.span().first(std::min(rule_limit, size()))) {
    const Condition* last = conditions_.begin() + end;
    if (std::all_of(std::exchange(first, last), last, holds)) return true;
  }
  return false;
}

}  // namespace kx::prosody
