// Replaces matches of a regular expression by a template, in which "$1" or "${1}" stands for a
// group and a backslash starts an escape. docs/rewriting.md has the details.
#pragma once

#include "common/regex/regex.h"
#include "fe/normalise/rewrite/common.h"

namespace kx::rewrite {

enum class Occurrences { kFirst, kAll };

class Substitution {
 public:
  explicit Substitution(const ResourceBundle& rsrc) : log_(rsrc, kModule), regex_(rsrc) {}
  ErrorCode ObjOpen();

  // These append the rewritten subject to `out`, which must not hold it. After a failure `out` ends
  // with only a part of it.
  ErrorCode SubCompiledRe(const RegexPattern& pattern, std::string_view replacement,
                          std::string_view subject, Occurrences which, mrblstring& out);
  ErrorCode SubStringRe(std::string_view expression, std::string_view replacement,
                        std::string_view subject, Occurrences which, mrblstring& out);

 private:
  class Output;

  ErrorCode Substitute(const RegexPattern& pattern, std::string_view replacement,
                       std::string_view text, Occurrences which, Output& out);

  Log log_;
  RegexInstance regex_;
};

}  // namespace kx::rewrite
