// Parses the source of token rules, which docs/token-rules.md describes.
#include <map>
#include <regex>
#include <sstream>

#include "datakit/grammar/line.h"
#include "datakit/tokens/token_writer.h"

namespace kx::datakit {
namespace {

using grammar::Fail;
using grammar::Line;
using tokentn::Function;
using tokentn::Trigger;

// Every "(" that is not escaped, not in a class, and not followed by "?" or "*".
int CountGroups(const std::string& pattern) {
  // Escapes and classes are matched as whole pieces, so a "(" within them is never seen by the
  // last alternative. The pattern (a)\([(](?:b) therefore counts as 1. The optional "]" after "["
  // or "[^" is for a class that begins with a literal "]".
  static const std::regex kPiece(R"(\\.|\[\^?\]?(?:\\.|\[:\w+:\]|[^\]])*\]|\((?![?*]))");
  return int(std::count_if(std::sregex_iterator(pattern.begin(), pattern.end(), kPiece), {},
                           [](const std::smatch& piece) { return piece.str() == "("; }));
}

// The checks and expansions of a rule whose pattern has `submatch_count` groups.
class TreeParser {
 public:
  // The count is that of the rule's pattern so far, so a group has to be matched on a line above
  // the check or say that refers to it.
  TreeParser(Line& line, int submatch_count) : line_(line), submatch_count_(submatch_count) {}

  // "or" binds loosest and groups to the left: a or b and c becomes or(a, and(b, c)), and a or b
  // or c becomes or(or(a, b), c).
  TokenFunction Check() {
    TokenFunction check = Conjunction();
    while (line_.Accept("or")) check = {.function = Function::kOr, .children{check, Conjunction()}};
    return check;
  }

  // Stops before a ")" without taking it. Within a call Piece() expects it there; at the outer
  // level it is left over for ExpectEnd() to reject.
  std::vector<TokenFunction> Pieces() {
    std::vector<TokenFunction> pieces;
    while (!line_.AtEnd() && !line_.At(")")) pieces.push_back(Piece());
    return pieces;
  }

 private:
  TokenFunction Conjunction() {
    TokenFunction check = Test();
    while (line_.Accept("and")) check = {.function = Function::kAnd, .children{check, Test()}};
    return check;
  }

  // A parenthesis starts again at Check(), so it can hold an "or" below an "and". Otherwise a test
  // is a group followed by what is asked of it.
  TokenFunction Test() {
    if (line_.Accept("(")) {
      const TokenFunction check = Check();
      line_.Expect(")");
      return check;
    }
    const int submatch = Submatch();
    if (line_.Accept("present")) return {Function::kNotNull, submatch};
    if (line_.Accept("is")) {
      const bool exactly = line_.Accept("exactly");
      return {exactly ? Function::kIsExactToken : Function::kIsToken, submatch, line_.String()};
    }
    for (const auto& [sign, function] : {std::pair{"<", Function::kLessThan},
                                         {">", Function::kGreaterThan},
                                         {"=", Function::kEqualTo}}) {
      // The number goes back into text because a function's argument is a string.
      if (line_.Accept(sign)) return {function, submatch, std::to_string(line_.Number())};
    }
    line_.FailExpecting("<, >, =, is or present");
  }

  // A piece is a string, a group such as $1, or a call whose arguments are pieces again: spell($2)
  // becomes the module "_spell" with one child, the match of group 2. What is neither a string nor
  // a name goes to Submatch(), which insists on "$".
  TokenFunction Piece() {
    if (line_.AtString()) return {.function = Function::kString, .argument = line_.String()};
    if (!line_.AtName()) return {Function::kMatch, Submatch()};
    TokenFunction call{.function = Function::kRuleModule, .module = "_" + line_.Name()};
    line_.Expect("(");
    call.children = Pieces();
    line_.Expect(")");
    return call;
  }

  int Submatch() {
    line_.Expect("$");
    const int submatch = line_.Number();
    // Only numbers above the count are refused here, so $0 passes.
    if (submatch > submatch_count_) Fail("the pattern has no group " + std::to_string(submatch));
    return submatch;
  }

  Line& line_;
  int submatch_count_;
};

// Reads the source line by line and keeps no current position but the ends of its lists: a
// statement applies to the last block, and to the last domain or rule in it.
class SourceParser {
 public:
  std::vector<TokenBlock> Parse(std::string_view source) {
    std::istringstream lines{std::string(source)};
    int number = 1;
    for (std::string text; std::getline(lines, text); ++number) {
      try {
        // Patterns are tried first, as they are taken raw and must not be split into the words of
        // a Line.
        if (!PatternStatement(text)) Statement(Line(text));
      } catch (const std::exception& error) {
        Fail("line " + std::to_string(number) + ": " + error.what() + "\n" + text);
      }
    }
    // Waits until the last line is read, since further match lines may still add to a pattern.
    for (TokenBlock& block : blocks_) {
      for (TokenRule& rule : block.rule_set->rules) {
        if (rule.pattern.empty()) Fail("the rule " + rule.name + " has no pattern");
        // The group makes the callout follow the whole pattern: a|b becomes (?:a|b)(?C), where
        // a|b(?C) would reach it only after b. It captures nothing, so submatch_count stays right.
        rule.pattern = "(?:" + rule.pattern + ")(?C)";
      }
    }
    return blocks_;
  }

 private:
  // A pattern is the rest of its line, as it stands.
  bool PatternStatement(const std::string& text) {
    // Group 1 takes part only in a define, which is how the two statements are told apart below.
    // Blanks at the end of the line are dropped.
    static const std::regex kStatement(R"(\s*(?:match|define\s+(\w+))\s+(.*\S)\s*)");
    std::smatch parts;
    if (!std::regex_match(text, parts, kStatement)) return false;
    // Expanding before storing lets a definition use those above it, and a later redefinition
    // leaves earlier patterns as they were.
    const std::string pattern = WithDefinitions(parts[2]);
    if (parts[1].matched) {
      definitions_[parts[1]] = pattern;
      return true;
    }
    // Several match lines join with nothing between them. The groups are counted again over the
    // whole, including those that came in through definitions.
    rule().pattern += pattern;
    rule().submatch_count = CountGroups(rule().pattern);
    if (rule().submatch_count > int(tokentn::kMaxSubmatches)) Fail("too many groups");
    return true;
  }

  std::string WithDefinitions(std::string rest) const {
    // The first two alternatives take escapes whole, so the braces of \p{Lu} or \{ do not start a
    // definition's name. A repeat such as {2,3} is left alone because a name starts with a letter.
    static const std::regex kPiece(R"(\\[pPxg]\{\w+\}|\\.|\{([A-Za-z]\w*)\})");
    std::string pattern;
    for (std::smatch piece; std::regex_search(rest, piece, kPiece); rest = piece.suffix()) {
      if (piece[1].matched && !definitions_.contains(piece[1])) Fail(piece.str() + " is unknown");
      pattern += piece.prefix();
      // The group lets what follows apply to the whole definition: with x defined as a|b, {x}+
      // becomes (?:a|b)+.
      pattern += piece[1].matched ? "(?:" + definitions_.at(piece[1]) + ")" : piece.str();
    }
    return pattern + rest;
  }

  void Statement(Line line) {
    if (line.Accept("block")) {
      Block(line);
    } else if (line.Accept("domain")) {
      Domain(line);
    } else if (line.Accept("use")) {
      while (!line.AtEnd()) Use(StoredName(line.Name()));
    } else if (line.Accept("rule")) {
      Rule(line);
    } else if (line.Accept("check")) {
      TokenFunction check = TreeParser(line, rule().submatch_count).Check();
      // Further check lines narrow the rule: "check a" and then "check b or c" give and(a, or(b,
      // c)).
      if (rule().check) check = {.function = Function::kAnd, .children{*rule().check, check}};
      rule().check = check;
    } else if (line.Accept("say")) {
      // Say lines add to one sequence. A say without pieces still creates the expansion, which is
      // written differently from a rule that has none.
      if (!rule().expansion) rule().expansion = TokenFunction{};
      for (const TokenFunction& piece : TreeParser(line, rule().submatch_count).Pieces())
        rule().expansion->children.push_back(piece);
    }
    // Also catches unknown statements: no branch accepts their first word, so it is still there.
    line.ExpectEnd();
  }

  void Block(Line& line) {
    const std::string identifier = line.Name();
    const int type = line.Accept("type") ? line.Number() : 0;
    // The block's index is part of the set's name, so two blocks called date get the sets date0
    // and date1 and their rules can be told apart in priority lists.
    blocks_.push_back({.rule_set = TokenRuleSet{identifier + std::to_string(blocks_.size())},
                       .definitions = TokenDomains{identifier, type}});
  }

  void Domain(Line& line) {
    std::vector<TokenDomain>& domains = block().definitions->domains;
    TokenDomain domain{line.AtString() ? line.String() : line.Name()};
    domain.is_normal = line.Accept("default");
    if (line.Accept("with")) {
      line.Expect("default");
      domain.stands_for_normal = true;
    }
    if (line.Accept("for")) {
      // The size before the push_back below is the index this domain is about to get, so the
      // remapping must be made first.
      TokenRemap& remap = block().remaps.emplace_back(TokenRemap{domain.text, domains.size()});
      while (!line.AtEnd()) remap.tags.push_back(line.String());
    }
    domains.push_back(domain);
  }

  // Lists the rules of that name from every block so far, the current one included, in source
  // order. Rules further down are not found.
  void Use(const std::string& name) {
    const std::size_t listed = priority_list().size();
    for (const TokenBlock& block : blocks_) {
      const auto& [set, rules] = *block.rule_set;
      for (std::size_t i = 0; i < rules.size(); ++i) {
        if (rules[i].name == name) priority_list().push_back({set, i});
      }
    }
    if (priority_list().size() == listed) Fail("there is no rule " + name + " above");
  }

  void Rule(Line& line) {
    TokenRule rule{StoredName(line.Name()), ""};
    if (line.Accept("at")) rule.trigger = ParseTrigger(line);
    TokenRuleSet& set = *block().rule_set;
    // A new rule joins the current domain's list at once, so a domain must come before it. The
    // index is taken before the rule is added.
    priority_list().push_back({set.name, set.rules.size()});
    set.rules.push_back(rule);
  }

  static Trigger ParseTrigger(Line& line) {
    using enum Trigger;
    static const std::map<std::string, Trigger> kTriggers = {{"alpha", kAlpha},
                                                             {"digit", kDigit},
                                                             {"punct", kPunct},
                                                             {"alpha digit", kAlphaOrDigit},
                                                             {"alpha punct", kAlphaOrPunct},
                                                             {"digit punct", kDigitOrPunct}};
    std::string types = line.Name();
    if (line.AtName()) {
      const std::string other = line.Name();
      // Puts the two words in alphabetical order, as in the keys above, so "digit alpha" finds
      // "alpha digit". A word given twice has no key and fails.
      types = std::min(types, other) + " " + std::max(types, other);
    }
    if (!kTriggers.contains(types)) Fail("expected one or two of alpha, digit and punct");
    return kTriggers.at(types);
  }

  static std::string StoredName(const std::string& name) {
    // The punctuation rules see a token as "X" name ... "Y" name.
    if (name.find_first_of("XY") != name.npos) Fail("a rule's name must not hold X or Y");
    return "_" + name + "_";
  }

  template <class T>
  static T& Last(std::vector<T>& list, const std::string& statement) {
    if (list.empty()) Fail("a " + statement + " must come first");
    return list.back();
  }
  TokenBlock& block() { return Last(blocks_, "block"); }
  // Looks only in the last block, so a match right after a new block fails instead of changing a
  // rule of the block before.
  TokenRule& rule() { return Last(block().rule_set->rules, "rule"); }
  std::vector<TokenRuleRef>& priority_list() {
    // The list is always there, because a TokenDomain starts with an empty one and this parser
    // does not remove it.
    return *Last(block().definitions->domains, "domain").priority_list;
  }

  std::map<std::string, std::string> definitions_;
  std::vector<TokenBlock> blocks_;
};

}  // namespace

std::vector<TokenBlock> ParseTokenRules(std::string_view source) {
  return SourceParser().Parse(source);
}

}  // namespace kx::datakit
