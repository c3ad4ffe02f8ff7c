/*
 * Separate helpers for normalisation stages: one marks the extent of a token in a layer, one runs
 * a rule module in its variant for a tag, and the others write markers and token records to the
 * log.
 */
#include "fe/normalise/support/stage_support.h"

namespace kx {

ErrorCode AppendTokenExtent(mrblstring& layer, std::string_view tag, size_t columns,
                            size_t& missing) {
  const std::string_view inner = InnerTag(tag);
  // Both ends take a mark and the inner tag, counted in characters, not bytes. A tag of 3 needs 8
  // columns: with 10 there are 2 fillers and missing is 0, with 5 there are none and missing is 3.
  const size_t needed = 2 * (1 + CountCharacters(inner));
  missing = needed - std::min(needed, columns);
  KX_TRY(layer.AppendAll({{&kTokenStart, 1}, inner}));
  // Adding before subtracting keeps the unsigned count from going below zero.
  KX_TRY(layer.AppendRepeated(kLayerFiller, columns + missing - needed));
  return layer.AppendAll({{&kTokenEnd, 1}, inner});
}

// Tries the module name with "_" and the tag first. Only kBadData leads on to the plain module;
// any other result is final. asked keeps the tagged name even then.
ErrorCode TaggedModule::Run(const RuleEngine& rules, std::string_view tag,
                            mrblstring& asked) const {
  KX_TRY(asked.Assign(name));
  // A tagged name that would be too long is not tried at all.
  if (tag != kNormalName && asked.size() + 1 + tag.size() <= max_name_length) {
    KX_TRY(asked.AppendAll({"_", tag}));
    const ErrorCode ran = rules.ExecModule(asked);
    if (!ran.Is(Reason::kBadData)) return ran;
  }
  return rules.ExecModule(name);
}

void LogMarker(const Log& log, const MarkerT& marker) {
  if (marker.type == MARKER_SYNC) {
    KX_LOG(log, kLogDetail, "Marker [type=SYNC] Ref (%u,%u) Cur(%u,%u)", marker.ref_pos,
           marker.ref_len, marker.cur_pos, marker.cur_len);
  } else {
    KX_LOG(log, kLogDetail, "Marker [type=%5u] Ref (%u,%u) Cur(%u,%u)", u32(marker.type),
           marker.ref_pos, marker.ref_len, marker.cur_pos, marker.cur_len);
  }
}

void LogTokenRecords(const Log& log, const Sentence& sentence, std::string_view text,
                     TokenDetail detail, const char* prefix) {
  if (!log.IsOn(kLogDetail)) return;
  const bool written = detail == TokenDetail::kWrittenText;
  for (const Token token : sentence.Tokens()) {
    const int id = token.id();
    const int from = token.From();
    const int to = token.To();
    const std::string_view covered = Between(text, from, to);
    // Relies on the order of the token types: those up to TOKEN_DCT share one format. Types that
    // no branch names are left out of the log.
    if (token.Type() <= TOKEN_DCT) {
      log.OutText(kLogDetail, "%s[dbId=%d] %3d,%3d %-15s \"%.*s\"", prefix, id, from, to,
                  NameOf(token.Type()), KX_SV(covered));
    } else if (token.Is(TOKEN_USER_TN)) {
      // Both formats take the same arguments and must keep doing so.
      log.OutText(kLogDetail,
                  written ? "%s[dbId=%d] %3d,%3d ESC(%-9s) \"%.*s\" "
                          : "%s[dbId=%d] %3d,%3d ESC(%-9s) \"%.*s\"",
                  prefix, id, from, to, token.CStr(LD_T_TNTAG), KX_SV(covered));
    } else if (token.Is(TOKEN_INT_TN) && written) {
      log.OutText(kLogDetail, "%s[dbId=%d] %3d,%3d %-15s \"%.*s\" \"%s\" langMap=\"%s\"", prefix,
                  id, from, to, token.CStr(LD_T_TNTAG), KX_SV(covered), token.CStr(LD_T_NORM),
                  token.CStr(LD_T_LANGMAP));
    } else if (token.Is(TOKEN_INT_TN)) {
      log.OutText(kLogDetail, "%s[dbId=%d] %3d,%3d %-15s \"%s\" \"%s\"", prefix, id, from, to,
                  token.CStr(LD_T_TNTAG), token.CStr(LD_T_NORM), token.CStr(LD_T_LANGMAP));
    }
  }
}

void LogMarkers(const Log& log, const char* title, std::span<const MarkerT> markers) {
  if (!log.IsOn(kLogDetail)) return;
  log.OutText(kLogDetail, "%s", title);
  for (const MarkerT& marker : markers) LogMarker(log, marker);
}

}  // namespace kx
