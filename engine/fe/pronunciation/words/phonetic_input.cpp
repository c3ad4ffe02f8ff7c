#include "fe/pronunciation/words/phonetic_input.h"

#include "common/base/strings.h"
#include "common/qzp/qzp_symbols.h"

namespace kx::words {
namespace {

constexpr std::string_view kBetweenWords = "#_ ";
constexpr std::string_view kWordEnds = "#_";

// The length of a tag such as "\TQ\" at the start of the text, or 0.
size_t TagLength(std::string_view text) {
  return StartsWithNoCase(text, "\\T") ? text.find('\\', 1) + 1 : 0;
}

}  // namespace

ErrorCode PhoneticInput::Open(const ResourceBundle& rsrc) {
  map_.Close();
  const ErrorCode opened = map_.Open(rsrc, IPhonmap::kObjectName);
  return opened.Is(Reason::kNotFound) ? kOk : opened;
}

void PhoneticInput::Start(std::string_view transcription, std::string_view language) {
  rest_ = TrimLeft(transcription, kBetweenWords);
  language_ = language;
}

// A tag that stands alone belongs to the word behind it.
std::string_view PhoneticInput::TakeWord() {
  const size_t phonemes = rest_.find_first_not_of(kBetweenWords, TagLength(rest_));
  const std::string_view word = rest_.substr(0, rest_.find_first_of(kWordEnds, phonemes));
  rest_ = TrimLeft(rest_.substr(word.size()), kBetweenWords);
  return word;
}

ErrorCode PhoneticInput::AddNextWord(Pronunciation& out) {
  phonemes_.Clear();
  for (std::string_view rest = TakeWord(); !rest.empty(); rest = TrimLeft(rest, kBetweenWords)) {
    const size_t tag = TagLength(rest);
    const bool as_it_is = tag > 0 || !map_;
    const size_t length = std::max<size_t>(as_it_is ? tag : QzpSymbolLength(rest), 1);
    KX_TRY(as_it_is ? phonemes_.Append(rest.substr(0, length)) : AddSymbol(rest.substr(0, length)));
    rest.remove_prefix(length);
  }
  return out.AddSyllables(phonemes_);
}

// A symbol that the voice lacks in the region's language may be one of its own language.
ErrorCode PhoneticInput::AddSymbol(std::string_view symbol) {
  ErrorCode mapped = map_.Call(&IPhonmap::QzPSymToQzTts, symbol, mapped_, language_);
  if (mapped.Is(Reason::kNotFound) && !language_.empty()) {
    mapped = map_.Call(&IPhonmap::QzPSymToQzTts, symbol, mapped_, "");
  }
  if (mapped.ok()) return phonemes_.Append(mapped_);
  if (!mapped.Is(Reason::kNotFound) && !mapped.Is(Reason::kMalformedText)) return mapped;
  log_.OutPublic(Event::kUnknownPhoneme, {"symbol", symbol});
  return kOk;
}

}  // namespace kx::words
