/*
 * Registers readers for chunk types with an ExternalData, loads a RIFF file through it and checks
 * which reader received which chunk. It also covers unregistering, a reader that refuses its data,
 * and freeing.
 */
#include "fe/input/blocks/external_data.h"

#include "datakit/riff_writer.h"
#include "fe/input/blocks/parser_setup.h"
#include "tests/support/test_install.h"

namespace kx {
namespace {

// Collects the text of its chunks, and refuses the text "bad".
struct Reader {
  ErrorCode Load(mrblriff_reader& riff) {
    ByteReader in;
    KX_TRY(riff.GetChunkData(in));
    // The text is added before it is judged, so a refused chunk leaves its trace too.
    text += AsText(in.rest());
    return AsText(in.rest()) == "bad" ? kSentParserModule.Error(Reason::kBadData) : kOk;
  }
  void Free() { text = "freed"; }

  std::string text;
};

TEST(ExternalDataTest, EachChunkGoesToItsFirstRegisteredReader) {
  test::TestInstall install;
  datakit::RiffWriter riff("PPSE");
  riff.Chunk("AAAA", AsBytes("a")).Chunk("ELSE", AsBytes("?")).Chunk("BBBB", AsBytes("b"));
  install.AddData("pp/sent/parser", riff.Chunk("CCCC", AsBytes("bad")).Finish());
  ASSERT_OK(install.params().ParamSetStr("langcode", "DEU"));

  ExternalData loader(install.rsrc(), kSentParserModule);
  Reader gone, first, second;
  const auto add = [&](u32 id, Reader& reader) {
    return loader.RegisterData<&Reader::Load, &Reader::Free>(id, reader);
  };
  size_t index = 0;
  EXPECT_EQ(loader.GetIndex(index), 0x8d302007);
  ASSERT_OK(add(FourCC("BBBB"), first));
  ASSERT_OK(add(FourCC("AAAA"), gone));
  // Yields the index of the latest registration, here that of `gone`.
  ASSERT_OK(loader.GetIndex(index));
  ASSERT_OK(loader.UnregisterModule(index));
  ASSERT_OK(add(FourCC("AAAA"), first));
  ASSERT_OK(add(FourCC("AAAA"), second));
  ASSERT_OK(loader.LoadSpecificData(FourCC("PPSE"), FourCC("BBBB"), "pp/sent/parser"));
  ASSERT_OK(loader.LoadData(FourCC("PPSE"), "pp/sent/parser"));
  // The specific load brings "b", the full one "a" and "b" in file order. `second` gets nothing
  // because `first` registered for "AAAA" before it, and chunks without a reader are skipped.
  EXPECT_EQ(first.text + "," + second.text, "bab,");
  EXPECT_TRUE(install.log.events.empty());

  ASSERT_OK(add(FourCC("CCCC"), second));
  EXPECT_EQ(loader.LoadData(FourCC("PPSE"), "pp/sent/parser"), 0x8d402004);
  ASSERT_TRUE(install.log.HasEvent(1800));
  EXPECT_EQ(install.log.FindEvent(1800)->Value("loading_type"), "CCCC");
  // An unregistered reader is not freed, so `gone` stays empty.
  loader.FreeData();
  EXPECT_EQ(first.text + "," + gone.text, "freed,");
}

}  // namespace
}  // namespace kx
