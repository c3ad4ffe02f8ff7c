/*
 * Turns the word records of a sentence into layers that run in step, one column for each
 * character, for the rules to work on. `Build` first sorts the records into words, tokens and
 * annotations, then walks the words once and adds the separator, characters and annotations of
 * each. Alongside, it notes pieces, words and separators in turn, which tie stretches of the
 * sentence text to columns. The token layer lags behind and catches up where a token opens or
 * closes.
 */
#include "fe/normalise/output/word_layers.h"

#include "fe/mosynt/settings/mosynt_settings.h"

namespace kx::normout {
namespace {

// Any other byte would not be one character of a layer.
char AsColumn(char code) { return tts_kx_cstdlib_isgraph(code) ? code : ' '; }

}  // namespace

ErrorCode WordLayers::Build(const Sentence& sentence, bool with_tokens) {
  text_ = sentence.Text();
  for (mrblstring& layer : layers_) layer.Clear();
  pieces_.Clear();
  open_token_ = Word();
  token_columns_ = 0;
  KX_TRY(tts_kx_com_mosynt_UseMosynt(dictionaries_, uses_analyser_));
  KX_TRY(CollectRecords(sentence));

  std::span<const Annotation> annotations = annotations_.span();
  std::span<const Word> tokens = with_tokens ? tokens_.span() : std::span<Word>();
  for (size_t index = 0; index < words_.size(); ++index) {
    const Word word = words_[index];
    // Closed before the separator is added, so that this one lies outside the token. A word that
    // starts right at the token's end still belongs to it.
    if (word.From() > open_token_.To()) KX_TRY(CloseToken());
    if (index > 0) KX_TRY(AddSeparator(index));
    for (; !tokens.empty() && tokens.front().From() < word.To(); tokens = tokens.subspan(1)) {
      if (open_token_ || tokens.front().To() < word.From()) continue;
      open_token_ = tokens.front();
      // Pads up to the word's first column, so that the token's tag lines up with it.
      KX_TRY(layers_[kTokens].AppendRepeated(' ', columns() - token_columns_));
      token_columns_ = columns();
    }
    KX_TRY(AddWord(index, annotations));
  }
  KX_TRY(CloseToken());
  return with_tokens ? layers_[kTokens].AppendRepeated(' ', columns() - token_columns_) : kOk;
}

ErrorCode WordLayers::CollectRecords(const Sentence& sentence) {
  words_.Clear();
  tokens_.Clear();
  annotations_.Clear();
  for (const Word word : sentence.Words()) {
    if (IsRealWord(word)) KX_TRY(words_.Add(word));
    if (word.Is(WORD_INT_TN)) KX_TRY(tokens_.Add(word));
    if (word.Is(WORD_CASEGENDER)) {
      // Annotations ahead of the first real word go to word 0. The numbers never fall, which lets
      // `AddWord` take them from the front.
      KX_TRY(annotations_.Add({word, words_.empty() ? 0 : words_.size() - 1}));
    }
  }
  return kOk;
}

// The character before the word; where two words touch, a blank that the text does not have.
ErrorCode WordLayers::AddSeparator(size_t index) {
  const size_t end = pieces_.back().to;
  // With words at 0 to 3 and 5 to 10 the piece is 4 to 5, and byte 3 is in no piece. The clamp
  // keeps a record that starts before the last piece's end from turning the range round.
  const size_t to = std::clamp<size_t>(words_[index].From(), end, text_.size());
  const size_t from =
      to > end ? std::max(end, tts_kx_utf8_GetPreviousValidUtf8Offset(text_, to - 1)) : to;
  KX_TRY(AddColumns(from < to ? Between(text_, from, to) : " ", ' ', ' '));
  return AddPiece(from, to, index, true);
}

ErrorCode WordLayers::AddWord(size_t index, std::span<const Annotation>& annotations) {
  const Word word = words_[index];
  char part = CharAt(word.Text(LD_W_POS), 0);
  if (uses_analyser_) {
    KX_TRY(tts_kx_com_mosynt_GetBacktransPOS(dictionaries_, word.Text(LD_W_POS), part));
  }
  part_ = AsColumn(part);
  inflection_ = AsColumn(CharAt(word.Text(LD_W_CGN), 0));

  size_t at = index > 0 ? pieces_.back().to : std::min<size_t>(word.From(), text_.size());
  const size_t end = std::clamp<size_t>(word.To(), at, text_.size());
  KX_TRY(AddPiece(at, at, index, false));
  for (; !annotations.empty() && annotations.front().word == index;
       annotations = annotations.subspan(1)) {
    const Word record = annotations.front().record;
    const size_t position = std::clamp<size_t>(record.From(), at, end);
    KX_TRY(AddText(std::exchange(at, position), position, index));
    KX_TRY(AddAnnotation(record.Text(LD_W_TNTAG)));
  }
  // Needed even when no text is left: for a first word "ten" with the tag "pl" at 3, it moves the
  // piece's end column from 3 to 7, over the tag.
  return AddText(at, end, index);
}

// Continues the last piece. A record may span several words of the text.
ErrorCode WordLayers::AddText(size_t from, size_t to, size_t word) {
  for (;;) {
    const size_t end = std::min(text_.find_first_of(kWordSeparators, from), to);
    KX_TRY(AddColumns(Between(text_, from, end), part_, inflection_));
    pieces_.back().to = end;
    pieces_.back().end_column = columns();
    if (end == to) return kOk;
    // A record "New York" at 0 to 8 gives the pieces 0 to 3, 3 to 4 and 4 to 8, all with one word
    // number. The new word piece starts empty, so pieces alternate even where two separators
    // follow each other.
    from = end + 1;
    KX_TRY(AddColumns(Between(text_, end, from), part_, inflection_));
    KX_TRY(AddPiece(end, from, word, true));
    KX_TRY(AddPiece(from, from, word, false));
  }
}

ErrorCode WordLayers::AddColumns(std::string_view text, char part, char inflection) {
  const size_t count = CountCharacters(text);
  KX_TRY(layers_[kText].Append(text));
  KX_TRY(layers_[kParts].AppendRepeated(part, count));
  KX_TRY(layers_[kInflection].AppendRepeated(inflection, count));
  return layers_[kPlainText].Append(text);
}

ErrorCode WordLayers::AddAnnotation(std::string_view tag) {
  // Two more for the marks, each a single character whatever its length in bytes: "pl" takes 4
  // columns.
  const size_t count = CountCharacters(tag) + 2;
  KX_TRY(layers_[kText].AppendAll({kAnnotationOpen, tag, kAnnotationClose}));
  KX_TRY(layers_[kParts].AppendRepeated(' ', count));
  KX_TRY(layers_[kInflection].AppendRepeated(' ', count));
  return layers_[kPlainText].AppendRepeated(kLayerFiller, count);
}

ErrorCode WordLayers::AddPiece(size_t from, size_t to, size_t word, bool is_separator) {
  return pieces_.Add({from, to, columns(), word, is_separator});
}

ErrorCode WordLayers::CloseToken() {
  if (!open_token_) return kOk;
  const std::string_view tag = std::exchange(open_token_, Word()).Text(LD_W_TNTAG);
  size_t missing = 0;
  KX_TRY(AppendTokenExtent(layers_[kTokens], tag, columns() - token_columns_, missing));
  // If the tag lacks 2 columns, the other four layers get 2 fillers each, and the last piece takes
  // them in.
  for (const Layer layer : {kText, kParts, kInflection, kPlainText}) {
    KX_TRY(layers_[layer].AppendRepeated(kLayerFiller, missing));
  }
  pieces_.back().end_column = token_columns_ = columns();
  return kOk;
}

}  // namespace kx::normout
