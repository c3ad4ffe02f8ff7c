// The broker's own walk over directories, on a platform that is given a directory search.
#include "common/broker/directory_scan.h"

#include <gmock/gmock.h>

#include <set>

#include "tests/support/test_install.h"

namespace kx::test {
namespace {

using datakit::HeaderWriter;
using testing::ElementsAre;

// A search over the files of a MemoryPlatform. Patterns are "*" and an ending, in any case.
struct Search {
  static KX_ERROR Open(void* context, void*, const char* pattern, u32 attributes, char** name,
                       void** handle) {
    auto search = std::make_unique<Search>(Search{*static_cast<MemoryPlatform*>(context)});
    std::string_view ending = pattern;
    const std::string_view directory = TakeField(ending, '*');
    if (directory.ends_with("/locked/")) return 0x80000003;
    const bool wants_directories = attributes == 16;
    if (wants_directories) search->names = {".", ".."};
    for (const std::string& path : search->platform.FileNames()) {
      if (!path.starts_with(directory)) continue;
      std::string_view below = Slice(path, directory.size());
      const std::string_view entry = TakeField(below, '/');
      if (wants_directories == !below.empty() &&
          EqualsNoCase(Slice(entry, entry.size() - ending.size()), ending)) {
        search->names.emplace(entry);
      }
    }
    const KX_ERROR result = Next(search.get(), name);
    if (result == 0) *handle = search.release();
    return result;
  }

  static KX_ERROR Next(void* handle, char** name) {
    Search& search = *static_cast<Search*>(handle);
    if (search.names.empty()) return 0x80000014;
    const std::string next = search.names.extract(search.names.begin()).value();
    *name = static_cast<char*>(search.platform.heap.heap().Calloc(next.size() + 1, 1));
    if (*name == nullptr) return 0x8000000a;
    next.copy(*name, next.size());
    return 0;
  }

  static KX_ERROR Close(void* handle) {
    delete static_cast<Search*>(handle);
    return 0;
  }

  MemoryPlatform& platform;
  std::set<std::string> names;
};

class DirectoryScanTest : public testing::Test {
 protected:
  DirectoryScanTest() {
    os.FindOpen = Search::Open;
    os.FindNext = Search::Next;
    os.FindClose = Search::Close;
  }

  ErrorCode Scan() {
    const char* const directories[] = {"/d", nullptr, "/absent", "/e/"};
    return BrokerClass::ClassOpen(install.rsrc(), {BrokerMode::kScanDirectories, directories},
                                  scanned);
  }

  std::string_view Tag(std::string_view broker_string, std::string_view tag) const {
    std::string_view text;
    return scanned->registry().FindTag(broker_string, tag, text).ok() ? text : "none";
  }

  TestInstall install;
  OsServiceTable& os = install.rsrc().osspi->table;
  Owned<BrokerClass> scanned;
};

TEST_F(DirectoryScanTest, RegistersHeadersAndDataFilesWithoutOne) {
  install.AddFile("/d/x/m.hdr", HeaderWriter("m").Tag("COMPONENT", "../lib/m.so").Text() +
                                    HeaderWriter("c").Tag("COMMONCOMPONENT", "./c.so").Text());
  install.AddFile("/d/x/beside_a_header.dat", "");
  install.AddFile("/d/x/CAPITALS.HDR", HeaderWriter("capitals").Text());
  install.AddFile("/d/z.hdr", HeaderWriter("twice").Text());
  install.AddFile("/d/a/a.hdr", HeaderWriter("twice").Text());
  install.AddFile("/e/en_us.dat", "");
  install.heap.FailEachAllocation([&] { return Scan(); });

  EXPECT_EQ(Tag("m", "FULLPATHCOMPONENT"), "/d/lib/m.so");
  EXPECT_EQ(Tag("m", "COMPONENT"), "none");
  EXPECT_EQ(Tag("m", "COMMON"), "none");
  EXPECT_EQ(Tag("c", "FULLPATHCOMPONENT"), "/d/x/c.so");
  EXPECT_EQ(Tag("c", "COMMON"), "1");
  EXPECT_EQ(Tag("twice", "HDRFILE"), "/d/z.hdr");
  EXPECT_EQ(Tag("twice", "FULLPATHCOMPONENT"), "none");
  EXPECT_EQ(Tag("en_us", "FULLPATHCOMPONENT"), "/e/en_us.dat");
  EXPECT_EQ(Tag("beside_a_header", "BROKERSTRING"), "none");
  EXPECT_EQ(Tag("capitals", "BROKERSTRING"), "none");
}

TEST_F(DirectoryScanTest, AnUpdateSkipsABadHeaderAndStopsAtAFailedSearch) {
  ASSERT_OK(Scan());
  install.AddFile("/d/bad.hdr", "<");
  install.AddFile("/d/new.hdr", HeaderWriter("new").Text());
  install.AddFile("/d/locked/a.dat", "");
  install.AddFile("/e/later.dat", "");
  EXPECT_EQ(scanned->ClassUpdate(), 0x80000003);
  EXPECT_EQ(Tag("new", "BROKERSTRING"), "new");
  EXPECT_EQ(Tag("later", "BROKERSTRING"), "none");
  ASSERT_THAT(install.log.EventIds(), ElementsAre(276, 0x80000003));
  EXPECT_EQ(install.log.events[0].Value("file"), "/d/bad.hdr");
}

TEST_F(DirectoryScanTest, DepthIsBounded) {
  std::string path;
  for (int i = 0; i < 100; ++i) path += "/d";
  install.AddFile(path, "");
  EXPECT_TRUE(Scan().Is(Reason::kLimitReached));
}

TEST_F(DirectoryScanTest, OnlyConfiguredDirectoriesNeedASearch) {
  os.FindOpen = nullptr;
  EXPECT_EQ(Scan(), 0x80602001);
  EXPECT_OK(install.services().broker_class().ClassUpdate());
}

TEST(JoinPathTest, ResolvesDots) {
  const std::array<const char*, 3> kCases[] = {
      {"", "b", "b"},
      {"a", "", "a"},
      {"a/", "b", "a/b"},
      {"a", "././b", "a/b"},
      {"a", "../b", "b"},
      {"/a/b/c", "../../d", "/a/d"},
      {"a", "../../b", "../b"},
      {"..", "../b", "../../b"},
      {"a/", "/../b", "a//../b"},
      {"/", "./b", "/./b"},
  };
  TestHeap heap;
  mrblstring path(heap);
  for (const auto& [directory, name, joined] : kCases) {
    ASSERT_OK(JoinPath(directory, name, path));
    EXPECT_EQ(path.view(), joined) << directory << " + " << name;
  }
}

}  // namespace
}  // namespace kx::test
