#include "fe/mosynt/data/sent_term_data.h"

namespace kx::mosynt {

ErrorCode SentTermData::AssertBoundPosData(i32 position) {
  if (position < 0 || position > kMaxPosition) {
    env_.WriteLn("***** error in asserting word boundary pos; wrong pos: ", position);
    return kOk;
  }
  if (position >= position_count()) KX_TRY(Own(slots_.Resize(size_t(position) + 1)));
  Owned<SentTermBound>& bound = slots_[size_t(position)].bound;
  return bound ? kOk : Own(bound.Create(env_.heap(), CommandList(env_.heap())));
}

ErrorCode SentTermData::InsertSentTermWord(i32 start, i32 end, u32 value, PhonList phones) {
  if (start < 0 || end < start || end > kMaxPosition) {
    env_.WriteLn("***** error in word term insertion; wrong start/end pos: ", start, '/', end);
    return kOk;
  }
  if (SentTermWordData(start) != nullptr) {
    env_.WriteLn("***** error in word term insertion; position ", start, " already occupied");
    return kOk;
  }
  KX_TRY(AssertBoundPosData(start));
  KX_TRY(AssertBoundPosData(end));
  return Own(slots_[size_t(start)].word.Create(env_.heap(), value, end, std::move(phones)));
}

ErrorCode SentTermData::InsertSentTermPunct(i32 position, MosyntPunctType type) {
  KX_TRY(AssertBoundPosData(position));
  SentTermBound* bound = SentTermBoundData(position);
  return bound != nullptr ? Own(bound->commands.Add({CommandKind::kPunct, i32(type)})) : kOk;
}

ErrorCode SentTermData::SyntTreeToSentTermData(const KbSymTab& symtab, const SyntNode& root) {
  if (root.terminal) {
    PhonList phones(env_.heap());
    if (root.info) {
      KX_TRY(tts_kx_mosyntdata_StringToLexPhonList(env_, symtab, root.info->word.view(), phones));
    }
    const u32 value = root.info ? root.info->word_id : 0;
    KX_TRY(InsertSentTermWord(root.start, root.end, value, std::move(phones)));
  }
  for (const SyntNode& child : root.children) KX_TRY(SyntTreeToSentTermData(symtab, child));
  return kOk;
}

SentTermWord* SentTermData::SentTermWordData(i32 position) const {
  const Slot* slot = slots_.GetElemAt(size_t(position));
  return slot != nullptr ? slot->word.get() : nullptr;
}

SentTermBound* SentTermData::SentTermBoundData(i32 position) const {
  const Slot* slot = slots_.GetElemAt(size_t(position));
  return slot != nullptr ? slot->bound.get() : nullptr;
}

PhonSpan SentTermData::GetSentTermWordPhonList(i32 position) const {
  const SentTermWord* word = SentTermWordData(position);
  return word != nullptr ? word->phones.span() : PhonSpan();
}

CommandSpan SentTermData::GetSentTermCommList(i32 position) const {
  const SentTermBound* bound = SentTermBoundData(position);
  return bound != nullptr ? bound->commands.span() : CommandSpan();
}

ErrorCode SentTermData::GenPhonoRepr(const KbSymTab& symtab, PhonList& list) const {
  list.Clear();
  std::optional<size_t> last_bound;
  for (const auto& [word, bound] : slots_) {
    if (bound) {
      last_bound = list.size();
      KX_TRY(Own(list.Add(
          bound->strength < 0
              ? PhonEle::Bound(BoundType::kWord)
              : PhonEle::Bound(BoundType::kPhrase, i16(bound->strength), bound->phrase_type))));
    }
    if (word) KX_TRY(Own(GenWordPhono(symtab, *word, last_bound, list)));
  }
  return kOk;
}

// A stress mark becomes the accent of the boundary in front of its syllable.
ErrorCode SentTermData::GenWordPhono(const KbSymTab& symtab, const SentTermWord& word,
                                     std::optional<size_t>& last_bound, PhonList& list) const {
  const SpecialSymbols& special = symtab.special();
  for (const PhonEle& phone : word.phones) {
    if (phone.is_bound) {
      env_.WriteLn("*** boundary detected in word phoneme list");
    } else if (phone.id == special.syll_sep) {
      last_bound = list.size();
      KX_TRY(list.Add(PhonEle::Bound(BoundType::kSyllable)));
    } else if (phone.id == special.prim_acc) {
      if (last_bound) list[*last_bound].accent = i16(word.accent);
    } else if (phone.id == special.sec_acc) {
      if (last_bound && word.accent > kNoAccent) list[*last_bound].accent = kSecondaryAccent;
    } else {
      KX_TRY(list.Add(PhonEle::Phone(phone.id)));
    }
  }
  return kOk;
}

void SentTermData::WriteSentTermData(const KbSymTab& symtab) const {
  for (i32 position = 0; position < position_count(); ++position) {
    if (const SentTermBound* bound = SentTermBoundData(position)) {
      env_.Write("- bound pos ", position, " ind ", bound->strength, ' ');
      tts_kx_mosyntdata_WriteCommandList(env_, bound->commands.span());
      env_.WriteLn();
    }
    if (const SentTermWord* word = SentTermWordData(position)) {
      env_.Write("   - word from ", position, " to ", word->end, " acc ", word->accent, ": ");
      tts_kx_mosyntdata_WritePhonList(env_, symtab, word->phones.span());
      env_.WriteLn();
    }
  }
  env_.WriteLn();
}

}  // namespace kx::mosynt
