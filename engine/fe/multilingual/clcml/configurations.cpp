/*
 * Chooses the cross-language configurations that the parameters ask for, keeps their contexts open
 * and looks up the one for a stretch. Activate rebuilds the list of active entries from the
 * voice's offer, and entries with the same data name share one context. The contexts are owned
 * apart from the entries, which just point at them, so a context must outlive the entries that use
 * it. Find depends on the order in which the entries were listed.
 */
#include "fe/multilingual/clcml/configurations.h"

#include "fe/support/data_names.h"

namespace kx::clcml {
namespace {

constexpr std::string_view kAny = "*";
constexpr size_t kMaxEntryPart = 254;

}  // namespace

ErrorCode Configurations::Activate() {
  const std::string_view entries = params_.TextOr("extclccfg");
  if (entries.empty()) return kOk;
  const std::string_view types = params_.TextOr(kExtraTypesParameter);
  // An unknown type is reported but does not stop the activation.
  if (!types.empty() && !EqualsNoCase(types, kMixedLanguageType))
    log_.OutPublic(Event::kUnknownExtraType, {kExtraTypesParameter, types});
  const std::string_view multilingual = params_.TextOr("voiceml");
  // A voice that is not multilingual, with voice switching on, opens no configurations here.
  if ((multilingual.empty() || EqualsNoCase(multilingual, "no")) &&
      EqualsNoCase(params_.TextOr(kVoiceSwitchParameter), "yes")) {
    return kOk;
  }
  const std::string_view languages = params_.TextOr(kExtraLanguagesParameter);
  KX_TRY(language_set_.Assign(params_.TextOr("mlset")));
  MakeLower(language_set_.span());
  if (!languages.empty()) KX_TRY(AnnounceLanguages(languages));

  // Only the entries are dropped. The contexts stay, so that AddEntry can take up an open one by
  // its data name instead of loading it again.
  active_.Clear();
  if (languages.empty() && types.empty()) return kOk;
  for (std::string_view name : Tokens(entries, ",")) {
    // Each call takes the front of `name`: "xx+*=data1" gives the language "xx" and the type "*",
    // and leaves "data1".
    const std::string_view language = TakeField(name, '+');
    const std::string_view type = TakeField(name, '=');
    // One part longer than the limit fails the whole activation, even if the entry is not wanted.
    if (std::max({language.size(), type.size(), name.size()}) > kMaxEntryPart)
      return kModule.Error(Reason::kBadArgument);
    if (IsWanted(language, type)) KX_TRY(AddEntry(language, type, name));
  }
  return CloseUnusedContexts();
}

// Warns of those that cannot be served, and has the identification look for all.
ErrorCode Configurations::AnnounceLanguages(std::string_view languages) {
  const std::string_view own = params_.TextOr(kLangCodeParameter);
  WarnOfExtraLanguages(log_, languages, language_set_, own, ReportedCode::kLowerCase);
  mrblstring all(rsrc_.heap);
  // With own language "aaa" and wanted "bbb,ccc", the list is "aaa,bbb,ccc".
  KX_TRY(all.AssignAll({own, ",", languages}));
  return params_.ParamSetStr("lidlanguages", all);
}

// Both halves must hold. A language other than the voice's own has to be in the voice's set and
// also be asked for; "*" passes its half without a look at the parameters.
bool Configurations::IsWanted(std::string_view language, std::string_view type) const {
  const auto listed = [&](std::string_view parameter, std::string_view item) {
    return Contains(params_.TextOr(parameter), item);
  };
  return (language == kAny || EqualsNoCase(language, params_.TextOr(kLangCodeParameter)) ||
          (Contains(language_set_, language) && listed(kExtraLanguagesParameter, language))) &&
         (type == kAny || listed(kExtraTypesParameter, type));
}

ErrorCode Configurations::AddEntry(std::string_view language, std::string_view type,
                                   std::string_view name) {
  OpenContext opened{mrblstring(rsrc_.heap)};
  KX_TRY(opened.data_name.AssignAll({params_.TextOr("feextcfgdataprefix"), name}));
  size_t index = 0;
  while (index < contexts_.size() && contexts_[index].data_name != opened.data_name) ++index;
  // The context joins the list after it has opened, so a failed opening leaves no half-open one
  // behind in it.
  if (index == contexts_.size()) {
    KX_TRY(opened.context.Create(rsrc_.heap, rsrc_));
    KX_TRY(opened.context->ObjOpen(opened.data_name));
    KX_TRY(contexts_.Add(std::move(opened)));
  }
  ConfigEntry entry{mrblstring(rsrc_.heap), mrblstring(rsrc_.heap), contexts_[index].context.get()};
  KX_TRY(entry.language.Assign(language));
  KX_TRY(entry.type.Assign(type));
  return active_.Add(std::move(entry));
}

ErrorCode Configurations::CloseUnusedContexts() {
  ErrorCode result;
  // Runs backwards, so that removing one does not shift those still to be looked at. A failure to
  // close is kept for the result while the others are still closed.
  for (size_t i = contexts_.size(); i-- > 0;) {
    ClcmlContext* context = contexts_[i].context.get();
    const auto uses_it = [&](const ConfigEntry& entry) { return entry.context == context; };
    if (std::any_of(active_.begin(), active_.end(), uses_it)) continue;
    result.KeepFirstFailure(context->ObjClose());
    contexts_.Remove(i);
  }
  return result;
}

void Configurations::Deactivate() {
  // Entries first, as they point at the contexts.
  active_.Clear();
  contexts_.Clear();
}

ClcmlContext* Configurations::Find(std::string_view language, std::string_view type) const {
  if (language.empty()) language = kNormal;
  // Reduces a language with this suffix to its bare code before comparing.
  if (Contains(language, "_lid")) language = language.substr(0, kCodeLength);
  for (const ConfigEntry& entry : active_) {
    const bool same_type = EqualsNoCase(entry.type, type);
    // One of the two must match by name; "*" can stand in for the other only. The first fit wins,
    // so an early "xx+*" hides a later "xx+normal".
    if (EqualsNoCase(entry.language, language) ? same_type || entry.type == kAny
                                               : same_type && entry.language == kAny) {
      return entry.context;
    }
  }
  return nullptr;
}

}  // namespace kx::clcml
