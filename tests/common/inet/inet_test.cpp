/*
 * Runs the fetch service against files that a test install keeps for it, both through its
 * interface table and through the wrappers FetchedData, FetchStream and InetPropertyMap. The
 * fixture opens one service object and one property map from the same resources, and the tests
 * pass that map to a stream to receive facts about the fetched file. Results are checked as
 * content, properties, exact error codes and logged event numbers.
 */
#include "common/inet/inet.h"

#include <gmock/gmock.h>

#include "common/runtime/shared_object.h"
#include "tests/support/test_install.h"

namespace kx {
namespace {

using testing::ElementsAre;

const IInetspi& Table() {
  const ObjectInterface* table = nullptr;
  EXPECT_OK(tts_kx_inetspi_GetInterface(1, table));
  return *InterfaceCast<IInetspi>(table);
}

// Members are built in declaration order, so the install exists before the object and the map that
// use its resources, and it is destroyed after them.
class Inet : public testing::Test {
 protected:
  Inet() {
    EXPECT_OK(inet_.Open(&Table(), kNullHandle, install_.rsrc()));
    EXPECT_OK(map_.Create(install_.rsrc().handle()));
  }

  // Stores a one-byte file under the name and fetches it, so only the name can decide the type.
  // The result is copied because the fetched data end with this call.
  std::string ContentType(const std::string& uri) {
    install_.AddFile(uri, "x");
    FetchedData fetched;
    EXPECT_OK(fetched.Fetch(inet_, uri));
    return std::string(fetched.content().content_type);
  }

  InetProperty Get(std::string_view key) {
    InetProperty property;
    EXPECT_OK(map_.Get(key, property));
    return property;
  }

  test::TestInstall install_;
  OwnedObject<IInetspi> inet_;
  InetPropertyMap map_{Table()};
};

TEST_F(Inet, FetchedUriEqualsItsFile) {
  // The length is given because the text holds a zero byte; without it the string would stop after
  // "some".
  const std::string content("some\0thing", 10);
  install_.AddFile("file://a.txt", content);
  FetchedData fetched;
  install_.heap.FailEachAllocation([&] { return fetched.Fetch(inet_, "file://a.txt"); });
  EXPECT_EQ(AsText(fetched.content().data), content);
  EXPECT_EQ(fetched.content().name, "file://a.txt");

  FetchStream stream(inet_);
  // The map is created again in each run, since a run cut short by a refused allocation may
  // already have written to it.
  install_.heap.FailEachAllocation([&] {
    KX_TRY(map_.Create(install_.rsrc().handle()));
    return stream.Open("file://a.txt", kNullHandle, map_.handle());
  });
  std::string read;
  // Smaller than the ten bytes of content, so the loop needs at least three reads.
  std::array<u8, 4> buffer;
  u32 count = 0;
  ErrorCode result;
  while ((result = stream.Read(buffer, count)) == kOk) read += AsText({buffer.data(), count});
  // The end of the stream is a result of its own, neither kOk nor one of the codes with the top
  // bit set that the failures here return.
  EXPECT_EQ(result, 0x04f02003);
  EXPECT_EQ(read, content);

  // The properties are read after the stream is closed, so the map may not depend on it.
  stream.Close();
  EXPECT_EQ(Get("inet.info.sizeBytes").number, 10u);
  EXPECT_EQ(Get("inet.info.absoluteName").text, "file://a.txt");
  EXPECT_EQ(Get("inet.info.mimeType").text, "text/plain");
}

TEST_F(Inet, GuessesTheContentTypeFromTheLastDot) {
  EXPECT_EQ(ContentType("prompts/Hello.WAV"), "audio/x-wav");
  EXPECT_EQ(ContentType("a.wav.dcb"), "application/edct-bin-dictionary");
  // The last dot lies before the slash and so begins no extension.
  EXPECT_EQ(ContentType("data.txt/readme"), "application/octet-stream");
  EXPECT_EQ(ContentType("wav"), "application/octet-stream");
  EXPECT_EQ(ContentType("x.l16"), "audio/L16;rate=8000");
  // Set after the service object was opened, so the rate must be looked up at fetch time; 8000
  // stands in while the parameter is unset.
  ASSERT_OK(install_.params().ParamSetStr("frequencyhz", "22050"));
  EXPECT_EQ(ContentType("x.pcm"), "audio/L16;rate=22050");
}

TEST_F(Inet, ReportsFailures) {
  install_.AddFile("a.txt", "x");
  InetStream* fetch = nullptr;
  EXPECT_EQ(inet_.Call(&IInetspi::InetFetchOpen, "a.txt", InetFetchMode(1), fetch, kNullHandle,
                       kNullHandle),
            0x84f02001);
  FetchStream stream(inet_);
  EXPECT_TRUE(stream.Open("missing.txt", kNullHandle, kNullHandle).failed());
  EXPECT_TRUE(FetchedData().Fetch(inet_, "missing.txt").failed());
  // A map refuses a key it already holds. This entry therefore collides with the one the stream
  // writes on opening, and the open returns the code of the duplicate.
  ASSERT_OK(map_.Set("inet.info.mimeType", {}));
  EXPECT_EQ(stream.Open("a.txt", kNullHandle, map_.handle()), 0x89002002);
  EXPECT_EQ(install_.open_files(), 0);

  ASSERT_OK(stream.Open("a.txt", kNullHandle, kNullHandle));
  install_.fail_reads = true;
  std::array<u8, 4> buffer;
  // Starts at 1 so that the zero below proves that a failed read clears it.
  u32 count = 1;
  EXPECT_EQ(stream.Read(buffer, count), 0x84f02004);
  EXPECT_EQ(count, 0u);
  EXPECT_THAT(install_.log.EventIds(), ElementsAre(526, 527, 527, 528, 529));

  // A handle of the wrong kind is refused: first a map where an object is due, then an object
  // where a map is due.
  EXPECT_EQ(Table().ObjReopen(map_.handle()), 0x81706008);
  EXPECT_EQ(Table().MapDestroy(inet_.handle()), 0x81706008);
  EXPECT_EQ(Table().CacheRead(1, "any"), 0x84f02001);
}

TEST_F(Inet, PropertyMapsOwnTheirTextsAndWalkInKeyOrder) {
  // The text is a temporary, so the map must keep its own copy.
  ASSERT_OK(map_.Set("b", InetProperty::String(std::string(40, 'b'))));
  ASSERT_OK(map_.Set("", InetProperty::Number(7)));
  ASSERT_OK(Table().MapCloneProperty(map_.handle(), "c", map_.handle(), "b"));
  ASSERT_OK(map_.Set("a", {.type = InetPropertyType(7)}));
  EXPECT_EQ(map_.Set("d", {.type = InetPropertyType(5)}), 0x84f02001);
  EXPECT_EQ(map_.Set("b", {}), 0x89002002);
  InetProperty missing = InetProperty::Number(1);
  EXPECT_EQ(map_.Get("d", missing), 0x89002014);
  EXPECT_EQ(missing.number, 0u);

  InetPropertyMap clone(Table());
  install_.heap.FailEachAllocation([&] { return clone.Clone(map_.handle()); });
  // The source goes away before the walk, so the clone must own all it returns.
  map_.Destroy();

  SafeHandle iterator;
  ASSERT_OK(Table().MapIteratorCreate(clone.handle(), iterator));
  std::vector<std::string> seen;
  std::string_view key;
  for (const InetProperty* next; Table().MapGetNextProperty(iterator, key, next).ok();) {
    seen.push_back(std::string(key) + "=" + std::string(next->text.substr(0, 2)));
    if (key.empty()) {
      // Deletes the entry right after the current one. The walk must go on from "" to "b" without
      // touching what was deleted.
      ASSERT_OK(Table().MapDeleteProperty(clone.handle(), "a"));
    }
  }
  EXPECT_THAT(seen, ElementsAre("=", "b=bb", "c=bb"));
  const InetProperty* none = nullptr;
  EXPECT_EQ(Table().MapGetNextProperty(iterator, key, none), 0x89002017);
  EXPECT_OK(Table().MapIteratorDestroy(iterator));
}

}  // namespace
}  // namespace kx
