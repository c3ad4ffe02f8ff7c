// Loading a broker text, and the questions that the registry then answers.
#include <gmock/gmock.h>

#include "tests/support/test_install.h"

namespace kx::test {
namespace {

using datakit::HeaderWriter;
using testing::ElementsAre;

class RegistryTest : public testing::Test {
 protected:
  ErrorCode Add(const std::string& text) {
    return install.services().broker_class().AddSystemInfo(text.c_str());
  }

  std::string Tag(std::string_view broker_string, std::string_view tag) {
    std::string_view text;
    const ErrorCode result = install.broker().TagQuery(broker_string, tag, text);
    return result.ok() ? std::string(text) : testing::PrintToString(result);
  }

  // Each of these two gives its entries and then the code that ended them.
  std::string Tags(std::string_view broker_string, std::string_view query) {
    std::string list;
    TagIterator iterator;
    BrokerTag tag;
    ErrorCode result = install.broker().TagIteratorOpen(broker_string, query, iterator);
    while (result.ok() && (result = iterator.Next(tag)).ok()) {
      list += std::string(tag.name) + "=" + (tag.text.data() ? tag.text.data() : "none") + " ";
    }
    return list + testing::PrintToString(result);
  }
  std::string Matching(std::string_view query) {
    std::string list;
    ComponentTableIterator iterator;
    BrokerComponentRow row;
    ErrorCode result = install.broker().ComponentTableIteratorOpen(query, iterator);
    EXPECT_OK(result);
    while ((result = iterator.Next(row)).ok()) list += std::string(row.broker_string) + ",";
    return list + testing::PrintToString(result);
  }

  TestInstall install;
};

TEST_F(RegistryTest, ATextThatDoesNotBeginWithTheDeclarationLosesItsFirstLine) {
  const std::string text = HeaderWriter("a").Text();
  const std::string without_declaration = text.substr(text.find("<OSTREL>"));
  EXPECT_EQ(Add(without_declaration), 0x82206004);
  EXPECT_THAT(install.log.EventIds(), ElementsAre(276));
  EXPECT_OK(Add("\xEF\xBB\xBF" + text));
  EXPECT_OK(Add("anything\r\n\r\n" + without_declaration));
  std::string one_line = without_declaration;
  std::erase(one_line, '\n');
  EXPECT_OK(Add(one_line));
}

TEST_F(RegistryTest, TheFirstHeaderOfANameWinsAndOneWithoutANameStopsTheLoad) {
  const std::string nameless = "<OSTREL><VERSION>OSTR_1.0</VERSION><HEADER><A/></HEADER></OSTREL>";
  EXPECT_EQ(Add(HeaderWriter("Voice").Tag("NAME", "first").Text() +
                HeaderWriter("VOICE").Tag("NAME", "second").Text() + nameless +
                HeaderWriter("later").Text()),
            0x81506014);
  EXPECT_EQ(Tag("voice", "NAME"), "first");
  EXPECT_EQ(Tag("later", "BROKERSTRING"), "0x8150600d");
}

TEST_F(RegistryTest, ClassOpenRefusesABadConfiguration) {
  Owned<BrokerClass> opened;
  EXPECT_EQ(BrokerClass::ClassOpen(install.rsrc(), {.mode = BrokerMode(1)}, opened), 0x81506001);
  EXPECT_EQ(BrokerClass::ClassOpen(install.rsrc(), {}, opened), 0x81506006);
  EXPECT_EQ(BrokerClass::ClassOpen(install.rsrc(), {.broker_text = ""}, opened), 0x82206007);
  EXPECT_FALSE(opened);
}

TEST_F(RegistryTest, TagQueriesSeeOnlyTheTopLevelAndReportUnlessQuiet) {
  install.AddHeader(HeaderWriter("p").Parameter("voice", "Lark").Tag("FULLPATHCOMPONENT", "/p"));
  EXPECT_EQ(Tag("p", "voice"), "0x81506014");
  ASSERT_THAT(install.log.EventIds(), ElementsAre(267));
  EXPECT_EQ(install.log.events[0].Value("Tag Name"), "voice");

  install.log.SetLevel(kLogNotice);
  std::string_view text;
  EXPECT_EQ(install.broker().TagQuery("q", "A", text, Report::kQuietly), 0x8150600d);
  EXPECT_EQ(install.log.events.size(), 1u);
  EXPECT_TRUE(install.log.HasLine("brk_TagQuery : BrokerString=q TagName=A  Failure (8150600d)"));

  EXPECT_OK(install.broker().ComponentPathQuery("P", text));
  EXPECT_EQ(text, "/p");
}

TEST_F(RegistryTest, AnObjectReportsToItsOwnLog) {
  LogRecorder recorder;
  LogObject log(install.heap);
  recorder.AttachTo(log);
  Owned<Broker> broker;
  ASSERT_OK(Broker::ObjOpen("instance", install.broker().ObjGetClass(), broker));
  std::string_view text;
  broker->SetLog(&log);
  broker->TagQuery("own", "A", text).Ignore();
  broker->SetLog(nullptr);
  broker->TagQuery("class", "A", text).Ignore();
  ASSERT_EQ(recorder.events.size(), 1u);
  EXPECT_EQ(recorder.events[0].Value("Broker String"), "own");
  EXPECT_THAT(install.log.EventIds(), ElementsAre(267));
}

TEST_F(RegistryTest, TagIteration) {
  const std::string long_name(128, 'z');
  install.AddHeader(HeaderWriter("p")
                        .Component("second")
                        .Component("first")
                        .Parameter("b", "1")
                        .Parameter("a", "")
                        .Parameter("b", "0")
                        .Parameter(long_name, "x"));
  const std::pair<std::string, const char*> kCases[] = {
      {"*", "BROKERSTRING=p COMPONENTS=none PARAMETERS=none 0x89002017"},
      {"COMPONENTS/*", "COMPONENT=second COMPONENT=first 0x89002017"},
      {"COMPONENTS", "COMPONENTS=none 0x81506017"},
      {"PARAMETERS/a", "a= 0x81506017"},
      {"PARAMETERS/b", "b=1 b=0 0x81506017"},
      {"PARAMETERS/c", "0x81506014"},
      {"PARAMETERS/" + long_name, "0x81506014"},
      {"OBJECTS/*", "0x81506014"},
      {"*/a", "0x81506014"},
      {"BROKERSTRING/*", "0x8150600d"},
      {"", "0x81506007"},
  };
  for (const auto& [query, expected] : kCases) EXPECT_EQ(Tags("P", query), expected) << query;
  install.log.Clear();
  EXPECT_EQ(Tags("q", "*"), "0x8150600d");
  EXPECT_THAT(install.log.EventIds(), ElementsAre(282));
}

TEST_F(RegistryTest, ComponentTables) {
  for (const char* name : {"pipeline/b", "pipeline/ a", "pipeline/\xC3\xA9", "pipeline/b/x",
                           "pipelines", "tts/eng", "tts/engine"}) {
    install.AddHeader(HeaderWriter(name));
  }
  const std::pair<const char*, const char*> kCases[] = {
      {"pipeline/*", "pipeline/\xC3\xA9,pipeline/ a,pipeline/b,pipeline/b/x,0x81506017"},
      {"pipeline/*/*x", "pipeline/b/x,0x81506017"},
      {"tts/eng", "tts/eng,0x89002017"},
      {"*b", "pipeline/b,0x89002017"},
      {"pipe*", "0x81506017"},
      {"zz/*", "0x89002007"},
  };
  for (const auto& [query, expected] : kCases) EXPECT_EQ(Matching(query), expected) << query;
  EXPECT_EQ(std::ranges::count(Matching(""), ','), 8);
}

TEST_F(RegistryTest, AComponentRowHasTheTagsThatItsHeaderHas) {
  install.AddHeader(HeaderWriter("v").Tag("NAME", "Lark").Tag("LANGUAGE", "enu"));
  ComponentTableIterator iterator;
  BrokerComponentRow row;
  ASSERT_OK(install.broker().ComponentTableIteratorOpen("v", iterator));
  ASSERT_OK(iterator.Next(row));
  EXPECT_EQ(row.name, "Lark");
  EXPECT_EQ(row.language, "enu");
  EXPECT_EQ(row.version.data(), nullptr);
}

TEST_F(RegistryTest, SystemInfoReadsBackToTheSameRegistry) {
  install.broker_text = HeaderWriter("b").Resource("<a&b>", "'\"").Text();
  install.AddHeader(HeaderWriter("A"));
  const BrokerClass& broker_class = install.services().broker_class();
  mrblstring text(install.heap);
  install.heap.FailEachAllocation([&] { return broker_class.GetSystemInfo(text); });
  const std::string head =
      "<?xml version=\"1.0\"?>\n<OSTREL>\n<VERSION>OSTR_1.0</VERSION>\n<HEADER>\n";
  const std::string tail = "</HEADER>\n</OSTREL>\n";
  EXPECT_EQ(text.view(), head + "<BROKERSTRING>A</BROKERSTRING>\n" + tail + head +
                             "<BROKERSTRING>b</BROKERSTRING>\n<RESOURCES>\n"
                             "<RESOURCE content-type=\"&apos;&quot;\">&lt;a&amp;b&gt;</RESOURCE>\n"
                             "</RESOURCES>\n" +
                             tail);

  TestInstall copy;
  copy.broker_text = text;
  mrblstring copied_text(copy.heap);
  ASSERT_OK(copy.services().broker_class().GetSystemInfo(copied_text));
  EXPECT_EQ(copied_text, text);
  TagIterator resources;
  BrokerTag resource;
  ASSERT_OK(copy.broker().TagIteratorOpen("b", "RESOURCES/*", resources));
  ASSERT_OK(resources.Next(resource));
  EXPECT_EQ(resource.text, "<a&b>");
  EXPECT_EQ(resource.element->Attribute("content-type"), "'\"");
}

}  // namespace
}  // namespace kx::test
