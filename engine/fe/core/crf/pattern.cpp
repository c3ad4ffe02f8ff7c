/*
 * Compiles a pattern into a list of literals and commands, and expands that list at a position
 * into text. Compile copies the source, and the items hold views into the copy. Expand asks TextOf
 * for the text of each item in turn; TextOf fetches a column through ColumnOf and, for tests and
 * matches, runs the expression on it.
 */
#include "fe/core/crf/pattern.h"

#include "fe/core/crf/rex.h"

namespace kx::crf {
namespace {

// What stands at the positions outside the sequence, from the nearest on.
using Outside = std::array<std::string_view, 5>;
constexpr Outside kBeforeStart{"_x-1", "_x-2", "_x-3", "_x-4", "_x-#"};
constexpr Outside kBehindEnd{"_x+1", "_x+2", "_x+3", "_x+4", "_x+#"};

std::string_view Placeholder(const Outside& names, i64 distance) {
  // Distance 0 is the nearest position outside. From distance 4 on, the last name serves for all.
  return names[std::min(size_t(distance), names.size() - 1)];
}

}  // namespace

ErrorCode Pattern::Compile(std::string_view source, const Log& log) {
  // The old items point into the source that is replaced next.
  items_.Clear();
  KX_TRY(source_.Assign(source));
  for (std::string_view rest = source_; !rest.empty();) {
    if (TakePrefix(rest, "%")) {
      KX_TRY(CompileCommand(rest, log));
    } else {
      // A literal runs up to the next percent sign, which always starts a command. It is never
      // empty here, so the loop advances.
      KX_TRY(items_.Add({.text = rest.substr(0, rest.find('%'))}));
      rest.remove_prefix(items_.back().text.size());
    }
  }
  return kOk;
}

ErrorCode Pattern::CompileCommand(std::string_view& rest, const Log& log) {
  const char letter = CharAt(rest, 0);
  Item item{.type = Type(tts_kx_cstdlib_tolower(letter)),
            .lower_case = tts_kx_cstdlib_isupper(letter)};
  const bool has_expression = item.type == Type::kTest || item.type == Type::kMatch;
  const bool known = has_expression || item.type == Type::kColumn;
  if (!known) KX_LOG(log, kLogError, "unknown command type: '%c'", char(item.type));

  // The rest is emptied first and restored only after success, so an early return ends the pattern
  // here. For "x[-1,0]/b" the command becomes "[-1,0]/b", and "/b" is handed back at the end.
  std::string_view command = Slice(std::exchange(rest, {}), 1);
  // The longer prefix is tried first, as "[" would match both.
  item.absolute = TakePrefix(command, "[@");
  const auto offset =
      item.absolute || TakePrefix(command, "[") ? TakeNumber(command) : std::nullopt;
  const auto column = TakeNextNumber(command);
  if (!offset || !column) {
    KX_LOG(log, kLogError, "invalid pattern: %s", source_.CStr());
    return kOk;
  }
  item.offset = *offset;
  item.column = u32(*column);
  if (has_expression && !ReadExpression(command, log, item)) return kOk;
  // A missing bracket is only logged; the item is kept.
  if (!TakePrefix(command, "]"))
    KX_LOG(log, kLogError, "missing end of pattern: %s", source_.CStr());
  rest = command;
  // An unknown command is read to its end but adds nothing, so what follows it still compiles.
  return known ? items_.Add(item) : kOk;
}

bool Pattern::ReadExpression(std::string_view& rest, const Log& log, Item& item) const {
  if (CharAt(rest, 0) != ',' && CharAt(rest, 1) != '"') {
    KX_LOG(log, kLogError, "missing arg in pattern: %s", source_.CStr());
  }
  rest = Slice(rest, 2);
  // A backslash takes the next character along, so \" does not end the expression. This step may
  // jump past the end, hence the >= below. The backslash stays in the text for the matcher.
  size_t end = 0;
  while (end < rest.size() && rest[end] != '"') end += rest[end] == '\\' ? 2 : 1;
  if (end >= rest.size()) {
    KX_LOG(log, kLogError, "unended argument: %s", source_.CStr());
    return false;
  }
  item.text = rest.substr(0, end);
  rest.remove_prefix(end + 1);
  return true;
}

ErrorCode Pattern::Expand(const TokenTable& tokens, size_t position, const Log& log,
                          mrblstring& out) const {
  for (const Item& item : items_) {
    const size_t start = out.size();
    KX_TRY(out.Append(TextOf(item, tokens, position, log)));
    // Only the part this item has just added is lowered.
    if (item.lower_case) MakeLower(out.span().subspan(start));
  }
  return kOk;
}

std::string_view Pattern::TextOf(const Item& item, const TokenTable& tokens, size_t position,
                                 const Log& log) {
  if (item.type == Type::kLiteral) return item.text;
  const std::optional<std::string_view> value = ColumnOf(item, tokens, position);
  // The value is missing only if a position inside the sequence lacks the column. The item then
  // adds nothing and the expansion continues. Outside positions give placeholders, which
  // expressions are matched against like any text.
  if (!value) {
    KX_LOG(log, kLogError, "missing tokens, cannot apply pattern");
    return {};
  }
  if (item.type == Type::kColumn) return *value;
  const std::optional<std::string_view> match = rex_match(item.text, *value, log);
  if (item.type == Type::kTest) return match ? "true" : "false";
  return match.value_or("");
}

std::optional<std::string_view> Pattern::ColumnOf(const Item& item, const TokenTable& tokens,
                                                  size_t position) {
  const i64 count = i64(tokens.size());
  // Absolute positions count from 1, or back from the end. With 5 tokens, 1 gives -1 + 1 = 0 and
  // -1 gives 5 - 1 = 4. An absolute 0 lies just before the start.
  const i64 origin = !item.absolute ? i64(position) : item.offset < 0 ? count : -1;
  const i64 at = origin + item.offset;
  if (at < 0) return Placeholder(kBeforeStart, -at - 1);
  if (at >= count) return Placeholder(kBehindEnd, at - count);
  const std::span<const std::string_view> columns = tokens[size_t(at)];
  if (item.column >= columns.size()) return std::nullopt;
  return columns[item.column];
}

}  // namespace kx::crf
