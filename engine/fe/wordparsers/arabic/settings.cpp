#include "fe/wordparsers/arabic/settings.h"

#include "fe/support/data_names.h"

namespace kx::arabic {
namespace {

constexpr char kRuleFieldSeparator = '_';

struct ListSetting {
  std::string_view key;
  std::string_view fallback;
};

constexpr ListSetting kListSettings[] = {
    {"araparserspacedout", ""},
    {"araparsersmspunc", ""},
    {"araparserdiacriticlist", "^FNKauioR"},
    {"araparserpuncclass1", ".!?"},
    {"araparserpuncclass2", ",:;"},
    {"araparserpuncclass3", "()\"[]-\\/=%|\xa6#+"},
};

AraParserMode ModeNamed(std::string_view name) {
  if (EqualsNoCase(name, "dict_only")) return AraParserMode::kDictionaryOnly;
  return EqualsNoCase(name, "ngrams_only") ? AraParserMode::kNgramsOnly
                                           : AraParserMode::kDictionaryAndNgrams;
}

// Calls `take(index, item)` for the `count` items of a required "+"-separated setting.
template <class Take>
ErrorCode ReadItems(FeSettings& settings, std::string_view key, size_t count,
                    const char* count_label, const Log& log, Take take) {
  const Setting setting = settings[key];
  KX_TRY(settings.status());
  if (!setting.present())
    return log.Fail(Event::kMissingKeyword, Reason::kFailure, {"missing keyword:", key});
  if (!setting.Only().present()) return kOk;
  size_t read = 0;
  for (const std::string_view item : Tokens(setting.Text(), "+")) {
    if (read < count) KX_TRY(take(read, item));
    ++read;
  }
  return read == count ? kOk
                       : log.Fail(Event::kCountMismatch, Reason::kFailure,
                                  {count_label, read, " numDicts=", count});
}

}  // namespace

ErrorCode Settings::Read(const Dictionaries& dictionaries, const ParamContainer& params,
                         const Log& log) {
  FreeRequestData();
  std::string_view language;
  KX_TRY(params.ParamGetStr(kLangCodeParameter, language));
  is_arabic = StartsWithNoCase(language, "ar");

  FeSettings settings(dictionaries);
  multiword_span = std::max<u8>(u8(settings["araparsermwspan"].Only().NumberOr(multiword_span)), 1);
  KX_TRY(ReadNgramDictionaries(settings, log));
  if (std::string_view name; params.ParamGetStr("araparsermode", name).ok()) mode = ModeNamed(name);
  KX_TRY(ReadTail(settings));
  return settings.status();
}

void Settings::FreeRequestData() {
  ngram_dictionaries.Reset();
  post_corrections.Reset();
  standardizations.Reset();
  embedded_rules.Reset();
  for (auto& list : lists_) list.reset();
}

ErrorCode Settings::ReadNgramDictionaries(FeSettings& settings, const Log& log) {
  const Setting count_setting = settings["araparsernumdicts"];
  if (!count_setting.present()) {
    KX_LOG(log, kLogDetail, "WARNING - No ngram dicts, continuing anyway");
    return kOk;
  }
  const u8 count = u8(count_setting.NumberOr(0));
  while (ngram_dictionaries.size() < count) KX_TRY(ngram_dictionaries.Add({mrblstring(heap_)}));
  KX_TRY(ReadItems(settings, "araparserdicname", count, "numDicts read in=", log,
                   [&](size_t index, std::string_view name) {
                     KX_LOG(log, kLogDetail, "using dict[%zu] %.*s", index, KX_SV(name));
                     return ngram_dictionaries[index].name.Assign(name);
                   }));
  return ReadItems(settings, "araparserngramlevel", count, "ngramLevels read=", log,
                   [&](size_t index, std::string_view level) {
                     ngram_dictionaries[index].level = u8(tts_kx_cstdlib_atoi(level));
                     KX_LOG(log, kLogDetail, "using ngram levels[%zu] %d", index,
                            ngram_dictionaries[index].level);
                     return kOk;
                   });
}

// The first number that is absent ends the reading; all that follows keeps its default.
ErrorCode Settings::ReadTail(FeSettings& settings) {
  i32 number = 0;
  const auto read_number = [&](std::string_view key) {
    const Setting setting = settings[key];
    number = setting.NumberOr(0);
    return setting.present();
  };
  if (!read_number("araparsernumparts")) return kOk;
  ngram_parts = u8(number);
  if (!read_number("nrpart_tn")) return kOk;
  tn_parts = u8(number);
  KX_TRY(ReadLists(settings));
  if (!read_number("araparsermapXBI2A")) return kOk;
  maps_letters &= number != 0;
  if (!read_number("araparseroldPuncClass")) return kOk;
  punctuation_anywhere &= number != 0;

  struct RuleSetting {
    std::string_view count_key;
    std::string_view key_prefix;
    ErrorCode (Settings::*add)(std::string_view text);
  };
  constexpr RuleSetting kRuleSettings[] = {
      {"araparsernumpostcorrrules", "araparserpostcorr", &Settings::AddPostCorrection},
      {"araparsernumstandardize", "araparserstandardize", &Settings::AddStandardization},
      {"araparsernumecharrewrite", "araparserecharrewrite", &Settings::AddEmbeddedRule}};
  mrblstring key(heap_);
  for (const RuleSetting& rules : kRuleSettings) {
    if (!read_number(rules.count_key)) return kOk;
    for (u32 index = 0; index < u16(number); ++index) {
      KX_TRY(key.AssignAll({rules.key_prefix, tts_kx_QZ_utoa(index)}));
      KX_TRY((this->*rules.add)(settings[key].Text()));
    }
  }
  return kOk;
}

ErrorCode Settings::ReadLists(FeSettings& settings) {
  for (size_t list = 0; list < kListCount; ++list) {
    const Setting setting = settings[kListSettings[list].key];
    if (setting.present()) KX_TRY(lists_[list].emplace(heap_).Assign(setting.Text()));
  }
  return kOk;
}

ErrorCode Settings::AddPostCorrection(std::string_view text) {
  using Condition = AraPostCorrRule::Condition;
  AraPostCorrRule rule{mrblstring(heap_), mrblstring(heap_), mrblstring(heap_)};
  KX_TRY(rule.from.Assign(TakeField(text, kRuleFieldSeparator)));
  KX_TRY(rule.to.Assign(TakeField(text, kRuleFieldSeparator)));
  const std::string_view condition = TakeField(text, kRuleFieldSeparator);
  if (condition == "ENDWORD") rule.condition = Condition::kAtEnd;
  if (condition == "IFNOTFOLLOWEDBY") rule.condition = Condition::kNotFollowedByContext;
  KX_TRY(rule.context.Assign(TakeField(text, kRuleFieldSeparator)));
  return post_corrections.Add(std::move(rule));
}

ErrorCode Settings::AddStandardization(std::string_view text) {
  const std::string_view from = TakeField(text, kRuleFieldSeparator);
  const std::string_view to = TakeField(text, kRuleFieldSeparator);
  if (from.empty() || to.size() < from.size()) return kOk;
  AraStandardizeRule rule{mrblstring(heap_), mrblstring(heap_)};
  KX_TRY(rule.from.Assign(from));
  KX_TRY(rule.to.Assign(to.substr(0, from.size())));
  return standardizations.Add(std::move(rule));
}

ErrorCode Settings::AddEmbeddedRule(std::string_view text) {
  const std::string_view from = TakeField(text, kRuleFieldSeparator);
  const std::string_view to = TakeField(text, kRuleFieldSeparator);
  return from.empty() || to.empty() ? kOk : embedded_rules.Add({from[0], to[0]});
}

std::string_view Settings::List(CharacterList list) const {
  return lists_[list] ? lists_[list]->view() : kListSettings[list].fallback;
}

bool Settings::IsPunctuationWord(std::string_view word) const {
  if (!punctuation_anywhere) word = word.substr(0, 1);
  const auto holds_one_of = [&](CharacterList list) {
    return word.find_first_of(List(list)) != word.npos;
  };
  return holds_one_of(kClass1) || holds_one_of(kClass2) || holds_one_of(kClass3);
}

std::string_view Settings::PunctuationSymbol(char first) const {
  return Contains(List(kClass1), first) ? "Γ" : Contains(List(kClass2), first) ? "Θ" : "Ω";
}

void Settings::RewriteInner(std::span<char> word, bool undo) const {
  for (size_t i = 1; i + 1 < word.size(); ++i) {
    for (const auto [from, to] : embedded_rules) {
      if (word[i] == (undo ? to : from)) word[i] = undo ? from : to;
    }
  }
}

}  // namespace kx::arabic
