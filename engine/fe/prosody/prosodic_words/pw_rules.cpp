/*
 * Loads the joining rules from a RIFF file and looks them up by character. Each entry covers one
 * character and a consecutive range of `rules_`, and Find locates it by binary search, so the data
 * must list its entries in the order of tts_kx_BSCompareUtf8ChineseChar. Loading also gathers the
 * total and smallest weight, from which the graph scores its edges.
 */
#include "fe/prosody/prosodic_words/pw_rules.h"

#include "common/base/numbers.h"
#include "common/text/utf8.h"

namespace kx::prosody {
namespace {

constexpr ErrorCode kInconsistentRules = tts_kx_modInfoFePw.Error(Reason{0x01c});

std::string_view FirstCharacter(std::string_view text) {
  return text.substr(0, tts_kx_utf8_GetNextUtf8Offset(text, 0));
}

}  // namespace

// The texts of a chunk, one after the other.
class PwRules::Records {
 public:
  Records(Heap heap, const mrblriff_reader& riff, ByteReader in)
      : riff_(riff), in_(in), text_(heap) {}

  // Each call overwrites the text, so a view from text() holds only until the next one.
  ErrorCode Next() {
    const ErrorCode read = riff_.ReadStringZ(in_, text_);
    return read.Is(Reason::kBadData) ? kInconsistentRules : read;
  }
  std::string_view text() const { return text_; }
  u32 number() const { return tts_kx_QZ_atou(text_); }

 private:
  const mrblriff_reader& riff_;
  ByteReader in_;
  mrblstring text_;
};

std::strong_ordering tts_kx_BSCompareUtf8ChineseChar(std::string_view a, std::string_view b) {
  a = FirstCharacter(a);
  b = FirstCharacter(b);
  // Characters with fewer bytes come first, whatever their code: any of two bytes stands before
  // any of three.
  return a.size() != b.size() ? a.size() <=> b.size() : a <=> b;
}

ErrorCode PwRules::Load(mrblriff_reader& riff) {
  Clear();
  const ErrorCode result = riff.ForEachChunk([&](const RiffChunk& chunk) {
    if (chunk.id != FourCC("DSTR")) return kOk;
    ByteReader in;
    KX_TRY(riff.GetChunkData(in));
    Records records(rules_.heap(), riff, in);
    return GetRulesFromRiffData(records);
  });
  // A failure midway must not leave a partial rule set behind.
  if (result.failed()) Clear();
  return result;
}

void PwRules::Clear() {
  loaded_ = false;
  entries_.Clear();
  rules_.Clear();
  auxiliaries_.Clear();
  total_weight_ = 0;
  smallest_weight_.reset();
}

ErrorCode PwRules::GetRulesFromRiffData(Records& records) {
  Clear();
  KX_TRY(records.Next());
  std::string_view header = records.text();
  TakeField(header, '\t');
  // A header with fewer than three fields is no error, but `loaded_` stays false and the stage
  // does nothing.
  if (!Contains(header, '\t')) return kOk;
  const u32 auxiliary_count = tts_kx_QZ_atou(TakeField(header, '\t'));
  // The second field tells how many characters of the third are auxiliaries: with 3, only the
  // first three are kept.
  KX_TRY(auxiliaries_.Assign(header.substr(0, tts_kx_Utf8_LengthInBytes(header, auxiliary_count))));

  KX_TRY(records.Next());  // a comment
  KX_TRY(records.Next());
  for (u32 left = records.number(); left > 0; --left) KX_TRY(LoadEntry(records));
  // Set last, so that it vouches for all entries.
  loaded_ = true;
  return kOk;
}

ErrorCode PwRules::LoadEntry(Records& records) {
  KX_TRY(records.Next());
  PwCharRules entry{"", u32(rules_.size()), records.number()};
  for (u32 i = 0; i < entry.rule_count; ++i) {
    std::string_view character;
    KX_TRY(records.Next());
    KX_TRY(AddRule(records.text(), character));
    // The first rule names the entry's character, and the others must have the same one, as Find
    // returns them as one range.
    if (i == 0) entry.character = character;
    if (character.empty() || character != entry.character) {
      KX_LOG(log_, kLogError, "the Chinese Character %.*s in %d rule: %d is not same",
             KX_SV(character), int(entries_.size()), int(i));
      return kInconsistentRules;
    }
  }
  // An entry without rules has no character to be searched by and is left out.
  return entry.rule_count > 0 ? entries_.Add(entry) : kOk;
}

ErrorCode PwRules::AddRule(std::string_view record, std::string_view& character) {
  PwRule rule{mrblstring(rules_.heap())};
  KX_TRY(rule.text.Assign(TakeField(record, '\t')));
  rule.weight = tts_kx_QZ_atou(record);
  const auto is_tag_or_dash = [](char ch) { return tts_kx_cstdlib_islower(ch) || ch == '-'; };
  const std::string_view text = rule.text;
  // Parts of speech are in lower-case letters, so the first other byte apart from a dash begins
  // the character. For "n-X-v-u" one dash lies before X and two behind it, giving the counts 1 and
  // 2.
  const auto found = std::find_if_not(text.begin(), text.end(), is_tag_or_dash);
  character = FirstCharacter({found, text.end()});
  rule.left_count = u32(std::count(text.begin(), found, '-'));
  rule.right_count = u32(std::count(found, text.end(), '-'));

  // The sum stops at the largest value and does not wrap around.
  total_weight_ += std::min(rule.weight, std::numeric_limits<u32>::max() - total_weight_);
  smallest_weight_ = std::min(rule.weight, smallest_weight_.value_or(rule.weight));
  return rules_.Add(std::move(rule));
}

std::span<const PwRule> PwRules::Find(std::string_view text) const {
  const PwCharRules* entry =
      std::partition_point(entries_.begin(), entries_.end(), [&](const PwCharRules& candidate) {
        return tts_kx_BSCompareUtf8ChineseChar(candidate.character, text) < 0;
      });
  // The search gives the first entry not below the character, which may be a different one.
  if (entry == entries_.end() || entry->character != FirstCharacter(text)) return {};
  return rules_.span().subspan(entry->first_rule, entry->rule_count);
}

bool PwRules::IsAuxiliary(std::string_view text) const {
  // Only a whole single character is accepted, since two neighbours in the list would otherwise
  // match as one text.
  return !text.empty() && text == FirstCharacter(text) && Contains(auxiliaries_, text);
}

}  // namespace kx::prosody
