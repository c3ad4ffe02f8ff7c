/*
 * Prepares an install and a symbol table for the analyser, and turns notation into phone lists and
 * back into text. New entries in `symbols` stay out of `symtab` until LoadSymbols writes them as
 * files and loads those, so it must run before text is converted and again after symbols are
 * added.
 */
#include "tests/support/mosynt/test_analyser.h"

namespace kx::test {

using namespace mosynt;

TestAnalyser::TestAnalyser() {
  EXPECT_OK(install.params().ParamSetStr("langcode", kLanguage));
  EXPECT_OK(install.params().ParamSetStr("fecfg", "std"));
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    symbols.Phone({letter});
    symbols.Grapheme({letter});
  }
}

void TestAnalyser::Add(const datakit::AnalyserFile& file) {
  install.AddData(file.BrokerString(kLanguage), file.bytes);
}

void TestAnalyser::LoadSymbols() {
  symtab.UnloadData();
  for (const datakit::AnalyserFile& file : symbols.Write()) Add(file);
  ASSERT_OK(symtab.LoadData(rsrc(), true));
  // What the loading logged is dropped, so TakeLines starts with the lines of the test itself.
  install.log.Clear();
}

PhonList TestAnalyser::Lexical(std::string_view text) {
  PhonList list(env.heap());
  EXPECT_OK(tts_kx_mosyntdata_StringToLexPhonList(env, symtab, text, list));
  return list;
}

PhonList TestAnalyser::Phonological(std::string_view text) {
  PhonList list(env.heap());
  EXPECT_OK(tts_kx_mosyntdata_StringToPhonoPhonList(env, symtab, PhonNotation::kPhonological, text,
                                                    "", list));
  return list;
}

std::string TestAnalyser::Text(PhonSpan list, PhonFormat format) {
  TextArray<20000> text;
  tts_kx_mosyntdata_PhonListToString(symtab, format, list, text);
  return std::string(text.view());
}

std::vector<std::string> TestAnalyser::TakeLines() { return std::exchange(install.log.lines, {}); }

}  // namespace kx::test
