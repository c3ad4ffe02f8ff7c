#include "fe/pronunciation/words/letter_to_sound.h"

#include <charconv>

#include "common/broker/broker.h"
#include "common/datafiles/riff_reader.h"
#include "fe/pronunciation/words/pronunciation.h"
#include "fe/support/data_names.h"

namespace kx::words {
namespace {

constexpr std::string_view kOutside = "#";
constexpr std::string_view kSilent = "_";
constexpr int kMaxOffset = 16;
// The feature "previous" asks for the class of the letter before, "#" for the first.
constexpr std::string_view kPreviousName = "previous";
constexpr int kPrevious = kMaxOffset + 1;
constexpr char kBoundary = Pronunciation::kSyllableBoundary;
constexpr char kPrimaryStress = '"';
constexpr char kSecondaryStress = '\'';
constexpr std::string_view kVowelLetters = "aeiouyAEIOUY";
// A word in capitals is spelled unless it is as long and has as many vowel letters: "FBI", "IEEE"
// and "NHTSA" are spelled, "POSIX" and "MERCHANTABILITY" read.
constexpr size_t kMinCapitalsRead = 5;
constexpr size_t kMinCapitalVowels = 2;
// Short words in small letters that the dictionary lacks are mostly names of commands and codes,
// which a reader spells: "acl", "aom".
constexpr size_t kMaxSmallLettersSpelled = 3;
// The two consonant letters that an English word can begin with. A word that begins with others,
// such as "bzcat" or "xlsatoms", is spelled.
constexpr std::string_view kInitialPairs[] = {
    "bl", "br", "ch", "cl", "cr", "dr", "dw", "fl", "fr", "gh", "gl", "gn", "gr", "kh", "kl",
    "kn", "kr", "pf", "ph", "pl", "pn", "pr", "ps", "rh", "sc", "sh", "sk", "sl", "sm", "sn",
    "sp", "sq", "st", "sv", "sw", "th", "tr", "ts", "tw", "vl", "wh", "wr", "zh"};
// Likewise the three: "stdin" and "sftp" are spelled, "strength" and "Schwarz" read.
constexpr std::string_view kInitialTriples[] = {"chl", "chr", "grz", "pfl", "phl", "phr", "sch",
                                                "scl", "scr", "shl", "shr", "skl", "skr", "sph",
                                                "spl", "spr", "str", "thr", "thw", "tsc"};

bool IsStress(char c) { return c == kPrimaryStress || c == kSecondaryStress; }
bool IsMark(char c) { return c == kBoundary || IsStress(c); }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsCapital(char c) { return c >= 'A' && c <= 'Z'; }
char ToLower(char c) { return IsCapital(c) ? char(c - 'A' + 'a') : c; }
bool IsVowelLetter(char c) { return kVowelLetters.find(c) != std::string_view::npos; }

// Whether a reader can say the word's first letters as they stand.
bool BeginsSayably(std::string_view word) {
  if (word.size() < 2 || IsVowelLetter(word[0]) || IsVowelLetter(word[1])) return true;
  const char start[] = {ToLower(word[0]), ToLower(word[1]),
                        word.size() > 2 ? ToLower(word[2]) : 'a'};
  if (std::ranges::find(kInitialPairs, std::string_view(start, 2)) == std::end(kInitialPairs)) {
    return false;
  }
  return IsVowelLetter(start[2]) ||
         std::ranges::find(kInitialTriples, std::string_view(start, 3)) !=
             std::end(kInitialTriples);
}

}  // namespace

ErrorCode LetterToSound::Open(const ResourceBundle& rsrc) {
  model_.Deinit();
  offsets_.Clear();
  mrblstring name(rsrc.heap);
  const ErrorCode loaded = Load(rsrc, name);
  if (loaded.ok()) return kOk;
  model_.Deinit();
  if (!loaded.Is(Reason::kOutOfMemory)) {
    log_.OutPublic(Event::kBadLetterToSound, {"file", name.view()});
  }
  return loaded;
}

// Succeeds without a model where the language has none, or no language is set.
ErrorCode LetterToSound::Load(const ResourceBundle& rsrc, mrblstring& name) {
  const DataNames names(*rsrc.paramc);
  if (names.language().empty() || rsrc.broker == nullptr) return kOk;
  KX_TRY(names.Build(name, {"lts/", names.language()}, {DataPrefix::kByConfiguration}));
  if (!rsrc.broker->DataExists(name)) return kOk;
  mrblriff_reader riff(rsrc);
  KX_TRY(riff.ObjOpen(RiffSource::kBroker, name, IgTreeModel::kForm, IgTreeModel::kVersion));
  KX_TRY(riff.RequireWholeForm());
  KX_TRY(model_.Init(riff));
  KX_TRY(riff.ObjClose());
  return FindOffsets();
}

// The last feature is the class.
ErrorCode LetterToSound::FindOffsets() {
  const std::span<const mrblstring> features = model_.feature_names();
  for (size_t f = 0; f + 1 < features.size(); ++f) {
    const std::string_view name = features[f].view();
    if (name == kPreviousName) {
      KX_TRY(offsets_.Add(kPrevious));
      continue;
    }
    const char* first = name.data() + (name.starts_with('+') ? 1 : 0);
    int offset = 0;
    const auto [end, error] = std::from_chars(first, name.data() + name.size(), offset);
    if (error != std::errc() || end != name.data() + name.size() || offset < -kMaxOffset ||
        offset > kMaxOffset) {
      return IgTreeModel::kModule.Error(Reason::kBadData);
    }
    KX_TRY(offsets_.Add(offset));
  }
  return values_.Resize(offsets_.size());
}

bool LetterToSound::Reads(std::string_view word) const {
  if (!is_loaded() || word.size() < 2 || !std::ranges::all_of(word, IsAsciiLetter)) return false;
  const size_t vowels = size_t(std::ranges::count_if(word, IsVowelLetter));
  if (vowels == 0 || !BeginsSayably(word)) return false;
  if (std::ranges::none_of(word, IsCapital)) return word.size() > kMaxSmallLettersSpelled;
  return !std::ranges::all_of(word, IsCapital) ||
         (word.size() >= kMinCapitalsRead && vowels >= kMinCapitalVowels);
}

ErrorCode LetterToSound::Read(std::string_view word, mrblstring& transcription) {
  transcription.Clear();
  raw_.Clear();
  KX_TRY(letters_.Assign(word));
  std::ranges::transform(letters_.span(), letters_.begin(), ToLower);
  const std::string_view letters = letters_.view();
  std::string_view added = kOutside;
  for (size_t at = 0; at < letters.size(); ++at) {
    for (size_t f = 0; f < offsets_.size(); ++f) {
      const i64 index = i64(at) + offsets_[f];
      const bool inside = index >= 0 && index < i64(letters.size());
      values_[f] = offsets_[f] == kPrevious ? added
                   : inside                 ? letters.substr(size_t(index), 1)
                                            : kOutside;
    }
    KX_TRY(model_.Process(values_.span(), added));
    if (added != kSilent) KX_TRY(raw_.Append(added));
  }
  return Tidy(transcription);
}

// A stress mark begins its syllable; later primary ones are secondary.
ErrorCode LetterToSound::Tidy(mrblstring& transcription) const {
  bool accented = false;
  for (char c : raw_.view()) {
    if (c == kPrimaryStress && std::exchange(accented, true)) c = kSecondaryStress;
    const bool at_start = transcription.empty() || transcription.back() == kBoundary;
    if (c == kBoundary && at_start) continue;
    if (IsStress(c) && !transcription.empty() && !IsMark(transcription.back())) {
      KX_TRY(transcription.AppendChar(kBoundary));
    }
    KX_TRY(transcription.AppendChar(c));
  }
  if (transcription.empty() || accented) return kOk;
  const size_t secondary = transcription.view().find(kSecondaryStress);
  if (secondary == std::string_view::npos) return transcription.Insert(0, {&kPrimaryStress, 1});
  transcription[secondary] = kPrimaryStress;
  return kOk;
}

}  // namespace kx::words
