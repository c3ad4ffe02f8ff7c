#include "fe/pronunciation/words/lexicon.h"

#include "fe/support/normalised_text.h"
#include "fe/support/punctuation.h"

namespace kx::words {
namespace {

enum Field : size_t { kTranscription, kLabel, kDomains, kInflection };

constexpr size_t kMaxKeyBytes = 255;

// The length of the apostrophe at the start of the text, or 0.
size_t ApostropheLength(std::string_view text) {
  for (const std::string_view apostrophe : {"'", "’"}) {
    if (text.starts_with(apostrophe)) return apostrophe.size();
  }
  return 0;
}

// The last piece of a compound says what kind of word it is.
ErrorCode AddWord(const DctEntry& entry, Pronunciation& out) {
  KX_TRY(out.part_of_speech.Assign(entry.Field(kLabel)));
  KX_TRY(out.inflection.Assign(entry.Field(kInflection)));
  return out.AddSyllables(entry.Field(kTranscription));
}

}  // namespace

ErrorCode Lexicon::Read(std::string_view word, Pronunciation& out) {
  bool found = false;
  KX_TRY(ReadWhole(word, out, found));
  return found ? kOk : ReadPieces(word, out);
}

// The entry that takes in most of the punctuation around the word wins, as in "etc.," or "'em".
ErrorCode Lexicon::ReadWhole(std::string_view word, Pronunciation& out, bool& found) {
  const size_t first_letter = LeadingPunctuation(dictionaries_, word);
  const size_t letters_end = WithoutTrailingPunctuation(dictionaries_, word).size();
  for (size_t from = 0;; from = first_letter) {
    size_t to = tts_kx_utf8_GetCurrentUtf8Offset(word, from + kMaxKeyBytes);
    for (; to > from && to >= letters_end;
         to = tts_kx_utf8_GetPreviousValidUtf8Offset(word, to - 1)) {
      const std::string_view key = word.substr(from, to - from);
      Entry entry;
      KX_TRY(Find(key, domain_, entry));
      if (!entry) continue;
      if (from > 0) {
        KX_TRY(ReadPieces(word.substr(0, from), out));
        KX_TRY(Find(key, domain_, entry));  // an entry lasts only until the next look-up
      }
      found = entry.has_value();
      if (found) KX_TRY(AddWord(*entry, out));
      return ReadPieces(word.substr(to), out);
    }
    if (from == first_letter) return kOk;
  }
}

ErrorCode Lexicon::ReadPieces(std::string_view text, Pronunciation& out) {
  while (!text.empty()) {
    KX_TRY(PieceEnd(text, 0) > 0 ? ReadLetters(text, out) : ReadMark(text, out));
  }
  return kOk;
}

// A run of letters, with what follows an apostrophe behind it: as one word, or as an ending.
ErrorCode Lexicon::ReadLetters(std::string_view& rest, Pronunciation& out) {
  const size_t stem_end = PieceEnd(rest, 0);
  const size_t apostrophe = ApostropheLength(rest.substr(stem_end));
  const size_t end = PieceEnd(rest, stem_end + apostrophe);
  const bool has_ending = end > stem_end + apostrophe;
  Entry entry;
  if (has_ending) KX_TRY(Find(rest.substr(0, end), domain_, entry));
  if (entry) {
    rest.remove_prefix(end);
    return AddWord(*entry, out);
  }

  const std::string_view stem = TakeBytes(rest, stem_end);
  KX_TRY(Find(stem, domain_, entry));
  out.unknown = out.unknown || !entry;
  KX_TRY(entry ? AddWord(*entry, out) : ReadUnknown(stem, out));
  if (!has_ending) return kOk;
  KX_TRY(Find(rest.substr(0, end - stem_end), domain_, entry));
  if (!entry) return kOk;
  rest.remove_prefix(end - stem_end);
  return out.AddEnding(entry->Field(kTranscription));
}

ErrorCode Lexicon::ReadUnknown(std::string_view letters, Pronunciation& out) {
  if (!letter_to_sound_.Reads(letters)) return Spell(letters, out);
  KX_TRY(letter_to_sound_.Read(letters, transcription_));
  return out.AddSyllables(transcription_);
}

ErrorCode Lexicon::ReadMark(std::string_view& rest, Pronunciation& out) {
  Entry entry;
  KX_TRY(FindKey(TakeCharacter(rest), "", entry));
  return entry ? out.AddSyllables(entry->Field(kTranscription)) : kOk;
}

// Hyphens and apostrophes divide a word whatever the language counts as punctuation.
size_t Lexicon::PieceEnd(std::string_view text, size_t from) const {
  for (; from < text.size(); from = tts_kx_utf8_GetNextUtf8Offset(text, from)) {
    const std::string_view rest = text.substr(from);
    if (rest.starts_with('-') || ApostropheLength(rest) > 0 || dictionaries_.IsPunctuation(rest)) {
      break;
    }
  }
  return from;
}

ErrorCode Lexicon::Spell(std::string_view text, Pronunciation& out) {
  bool reported = false;
  while (!text.empty()) {
    const std::string_view character = TakeCharacter(text);
    Entry entry;
    KX_TRY(Find(character, kSpellName, entry));
    if (entry) {
      KX_TRY(out.AddSyllables(entry->Field(kTranscription)));
    } else if (!dictionaries_.IsPunctuation(character)) {
      out.unknown = true;
      if (!std::exchange(reported, true)) {
        log_.OutPublic(Event::kUnspeakableCharacter, {"character", character});
      }
    }
  }
  return kOk;
}

// As written, else in canonical form. An entry for the domain goes before one for all domains.
ErrorCode Lexicon::Find(std::string_view written, std::string_view domain, Entry& entry) {
  KX_TRY(FindKey(written, domain, entry));
  if (entry || written.size() > kMaxKeyBytes) return kOk;
  KX_TRY(key_.Assign(written));
  KX_TRY(dictionaries_.MakeCanonicalWord(domain_, key_));
  return key_ == written ? kOk : FindKey(key_, domain, entry);
}

ErrorCode Lexicon::FindKey(std::string_view key, std::string_view domain, Entry& entry) const {
  entry.reset();
  DctEntries entries;
  KX_TRY(dictionaries_.PartLookup("g2p", key, part_count_, entries));
  for (const DctEntry candidate : entries) {
    const std::string_view domains = candidate.Field(kDomains);
    const bool own = ListsDomain(domains, domain);
    if (own || (domains.empty() && !entry)) entry = candidate;
    if (own) break;
  }
  return kOk;
}

}  // namespace kx::words
