// A feature pattern turns the columns around a position into one observation. It is literal text
// with commands:
//
//   %x[-1,0]          column 0 of the position before; [@1,0] is the first position, [@-1,0] the
//   last %t[0,1,"^\u"]     "true" or "false", as the expression (rex.h) matches that column or not
//   %m[0,1,"...$"]    the text that it matches
//
// A capital command letter gives its text in lower case.
#pragma once

#include "common/base/mrblstring.h"
#include "fe/core/crf/common.h"

namespace kx::crf {

class Pattern {
 public:
  explicit Pattern(Heap heap) : source_(heap), items_(heap) {}

  // Mistakes are logged. The pattern then ends before a command that cannot be read.
  ErrorCode Compile(std::string_view source, const Log& log);
  // Appends the observation at `position` to `out`.
  ErrorCode Expand(const TokenTable& tokens, size_t position, const Log& log,
                   mrblstring& out) const;

 private:
  enum class Type : char { kLiteral = 's', kColumn = 'x', kTest = 't', kMatch = 'm' };

  struct Item {
    Type type = Type::kLiteral;
    std::string_view text = {};  // the literal or the expression, in `source_`
    bool lower_case = false;
    bool absolute = false;
    i32 offset = 0;
    u32 column = 0;
  };

  ErrorCode CompileCommand(std::string_view& rest, const Log& log);
  bool ReadExpression(std::string_view& rest, const Log& log, Item& item) const;
  static std::optional<std::string_view> ColumnOf(const Item& item, const TokenTable& tokens,
                                                  size_t position);
  static std::string_view TextOf(const Item& item, const TokenTable& tokens, size_t position,
                                 const Log& log);

  mrblstring source_;
  Vector<Item> items_;
};

}  // namespace kx::crf
