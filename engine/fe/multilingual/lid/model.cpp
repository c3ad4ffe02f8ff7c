/*
 * Loads a model from the dictionaries and answers which script holds a character and which record
 * belongs to a code. ReadLanguages must come before ReadScripts, because it empties the list of
 * scripts that the latter fills through AddScript. A model without scripts works through
 * any_script_, which pools all its languages. ReadFallbacks depends on neither and restores the
 * defaults of the fuzzy fallback on each call.
 */
#include "fe/multilingual/lid/model.h"

namespace kx::lid {
namespace {

struct UnicodeRange {
  char16_t first;
  char16_t last;
};

struct KnownScript {
  std::string_view name;
  std::array<UnicodeRange, 4> ranges;  // those left out hold only NUL, which is no letter
};

// LidScript::ranges is an index into this table. The Latin range begins at 0 and so holds digits
// and blanks too; Identifier sifts those out before it asks ScriptOf.
constexpr KnownScript kKnownScripts[] = {
    {"latn", {{{0x0000, 0x024f}}}},
    {"cyrl", {{{0x0400, 0x052f}, {0x2de0, 0x2dff}, {0xa640, 0xa69f}}}},
    {"deva", {{{0x0900, 0x097f}}}},
    {"hanx", {{{0x3400, 0x4dbf}, {0x4e00, 0x9faf}}}},
    {"hrkt", {{{0x3040, 0x30ff}, {0xff65, 0xff9f}}}},
    {"hang", {{{0x1100, 0x11ff}, {0xac00, 0xd7af}, {0xffa0, 0xffdc}}}},
    {"arab", {{{0x0600, 0x06ff}, {0x0750, 0x077f}, {0xfb50, 0xfdff}, {0xfe70, 0xfeff}}}},
    {"grek", {{{0x0370, 0x03ff}, {0x1f00, 0x1fff}}}},
    {"hebr", {{{0x0590, 0x05ff}, {0xfb1d, 0xfb40}}}},
};

}  // namespace

ErrorCode LidLanguageModel::ReadLanguages(const Dictionaries& dictionaries,
                                          std::string_view language_set) {
  languages.Clear();
  scripts_.Clear();
  any_script_.languages.Clear();
  KX_TRY(any_script_.trigram_table.Assign(kTrigramTable));
  KX_TRY(any_script_.word_table.Assign(kWordTable));

  FeSettings settings(dictionaries, kConfiguration, source);
  for (const LanguageCode code : Tokens(settings["languages"].Text(), ",")) {
    LidModelLanguage language{code, code};
    for (const std::string_view member : Tokens(language_set, ", ;|")) {
      // The first member of the family wins; once in_set is true the later ones are passed over.
      if (language.in_set || !member.starts_with(code.family())) continue;
      language.variant = member.substr(0, kCodeLength);
      language.in_set = true;
    }
    KX_TRY(languages.Add(language));
    KX_TRY(any_script_.languages.Add(code));
  }
  return settings.status();
}

ErrorCode LidLanguageModel::ReadScripts(const Dictionaries& dictionaries) {
  FeSettings settings(dictionaries, kConfiguration, source);
  word_table_parts = u8(settings["nrpartwgram_lid"].NumberOr(1));
  mrblstring names(scripts_.heap());
  // Copied, because AddScript looks up further settings while the names are still being walked.
  KX_TRY(names.Assign(settings["scripts"].Text()));
  for (const std::string_view name : Tokens(names, ",")) KX_TRY(AddScript(settings, name));
  return settings.status();
}

ErrorCode LidLanguageModel::AddScript(FeSettings& settings, std::string_view name) {
  LidScript script(scripts_.heap());
  // Counts up to the entry with this name and gives up before it would read past the last one.
  while (kKnownScripts[script.ranges].name != name) {
    if (++script.ranges == std::size(kKnownScripts)) return kModule.Error(Reason::kBadArgument);
  }
  // For latn the tables are mertfrq_latn and merwfrq_latn, and the languages come from the setting
  // languages.latn.
  KX_TRY(script.trigram_table.AssignAll({kTrigramTable, "_", name}));
  KX_TRY(script.word_table.AssignAll({kWordTable, "_", name}));
  mrblstring key(scripts_.heap());
  KX_TRY(key.AssignAll({"languages.", name}));
  for (const std::string_view code : Tokens(settings[key].Text(), ","))
    KX_TRY(script.languages.Add(code));
  return scripts_.Add(std::move(script));
}

void LidLanguageModel::ReadFallbacks(FeSettings& settings, const Log& log) {
  number_fallback = settings["numfallback"].present();
  fuzzy = {};
  // Either setting alone switches the fallback on; the other then keeps its default, a threshold
  // of 1000 or the language enx. A threshold of 0 never swaps, as no gap is below it.
  if (const Setting threshold = settings["fuzzythreshold"]; threshold.present()) {
    fuzzy.enabled = true;
    fuzzy.threshold = threshold.NumberOr(0);
    KX_LOG(log, kLogDetail, "setting %sfuzzy matching threshold to %7u",
           source == DctSource::kCommon ? "common " : "", fuzzy.threshold);
  }
  if (const Setting language = settings["fuzzyfallbacklang"]; language.present()) {
    fuzzy.enabled = true;
    fuzzy.language = language.Text().substr(0, kCodeLength);
    KX_LOG(log, kLogDetail, "setting fuzzy matching fallback language to %s",
           fuzzy.language.CStr());
  }
}

const LidModelLanguage* LidLanguageModel::Find(const LanguageCode& code) const {
  for (const LidModelLanguage& language : languages) {
    if (language.code == code) return &language;
  }
  return nullptr;
}

LidModelLanguage* LidLanguageModel::FindOrGroup(const LanguageCode& code) {
  const LidModelLanguage* found = Find(code);
  // Find is const and returns a const record, but the record belongs to this object, which is not
  // const here, so the cast may drop it.
  return const_cast<LidModelLanguage*>(found != nullptr ? found : Find(code.Group()));
}

const LidScript* LidLanguageModel::ScriptOf(char16_t character) const {
  for (const LidScript& script : scripts_) {
    for (const auto [first, last] : kKnownScripts[script.ranges].ranges) {
      // A character of a known script that this model does not list ends in null.
      if (InRange(character, first, last)) return &script;
    }
  }
  return nullptr;
}

}  // namespace kx::lid
