// Reads the two forms of a rewriting rule set, which docs/rewriting.md describes.
#pragma once

#include "common/datafiles/riff_reader.h"
#include "common/regex/regex.h"
#include "fe/normalise/rewrite/common.h"

namespace kx::rewrite {

struct Rule {
  RegexPattern pattern;
  mrblstring replacement;
};

struct Rules {
  explicit Rules(Heap heap) : list(heap) {}

  std::optional<mrblstring> language;  // in lower case
  std::optional<mrblstring> type;
  Vector<Rule> list;
};

// For one rule set.
class RuleReader {
 public:
  RuleReader(const ResourceBundle& rsrc, Rules& rules)
      : rsrc_(rsrc), log_(rsrc, kModule), rules_(rules), regex_(rsrc) {}
  ErrorCode ObjOpen();

  // Reports every faulty rule, and gives the failure of the first.
  ErrorCode ReadText(std::string_view text);
  ErrorCode ReadBinary(std::string_view name, ByteSpan data);

 private:
  struct RuleLine {
    std::string_view expression;
    std::string_view option_letters;
    u32 options = kRegexUtf8;
    std::string_view replacement;
  };

  ErrorCode Matches(const RegexPattern& pattern, std::string_view text, bool& matches);
  ErrorCode SetLanguage(std::string_view value, bool& accepted);
  ErrorCode SetType(std::string_view value);
  ErrorCode AddRule(RegexPattern pattern, std::string_view replacement);

  // The text form (rule_text.cpp). `line_` is the line read last.
  ErrorCode ReadLine();
  ErrorCode ReadDataLine();
  ErrorCode SkipToSection(std::string_view name);
  ErrorCode ReadHeader();
  ErrorCode ScanHeaderLine();
  ErrorCode ReadRuleLines();
  ErrorCode ReadRuleLine();
  ErrorCode ScanRuleLine(RuleLine& rule) const;
  void ScanOptions(std::string_view& rest, RuleLine& rule) const;
  ErrorCode ScanReplacement(std::string_view rest, RuleLine& rule) const;
  ErrorCode RefuseLine(const char* message) const;

  // The binary form.
  ErrorCode ReadChunk(mrblriff_reader& riff, const RiffChunk& chunk);
  ErrorCode ReadRuleRecord(const mrblriff_reader& riff, ByteReader& in);

  const ResourceBundle& rsrc_;
  Log log_;
  Rules& rules_;
  RegexInstance regex_;
  RegexPattern comment_;
  RegexPattern blank_;
  RegexPattern language_;

  std::string_view unread_;
  std::string_view line_;
  u32 line_number_ = 0;
};

}  // namespace kx::rewrite
