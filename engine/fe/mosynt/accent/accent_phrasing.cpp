/*
 * Decides how a sentence gets its accents and boundaries, and holds the helpers that read its
 * commands. With a usable knowledge base, the commands at the sentence's start select a domain and
 * the rules run in it; otherwise the accent patterns run. Either method gets the root of the
 * syntax tree and the sentence data to work on.
 */
#include "fe/mosynt/accent/accent_phrasing.h"

namespace kx::mosynt {
namespace {

// A domain list with a cycle holds only the domains before it.
u32 FindDomain(const KbAccPhr& kb, std::string_view name, std::optional<u32> id) {
  for (const auto& [domain, scenario] : AccList<AccScenario>(kb, kb.AccPhrDomains())) {
    // An id, when given, decides alone and the name is ignored. A name is cut to the length limit
    // of scenario names first, so a longer one matches by its leading characters. The first match
    // in the list wins.
    if (id ? scenario.id == *id : scenario.name == name.substr(0, kAccScenarioNameLength))
      return domain;
  }
  return kAccNil;
}

}  // namespace

MosyntPunctType LastPunct(CommandSpan commands) {
  MosyntPunctType type = MosyntPunctType::kNone;
  for (const CommandEle& command : commands) {
    // The loop runs on after a match, so with a comma and then a period at one position the period
    // counts.
    if (command.kind == CommandKind::kPunct) type = MosyntPunctType(command.value);
  }
  return type;
}

i16 FinalStrength(CommandSpan commands) {
  const MosyntPunctType punct = LastPunct(commands);
  // Sentence-final punctuation gives the final strength, other punctuation a strong boundary, and
  // none at all a weak one.
  if (tts_kx_mosyntknowl_IsSentFinalPunct(punct)) return kFinalBound;
  return punct != MosyntPunctType::kNone ? kStrongBound : kWeakBound;
}

u32 SelectDomain(MosyntEnv& env, const AccPhrSettings& settings, const KbAccPhr& kb,
                 CommandSpan commands) {
  const auto trace = [&](std::string_view pattern, std::string_view name = {}) {
    if (settings.trace_level < kTraceResults) return;
    env.WriteTraceHeader(TraceTag::kAccentPhrasing);
    env.WriteMessage(pattern, {name});
  };
  u32 default_domain = FindDomain(kb, {}, settings.default_domain);
  // If the configured default is not in the list, its first domain serves instead. With an empty
  // list this is still kAccNil, and so may be the result.
  if (default_domain == kAccNil) default_domain = kb.AccPhrDomains();
  // Two levels are kept because a sentence command that is empty or names an unknown domain falls
  // back to the paragraph's domain, not to the default. After paragraph "A", sentence "B" and an
  // empty sentence command, "A" is in force.
  u32 paragraph = default_domain;
  u32 sentence = default_domain;
  for (const CommandEle& command : commands) {
    if (command.kind != CommandKind::kProsDomain) continue;
    const std::string_view name = command.text();
    switch (command.value) {
      case kDefaultScope:
        paragraph = sentence = default_domain;
        trace("Resetting default domain\\n");
        break;
      case kParagraphScope:
        if (name.empty()) {
          paragraph = sentence = default_domain;
          trace("Resetting paragraph domain\\n");
        } else if (const u32 found = FindDomain(kb, name, {}); found != kAccNil) {
          // A paragraph command also replaces the sentence's domain, so an earlier sentence
          // command loses its effect.
          paragraph = sentence = found;
          trace("Setting paragraph domain to '%s'\\n", name);
        } else {
          paragraph = sentence = default_domain;
          trace("Didn't find paragraph domain '%s'\\n", name);
        }
        break;
      case kSentenceScope:
        if (name.empty()) {
          sentence = paragraph;
          trace("Resetting sentence domain\\n");
        } else if (const u32 found = FindDomain(kb, name, {}); found != kAccNil) {
          sentence = found;
          trace("Setting sentence domain to '%s'\\n", name);
        } else {
          sentence = paragraph;
          trace("Didn't find sentence domain '%s'\\n", name);
        }
        break;
      default:
        break;
    }
  }
  return sentence;
}

ErrorCode tts_kx_mosyntaccphr_TreatSyntTree(MosyntEnv& env, const AccPhrSettings& settings,
                                            const KbSymTab& symtab, const KbAccPhr* kb,
                                            SentTermData& data, SyntNodes tree) {
  if (tree.empty()) return kOk;
  const SyntNode& root = tree[0];
  // Tested here as well as when the state is started, because a caller can pass a knowledge base
  // directly.
  if (kb == nullptr || !kb->loaded() || kb->AccPhrType() == 0) {
    return PatternAccentPhrasing(env, settings, symtab, data, root);
  }
  // Only commands at the root's start position are looked at; a domain command further into the
  // sentence does not change the choice.
  const u32 domain = SelectDomain(env, settings, *kb, data.GetSentTermCommList(root.start));
  return RuleAccentPhrasing(env, settings, symtab, *kb, domain, data, root);
}

}  // namespace kx::mosynt
