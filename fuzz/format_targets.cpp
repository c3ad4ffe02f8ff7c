// Data formats that the sample install does not use, each through its own reader.
#include "datakit/classifiers/crf_writer.h"
#include "datakit/classifiers/igtree_writer.h"
#include "datakit/objects/compact_store.h"
#include "datakit/prompts/apdb_writer.h"
#include "fe/core/crf/crf.h"
#include "fe/core/igtree/igtree.h"
#include "fe/prompts/matcher.h"
#include "fe/wordparsers/thai/syllable_parser.h"
#include "fuzz/target.h"
#include "objects/compact/dictionary_store.h"
#include "objects/compact/loading.h"
#include "tests/support/test_install.h"

namespace kx::fuzz {
namespace {

using datakit::Bytes;
using test::TestInstall;

// The readers ask for the input under the name it was added with, so both sides must use this
// constant; a member of an archive adds a colon and its own name, as in "data:a".
constexpr std::string_view kFile = "data";

// The input is the data file kFile of an install of its own.
Target DataFileTarget(std::string name, std::function<std::vector<Bytes>()> seeds,
                      void (*use)(TestInstall& install)) {
  // What is captured is a plain function pointer, so the lambdas handed in must capture nothing.
  // An install is made for each input, which keeps the data of one run out of the next, and the
  // input is added before use runs because use opens it by name.
  return {name, seeds, [use](ByteSpan input) {
            TestInstall install;
            install.AddData(kFile, input);
            use(install);
          }};
}

Target ArchiveTarget() {
  const auto seeds = [] {
    return std::vector<Bytes>{datakit::WriteArchive({{"a", {1, 2, 3}}, {"b", {4, 5}}})};
  };
  return DataFileTarget("archive", seeds, [](TestInstall& install) {
    BrokerData first, second;
    // The second member is asked for even when the first fails to load, because an altered archive
    // may still hold one of them.
    install.broker().DataLoad(std::string(kFile) + ":a", first).Ignore();
    install.broker().DataLoad(std::string(kFile) + ":b", second).Ignore();
  });
}

Target IgTreeTarget() {
  const auto seeds = [] {
    // For the word "well" the tree has a branch for "," that ends in "strong" and one for any
    // other value that ends in "weak"; the answer at the root is "none".
    return std::vector<Bytes>{datakit::WriteIgTree(
        {{"word", "next", "class"},
         {"none", {{"well", {"weak", {{",", {"strong"}}, {datakit::kAnyValue, {"weak"}}}}}}},
         {{"word", "well"}}})};
  };
  return DataFileTarget("igtree", seeds, [](TestInstall& install) {
    mrblriff_reader riff(install.rsrc());
    IgTreeModel model(install.heap);
    // Init reads from the opened riff, so the order of the two calls matters: the || skips Init
    // when ObjOpen fails, and Process is reached only with a model that both accepted.
    if (riff.ObjOpen(RiffSource::kBroker, kFile, IgTreeModel::kForm, IgTreeModel::kVersion)
            .failed() ||
        model.Init(riff).failed())
      return;
    for (const std::string_view next : {",", "other"}) {
      std::string_view answer;
      model.Process(std::array<std::string_view, 2>{"well", next}, answer).Ignore();
    }
  });
}

Target CrfTarget() {
  const auto seeds = [] {
    datakit::Crf crf{
        .labels = {"N", "V"}, .patterns = {"u:%x[0,0]", "b"}, .forcing_rules = {"-1_0(the|a)-->N"}};
    crf.AddUnigram("u:runs", "V", 2);
    crf.AddBigram("b", "N", "V", 0.5);
    std::vector<Bytes> files;
    // The two bits of form give four files: 0 sets no option, 1 sets binary, 2 sets sparse and
    // markov together, and 3 sets all three.
    for (int form = 0; form < 4; ++form) {
      crf.binary = form & 1;
      crf.sparse = crf.markov = form & 2;
      files.push_back(datakit::WriteCrf(crf, {.version = ""}));
    }
    return files;
  };
  return DataFileTarget("crf", seeds, [](TestInstall& install) {
    mrblriff_reader riff(install.rsrc());
    CrfModel model(install.rsrc());
    if (riff.ObjOpen(RiffSource::kBroker, kFile, CrfModel::kForm, kRiffUnversioned).failed() ||
        model.Init(riff).failed())
      return;
    Vector<mrblstring> labels(install.heap);
    // The seeds' forcing rule names "the", and their unigram feature u:runs favours V for "runs"
    // with weight 2, so this input touches both before anything is altered.
    model.Process(std::array<std::string_view, 3>{"the", "dog x", "runs"}, labels).Ignore();
  });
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
        // "andy" is not a key of the seed; its longest prefix there is "and". The other two are
        // keys as they stand.
        for (const std::u16string_view key : {u"a", u"andy", u"band"}) {
          mrblstring value(heap);
          ooc::CDSBase::Output output;
          store.GetOutputString(key, ooc::CDSHash::Lookup::kLongestPrefix, value, output).Ignore();
        }
      }};
}

// Thai text that no dictionary knows: its first two bytes give the lengths of the words beside it.
Target ThaiRulesTarget() {
  const auto seeds = [] {
    const std::string text = "\x01\x02\xa1\xc1\xd2\xa1\xe0\xc3\xd5\xc2\xb9\xa2\xb9\xc1";
    return std::vector<Bytes>{Bytes(text.begin(), text.end())};
  };
  return {
      "thai_rules", seeds, [](ByteSpan input) {
        // There must be two length bytes and at least one byte more, which also keeps all[0] and
        // all[1] in range.
        if (input.size() < 3) return;
        const std::string_view all(reinterpret_cast<const char*>(input.data()), input.size());
        std::string_view rest = all.substr(2);
        // The cast matters because char may be signed, and a negative remainder would become a
        // huge length. The remainder keeps lengths within 0 to 63, so 65 gives 1. In the seed the
        // lengths 1 and 2 take three of the twelve bytes that follow and leave nine to transcribe.
        const std::string_view previous = TakeBytes(rest, u8(all[0]) % 64);
        const std::string_view next = TakeBytes(rest, u8(all[1]) % 64);
        test::TestHeap heap;
        ThaiSyllableParser parser;
        mrblstring output(heap);
        u8 merge = 0;
        parser.tts_kx_o2t_Transcribe(rest, {previous, "x"}, {next, "y"}, output, merge).Ignore();
      }};
}

}  // namespace

namespace {

// An active-prompt database, opened and matched in the text as written.
Target PromptDatabaseTarget() {
  const auto seeds = [] {
    datakit::ApdbPrompt prompt{.name = "hi",
                               .user_norm = "hello there",
                               .system_norm = "hello there",
                               .alignment = std::vector<u8>{1}};
    prompt.words = {{.text = "h", .unit_ids = {1, 2}, .values = {3, 1}}, {.text = "D"}};
    // One prompt stands both in a group without a type and in the group "date", for which "day" is
    // an alias. The column indexes 0 and 1 in the attributes stay below value_columns.
    datakit::ApdbSpec spec{
        .attributes = {{"Lng", "eng"},
                       {"Voice", "v"},
                       {"Domain", "d"},
                       {"AllPunctuation", ".,"},
                       {"OriOrth", ""},
                       {"IdxU8V:WordPrm", "0"},
                       {"IdxU8V:PhrsBnd", "1"}},
        .phoneme_groups = {{1, "a b"}},
        .groups = {{.prompts = {prompt}}, {.tn_type = "date", .prompts = {prompt}}},
        .tn_aliases = {{"day", "date"}},
        .value_columns = 2};
    return std::vector<Bytes>{datakit::WriteApdb(spec)};
  };
  return {"apdb", seeds, [](ByteSpan input) {
            TestInstall install;
            // Language and voice equal the seed's Lng and Voice attributes; change them together.
            install.params().ParamSetStr("langcode", "eng").Ignore();
            install.params().ParamSetStr("voice", "v").Ignore();
            prompts::PromptServices services(install.rsrc(), prompts::kModule);
            prompts::ActivePromptDb db(services);
            if (db.Open(prompts::kPromptContentType, "", input, {}).failed()) return;
            mrblstring text(install.heap), types(install.heap);
            Vector<MarkerT> markers(install.heap);
            i16 delta = 0;
            prompts::WorkingSet set{text, markers, delta};
            prompts::ConsultItems items(install.heap);
            // The text has to be assigned first, because the marker and the item take their length
            // from it: both cover 0 to 21, and the seed's "hello there" lies at 4 to 15.
            if (text.Assign("say hello there, now.").failed() ||
                markers.Add({.type = MARKER_SYNC, .cur_len = u32(text.size())}).failed() ||
                items.Add({true, 0, u32(text.size())}).failed()) {
              return;
            }
            db.GetTNTypes(types).Ignore();
            prompts::tts_kx_activeprompt_db_ConsultOriOrth(db, set, items).Ignore();
            // Reads the prompts of every group, whether or not the text matched them, so that an
            // altered record is reached even when matching passes it by.
            for (const prompts::PartsGroup& group : db.groups) {
              for (u32 i = 0; i < group.count; ++i) {
                prompts::ActivePrompt prompt;
                db.hlp_FillActivePrompt(group, i, prompt);
                for (size_t k = 0; k < prompt.wordCount; ++k) prompt.Word(k);
                db.Get(prompt.name, nullptr).Ignore();
              }
            }
          }};
}

}  // namespace

std::vector<Target> FormatTargets() {
  return {ArchiveTarget(), CompactStoreTarget(),   CrfTarget(),
          IgTreeTarget(),  PromptDatabaseTarget(), ThaiRulesTarget()};
}

}  // namespace kx::fuzz
