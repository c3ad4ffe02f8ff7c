// The containers that hold other data: an archive of data files, and the compact store of keys and
// values.
#include "datakit/objects/block_stream.h"
#include "datakit/objects/compact_store.h"
#include "fuzz/target.h"
#include "objects/compact/dictionary_store.h"
#include "objects/compact/loading.h"
#include "tests/support/test_heap.h"

namespace kx::fuzz {
namespace {

Target ArchiveTarget() {
  const auto seeds = [] {
    return std::vector<Bytes>{datakit::WriteArchive({{"a", {1, 2, 3}}, {"b", {4, 5}}})};
  };
  return {"archive", seeds, InDataFile(kDataFile, [](TestInstall& install) {
            BrokerData first, second;
            install.broker().DataLoad(std::string(kDataFile) + ":a", first).Ignore();
            install.broker().DataLoad(std::string(kDataFile) + ":b", second).Ignore();
          })};
}

// Checksums are not verified: a hostile file has the right ones.
Target CompactStoreTarget() {
  const auto seeds = [] {
    return std::vector<Bytes>{
        datakit::WriteCompactStore({{{u"a", "x"}, {u"and", "y\tz"}, {u"band", "y\tz"}}})};
  };
  return {
      "compact_store", seeds, [](ByteSpan input) {
        test::TestHeap heap;
        ooc::MemoryStream stream(input);
        ooc::CDSBase store(heap.heap());
        if (ConFromStream(store, heap.heap(), stream, {.check_checksums = false}).failed()) return;
        for (const std::u16string_view key : {u"a", u"andy", u"band"}) {
          mrblstring value(heap);
          ooc::CDSBase::Output output;
          store.GetOutputString(key, ooc::CDSHash::Lookup::kLongestPrefix, value, output).Ignore();
        }
      }};
}

const Registration kRegistration([] { return Targets{ArchiveTarget(), CompactStoreTarget()}; });

}  // namespace
}  // namespace kx::fuzz
