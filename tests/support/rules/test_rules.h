// The real rule engine on a test's own grammar (docs/grammars.md).
//
//   TestInstall install;
//   TestDictionaries dictionaries(install, {});
//   TestRules rules(install, R"(
//     layers 4
//     module normout
//       "c" -> "k" / _ "a"
//   )");                                          // before the stages that use it
#pragma once

#include "fe/core/depes_client/rule_engine.h"
#include "tests/support/dictionary/test_dictionaries.h"

namespace kx::test {

// Adds a language grammar under the name that the parameters give now. For tests that open
// "fe/fe_depes" themselves.
void InstallGrammar(TestInstall& install, ByteSpan file);

// Installs the grammar, opens the engine and registers it as "FE_DEPES". The dictionary service
// must be registered.
class TestRules {
 public:
  explicit TestRules(TestInstall& install, std::string_view grammar = "");

  // Puts another grammar in its place.
  void Reload(std::string_view grammar);

  const ObjectRef<IFeDepes>& service() const { return object_; }
  const RuleEngine& view() const { return view_; }

 private:
  TestInstall& install_;
  OwnedObject<IFeDepes> object_;
  ObjectRegistration registration_;
  RuleEngine view_;
};

}  // namespace kx::test
