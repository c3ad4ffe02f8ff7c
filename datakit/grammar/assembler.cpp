/*
 * Turns the text of a grammar into the binary tables and byte code of a part. Read takes the
 * source line by line and collects symbols, modules, grams and rules in memory; Write then lays
 * them out in a fixed order. Grams are numbered where they are first named, so a rule or module
 * may refer to one that is defined further down. Write relies on the check at the end of Read that
 * each gram has a kind, so Read has to succeed first.
 */
#include "datakit/grammar/assembler.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "datakit/grammar/rule.h"
#include "datakit/part_file_writer.h"

namespace kx::datakit {
namespace grammar {
namespace {

using depes::GramKind;
using depes::ScanType;

// The rules of a gram are one unbroken run in the list of all rules. That holds because rules go
// only to the gram opened last, and a gram cannot be opened a second time.
struct Gram {
  std::string name = {};
  std::optional<GramKind> kind = {};  // none while it is only referred to
  std::size_t first_rule = 0;         // from 0
  std::size_t rule_count = 0;
};

struct Module {
  std::string name;
  Bytes grams;
};

class Assembler {
 public:
  void Read(std::string_view source) {
    std::istringstream lines{std::string(source)};
    std::string text;
    for (int number = 1; std::getline(lines, text); ++number) {
      // Errors from all the parsing code, including number conversion in the standard library, are
      // caught here to gain the line's number and text.
      try {
        Line line(text);
        // A blank line or one with only a comment has no tokens and is skipped. Tokens that a
        // statement leaves over are an error.
        if (!line.AtEnd()) Statement(line);
        line.ExpectEnd();
      } catch (const std::exception& error) {
        Fail("line " + std::to_string(number) + ": " + error.what() + "\n" + text);
      }
    }
    if (group_) Fail("a group has no end");
    // Only the end of the source shows whether a name that was used early has been defined.
    for (const Gram& gram : grams_) {
      if (!gram.kind) Fail("the gram " + gram.name + " is not defined");
    }
  }

  Bytes Write() const {
    ByteWriter code;
    std::vector<std::size_t> offsets;
    for (const Rule& rule : rules_) {
      // The offset is taken after the type byte, so it points at the rule's code and the type lies
      // one byte before it. Two rules with 3 and 5 bytes of code get the offsets 1 and 5.
      offsets.push_back(code.U8(rule.raw_type.value_or(rule.scan.ToByte())).size());
      code.Append(rule.code);
    }
    const Bytes modules = ModuleTable();
    ByteWriter out;
    out.U32(modules.size()).Append(modules).AlignTo(4);
    out.U32(symbols_.layer_count()).U32(grams_.size());
    out.U32(symbols_.class_rows()).U32(symbols_.paired_rows()).U32(0);
    out.U32(symbols_.variable_count()).U32(rules_.size()).U32(code.size());
    WriteGrams(out);
    symbols_.WriteTables(out);
    out.AlignTo(4).Array<std::uint32_t>(offsets);
    WriteAttributes(out);
    return out.Append(code.bytes()).Take();
  }

 private:
  void Statement(Line& line) {
    // Rules are recognised before the keywords, so that a rule may begin with a symbol whose name
    // is also a keyword. An arrow inside a string does not count.
    if (line.Contains("->")) return AddRule(line);
    if (line.Accept("layers")) return symbols_.DeclareLayers(line);
    if (line.Accept("class")) return symbols_.DeclareClass(line);
    if (line.Accept("pair")) return symbols_.DeclarePair(line);
    if (line.Accept("var")) return symbols_.DeclareVariable(line);
    if (line.Accept("module")) return DeclareModule(line);
    if (line.Accept("gram")) return BeginGram(line);
    if (line.Accept("match")) return SelectLayers(line);
    if (line.Accept("group")) return BeginGroup(line, ScanType::kGroup);
    if (line.Accept("choice")) return BeginGroup(line, ScanType::kChoice);
    if (line.Accept("end")) return EndGroup();
    line.FailExpecting("a declaration or a rule");
  }

  static std::string NameOrString(Line& line) {
    return line.AtString() ? line.String() : line.Name();
  }

  // A module without a list is one gram of the same name, whose rules follow.
  void DeclareModule(Line& line) {
    Module module{NameOrString(line), {}};
    if (line.Accept("=")) {
      while (!line.AtEnd()) module.grams.push_back(GramNumber(NameOrString(line), false));
    } else {
      // Defining the gram also opens it, which is what sends the following rules to it.
      module.grams.push_back(DefineGram(module.name, GramKind::kConsuming));
    }
    modules_.push_back(module);
  }

  void BeginGram(Line& line) {
    const std::string name = NameOrString(line);
    // The options are tried in this order, and the last one present decides the kind.
    GramKind kind = GramKind::kConsuming;
    if (line.Accept("rescanned")) kind = GramKind::kRescanned;
    if (line.Accept("reporting")) kind = GramKind::kReporting;
    if (line.Accept("kind")) kind = static_cast<GramKind>(line.Number());
    DefineGram(name, kind);
  }

  // Opens a gram for the rules that follow. An entry made by an earlier reference is filled in and
  // keeps its number. The names of built-in grams get their kind as soon as they are named, so
  // they count as defined already.
  std::uint8_t DefineGram(const std::string& name, GramKind kind) {
    if (group_) Fail("the group before has no end");
    const std::uint8_t number = GramNumber(name, false);
    open_gram_ = number - 1;
    if (grams_[*open_gram_].kind) Fail("the gram " + name + " is defined twice");
    // The run starts at the next rule to be added and is empty until then.
    grams_[*open_gram_] = {name, kind, rules_.size()};
    // A choice of layers lasts only to the end of its gram.
    matches_first_layer_ = true;
    return number;
  }

  static std::optional<GramKind> BuiltIn(const std::string& name) {
    if (name == "COUNTSYL") return GramKind::kCountSyllables;
    if (name == "COPY_L1_TO_L2") return GramKind::kCopyLayer;
    if (name == "TAGTQ") return GramKind::kTagQuestion;
    return std::nullopt;
  }

  // A gram gets its number where it is first named.
  std::uint8_t GramNumber(const std::string& name, bool dictionary) {
    // Dictionaries and ordinary grams have separate names: the same name can stand for one of
    // each, with two numbers. A gram without a kind yet counts as ordinary.
    const auto found = std::ranges::find_if(grams_, [&](const Gram& gram) {
      return gram.name == name && dictionary == (gram.kind == GramKind::kDictionary);
    });
    // Numbers start at 1. If the name is new, the search stops at the end and this is already the
    // number that the added entry will have; the first new name gets 3. A number has to fit one
    // byte, so 255 is the last.
    const std::size_t number = found - grams_.begin() + 1;
    if (!std::in_range<std::uint8_t>(number)) Fail("there is no room for the gram " + name);
    if (found == grams_.end()) {
      grams_.push_back({name, dictionary ? GramKind::kDictionary : BuiltIn(name)});
    }
    return static_cast<std::uint8_t>(number);
  }

  void SelectLayers(Line& line) {
    if (group_) Fail("a group cannot change the layers");
    const std::uint8_t match = symbols_.ReadLayer(line);
    line.Expect("write");
    // The switch is stored as a rule of its own, so it takes up a rule number and counts in its
    // gram's run.
    Append({.raw_type = depes::kSelectLayers, .code = {match, symbols_.ReadLayer(line)}});
    matches_first_layer_ = match == 1;
  }

  void BeginGroup(Line& line, ScanType::Family family) {
    if (group_) Fail("groups do not nest");
    group_ = Rule{.scan = {family}};
    ReadOptions(line, *group_);
    // This is the index that the group's first member will get.
    group_start_ = rules_.size();
  }

  // Closes the group by marking its first rule with the number of members behind it. If the group
  // starts at rule 4 and there are 7 rules now, the size is 2. An empty group is refused, since
  // there would be no first rule to mark.
  void EndGroup() {
    if (!group_ || group_start_ == rules_.size()) Fail("no group with rules ends here");
    Rule& first = rules_[group_start_];
    first.group_size = static_cast<int>(rules_.size() - group_start_ - 1);
    first.skip_on_apply += first.group_size;  // in the file, the count includes the members
    group_.reset();
  }

  void AddRule(Line& line) {
    // The group's options are the starting point, and those on the line are read on top of them.
    Rule rule = group_.value_or(Rule{});
    ReadOptions(line, rule);
    // With this callback the rule reader can number the grams it meets, without access to the list
    // of them.
    const auto read_gram = [this](Line& rest, bool dictionary) {
      return GramNumber(NameOrString(rest), dictionary);
    };
    ReadRule(line, symbols_, read_gram, matches_first_layer_, rule);
    Append(rule);
  }

  void Append(const Rule& rule) {
    if (!open_gram_) Fail("a rule stands outside a gram");
    rules_.push_back(rule);
    ++grams_[*open_gram_].rule_count;
  }

  // Names are padded so that the count behind each starts on a multiple of four. The four bytes of
  // size that Write puts before the table keep this true within the whole part.
  Bytes ModuleTable() const {
    ByteWriter table;
    for (const Module& module : modules_) {
      table.StringZ(module.name).AlignTo(4).U32(module.grams.size()).Append(module.grams);
    }
    return table.Take();
  }

  void WriteGrams(ByteWriter& out) const {
    for (const Gram& gram : grams_) out.U8(static_cast<int>(*gram.kind));
    for (const Gram& gram : grams_) out.StringZ(gram.name);
    out.AlignTo(2);
    // The file counts rules from 1 and names the first and the last of a run: first_rule 4 with 3
    // rules becomes 5 and 7. A first rule of 0 marks a gram without rules.
    for (const Gram& gram : grams_) out.U16(gram.rule_count ? gram.first_rule + 1 : 0);
    for (const Gram& gram : grams_) out.U16(gram.first_rule + gram.rule_count);
  }

  // The attributes are stored by column: one attribute for all rules, then the next. Each column
  // therefore has as many bytes as there are rules.
  void WriteAttributes(ByteWriter& out) const {
    for (const auto attribute : {&Rule::left_bytes, &Rule::right_bytes, &Rule::pad_base,
                                 &Rule::skip_on_apply, &Rule::group_size}) {
      for (const Rule& rule : rules_) out.U8(rule.*attribute);
    }
    // There are always two columns of needed bytes; a rule with fewer is filled up with the
    // boundary.
    for (const std::size_t index : {0, 1}) {
      for (const Rule& rule : rules_) {
        out.U8(index < rule.needed_bytes.size() ? rule.needed_bytes[index] : depes::kBoundary);
      }
    }
  }

  Symbols symbols_;
  std::vector<Module> modules_;
  // Grams 1 and 2 stay empty: in a call, those numbers mean "accept" and "stop".
  std::vector<Gram> grams_{depes::kStopGram, Gram{.kind = GramKind::kConsuming}};
  std::vector<Rule> rules_;
  // An index from 0, one less than the gram's number; empty until the first gram is opened.
  std::optional<std::size_t> open_gram_;
  bool matches_first_layer_ = true;
  std::optional<Rule> group_;  // the options that the members of the open group share
  std::size_t group_start_ = 0;
};

}  // namespace
}  // namespace grammar

Bytes AssembleGrammarPart(std::string_view source) {
  grammar::Assembler assembler;
  assembler.Read(source);
  return assembler.Write();
}

Bytes AssembleGrammar(std::string_view source) {
  return WritePartFile(PartFileKind::kGrammar, {{"fe_depes", AssembleGrammarPart(source)}});
}

}  // namespace kx::datakit
