// The header "logging", and the log files that it and the parameters ask for.
#include "common/services/logfile.h"

#include <gmock/gmock.h>

#include "tests/support/test_install.h"

namespace kx::test {
namespace {

using datakit::HeaderWriter;
using testing::ElementsAre;
using testing::MatchesRegex;

constexpr ModuleInfo kReader{"RIFFREADER", "5.1", 162};
constexpr ModuleInfo kOther{"OTHER", "5.0", 5};

class LogFileTest : public testing::Test {
 protected:
  LogFileTest() { install.AddComponent("logfile", tts_kx_logsub_logfile_GetInterface); }

  void Set(const std::string& name, std::string_view value) {
    EXPECT_OK(install.params().ParamSetStr("logfile." + name, value));
  }

  ErrorCode Write(const ModuleInfo& module, u32 level, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const ErrorCode result = install.rsrc().log->VOutText(module, level, format, args);
    va_end(args);
    return result;
  }
  // The message goes through %s, so a percent sign in it is not read as a format.
  ErrorCode Write(const std::string& message) { return Write(kOther, 0, "%s", message.c_str()); }

  // Each file as its name and the last fields of its lines.
  std::vector<std::string> Files() const {
    std::vector<std::string> files = install.FileNames();
    for (std::string& file : files) {
      // Tokens yields views, so the text must stay in a named variable while they are read. A line
      // without a bar is kept whole: rfind gives npos, and npos + 1 is 0.
      const std::string text = install.FileText(file);
      for (std::string_view line : Tokens(text, "\n")) {
        (file += ' ') += line.substr(line.rfind('|') + 1);
      }
    }
    return files;
  }

  TestInstall install;
};

TEST_F(LogFileTest, TheHeaderBecomesParametersThatAreNotSetYet) {
  // The first of two LEVEL tags wins, 10 megabytes become 10000000 bytes, the name riffreader
  // becomes its number 162, the tag "other" keeps its name, and the nested parameter is not taken
  // over.
  install.AddHeader(HeaderWriter("logging")
                        .Tag("LOG.DIAGNOSTIC", "true")
                        .Tag("LOG.DIAGNOSTIC.LEVEL", "3")
                        .Tag("LOG.DIAGNOSTIC.LEVEL", "4")
                        .Tag("LOG.DIAGNOSTIC.DIR", "logs")
                        .Tag("LOG.DIAGNOSTIC.FILEMAXSIZEMB", "10")
                        .Tag("LOG.DIAGNOSTIC.MODULES", "riffreader,12")
                        .Tag("LOG.TSO.FILENAME", "t")
                        .Tag("other", "o")
                        .Parameter("nested", "n"));
  std::string all;
  ASSERT_OK(install.params().ForEach([&](std::string_view name, ByteSpan value) {
    // Appending a char pointer stops at the first null, so a terminator stored with the value
    // stays out of the text.
    all += std::string(name) + "=" + AsText(value).data() + ";";
    return kOk;
  }));
  EXPECT_EQ(all,
            "logfile.enabled=true;logfile.filename.1=logs;logfile.filter.level=3;"
            "logfile.filter.modules=162 12;logfile.max_size=10000000;logtso.filename=t;other=o;");
  EXPECT_THAT(Files(), ElementsAre("logs/kalimorix_0.txt"));

  EXPECT_OK(Write(kReader, 3, "kept"));
  // Module 5 is not in the list 162 12; a filtered line is dropped and still returns success.
  EXPECT_OK(Write(kOther, 3, "filtered"));
  EXPECT_THAT(Files(), ElementsAre("logs/kalimorix_0.txt kept"));
}

TEST_F(LogFileTest, LinesAndEventsHaveTheirFields) {
  Set("enabled", "1");
  EXPECT_OK(Write(kReader, 0, "%s %d", "rule", -7));
  // Without a filter.level, level 0 gets through and level 1 does not, so this line must be absent
  // below.
  EXPECT_OK(Write(kReader, 1, "above the level"));
  // From here on module 162 is shut out by the filter, yet its event below is still expected:
  // OutPublic is not held back by it.
  Set("filter.modules", "5");
  install.rsrc().osspi->table.Time = [](void*, i64*) { return i64{77}; };
  // The line break that this stub adds must be missing in the file, where the time field reads "at
  // 77". The first line was written before the stubs were set and has an empty time.
  install.rsrc().osspi->table.CTime = [](void*, char* text, u16 size, i64 time) {
    CopyCut("at " + std::to_string(time) + "\r\n", {text, size});
    return KX_ERROR{0};
  };
  EXPECT_OK(install.rsrc().log->OutPublic(kReader, 16103, {"a", 1, "b", "two"}));
  EXPECT_THAT(install.FileText("kalimorix_0.txt"),
              MatchesRegex("[|]162[|]RIFFREADER[|]5.1[|]0[|]0x[0-9a-f]+[|]0[|]rule -7\n"
                           "at 77[|]162[|]RIFFREADER[|]5.1[|]0[|]0x[0-9a-f]+"
                           "[|]SEVERE[|]16103[|][|]a=1[|]b=two\n"));
}

TEST_F(LogFileTest, LongTextsAreCut) {
  Set("enabled", "T");
  const std::string long_text(5000, 'x');
  EXPECT_OK(Write(long_text));
  EXPECT_THAT(Files(), ElementsAre("kalimorix_0.txt " + long_text.substr(0, 2047)));
  // A new directory starts a new file, so the size below is that of the event line alone, with the
  // fields in front included; the text above was cut to 2047 characters by itself.
  Set("filename.1", "events");
  EXPECT_OK(install.rsrc().log->OutPublic(kOther, 1, {"a", long_text.c_str(), "b", 2}));
  EXPECT_EQ(install.FileText("events/kalimorix_0.txt").size(), 3071u);
}

TEST_F(LogFileTest, FilesRotateAtTheirMaximumSize) {
  Set("enabled", "1");
  EXPECT_OK(Write("a"));
  const size_t line_size = install.FileText("kalimorix_0.txt").size();
  EXPECT_OK(Write("b"));  // no limit by default
  // Room for two one-letter lines: c and d fill file 1, and the oversized text does not fit behind
  // e, so it gets file 3 to itself, unsplit, which leaves f to file 4.
  Set("max_size", std::to_string(2 * line_size));
  const std::string oversized(2 * line_size, 'x');
  for (const char* message : {"c", "d", "e", oversized.c_str(), "f"}) EXPECT_OK(Write(message));
  EXPECT_THAT(Files(),
              ElementsAre("kalimorix_0.txt a b", "kalimorix_1.txt c d", "kalimorix_2.txt e",
                          "kalimorix_3.txt " + oversized, "kalimorix_4.txt f"));
}

TEST_F(LogFileTest, NoFileIsTouchedWhileDisabled) {
  install.AddFile("logs/kalimorix_0.txt", "old\n");
  Set("filter.level", "5");
  Set("filename.1", "logs");
  EXPECT_OK(Write("dropped"));
  EXPECT_OK(install.rsrc().log->OutPublic(kOther, 1, {}));
  EXPECT_EQ(install.rsrc().log->GetLogLevel(), 1u);
  EXPECT_THAT(Files(), ElementsAre("logs/kalimorix_0.txt old"));

  Set("enabled", "1");
  // The parameter store accepts the value, as Set checks, but the log keeps its earlier level 5.
  Set("filter.level", "-1");  // refused
  EXPECT_EQ(install.rsrc().log->GetLogLevel(), 5u);
  // Once enabled, the log starts the file over: the line "old" is gone.
  EXPECT_OK(Write("new"));
  EXPECT_THAT(Files(), ElementsAre("logs/kalimorix_0.txt new"));
}

TEST_F(LogFileTest, FailuresAreReportedAndTheWriterGoesOn) {
  Set("enabled", "1");
  install.fail_opens = true;
  EXPECT_EQ(Write("a"), 0x84b02003);
  install.fail_opens = false;
  install.fail_writes = true;
  EXPECT_EQ(Write("b"), 0x84b02005);
  install.fail_writes = false;
  // No file 0 is listed at the end, so the failed attempts have used up that number.
  EXPECT_OK(Write("c"));
  Set("filename.1", std::string(300, 'd'));
  EXPECT_EQ(Write("d"), 0x84b02003);
  EXPECT_THAT(Files(), ElementsAre("kalimorix_1.txt c"));
}

TEST_F(LogFileTest, ModuleFilter) {
  // The word all admits both modules until a number follows it, which narrows the choice to the
  // listed ones; reading stops at a word that is neither, as x does after 5.
  const std::pair<const char*, std::string> kCases[] = {
      {"ALL", " 162 5"}, {"75  162", " 162"}, {"5 all", " 162 5"},
      {"all 5", " 5"},   {"5 x 162", " 5"},   {"allx", ""},
  };
  Set("enabled", "1");
  for (const auto& [modules, logged] : kCases) {
    Set("filter.modules", modules);
    Set("filename.1", modules);
    EXPECT_OK(Write(kReader, 0, "162"));
    EXPECT_OK(Write(kOther, 0, "5"));
    const std::string file = std::string(modules) + "/kalimorix_0.txt";
    EXPECT_THAT(Files(), ElementsAre(file + logged));
    install.RemoveFile(file);
  }
}

TEST_F(LogFileTest, ABadSettingKeepsTheClassFromOpening) {
  std::string ids;
  for (int id = 1; id <= 64; ++id) ids += std::to_string(id) + " ";
  const std::pair<const char*, std::string> kCases[] = {
      {"enabled", ""}, {"filter.level", "-1"}, {"filter.modules", "x"}, {"filter.modules", ids}};
  for (const auto& [name, value] : kCases) {
    TestInstall other;
    other.AddComponent("writer", tts_kx_logsub_logfile_GetInterface);
    // Set before the class opens, the bad value makes the opening fail; a level of -1 set on an
    // open log is merely ignored.
    ASSERT_OK(other.params().ParamSetStr(std::string("logfile.") + name, value));
    const ILogSubscriber* table = nullptr;
    EXPECT_EQ(other.broker().InterfaceQuery("writer", 1, nullptr, table), 0x84b02007) << name;
    // No listener is left behind.
    EXPECT_OK(other.params().ParamRemove("logfile.enabled"));
  }
}

TEST_F(LogFileTest, EveryLogObjectOfAClassWritesToOneFile) {
  Set("enabled", "1");
  // An object opened apart from the class's own log still shares its file, so no second number
  // appears.
  LogObject instance_log(install.heap);
  ASSERT_OK(install.services().log_class().ObjOpen(instance_log));
  EXPECT_OK(Write("class"));
  EXPECT_OK(instance_log.OutPublic(kOther, 1, {"from", "instance"}));
  EXPECT_THAT(Files(), ElementsAre("kalimorix_0.txt class from=instance"));
}

TEST_F(LogFileTest, TheServicesSurviveEachRefusedAllocation) {
  install.AddHeader(
      HeaderWriter("logging").Tag("LOG.DIAGNOSTIC", "1").Tag("LOG.DIAGNOSTIC.FILEMAXSIZEMB", "1"));
  const BuiltinComponent components[] = {{"logfile", tts_kx_logsub_logfile_GetInterface}, {}};
  install.heap.FailEachAllocation([&] {
    // The temporary services are destroyed before the lambda returns, so each run opens them
    // afresh.
    return ClassServices(install.Install())
        .Open({.broker_text = install.broker_text.c_str(), .components = components});
  });
}

}  // namespace
}  // namespace kx::test
