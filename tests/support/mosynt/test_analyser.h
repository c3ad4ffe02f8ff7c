// The morpho-syntactic analyser's context and symbol table on an install in memory.
//
//   TestAnalyser analyser;
//   analyser.symbols.Constituent("NOUN:SG:");
//   analyser.Add(datakit::WriteLexicon(...));
//   analyser.LoadSymbols();
#pragma once

#include "datakit/mosynt/lexicon_writer.h"
#include "fe/mosynt/data/phones.h"
#include "tests/support/test_install.h"

namespace kx::test {

class TestAnalyser {
 public:
  static constexpr const char* kLanguage = "enu";

  // The letters a to z are known as phones and as graphemes.
  TestAnalyser();

  const ResourceBundle& rsrc() { return install.rsrc(); }
  // Installs a file, or replaces it.
  void Add(const datakit::AnalyserFile& file);
  // Installs `symbols` and loads them into `symtab`.
  void LoadSymbols();

  mosynt::PhonList Lexical(std::string_view text);
  mosynt::PhonList Phonological(std::string_view text);
  std::string Text(mosynt::PhonSpan list, mosynt::PhonFormat format = mosynt::PhonFormat::kPlain);
  // The lines that the analyser has written since the last call.
  std::vector<std::string> TakeLines();

  TestInstall install;
  datakit::SymbolTables symbols;
  mosynt::MosyntEnv env{install.rsrc()};
  mosynt::KbSymTab symtab;
};

}  // namespace kx::test
