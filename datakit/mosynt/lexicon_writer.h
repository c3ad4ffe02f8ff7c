// Writes the lexicons of the morpho-syntactic analyser, and its symbol tables, which are lexicons
// too.
#pragma once

#include <map>

#include "datakit/mosynt/kb_file.h"

namespace kx::datakit {

enum class LexiconKind {
  kFullForms,
  kMorphemes,
  kSubMorphemes,
  kPhones,
  kConstituents,
  kAtoms,
  kGraphemes,
  kProperties,
};

struct LexiconEntry {
  std::string key;
  int constituent = 1;  // above 0
  std::string phones;
  int cost = 1;
};

// The entries of a key keep their order. Only traces need back offsets, to spell an entry's key.
AnalyserFile WriteLexicon(LexiconKind kind, const std::vector<LexiconEntry>& entries,
                          bool back_offsets = true);

// Numbers symbols from 1 as they are first named. Write it after the files that use the numbers.
class SymbolTables {
 public:
  // Starts with the symbols that the analyser's algorithms need.
  SymbolTables();

  int Phone(const std::string& name) { return Intern(phones_, name); }
  int Atom(const std::string& name) { return Intern(atoms_, name); }
  int Grapheme(const std::string& name) { return Intern(graphemes_, name); }
  // A plain name, or a compressed one like "NOUN:SG:", whose parts are then numbered too. The
  // analyser reads the names of constituents and atoms in upper case.
  int Constituent(const std::string& name);

  // Adds a value for a constituent: "NOUN" or, for certain features only, "NOUN(SG,)".
  void AddProperty(const std::string& constituent, const std::string& property,
                   const std::string& value);
  void AddProperty(const std::string& constituent, const std::string& property, int value) {
    AddProperty(constituent, property, std::to_string(value));
  }

  // Phones, constituents, atoms, graphemes and properties.
  std::vector<AnalyserFile> Write() const;

 private:
  using Table = std::map<std::string, int>;

  static int Intern(Table& table, const std::string& name) {
    return table.try_emplace(name, int(table.size()) + 1).first->second;
  }

  Table phones_;
  Table constituents_;
  Table atoms_;
  Table graphemes_;
  std::vector<LexiconEntry> properties_;
};

}  // namespace kx::datakit
