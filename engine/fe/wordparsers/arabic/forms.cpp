/*
 * Edits a vowelled form in place, first to honour what the input had, then to tidy the result.
 * Reconcile walks the stripped input and the form side by side, letter by letter, while
 * PostCorrect scans the form alone. Replacements can change the length, so positions and sizes are
 * read anew after each one.
 */
#include "fe/wordparsers/arabic/forms.h"

namespace kx::arabic {
namespace {

bool Applies(const AraPostCorrRule& rule, std::string_view rest) {
  if (rule.from.empty() || !rest.starts_with(rule.from.view())) return false;
  rest.remove_prefix(rule.from.size());
  switch (rule.condition) {
    case AraPostCorrRule::Condition::kAlways:
      return true;
    case AraPostCorrRule::Condition::kAtEnd:
      return rest.empty();
    case AraPostCorrRule::Condition::kNotFollowedByContext:
      // Enough text for the context must follow: with "a" and the context "n", "ab" matches, but
      // "an" and a final "a" do not.
      return rest.size() >= rule.context.size() && !rest.starts_with(rule.context.view());
  }
  return false;
}

ErrorCode ApplyRules(std::span<const AraPostCorrRule> rules, mrblstring& form) {
  for (size_t at = 0; at < form.size(); ++at) {
    for (const AraPostCorrRule& rule : rules) {
      if (!Applies(rule, form.view().substr(at))) continue;
      KX_TRY(form.Replace(at, rule.from.size(), rule.to));
      // Jumping over a longer replacement keeps a rule such as "a" to "aa" from matching its own
      // output and growing the form forever.
      if (rule.to.size() > rule.from.size()) at += rule.to.size();
      break;
    }
  }
  return kOk;
}

void ApplyArabicCorrections(mrblstring& form) {
  for (size_t at = 0; at < form.size(); ++at) {
    const std::string_view rest = form.view().substr(at);
    const bool doubled = Contains("^aio", rest[0]) && rest[0] == CharAt(rest, 1);
    // "baab" becomes "bab", a final "FAF" becomes "AF", and "aAF" loses its "a" anywhere.
    if (doubled || rest == "FAF" || rest.starts_with("aAF")) {
      form.Remove(at, 1);
    } else if (rest.starts_with("Ia") && !rest.starts_with("Iap")) {
      form.Remove(at + 1, 1);
    } else if (rest.starts_with("RRR")) {
      form.Remove(at, 2);
    } else if (rest.starts_with("aAa")) {
      form[at + 1] = 'B';
    }
  }
}

}  // namespace

ErrorCode Reconcile(const AraSentence& sentence, size_t start, size_t end, mrblstring& form,
                    bool& agrees) {
  const Settings& settings = sentence.settings();
  const auto skip_vowels = [&](size_t at) {
    while (at < form.size() && settings.IsDiacritic(form[at])) ++at;
    return at;
  };
  agrees = true;
  for (size_t position = start, at = skip_vowels(0); position < end && at < form.size();
       ++position) {
    if (const char letter = sentence.text()[position]; letter != form[at]) {
      // Only a plain alif in the input may stand against another letter. The form then takes the
      // variant recorded for that place, or keeps its own letter if there is none.
      agrees = settings.maps_letters && letter == kPlainAlif;
      if (!agrees) break;
      form[at] = sentence.store().VariantAt(position).value_or(form[at]);
    }
    ++at;
    const std::string_view given = sentence.store().VowelsBefore(position + 1);
    const std::string_view own = form.view().substr(at, skip_vowels(at) - at);
    // With "a" and "u" as marks, an input "ktb" that had "u" after its "k" turns "kataba" into
    // "kutaba". Where the input gave nothing, or only the beginning of the form's marks, the
    // form's own stay.
    if (!own.starts_with(given)) KX_TRY(form.Replace(at, own.size(), given));
    at = skip_vowels(at);
  }
  return kOk;
}

ErrorCode PostCorrect(const Settings& settings, mrblstring& form) {
  if (!settings.post_corrections.empty()) return ApplyRules(settings.post_corrections, form);
  if (settings.is_arabic) ApplyArabicCorrections(form);
  return kOk;
}

}  // namespace kx::arabic
