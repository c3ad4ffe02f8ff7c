// The built-in component table, as the broker uses it.
#include <set>

#include "common/services/class_services.h"
#include "tests/support/memory_platform.h"
#include "tests/support/rules/test_rules.h"
#include "tests/support/stage_harness.h"

namespace kx::test {
namespace {

TEST(ComponentsTest, EveryLinkedComponentOpensItsClassAndNoOtherDoes) {
  MemoryPlatform platform;
  ClassServices services(platform.Install());
  ASSERT_OK(services.Open(
      {.broker_text = platform.broker_text.c_str(), .components = psBrkInterfaceTable}));
  EXPECT_TRUE(services.rsrc().paramc->Has("logfile.enabled"));

  std::set<std::string_view> names;
  for (const BuiltinComponent* row = psBrkInterfaceTable; row->name != nullptr; ++row) {
    SCOPED_TRACE(row->name);
    EXPECT_TRUE(names.insert(row->name).second);
    const u32 version = row->name == std::string_view("tts/eng") ? 3 : 1;
    const ObjectInterface* table = nullptr;
    EXPECT_EQ(services.rsrc().broker->InterfaceQuery(row->name, version, nullptr, table),
              row->function != nullptr ? 0 : 0x80602001);
  }
}

// An install whose broker knows the whole table, with a dictionary service, the rule engine and
// the settings that every install has, but no data of any stage: each opens by its own name.
class WholeTable : public StageHarness {
 public:
  WholeTable() {
    for (const BuiltinComponent* row = psBrkInterfaceTable; row->name != nullptr; ++row) {
      const std::string_view name = row->name;
      if (row->function != nullptr && name != "synthstream" && name != "lingdb") {
        AddComponent(row->name, row->function);
      }
    }
    for (const auto& [setting, value] :
         {std::pair{"langcode", "enu"}, {"voice", "ann"}, {"fecfg", "std"}}) {
      EXPECT_OK(params().ParamSetStr(setting, value));
    }
  }
  ~WholeTable() { CloseStages(); }

 private:
  TestDictionaries dictionaries_{*this, {}};
  TestRules rules_{*this};
};

// The stages that no sample pipeline holds. Without data of their own they pass the text on.
TEST(ComponentsTest, StagesOutsideTheSamplePipelinesRunByTheirNames) {
  for (const char* name : {"fe/be_adapt", "fe/fe_araparser", "fe/fe_normout", "fe/fe_prmfx",
                           "fe/fe_pw", "fe/fe_sprop", "fe/fe_wordseg"}) {
    SCOPED_TRACE(name);
    WholeTable install;
    ASSERT_OK(install.AddStage(name));
    ASSERT_OK(install.RunText("Hello."));
    EXPECT_EQ(install.TakeText(), "Hello.");
    EXPECT_OK(install.End());
  }

  WholeTable install;
  ASSERT_OK(install.AddStage("fe/fe_deinitlingdb"));
  ASSERT_OK(install.Start({}));
  WriteSentence(install.sentence(), {.words = {{WORD_DCT, "hello", {{LD_W_PHON, "h@lo"}}}}});
  EXPECT_EQ(install.Step(), RESULTS_FULL);
  EXPECT_EQ(install.TakeText(kPhonemeContentType), std::string("#h@lo#\0", 7));
  EXPECT_EQ(install.TakeText(kDepesTextContentType), std::string("hello\0", 6));
  EXPECT_OK(install.End());
}

}  // namespace
}  // namespace kx::test
