#include "common/datafiles/riff_model.h"

#include <gmock/gmock.h>

#include "datakit/riff_writer.h"
#include "tests/support/test_install.h"

namespace kx {
namespace {

constexpr ErrorCode kBadData = mrblriff_reader::kModule.Error(Reason::kBadData);

// Reads its one chunk; fails on a file whose chunk says "bad".
struct ChunkModel {
  ErrorCode Init(mrblriff_reader& riff) {
    return riff.ForEachChunk([&](const RiffChunk&) {
      ByteReader in;
      KX_TRY(riff.GetChunkData(in));
      text = std::string(AsText(in.rest()));
      return text == "bad" ? kBadData : kOk;
    });
  }
  void Deinit() { text.clear(); }

  std::string text;
};

datakit::Bytes ModelFile(std::string_view text) {
  datakit::RiffWriter riff("MODL");
  riff.Chunk("TEXT", datakit::ToBytes(text));
  return riff.Finish();
}

TEST(RiffModel, SaysWhichStepStopped) {
  test::TestInstall install;
  install.AddData("good", ModelFile("words"));
  install.AddData("bad", ModelFile("bad"));
  const auto load = [&](std::string_view name, ChunkModel& model, mrblriff_reader& riff) {
    return LoadRiffModel(riff, RiffSource::kBrokerQuietly, name, FourCC("MODL"), RiffVersion(5),
                         model);
  };

  ChunkModel model;
  mrblriff_reader missing(install.rsrc());
  RiffModelLoad result = load("missing", model, missing);
  EXPECT_EQ(result.stopped_at, RiffModelStep::kOpen);
  EXPECT_TRUE(result.result.failed());

  // A model that cannot read its file leaves the reader open for its owner.
  mrblriff_reader bad(install.rsrc());
  result = load("bad", model, bad);
  EXPECT_EQ(result.stopped_at, RiffModelStep::kRead);
  EXPECT_EQ(result.result, kBadData);
  EXPECT_TRUE(bad.is_open());

  mrblriff_reader good(install.rsrc());
  result = load("good", model, good);
  EXPECT_EQ(result.stopped_at, RiffModelStep::kDone);
  EXPECT_TRUE(result.result.ok());
  EXPECT_EQ(model.text, "words");
  EXPECT_FALSE(good.is_open());
}

}  // namespace
}  // namespace kx
