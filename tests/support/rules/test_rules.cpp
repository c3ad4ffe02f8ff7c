/*
 * Assembles a grammar text, stores it as engine data under a name built from the current
 * parameters, and opens the real engine on it.
 */
#include "tests/support/rules/test_rules.h"

#include "datakit/grammar/assembler.h"
#include "fe/core/depes/fe_depes.h"
#include "fe/support/data_names.h"

namespace kx::test {
namespace {

void AddGrammarFile(TestInstall& install, ByteSpan file) {
  const DataNames names(install.params());
  mrblstring name(install.rsrc().heap);
  ASSERT_OK(names.Build(name, {"depes/", names.language()}, {DataPrefix::kByConfiguration}));
  install.AddData(name, file);
}

}  // namespace

void InstallGrammar(TestInstall& install, ByteSpan file) {
  AddGrammarFile(install, file);
  install.AddComponent("fe/fe_depes", tts_kx_fe_depes_GetInterface);
}

TestRules::TestRules(TestInstall& install, std::string_view grammar) : install_(install) {
  InstallGrammar(install, datakit::AssembleGrammar(grammar));
  // The order matters: the grammar is in place before the engine opens, and the registration takes
  // its table and handle from the open object.
  EXPECT_OK(install.broker().OpenComponent("fe/fe_depes", install.rsrc(), object_));
  EXPECT_OK(registration_.Open(install.rsrc(), IFeDepes::kObjectName,
                               {1, object_.table(), object_.handle()}));
  EXPECT_OK(view_.Open(install.rsrc()));
}

// The component and its registration stay. Only the data is replaced, before the reopening.
void TestRules::Reload(std::string_view grammar) {
  AddGrammarFile(install_, datakit::AssembleGrammar(grammar));
  EXPECT_OK(object_.Call(&IFeDepes::ObjReopen));
}

}  // namespace kx::test
