// The built-in component table, as the broker uses it.
#include <set>

#include "common/services/class_services.h"
#include "tests/support/memory_platform.h"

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

}  // namespace
}  // namespace kx::test
