#include "fe/normalise/punctuation/language_map.h"

#include "fe/normalise/support/stage_support.h"
#include "fe/support/settings.h"

namespace kx::punctuation {
namespace {

constexpr char kNativeLetter = 'N';
constexpr char kPhoneticLetter = 'P';

bool HasLanguageMap(Token token) { return token.Is(TOKEN_INT_TN) && token.Has(LD_T_LANGMAP); }

}  // namespace

ErrorCode LanguageMapExpansion::Run(const Dictionaries& dictionaries) {
  DumpLingDB("lingdb at start of langmap expansion");
  Token mapped = sentence_.FirstToken();
  while (mapped && !HasLanguageMap(mapped)) mapped = mapped.Next();
  if (!mapped) {
    KX_LOG(log_, kLogDetail, "%s",
           sentence_.FirstToken() ? "No LangMaps to process" : "no tokens to process for langmaps");
    return kOk;
  }

  FeSettings settings(dictionaries);
  KX_TRY(default_name_.Assign(settings[kNormalName].TextOr(kNormalName)));
  KX_TRY(settings.status());
  KX_TRY(ReadRecords());
  DumpTokDB("DUMP before processing");

  for (size_t index = 0; index < table_.size(); ++index) KX_TRY(ExtendToRegionEnd(index));
  for (const LangMapRecord& record : table_) ApplyLanguageMap(record);
  KX_TRY(DumpMap("DUMP after inserting langMaps"));
  for (size_t index = 0; index < table_.size(); ++index) WidenToWordEnd(index);
  KX_TRY(DumpMap("After Adjusting End Check"));
  for (size_t index = 0; index < table_.size(); ++index) WidenToWordStart(index);
  DumpTokDB("DUMP after langmap realign");
  AppendBlanksToWords();
  KX_TRY(DumpMap("After Region Check"));

  KX_TRY(ReplaceRegions());
  DumpTokDB("DUMP before update lingdb");
  KX_TRY(UpdateDatabase());
  DumpLingDB("lingdb at end of langmap expansion");
  return kOk;
}

ErrorCode LanguageMapExpansion::ReadRecords() {
  KX_TRY(names_.Add(default_name_));
  KX_TRY(map_.Resize(text_.size() + 1));
  for (const Token token : sentence_.Tokens()) {
    const size_t to = std::min<size_t>(token.To(), text_.size());
    KX_TRY(table_.Add({token, std::min<size_t>(token.From(), to), to, token.Type()}));
    if (table_.back().is_region()) KX_TRY(ReadRegion(table_.back()));
  }
  return kOk;
}

ErrorCode LanguageMapExpansion::ReadRegion(LangMapRecord& region) {
  const std::string_view tag = region.token.Text(LD_T_TNTAG);
  std::string_view name = default_name_;
  std::string_view language = tag;
  if (IsFinalTextTag(tag) || Contains(tag, '_') || (tag != kLatinName && IsListedType(tag))) {
    name = TakeField(language, '_');
  }
  char letter = language.empty() ? kNativeLetter : tts_kx_cstdlib_toupper(language.front());
  if (!language.empty()) suffixes_[u8(letter)] = language;
  if (name == kPhoneticName) letter = kPhoneticLetter;

  const auto is_name = [&](std::string_view known) { return EqualsNoCase(known, name); };
  const size_t index = size_t(std::ranges::find_if(names_, is_name) - names_.begin());
  if (index == names_.size()) KX_TRY(names_.Add(name));
  region.label = {letter, u16(index), region.token.Has(LD_T_LANGMAP)};
  std::fill(map_.begin() + region.from, map_.begin() + region.to, region.label);
  return kOk;
}

bool LanguageMapExpansion::IsListedType(std::string_view tag) const {
  for (const std::string_view type : Tokens(types_, "|")) {
    if (type.ends_with(tag)) return true;
  }
  return false;
}

// A match takes the blanks that are all that is left of its region.
ErrorCode LanguageMapExpansion::ExtendToRegionEnd(size_t index) {
  LangMapRecord& match = table_[index];
  if (!HasLanguageMap(match.token)) return kOk;
  for (const LangMapRecord& region : table_.span().first(index)) {
    if (!region.is_region() || match.from < region.from || match.to >= region.to) continue;
    const std::string_view blanks = Between(text_, match.to, region.to);
    if (!Trim(blanks, " ").empty()) continue;

    KX_LOG(log_, kLogDetail, "spaced region found...adjust token end from %zu to %zu", match.to,
           region.to);
    mrblstring longer(heap_);
    for (const auto& [field, name] :
         {std::pair(LD_T_LANGMAP, "LD_T_LANGMAP"), {LD_T_NORM, "LD_T_NORM"}}) {
      KX_TRY(longer.AssignAll({match.token.Text(field), blanks}));
      KX_LOG(log_, kLogDetail, "modify %s field from \"%s\" to \"%s\"", name,
             match.token.CStr(field), longer.CStr());
      KX_TRY(match.token.Set(field, longer));
    }
    match.spaced = true;
    match.to = region.to;
    return match.token.SetSpan(match.from, match.to);
  }
  return kOk;
}

// A letter holds until the next one.
void LanguageMapExpansion::ApplyLanguageMap(const LangMapRecord& match) {
  if (!HasLanguageMap(match.token)) return;
  const std::string_view letters = match.token.Text(LD_T_LANGMAP);
  char current = ' ';
  for (size_t at = match.from; at < match.to; ++at) {
    const char letter = CharAt(letters, at - match.from);
    if (letter != ' ' && letter != '\0') current = letter;
    if (current != ' ') map_[at].letter = current;
  }
}

void LanguageMapExpansion::WidenToWordEnd(size_t index) {
  LangMapRecord& match = table_[index];
  if (!match.is_match() || match.spaced) return;
  const size_t end =
      std::min(text_.find_first_not_of(' ', text_.find(' ', match.to)), text_.size());
  if (end != match.to) {
    KX_LOG(log_, kLogDetail,
           "consider adjusting pTokDB[%zu].to %zu -> %zu, as not end of word (u16SentLen=%zu)",
           index, match.to, end, text_.size());
  }
  for (size_t later = index + 1; later < table_.size(); ++later) {
    const LangMapRecord& other = table_[later];
    if (!other.is_match()) continue;
    if (other.from >= end && later > index + 1) break;
    if (other.from < end && map_[other.from].name != map_[end].name) return LogBlocked(later);
  }
  SetLetters(match.to, end, map_[match.from].letter);
  match.to = end;
  LogAdjusted(index);
}

void LanguageMapExpansion::WidenToWordStart(size_t index) {
  LangMapRecord& match = table_[index];
  if (!match.is_match()) return;
  const size_t start = text_.rfind(' ', match.from) + 1;
  if (start == match.from) return;
  KX_LOG(log_, kLogDetail, "consider adjusting start pos %zu -> %zu", match.from, start);
  const u16 name_at_blank = map_[start > 0 ? start - 1 : 0].name;
  for (size_t earlier = 0; earlier < table_.size() && table_[earlier].from <= match.from;
       ++earlier) {
    const LangMapRecord& other = table_[earlier];
    const bool blocks = other.is_region()
                            ? map_[other.from].name != name_at_blank
                            : other.is_match() && other.from <= start && start < other.to;
    if (blocks && earlier != index) return LogBlocked(earlier);
  }
  SetLetters(start, match.from, map_[match.from].letter);
  match.from = start;
  LogAdjusted(index);
}

void LanguageMapExpansion::AppendBlanksToWords() {
  for (size_t from = text_.find(' ', text_.find_first_not_of(' ')); from != kNoOffset;) {
    const size_t to = std::min(text_.find_first_not_of(' ', from), text_.size());
    const char letter = map_[from - 1].letter;
    const auto differs = [&](const Label& label) { return label.letter != letter; };
    if (letter != kPhoneticLetter && std::any_of(&map_[from], &map_[to], differs)) {
      KX_LOG(log_, kLogDetail, "Append region %zu..%zu to previous %c region", from, to, letter);
      SetLetters(from, to, letter);
    }
    from = text_.find(' ', to);
  }
}

// Phonetic regions keep their records, which hold their transcriptions.
ErrorCode LanguageMapExpansion::ReplaceRegions() {
  for (LangMapRecord& record : table_) {
    if (record.is_region() && names_[record.label.name] != kPhoneticName) {
      record.action = Action::kDelete;
    }
  }
  for (size_t from = 0, to = 0; from < text_.size(); from = to) {
    const Label& run = map_[from];
    while (to < text_.size() && map_[to].letter == run.letter && map_[to].name == run.name) ++to;
    if (run.letter != kPhoneticLetter) KX_TRY(InsertRegion(from, to));
  }
  return kOk;
}

ErrorCode LanguageMapExpansion::InsertRegion(size_t from, size_t to) {
  const auto is_behind = [&](const LangMapRecord& record) {
    return record.action != Action::kDelete && record.from > from;
  };
  const size_t index = size_t(std::ranges::find_if(table_, is_behind) - table_.begin());
  const Label label = map_[from];
  if (index < table_.size()) {
    KX_LOG(log_, kLogDetail, "insert %zu,%zu, [%.*s_%c] before rec %zu", from, to,
           KX_SV(names_[label.name]), label.letter, index);
  } else {
    KX_LOG(log_, kLogDetail, "insert %zu,%zu, [%.*s_%c] at end", from, to,
           KX_SV(names_[label.name]), label.letter);
  }
  return table_.AddElemAt(index, {Token(), from, to, TOKEN_USER_TN, Action::kInsert, label});
}

ErrorCode LanguageMapExpansion::UpdateDatabase() {
  Token last;
  for (LangMapRecord& record : table_) {
    if (record.action == Action::kDelete) {
      KX_TRY(record.token.Delete());
    } else if (record.action == Action::kInsert) {
      KX_TRY(sentence_.Append(last, TOKEN_USER_TN, record.from, record.to));
      record.token = last;
      if (record.label.detected) KX_TRY(last.Set(LD_T_LANGMAP, "lid"));
      KX_TRY(WriteTag(record));
    } else {
      last = record.token;
    }
  }
  return kOk;
}

ErrorCode LanguageMapExpansion::WriteTag(const LangMapRecord& region) const {
  const std::string_view name = names_[region.label.name];
  if (region.label.letter == kNativeLetter) return region.token.Set(LD_T_TNTAG, name);
  const std::string_view suffix = suffixes_[u8(region.label.letter)];
  mrblstring tag(heap_);
  if (region.label.name != 0) KX_TRY(tag.AssignAll({name, "_"}));
  KX_TRY(tag.Append(suffix.empty() ? kLatinName : suffix));
  return region.token.Set(LD_T_TNTAG, tag);
}

void LanguageMapExpansion::SetLetters(size_t from, size_t to, char letter) {
  for (size_t at = from; at < to; ++at) map_[at].letter = letter;
}

void LanguageMapExpansion::LogBlocked(size_t index) const {
  KX_LOG(log_, kLogDetail, "block adjusting: bisects token rec %zu -> %zu,%zu", index,
         table_[index].from, table_[index].to);
}

void LanguageMapExpansion::LogAdjusted(size_t index) const {
  KX_LOG(log_, kLogDetail, "adjusted rec %zu -> %zu,%zu", index, table_[index].from,
         table_[index].to);
}

void LanguageMapExpansion::DumpLingDB(const char* title) const {
  if (!log_.IsOn(kLogDetail)) return;
  log_.OutText(kLogDetail, "%s", title);
  LogTokenRecords(log_, sentence_, text_, TokenDetail::kSpans);
}

void LanguageMapExpansion::DumpTokDB(const char* title) const {
  if (!log_.IsOn(kLogDetail)) return;
  constexpr const char* kActionNames[] = {"", " ** INSERT **", " ** DELETE **"};
  log_.OutText(kLogDetail, "%s", title);
  for (size_t index = 0; index < table_.size(); ++index) {
    const LangMapRecord& record = table_[index];
    if (record.is_region()) {
      log_.OutText(kLogDetail, "%zu : [%d] %zu,%zu %s %.*s %c %s", index, record.token.id(),
                   record.from, record.to, NameOf(record.type), KX_SV(names_[record.label.name]),
                   record.label.letter, kActionNames[size_t(record.action)]);
    } else {
      log_.OutText(kLogDetail, "%zu : [%d] %zu,%zu %s", index, record.token.id(), record.from,
                   record.to, NameOf(record.type));
    }
  }
}

ErrorCode LanguageMapExpansion::DumpMap(const char* title) const {
  if (!log_.IsOn(kLogDetail)) return kOk;
  mrblstring letters(heap_);
  for (const Label& label : map_.span().first(text_.size())) {
    KX_TRY(letters.AppendChar(label.letter != '\0' ? label.letter : ' '));
  }
  log_.OutText(kLogDetail, "%s", title);
  log_.OutText(kLogDetail, "Sent=%.*s", KX_SV(text_));
  log_.OutText(kLogDetail, "Map =%s", letters.CStr());
  return kOk;
}

}  // namespace kx::punctuation
