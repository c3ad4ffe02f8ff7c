// Finding components, and the life of their classes.
#include <gmock/gmock.h>

#include "tests/support/test_install.h"

namespace kx::test {
namespace {

using datakit::HeaderWriter;
using testing::ElementsAre;

constexpr ErrorCode kRefused{0x89202001};
constexpr u32 kClassTag = 42;

// What the components and modules of this file have been asked to do.
std::vector<std::string> calls;

ErrorCode Note(std::string call, ErrorCode result = kOk) {
  calls.push_back(std::move(call));
  return result;
}

template <bool kOpens>
ErrorCode GetInterface(u32 version, const ObjectInterface*& table) {
  static constexpr ObjectInterface kTable{
      .ClassOpen =
          [](SafeHandle rsrc, SafeHandle* class_handle, BrokerClass* broker) {
            EXPECT_EQ(rsrc, broker->rsrc().handle());
            *class_handle = {&calls, kClassTag};
            return Note("ClassOpen", kOpens ? kOk : kRefused);
          },
      .ClassClose =
          [](SafeHandle handle) { return Note("ClassClose " + std::to_string(handle.tag)); },
      .ObjOpen = [](SafeHandle handle, SafeHandle,
                    SafeHandle*) { return Note("ObjOpen " + std::to_string(handle.tag)); },
      .ObjClose = [](SafeHandle) { return Note("ObjClose"); }};
  table = &kTable;
  return version <= 1 ? kOk : kRefused;
}

class InterfaceQueryTest : public testing::Test {
 protected:
  InterfaceQueryTest() {
    calls.clear();
    install.AddComponent("good", GetInterface<true>);
    install.AddComponent("broken", GetInterface<false>);
    install.AddComponent("unlinked", nullptr);
  }

  ErrorCode Query(std::string_view name, u32 version = 1, Report report = Report::kPublicly) {
    return install.broker().InterfaceQuery(name, version, &class_handle, table, report);
  }

  TestInstall install;
  SafeHandle class_handle;
  const ObjectInterface* table = nullptr;
};

TEST_F(InterfaceQueryTest, AClassOpensOnceAndClosesAtShutDown) {
  ASSERT_OK(Query("good", 0x101));  // only the low byte of the version counts
  const ObjectInterface* first = table;
  EXPECT_OK(install.broker().InterfaceRelease(table));
  ASSERT_OK(Query("good", 7));  // and none at all once the component is known
  EXPECT_EQ(table, first);
  EXPECT_EQ(class_handle, (SafeHandle{&calls, kClassTag}));
  {
    Owned<Broker> instance;
    ASSERT_OK(Broker::ObjOpen("instance", install.broker().ObjGetClass(), instance));
    OwnedObject<ObjectInterface> object;
    ASSERT_OK(instance->OpenComponent("good", install.rsrc(), object));
  }
  EXPECT_THAT(calls, ElementsAre("ClassOpen", "ObjOpen 42", "ObjClose"));
  install.Close();
  EXPECT_THAT(calls, ElementsAre("ClassOpen", "ObjOpen 42", "ObjClose", "ClassClose 42"));
}

TEST_F(InterfaceQueryTest, AFailedNameStaysFailed) {
  install.AddHeader(HeaderWriter("no_symbol").Tag("FULLPATHCOMPONENT", "m.so"));
  install.AddHeader(
      HeaderWriter("module").Tag("FULLPATHCOMPONENT", "m.so").Tag("GETINTERFACE", "f"));
  const struct {
    const char* name;
    u32 version, code, event;
  } kCases[] = {
      {"GOOD", 1, 0x8150600d, 261},       {"no_symbol", 1, 0x81506014, 262},
      {"module", 1, 0x80602001, 263},     {"unlinked", 1, 0x80602001, 263},
      {"good", 2, kRefused.value(), 265}, {"broken", 1, kRefused.value(), 266},
  };
  for (const auto& failure : kCases) {
    SCOPED_TRACE(failure.name);
    EXPECT_EQ(Query(failure.name, failure.version), failure.code);
    EXPECT_EQ(Query(failure.name), 0x8150600d);
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(class_handle, kNullHandle);
    EXPECT_THAT(install.log.EventIds(), ElementsAre(failure.event, 259));
    install.Close();
    install.log.Clear();

    EXPECT_EQ(Query(failure.name, failure.version, Report::kQuietly), failure.code);
    EXPECT_EQ(Query(failure.name, 1, Report::kQuietly), 0x8150600d);
    EXPECT_THAT(install.log.EventIds(), ElementsAre());
    install.Close();
    install.log.Clear();
  }
  EXPECT_THAT(calls, ElementsAre("ClassOpen", "ClassOpen"));  // of "broken", never closed
}

TEST_F(InterfaceQueryTest, AQuietQueryIsQuietAlsoWithoutMemory) {
  install.rsrc();
  install.heap.FailEachAllocation([&] { return Query("good", 1, Report::kQuietly); });
  EXPECT_THAT(install.log.EventIds(), ElementsAre());
}

TEST_F(InterfaceQueryTest, AHeaderWithoutAModuleFallsThroughToTheTable) {
  install.AddHeader(HeaderWriter("good"));
  EXPECT_OK(Query("good"));
  EXPECT_THAT(install.log.EventIds(), ElementsAre(260));
}

TEST_F(InterfaceQueryTest, ATableOfAnotherKindIsNotHandedOut) {
  const ComponentInterface* stage = nullptr;
  EXPECT_EQ(install.broker().InterfaceQuery("good", 1, nullptr, stage), 0x81506001);
  EXPECT_EQ(stage, nullptr);
}

TEST_F(InterfaceQueryTest, AHeadersModuleGoesBeforeTheTableAndClosesAfterItsClass) {
  OsServiceTable& os = install.rsrc().osspi->table;
  os.DynModOpen = [](void*, void*, const char* path, u32, void**) { return Note(path).value(); };
  os.DynModClose = [](void*) { return Note("DynModClose").value(); };
  os.DynModObjLoad = [](void*, const char* symbol, void (**function)()) {
    *function = reinterpret_cast<void (*)()>(GetInterface<true>);
    return symbol == std::string("entry") ? 0 : 0x80000014;
  };
  install.AddHeader(
      HeaderWriter("broken").Tag("FULLPATHCOMPONENT", "a.so").Tag("GETINTERFACE", "entry"));
  install.AddHeader(HeaderWriter("c").Tag("FULLPATHCOMPONENT", "c.so").Tag("GETINTERFACE", "x"));

  EXPECT_OK(Query("broken"));
  EXPECT_EQ(Query("c"), 0x80000014);
  EXPECT_THAT(install.log.EventIds(), ElementsAre(264));
  install.Close();
  EXPECT_THAT(calls, ElementsAre("a.so", "ClassOpen", "c.so", "ClassClose 42", "DynModClose",
                                 "DynModClose"));
}

}  // namespace
}  // namespace kx::test
