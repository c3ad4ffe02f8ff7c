// Grams and scans. The actions are in actions.cpp.
#include "fe/core/depes/interpreter.h"

#include "interfaces/fe_depes.h"

namespace kx::depes {
namespace {

// Types above this stand for the type that is so much lower.
constexpr u8 kTypeAlias = 100;

// For each gram of a module and each position of the layers. Grams that call each other several
// times could otherwise take exponential time.
constexpr size_t kCallsPerPosition = 1024;

}  // namespace

void Interpreter::Histogram::Count(std::u32string_view text, int change) {
  for (const char32_t character : text) {
    if (character < 0x80) {
      counts_[character] += u16(change);
      continue;
    }
    const Utf8Char encoded(character);
    for (const char byte : encoded.view()) counts_[u8(byte)] += u16(change);
  }
}

bool Interpreter::Require(bool condition) {
  if (!condition) error_.KeepFirstFailure(kFeDepesModule.Error(Reason::kFailure));
  return error_.ok();
}

ErrorCode Interpreter::RunModule(ByteSpan grams, LayerTexts& texts) {
  if (grams.empty()) return kOk;
  bool malformed = false;
  error_ = columns_.Load(texts, malformed);
  if (malformed) KX_LOG(log_, kLogWarning, "Invalid utf8 layer string found");
  changed_ = malformed;

  int length = int(texts.length());
  for (const u8 gram : grams) {
    calls_left_ = kCallsPerPosition * texts.capacity();
    RunGram(gram, 0, length);
    if (error_.ok() && std::exchange(changed_, false)) error_ = columns_.Store(length, texts);
  }
  if (error_.failed()) texts.set_length(0);
  return error_;
}

// The text lies at `from` to `end` - 1, before and after.
bool Interpreter::RunGram(size_t number, int from, int& end) {
  const Gram* gram = grammar_.FindGram(number);
  if (!Require(gram != nullptr) || gram->empty || !Require(columns_.Wrap(from, end))) return false;

  Frame frame{*gram, from + 1, end};
  frame.histogram.Count(columns_.Text(0, frame.start, frame.end), +1);
  KX_LOG(log_, kLogDump, "Start gram number %zu", number);
  RunRules(frame);
  KX_LOG(log_, kLogDump, "End gram number %zu", number);
  if (error_.failed()) return false;

  end = frame.end;
  columns_.Unwrap(from, end);
  return frame.result;
}

void Interpreter::RunRules(Frame& frame) {
  size_t rule = frame.gram.first_rule;
  while (rule < frame.gram.end_rule && Running(frame)) rule += 1 + RunRule(frame, rule);
}

// Gives the number of following rules to skip.
size_t Interpreter::RunRule(Frame& frame, size_t rule) {
  const DepesGrammar::Rules& rules = grammar_.rules();
  ByteReader code = ByteReader(grammar_.code()).At(rules.offset[rule] - u64{1});
  u8 type = code.U8();
  if (type > kTypeAlias) type -= kTypeAlias;
  if (type == kSelectLayers) {
    frame.match_layer = ReadLayer(code, columns_);
    frame.write_layer = ReadLayer(code, columns_);
  }
  if (!Require(code.ok()) || type == 0 || type > ScanType::kLastType) return 0;

  const ScanType scan = ScanType::FromByte(type);
  const size_t members = scan.grouped() ? rules.group_size[rule] : 0;
  const bool can_apply = scan.grouped() ? Require(rule + members < rules.offset.size())
                                        : frame.histogram.Has(rules.need_byte1[rule]) &&
                                              frame.histogram.Has(rules.need_byte2[rule]);
  const bool applied = can_apply && Scan(frame, rule, scan);
  return applied && scan.once ? rules.skip_on_apply[rule] : members;
}

// Says whether a rule applied.
bool Interpreter::Scan(Frame& frame, size_t rule, ScanType type) {
  const int first = frame.start + Margin(frame, frame.start, +1, grammar_.rules().left_bytes[rule]);
  const int margin = Margin(frame, frame.end, -1, grammar_.rules().right_bytes[rule]);
  const bool filtered = type.family == ScanType::kFiltered;

  bool applied = false;
  int position = type.backward ? frame.end - margin + filtered : first;
  while (Running(frame) && (type.backward ? position >= first : position <= frame.end - margin)) {
    const int end_before = frame.end;
    const NextPosition next = type.grouped() ? TryGroup(frame, rule, type, position)
                              : filtered     ? TryFiltered(frame, rule, position)
                                             : TryRule(frame, rule, position, false);
    applied |= next.has_value();
    if (applied && type.once) break;
    if (type.backward) {
      --position;
    } else {
      // The scan stays in place only behind a deletion, or an empty focus would match for ever.
      position = std::max(next.value_or(position + 1), position + (frame.end >= end_before));
    }
  }
  return applied;
}

// How many characters, from `position` on by `step`, fit into so many bytes.
int Interpreter::Margin(const Frame& frame, int position, int step, size_t bytes) const {
  int count = 0;
  for (; bytes > 0 && count < frame.end - frame.start; ++count, position += step) {
    const size_t size = Utf8Char(columns_[frame.match_layer][position]).size();
    if (size > bytes) break;
    bytes -= size;
  }
  return count;
}

Interpreter::NextPosition Interpreter::TryGroup(Frame& frame, size_t first, ScanType type,
                                                int position) {
  const DepesGrammar::Rules& rules = grammar_.rules();
  NextPosition farthest;
  for (size_t rule = first; rule <= first + rules.group_size[first] && Running(frame); ++rule) {
    if (!frame.histogram.Has(rules.need_byte1[rule])) continue;
    farthest = std::max(farthest, TryRule(frame, rule, position, false));
    if (farthest && type.family == ScanType::kChoice) break;
  }
  return farthest;
}

// The filter looks at the character before the focus.
Interpreter::NextPosition Interpreter::TryFiltered(Frame& frame, size_t rule, int position) {
  ByteReader code = ByteReader(grammar_.code()).At(grammar_.rules().offset[rule]);
  const u8 filter = code.U8();
  if (!Require(code.ok()) || position > frame.end) return std::nullopt;
  const Utf8Char before(columns_[frame.match_layer][position - 1]);
  if (u8(before.CStr()[0]) != filter) return std::nullopt;
  return TryRule(frame, rule, position, true);
}

Interpreter::NextPosition Interpreter::TryRule(Frame& frame, size_t rule, int position,
                                               bool filtered) {
  const Matcher::Attempt attempt{size_t{grammar_.rules().offset[rule]} + filtered,
                                 frame.match_layer, position, frame.end, filtered};
  if (matcher_.FailsAtOnce(attempt)) return std::nullopt;

  const std::optional<Focus> focus = matcher_.Match(attempt);
  NextPosition next;
  if (Require(matcher_.code().ok()) && focus) {
    next = Act(frame, rule, *focus);
    // A rule can take the closing boundary into its focus, but the text keeps one.
    if (Require(frame.end >= frame.start) && log_.IsOn(kLogDump)) Trace(frame, rule);
  }
  matcher_.ClearVariables();
  return next;
}

void Interpreter::Trace(const Frame& frame, size_t rule) {
  log_.OutText(kLogDump, "Rule number %zu", rule - frame.gram.first_rule + 1);
  for (size_t layer = 0; layer < columns_.layer_count(); ++layer) {
    scratch_.Clear();
    AppendUtf32AsUtf8(columns_.Text(layer, frame.start, frame.end), scratch_).Ignore();
    log_.OutText(kLogDump, "%s", scratch_.CStr());
  }
}

}  // namespace kx::depes
