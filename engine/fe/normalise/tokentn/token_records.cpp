/*
 * Checks the token records of a sentence and swaps the basic tokens of a match for one new record.
 * Open must succeed first: it keeps the text and the spans of the basic tokens, against which
 * CutsBasicToken then tests the ends of a match. Replace picks the place for the new record, has
 * it written, and then has the basic tokens within the match deleted. The kept spans are not
 * touched by this, so later matches are still tested against the sentence as it was opened.
 */
#include "fe/normalise/tokentn/token_records.h"

#include "fe/normalise/support/stage_support.h"

namespace kx::tokentn {
namespace {

// The new token goes behind the first basic token of the match, and so before the record of a
// region that starts with it, unless that region ends inside the match.
Token InsertionPoint(Token first, Span span) {
  if (first.To() == span.to) return first;
  // For a match 4-9 whose first token is 4-6, a region 4-8 is stepped over, while a region 4-12
  // ends the loop and so comes to stand behind the new record.
  for (Token next = first.Next(); next && next.From() == span.from && next.To() < span.to;
       next = next.Next()) {
    first = next;
  }
  return first;
}

}  // namespace

ErrorCode TokenRecords::Open(const Sentence& sentence) {
  sentence_ = sentence;
  text_ = sentence.Text();
  basic_tokens_.Clear();
  for (const Token token : sentence.Tokens()) {
    KX_TRY(CheckSpan(token));
    if (IsBasicTokenType(token.Type())) KX_TRY(basic_tokens_.Add(SpanOf(token)));
  }
  return kOk;
}

ErrorCode TokenRecords::CheckSpan(const Token& token) const {
  if (!token.Has(LD_T_FROMPOS)) return log_.Fail(Event::kNoTokenStart, Reason::kFailure);
  if (!token.Has(LD_T_TOPOS)) return log_.Fail(Event::kNoTokenEnd, Reason::kFailure);
  const auto [from, to] = SpanOf(token);
  if (to < from)
    return log_.Fail(Event::kBadTokenSpan, Reason::kFailure, {"fromPos=", from, " toPos=", to});
  if (to > text_.size()) {
    return log_.Fail(Event::kBadTokenSpan, Reason::kFailure,
                     {"toPos=", to, " sentLen=", text_.size()});
  }
  return kOk;
}

bool TokenRecords::CutsBasicToken(Span span) const {
  for (const u32 position : {span.from, span.to}) {
    // Finds the first token that ends behind the position; it is cut only if it also starts before
    // it. With tokens 0-3 and 4-8, position 4 cuts nothing and 6 cuts the second. The search needs
    // the spans in rising order of their ends.
    const Span* token = std::ranges::upper_bound(basic_tokens_, position, {}, &Span::to);
    if (token == basic_tokens_.end() || token->from >= position) continue;
    KX_LOG(log_, kLogDetail, "Regex match %u,%u bisects basic token %u,%u", span.from, span.to,
           token->from, token->to);
    return true;
  }
  return false;
}

ErrorCode TokenRecords::Replace(const NormalisedToken& normalised, Token& cursor) const {
  const Token first = cursor;
  cursor = InsertionPoint(first, normalised.span);
  KX_LOG(log_, kLogDetail, "insert after token rec %d", cursor.id());

  KX_LOG(log_, kLogCalls, "tokentn : saveExpansionInLingDB Begin (%.*s)", KX_SV(normalised.name));
  // Saving comes before deleting because the record is inserted behind a basic token that the
  // deletion may remove. `first` keeps the start of the match for that deletion, as Save moves the
  // cursor on to the new record.
  const ErrorCode saved = AsGeneralFailure(Save(normalised, cursor));
  KX_LOG(log_, kLogCalls, "tokentn : saveExpansionInLingDB End (%x) ", saved.value());
  KX_TRY(log_.Report(saved, Event::kTokenNotWritten));
  KX_LOG(log_, kLogDetail, "DoExpansions : created Token %d", cursor.id());
  Dump("After saving expanded token");

  KX_LOG(log_, kLogCalls, "tokentn : deleteSubsumedTokens (between %u,%u) Begin ",
         normalised.span.from, normalised.span.to);
  const ErrorCode deleted = DeleteBasicTokens(first, normalised.span);
  KX_LOG(log_, kLogCalls, "tokentn : deleteSubsumedTokens End (%x) ", deleted.value());
  KX_TRY(log_.Report(deleted, Event::kTokensNotDeleted));
  Dump("After deleting subsumed tokens");
  return kOk;
}

ErrorCode TokenRecords::Save(const NormalisedToken& normalised, Token& token) const {
  KX_TRY(sentence_.Append(token, TOKEN_INT_TN, normalised.span.from, normalised.span.to));
  KX_TRY(token.Set(LD_T_TNTAG, normalised.name));
  KX_TRY(token.Set(LD_T_NORM, normalised.text));
  // A single word needs no marks, so an alignment is stored from two words up.
  if (normalised.alignment.size() > 1) KX_TRY(token.SetArray(LD_T_MRK, normalised.alignment));
  return normalised.language_map.empty() ? kOk : token.Set(LD_T_LANGMAP, normalised.language_map);
}

ErrorCode TokenRecords::DeleteBasicTokens(Token token, Span span) const {
  while (token && token.From() < span.to) {
    if (IsBasicTokenType(token.Type()) && span.Covers(SpanOf(token))) {
      // The id is taken now because the deletion moves `token` on to the next record.
      const RecordId id = token.id();
      KX_LOG(log_, kLogDetail, "deleting key %d", id);
      KX_TRY(log_.Report(token.DeleteAndAdvance(), Event::kTokenNotDeleted, {"tokenRecId", id}));
    } else {
      token = token.Next();
    }
  }
  return kOk;
}

void TokenRecords::Dump(const char* title, const char* prefix) const {
  if (!log_.IsOn(kLogDetail)) return;
  log_.OutText(kLogCalls, "%stokentn : dumpTokenRecordsInLingDB : Begin : %s", prefix, title);
  LogTokenRecords(log_, sentence_, text_, TokenDetail::kWrittenText, prefix);
  log_.OutText(kLogCalls, "%stokentn : dumpTokenRecordsInLingDB End (%x)", prefix, kOk.value());
}

}  // namespace kx::tokentn
