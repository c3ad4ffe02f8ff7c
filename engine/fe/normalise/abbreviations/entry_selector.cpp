/*
 * Collects the entries for a key, puts each through the checks it asks for, and keeps the
 * expansion with the highest priority, or none on a tie. The entries are copied into one buffer
 * first, and the chosen expansion is a view into it. Spelling and punctuation share a pattern, so
 * their order matters, and the context check, which runs the rules, comes last.
 */
#include "fe/normalise/abbreviations/entry_selector.h"

#include "common/base/numbers.h"
#include "fe/support/punctuation.h"

namespace kx::abbreviations {
namespace {

enum Check : u8 { kSpelling = 1, kContext = 2, kPunctuation = 4, kOnlyInTokenRules = 8 };

// By the digit in an entry.
constexpr u8 kChecks[] = {0,
                          kSpelling,
                          kContext,
                          kPunctuation,
                          kSpelling | kContext,
                          kSpelling | kPunctuation,
                          kPunctuation | kContext,
                          kSpelling | kPunctuation | kContext,
                          kOnlyInTokenRules};

constexpr i32 kLowestPriority = 1;
constexpr size_t kAmbiguous = 2;

bool HasSmallLetter(std::string_view word) {
  constexpr std::string_view kOthers[] = {"Å", "ä", "å", "æ", "ç", "é", "ñ", "ö", "ü"};
  return std::ranges::any_of(word, tts_kx_cstdlib_islower) ||
         std::ranges::any_of(kOthers, [&](std::string_view ch) { return Contains(word, ch); });
}

std::string_view LastCharacter(std::string_view text) {
  return tts_kx_utf8_GetUtf8Symbol(text, text.size() - 1);
}

}  // namespace

// Members are initialised in the order of their declaration, and each takes the next field of the
// text. Reordering them would put fields into the wrong members.
struct EntrySelector::Entry {
  Entry(std::string_view text, char separator)
      : expansion(TakeField(text, separator)),
        annotation(TakeField(text, separator)),
        domains(TakeField(text, separator)),
        pattern(TakeField(text, separator)),
        digit(u32(tts_kx_cstdlib_atoi(TakeField(text, separator)))),
        priority(TakeField(text, separator)) {}

  // Digit 6 asks for punctuation and context. A digit beyond the table, such as 9, asks for no
  // check, and so does a negative one, which becomes a huge unsigned number.
  bool Asks(Check check) const { return digit < std::size(kChecks) && (kChecks[digit] & check); }

  std::string_view expansion;
  std::string_view annotation;
  std::string_view domains;
  std::string_view pattern;
  u32 digit;
  std::string_view priority;
};

ErrorCode EntrySelector::Select(std::string_view key, const Candidate& candidate,
                                Selection& selection) {
  selection = {};
  KX_LOG(log_, kLogDetail, "TN look up %.*s", KX_SV(key));
  DctEntries found;
  KX_TRY(dictionaries_.PartLookupAddon("tn", key, part_count_, found));
  entries_.Clear();
  // The length is given because a view made from the bare literal would end at the zero byte and
  // be empty, leaving nothing between the entries.
  for (const DctEntry entry : found) KX_TRY(entries_.AppendAll({entry.text, {"\0", 1}}));

  size_t valid_count = 0;
  i32 best = kLowestPriority;
  for (std::string_view rest = entries_; !rest.empty() && valid_count < kAmbiguous;) {
    const Entry entry(TakeField(rest, '\0'), found.separator());
    bool valid = false;
    KX_TRY(Validate(entry, candidate, selection, valid));
    if (!valid) continue;
    // An entry without a priority takes the best so far and so ties with the valid entry before
    // it. One below `kLowestPriority` is dropped even when it comes first.
    const i32 priority = entry.priority.empty() ? best : tts_kx_cstdlib_atoi(entry.priority);
    if (priority < best) {
      KX_LOG(log_, kLogDetail, "Lower priority than previous valid normalizations");
      continue;
    }
    if (priority > best && valid_count > 0) {
      KX_LOG(log_, kLogDetail, "Higher priority than previous valid normalizations");
    }
    // Priorities 1 then 3 restart the count at 1 and keep the second entry. Priorities 3 and 3
    // bring it to 2, which ends the loop and clears the expansion.
    valid_count = priority > best ? 1 : valid_count + 1;
    best = priority;
    selection.expansion = entry.expansion;
  }
  if (valid_count >= kAmbiguous) {
    KX_LOG(log_, kLogDetail, "Multiple valid lookups => no normalization");
    selection.expansion = {};
  }
  return kOk;
}

ErrorCode EntrySelector::Validate(const Entry& entry, const Candidate& candidate,
                                  Selection& selection, bool& valid) {
  // An entry without an expansion is an error that ends the whole selection, not just a refusal.
  if (entry.expansion.empty()) return log_.Fail(Event::kNoExpansion, Reason::kBadArgument);
  KX_LOG(log_, kLogDetail, "TN Validating %.*s", KX_SV(entry.expansion));

  // A copy, because the spelling check shortens it for the punctuation check. With digit 5, the
  // word "Mr." and the pattern "Mr.", spelling takes off "Mr" and punctuation then compares ".".
  std::string_view pattern = entry.pattern;
  if (!entry.domains.empty() && !ListsDomain(entry.domains, candidate.tag)) {
    valid = Refuse("TN Domain validation not OK");
  } else if (entry.Asks(kOnlyInTokenRules)) {
    valid = Refuse("TN expansion only valid within regexps");
  } else if (entry.Asks(kSpelling) && !HasSpelling(candidate.text(), pattern)) {
    valid = Refuse("TN Case validation not OK");
  } else if (entry.Asks(kPunctuation) && !HasPunctuation(candidate.text(), pattern)) {
    valid = Refuse(pattern.empty() ? "TN Punctuation validation not OK"
                                   : "Punctuation validation not OK");
  } else if (entry.Asks(kContext)) {
    // This holds for the whole selection: it stays set if this entry is refused and another is
    // chosen.
    selection.context_was_checked = true;
    KX_TRY(context_.Run(candidate, entry.expansion, entry.annotation, valid));
    valid = valid || Refuse("Context validation not OK");
  } else {
    valid = true;
  }
  return kOk;
}

// Takes the word's letters off the pattern, which leaves its trailing punctuation.
bool EntrySelector::HasSpelling(std::string_view word, std::string_view& pattern) const {
  // Without a pattern, only words free of small letters pass.
  if (pattern.empty()) return !HasSmallLetter(word);
  const std::string_view letters = WithoutPunctuation(dictionaries_, word);
  pattern.remove_prefix(LeadingPunctuation(dictionaries_, pattern));
  if (!pattern.starts_with(letters)) return false;
  pattern.remove_prefix(letters.size());
  // Whatever is left must be punctuation: the pattern "Mrs." starts with "Mr", but the "s" refuses
  // that word.
  return LeadingPunctuation(dictionaries_, pattern) == pattern.size();
}

bool EntrySelector::HasPunctuation(std::string_view word, std::string_view pattern) const {
  // The first mark behind the letters counts, so "St.," offers a period. A word without trailing
  // punctuation offers its last letter. An empty pattern, also one that the spelling check used
  // up, asks for a period.
  const size_t letters = WithoutTrailingPunctuation(dictionaries_, word).size();
  const std::string_view mark =
      letters < word.size() ? tts_kx_utf8_GetUtf8Symbol(word, letters) : LastCharacter(word);
  return mark == (pattern.empty() ? "." : LastCharacter(pattern));
}

bool EntrySelector::Refuse(const char* reason) const {
  KX_LOG(log_, kLogDetail, "%s", reason);
  return false;
}

}  // namespace kx::abbreviations
