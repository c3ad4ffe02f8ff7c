#include "fe/normalise/punctuation/region_rewriter.h"

#include "common/sentence/text_edit.h"
#include "fe/normalise/punctuation/events.h"

namespace kx::punctuation {
namespace {

constexpr TaggedModule kRules{"disambiguate_punctuation", 126};
constexpr std::string_view kAbbreviationTag = "_DT_";

bool IsNormalised(Token token) { return token.Is(TOKEN_DCT) || token.Is(TOKEN_INT_TN); }

// Blanks and letters, with capitals only at the start of a word.
bool IsPlainText(std::string_view text) {
  constexpr std::string_view kAccentedLetters = "\x82\x85\x88\x8a";  // in the depes code page
  char before = ' ';
  for (const char ch : text) {
    const bool plain = ch == ' ' || tts_kx_cstdlib_islower(ch) || Contains(kAccentedLetters, ch) ||
                       (before == ' ' && tts_kx_cstdlib_isupper(ch));
    if (!plain) return false;
    before = ch;
  }
  return !text.empty();
}

bool HaveSameTokens(std::string_view a, std::string_view b) {
  return std::ranges::count(a, kTokenStart) == std::ranges::count(b, kTokenStart) &&
         std::ranges::count(a, kTokenEnd) == std::ranges::count(b, kTokenEnd);
}

// Which word of the text holds `offset`; the blanks behind a word belong to it.
size_t WordIndexAt(std::string_view text, size_t offset) {
  size_t words = 0;
  for ([[maybe_unused]] std::string_view word : Tokens(Slice(text, 0, offset + 1), " ")) ++words;
  return words > 0 ? words - 1 : 0;
}

// Removes bytes from a text field in place.
void CutOut(std::span<char> field, size_t at, size_t count) {
  if (at >= field.size()) return;
  const auto rest = field.subspan(at);
  count = std::min(count, rest.size());
  std::fill(std::copy(rest.begin() + i64(count), rest.end(), rest.begin()), rest.end(), '\0');
}

// A region must not start inside a normalised token: the region before it takes all of the token.
ErrorCode RepairRegions(const Sentence& sentence) {
  Token normalised;
  Token previous;
  for (Token token = sentence.FirstToken(); token;) {
    if (IsNormalised(token)) normalised = token;
    const bool is_region = token.Is(TOKEN_USER_TN);
    if (is_region && token.From() > normalised.From() && token.From() < normalised.To()) {
      if (previous) KX_TRY(previous.Set(LD_T_TOPOS, normalised.To()));
      if (token.To() <= normalised.To()) {
        KX_TRY(token.DeleteAndAdvance());
        continue;
      }
      KX_TRY(token.Set(LD_T_FROMPOS, normalised.To()));
    }
    if (is_region) previous = token;
    token = token.Next();
  }
  return kOk;
}

Token FindRegion(Token token) {
  while (token && !(token.Is(TOKEN_USER_TN) && token.To() >= token.From())) token = token.Next();
  return token;
}

}  // namespace

ErrorCode RegionRewriter::Rewrite(const Sentence& sentence, mrblstring& text) {
  source_ = sentence.Text();
  text_ = &text;
  text.Clear();
  copied_ = 0;
  base_ = BasePosition(sentence.Markers());
  unmoved_ = sentence.Markers().subspan(LeadingMarkerCount(sentence.Markers()));

  KX_TRY(RepairRegions(sentence));
  Token next = sentence.FirstToken();
  while (const Token region = FindRegion(next)) KX_TRY(RewriteRegion(region, next));
  KX_TRY(CopyUpTo(source_.size()));
  ShiftMarkers(unmoved_, i64(text.size()) - i64(source_.size()));
  return kOk;
}

// `next` is the first token that no region has taken yet.
ErrorCode RegionRewriter::RewriteRegion(Token region, Token& next) {
  tag_ = region.Text(LD_T_TNTAG);
  KX_TRY(CollectTokens(region, next));
  KX_TRY(CopyUpTo(from_));
  const i64 shift_before = i64(text_->size()) - i64(from_);
  KX_TRY(BuildLayers());
  KX_TRY(ApplyRules());
  KX_TRY(Rebuild());
  copied_ = to_;
  const std::string_view rest = Slice(source_, copied_);
  KX_LOG(log_, kLogDetail, "Normalizing to: %s%.*s", text_->CStr(), KX_SV(rest));
  return MoveRegionRecords(shift_before);
}

// The stretch to rewrite is the region, widened to any token that lies across an end of it.
ErrorCode RegionRewriter::CollectTokens(Token region, Token& next) {
  splices_.Clear();
  region_records_.Clear();
  from_ = std::clamp<size_t>(region.From(), copied_, source_.size());
  to_ = std::clamp<size_t>(region.To(), from_, source_.size());
  size_t taken = copied_;
  for (bool passed = false; next && (!passed || next.From() < region.To()); next = next.Next()) {
    passed = passed || next == region;
    if (next.Is(TOKEN_USER_TN)) KX_TRY(region_records_.Add(next));
    if (!IsNormalised(next) || next.From() < taken || next.To() < next.From() ||
        next.To() > source_.size()) {
      continue;
    }
    KX_TRY(splices_.Add({next, next.From(), next.To(), 0}));
    taken = next.To();
    from_ = std::min<size_t>(from_, next.From());
    to_ = std::max(to_, taken);
  }
  return kOk;
}

ErrorCode RegionRewriter::BuildLayers() {
  words_.Clear();
  tags_.Clear();
  columns_ = token_bytes_ = 0;
  size_t at = from_;
  for (Splice& splice : splices_) {
    KX_TRY(AddPlain(Between(source_, at, splice.from)));
    const std::string_view own = Between(source_, splice.from, splice.to);
    const std::string_view tag =
        splice.token.Is(TOKEN_DCT) ? kAbbreviationTag : splice.token.Text(LD_T_TNTAG);
    size_t fillers = 0;
    KX_TRY(AppendTokenExtent(tags_, tag, CountCharacters(own), fillers));
    KX_TRY(words_.Append(own));
    KX_TRY(words_.AppendRepeated(kLayerFiller, fillers));
    token_bytes_ += own.size() + fillers;
    splice.end_column = columns_ += CountCharacters(own) + fillers;
    at = splice.to;
  }
  const std::string_view rest = Between(source_, at, to_);
  KX_TRY(AddPlain(Contains(tag_, kSpellName) ? TrimRight(rest, " ") : rest));
  return weights_.Fill(columns_, 1);
}

ErrorCode RegionRewriter::AddPlain(std::string_view text) {
  const size_t characters = CountCharacters(text);
  columns_ += characters;
  KX_TRY(words_.Append(text));
  return tags_.AppendRepeated(' ', characters);
}

bool RegionRewriter::NeedsRules() const {
  if (tag_ == kSystemNormName || tag_ == kPhoneticName) return false;
  // The rule engine would cut such a text short.
  if (std::max(words_.size(), tags_.size()) > kMaxLayerBytes) return false;
  return !(skips_plain_text_ && tag_ != kSpellName && IsPlainText(words_));
}

// Replaces the layers by the rules' output. A spelled region ends with exactly one blank.
ErrorCode RegionRewriter::ApplyRules() {
  if (NeedsRules()) KX_TRY(RunRules());
  if (!Contains(tag_, kSpellName)) return kOk;
  KX_TRY(words_.AppendChar(' '));
  KX_TRY(tags_.AppendChar(' '));
  return weights_.Add(0);
}

ErrorCode RegionRewriter::RunRules() {
  KX_LOG(log_, kLogDetail, "%s L1: %s", kRules.name, words_.CStr());
  KX_LOG(log_, kLogDetail, "%s L2: %s", kRules.name, tags_.CStr());
  KX_TRY(rules_.SetLayers({words_, tags_}));
  KX_TRY(rules_.SetMarkers(weights_.span()));
  KX_TRY(kRules.Run(rules_, tag_, module_));

  std::string_view words;
  std::string_view tags;
  ByteSpan weights;
  KX_TRY(rules_.GetLayer(0, words));
  KX_TRY(rules_.GetLayer(1, tags));
  KX_TRY(rules_.GetMarkers(weights));
  KX_LOG(log_, kLogDetail, "%s O1: %.*s", module_.CStr(), KX_SV(words));
  KX_LOG(log_, kLogDetail, "%s O2: %.*s", module_.CStr(), KX_SV(tags));
  const size_t columns = CountCharacters(words);
  if (columns != CountCharacters(tags) || !HaveSameTokens(tags, tags_)) {
    return log_.Fail(Event::kInconsistentLayers, Reason::kFailure);
  }
  KX_TRY(words_.Assign(words));
  KX_TRY(tags_.Assign(tags));
  KX_TRY(weights_.Assign(weights));
  return weights_.Resize(columns);
}

// The region anew: each gap between its tokens as the rules rewrote it, each token as it is spoken.
ErrorCode RegionRewriter::Rebuild() {
  OutputCursor output(words_.view(), tags_.view(), weights_.span());
  Gap gap{.from = from_, .first_column = 0};
  size_t kept_token_bytes = 0;
  for (Splice& splice : splices_) {
    const size_t token_start = tags_.view().find(kTokenStart, output.tag_byte());
    if (token_start == kNoOffset) return log_.Fail(Event::kInconsistentLayers, Reason::kFailure);
    KX_TRY(CopyGap(output, gap, splice.from, token_start));
    kept_token_bytes += SkipToken(output, splice);
    KX_TRY(SpliceToken(splice));
    gap = {.from = splice.to, .first_column = splice.end_column};
  }
  // The rules may not take anything away from a token.
  if (kept_token_bytes < token_bytes_)
    return log_.Fail(Event::kInconsistentLayers, Reason::kFailure);
  return CopyGap(output, gap, to_ + 1, tags_.size());
}

// Copies the rules' output for the gap up to `end_tag_byte`. The markers before `markers_before`
// in the old text go to the column that stands for their character.
ErrorCode RegionRewriter::CopyGap(OutputCursor& output, Gap gap, size_t markers_before,
                                  size_t end_tag_byte) {
  const size_t first_byte = output.text_byte();
  size_t from = gap.from;
  size_t column = gap.first_column;
  while (MarkerT* marker = TakeMarkerBefore(markers_before)) {
    const size_t offset = std::max(from, OffsetOf(*marker, base_));
    column += CountCharacters(Between(source_, from, offset));
    from = offset;
    output.AdvanceTo(end_tag_byte, column);
    marker->cur_pos = u32(base_ + text_->size() + output.text_byte() - first_byte);
  }
  output.AdvanceTo(end_tag_byte);
  return text_->Append(Between(words_, first_byte, output.text_byte()));
}

// A tag may hold the letters that open and close the annotation, so the token ends where the
// columns that it took in the rules' input do. Gives the bytes that its text took in the output.
size_t RegionRewriter::SkipToken(OutputCursor& output, const Splice& splice) const {
  const size_t start = output.text_byte();
  output.AdvanceBehind(splice.end_column);
  return output.text_byte() - start;
}

void RegionRewriter::OutputCursor::Advance() {
  input_columns_ += weights_[column_++];
  text_byte_ += tts_kx_Utf8_LengthInBytes(Slice(words_, text_byte_), 1);
  tag_byte_ += tts_kx_Utf8_LengthInBytes(Slice(tags_, tag_byte_), 1);
}

void RegionRewriter::OutputCursor::AdvanceTo(size_t end_tag_byte, size_t input_column) {
  while (tag_byte_ < end_tag_byte && !at_end() &&
         input_columns_ + weights_[column_] <= input_column)
    Advance();
}

void RegionRewriter::OutputCursor::AdvanceBehind(size_t input_column) {
  while (!at_end() && input_columns_ < input_column) Advance();
}

ErrorCode RegionRewriter::SpliceToken(Splice& splice) {
  const size_t start = text_->size();
  KX_TRY(AppendSpokenForm(splice.token));
  splice.growth = i64(text_->size() - start) - i64(splice.to - splice.from);
  MoveMarkersInToken(splice, start);
  return splice.token.Is(TOKEN_INT_TN) ? splice.token.SetSpan(start, text_->size()) : kOk;
}

// Each annotation in the spoken form leaves it and becomes a record behind the token.
ErrorCode RegionRewriter::AppendSpokenForm(Token token) {
  KX_TRY(token.Require(LD_T_NORM));
  Token last = token;
  for (size_t open = 0;;) {
    const std::string_view spoken = token.Text(LD_T_NORM);
    open = spoken.find(kAnnotationOpen, open);
    if (open == kNoOffset) return text_->Append(spoken);
    const size_t close = spoken.find(kAnnotationClose, open);
    if (close == kNoOffset) return log_.Fail(Event::kUnclosedAnnotation, Reason::kFailure);

    const size_t position = text_->size() + open;
    KX_TRY(last.InsertAfter(TOKEN_CASEGENDER, position, position, last));
    KX_TRY(last.Set(LD_T_TNTAG, Between(spoken, open + kAnnotationOpen.size(), close)));
    const size_t length = close + kAnnotationClose.size() - open;
    for (u16& aligned : token.Array(LD_T_MRK)) {
      if (aligned > close) aligned = u16(std::max(open + length, size_t{aligned}) - length);
    }
    CutOut(token.Array(LD_T_NORM), open, length);
    CutOut(token.Array(LD_T_LANGMAP), open, length);
  }
}

void RegionRewriter::MoveMarkersInToken(const Splice& splice, size_t start) {
  const std::span<const u16> alignment = splice.token.Array(LD_T_MRK);
  const bool keeps_offsets = tag_ == kPromptName || tag_ == kSystemNormName;
  while (MarkerT* marker = TakeMarkerBefore(splice.to)) {
    size_t offset = std::max(splice.from, OffsetOf(*marker, base_)) - splice.from;
    if (!alignment.empty()) {
      const size_t word = WordIndexAt(Slice(source_, splice.from), offset);
      offset = alignment[std::min(word, alignment.size() - 1)];
    } else if (!keeps_offsets) {
      offset = 0;
    }
    marker->cur_pos = u32(base_ + std::min(start + offset, text_->size()));
  }
}

ErrorCode RegionRewriter::MoveRegionRecords(i64 shift_before) {
  const i64 shift_behind = i64(text_->size()) - i64(to_);
  for (const Token record : region_records_) {
    i64 from = record.From() + shift_before;
    for (const Splice& splice : splices_) {
      if (splice.from < record.From()) from += splice.growth;
    }
    const i64 to = std::max<i64>(record.To() + shift_behind, 0);
    KX_TRY(record.SetSpan(size_t(std::clamp<i64>(from, 0, to)), size_t(to)));
  }
  return kOk;
}

// Text outside the regions stays as it is.
ErrorCode RegionRewriter::CopyUpTo(size_t position) {
  while (MarkerT* marker = TakeMarkerBefore(position)) {
    ShiftMarkers(std::span(marker, 1), i64(text_->size()) - i64(copied_));
  }
  const size_t from = std::exchange(copied_, position);
  return text_->Append(Between(source_, from, position));
}

MarkerT* RegionRewriter::TakeMarkerBefore(size_t limit) {
  if (unmoved_.empty() || OffsetOf(unmoved_.front(), base_) >= limit) return nullptr;
  return std::exchange(unmoved_, unmoved_.subspan(1)).data();
}

}  // namespace kx::punctuation
