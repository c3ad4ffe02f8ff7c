// Rule files, fonts, tables and resources that the sample install does not use, each loaded by its
// own reader and then used the way the engine uses it.
#include "be/synth/polyphone/polyphone_decoder.h"
#include "core/audio/files/audio_files.h"
#include "datakit/lid/lid_trainer.h"
#include "datakit/speech/audio_file_writer.h"
#include "datakit/user_dictionary/user_dictionary_writer.h"
#include "fe/multilingual/lid/identifier.h"
#include "fe/wordparsers/thai/thai_parser.h"
#include "fe/wordparsers/thai/win874.h"
#include "fuzz/target.h"
#include "interfaces/fe_udwl.h"
#include "tests/be/synth/polyphone/test_polyphones.h"
#include "tests/fe/prosody/pandp/pandp_fixture.h"
#include "tests/support/asian/asian_stage.h"

namespace kx::fuzz {
namespace {

using datakit::Bytes;
using datakit::ToBytes;
using test::TestInstall;

// Used for the polyphone font, whose Load takes a name. The phrasing rules and the identification
// tables are stored under fixed names of their own instead.
constexpr std::string_view kFile = "data";

Target PandPTarget() {
  const auto seeds = [] {
    // Three seeds: the English rules, the same rules with use_tree set, and a file with nothing
    // filled in, as the smallest valid start.
    datakit::PandPFile tree = test::EnglishRules();
    tree.use_tree = true;
    return std::vector<Bytes>{datakit::WritePandP(test::EnglishRules()), datakit::WritePandP(tree),
                              datakit::WritePandP(datakit::PandPFile{})};
  };
  return {
      "pandp", seeds, [](ByteSpan input) {
        test::StageHarness harness;
        if (harness.params().ParamSetStr("voice", "Ann").failed() ||
            harness.params().ParamSetStr("fecfg", "std").failed())
          return;
        // The rule file, the dictionaries and the rules are put in place before the stage is added
        // and started, so that they are there when it looks for them.
        harness.AddData("pandp/enu", input);
        test::TestDictionaries dictionaries(harness, {});
        test::TestRules rules(harness, "layers 3");
        if (harness.AddStage(tts_kx_fe_phrasing_GetInterface).failed() || harness.Start().failed())
          return;
        // Words carry their tags after slashes. The first sentence has a chunk tag on each word
        // and a class on one; in the second some words lack the chunk tag and three stand inside a
        // "date" span, so optional parts are met both present and absent.
        for (const char* sentence :
             {"Well,/UH/O the/DT/B-NP/S_CLASS:news wa-ter/NN/I-NP walk/VB/I-NP has/VB/B-VP "
              "o-pened/VB/I-VP a/DT/B-NP new/JJ/I-NP path?/NN/I-NP",
              "on/IN/O <date the/DT 3rd/NN May/NN > is/AUX/B-VP that/WP Smith/NNP/I-NP/"
              "S_NAME:x"}) {
          test::WriteSentence(harness.sentence(), test::Tagged(sentence));
          // Reset for each sentence, so that the second does not start from the outcome of the
          // first. A sentence that fails does not stop the next.
          ProcessResult result = RESULTS_NONE_NEED_MORE_INPUT;
          harness.Process(result).Ignore();
        }
        harness.CloseStages();
      }};
}

// Thai words in the parser's own code page.
std::string Win874(std::u16string_view text) {
  // length goes in as the room in out and comes back as the number of bytes written, which the
  // return statement relies on. The code page has one byte per character, so "ข้าว", four UTF-16
  // units, becomes four bytes, and 64 characters is the limit.
  std::array<char, 64> out{};
  u16 length = out.size();
  // The callers pass constants from this file, so a failure means a wrong constant and not bad
  // fuzzer input; hence an exception instead of a quiet return.
  if (tts_kx_xcode_Utf16leToWin874(text, out, length).failed()) throw std::invalid_argument("Thai");
  return {out.data(), length};
}

// The Thai parser with a small dictionary, inside the real text, sentence and word parsers.
struct ThaiStage : test::AsianStage {
  ThaiStage() {
    datakit::DictionaryWriter language;
    language.Setting("transcoder", "win874").Setting("translitdef", "null");
    // Only the first entry spells out std::pair, which fixes the element type for the rest. The
    // keys are converted because the parser looks words up in its own code page, while the
    // readings stay as they are.
    for (const auto& [word, reading] : {std::pair{u"ฉัน", "chan4"},
                                        {u"ชอบ", "ch@@p2"},
                                        {u"ข้าว", "khaaw2"},
                                        {u"มาก", "maak2"},
                                        {u"ภาษา", "phaa0saa4"},
                                        {u"ไทย", "thaj0"}})
      language["word"].Add(Win874(word), reading);
    // Single characters go into a separate dictionary, "char", beside "word".
    language["char"].Add(Win874(u"ก"), "k@@0").Add(Win874(u"ข"), "kh@@4");
    opened =
        Open("pp/wparser_dctplusrules", tts_kx_wparserDctPlusRules_GetInterface, language).ok();
  }

  // A constructor has no result to return, so a failed Open is kept here. Users of the stage must
  // test it before they run text or call the word parser.
  bool opened = false;
};

// Serves as the seeds of the parser target and as the fixed texts of the user dictionary target.
// Each of the six keys in that target's seed occurs here: "ฉัน" and "ข้าว" in the first text, "北",
// "New York", "btw" and "110" in the last. Keep the two in step when changing either.
const std::string kThaiTexts[] = {"ฉันชอบกินข้าวมาก", "ภาษาไทย 12 ตัว ABC",
                                  "\x1b\\tn=spell\\ข้าว\x1b\\tn=normal\\ มาก.",
                                  "\x1b/+ch@@p2\x1b/+ไทย เดงมาก ๆ", "北大 New York btw 110"};

Target ThaiParserTarget() {
  const auto seeds = [] {
    std::vector<Bytes> texts;
    for (const std::string& text : kThaiTexts) texts.push_back(ToBytes(text));
    return texts;
  };
  return {"thai_parser", seeds, [](ByteSpan input) {
            ThaiStage stage;
            if (stage.opened) stage.RunText(AsText(input)).Ignore();
          }};
}

Target UserDictionaryTarget() {
  const auto seeds = [] {
    // The entries cover plain replacement, replacement with a language, pinyin and a
    // transcription, with keys in Thai, Latin, Chinese and digits.
    return std::vector<Bytes>{datakit::UserDictionaryWriter()
                                  .Text("ฉัน", "ผม")
                                  .Text("ข้าว", "rice", "enu")
                                  .Text("New York", "นิวยอร์ก")
                                  .Text("btw", "by the way")
                                  .Pinyin("北", "bei3")
                                  .Transcription("110", "j_O")
                                  .Write()};
  };
  return {
      "user_dictionary", seeds, [](ByteSpan input) {
        ThaiStage stage;
        SafeHandle resource;
        // The stage is tested first, since the word parser can be called only after Open has
        // succeeded. When loading fails there is no handle to unload, so the run ends here.
        if (!stage.opened ||
            stage.stage(test::AsianStage::kWordParser)
                .Call(&ComponentInterface::ResourceLoad,
                      ResourceRequest{.content_type = kUserDictionaryType, .data = input}, resource)
                .failed())
          return;
        // Here the input is the dictionary and the texts are fixed. They run between load and
        // unload, while the entries are in force, and a text that fails does not keep the rest
        // from running.
        for (const std::string& text : kThaiTexts) stage.RunText(text).Ignore();
        stage.stage(test::AsianStage::kWordParser)
            .Call(&ComponentInterface::ResourceUnload, resource)
            .Ignore();
      }};
}

// Decodes the first units of the font, one polyphone after another.
constexpr u32 kUnitsTried = 24;
// Caps the work for one input, whatever sizes the font claims: 24 units of 4000 samples ask for
// 96000 at most.
constexpr u32 kMostSamples = 4000;

Target PolyphoneFontTarget() {
  const auto seeds = [] { return std::vector<Bytes>{test::TestPolyphones().File()}; };
  return {"polyphone_font", seeds, [](ByteSpan input) {
            TestInstall install;
            install.AddData(kFile, input);
            synth::PolyphoneFont font(install.rsrc());
            synth::PolyphoneDecoder decoder(font);
            // The decoder is constructed on the font before any data is there, so Create has to
            // wait until Load has succeeded.
            if (font.Load(kFile).failed() || decoder.Create().failed()) return;
            std::array<i16, 512> samples{};
            for (u32 id = 0; id < std::min(font.unit_count(), kUnitsTried); ++id) {
              synth::DemiUnit unit;
              // A unit that cannot be read or started is skipped, so one damaged entry does not
              // hide the ones after it.
              if (font.GetDemiUnit(id, unit).failed() ||
                  decoder
                      .InitPoly(unit.coded, synth::kPolyphoneLeadIn + unit.offset,
                                std::min(unit.samples, kMostSamples))
                      .failed())
                continue;
              // Starting delivered at the buffer's size makes the first request happen; a short
              // block then ends the unit. For 4000 samples that is eight requests, seven of 512
              // and a last one of 416.
              for (size_t delivered = samples.size(); delivered == samples.size();) {
                if (decoder.SmpRequested(samples, delivered).failed()) break;
              }
              // Pairs with the successful InitPoly and is reached also when a request fails,
              // because the break leaves only the inner loop. The next unit needs the decoder
              // released.
              decoder.DeinitPoly().Ignore();
            }
          }};
}

Target SphereTarget() {
  const auto seeds = [] {
    using Fields = std::vector<datakit::SphereField>;
    std::vector<Bytes> files;
    for (const Fields& fields :
         {Fields{{"sample_coding", "pcm"}, {"sample_byte_format", "10"}},
          Fields{{"sample_coding", "ulaw"}, {"sample_n_bytes", 1}, {"sample_rate", 8000}},
          Fields{{"sample_byte_format", "01"}, {"sample_sig_bits", 16}, {"sample_checksum", 0}}}) {
      // The fields shared by the three files; the variant's own are appended after them. In the
      // second file the list therefore holds sample_n_bytes twice, first 2 and then 1, and
      // sample_rate as 16000 and then 8000.
      datakit::SphereFile file{.fields = {{"channel_count", 1},
                                          {"sample_n_bytes", 2},
                                          {"sample_count", 10},
                                          {"sample_rate", 16000}},
                               .data = Bytes(40, 0x11)};
      file.fields.insert(file.fields.end(), fields.begin(), fields.end());
      files.push_back(datakit::WriteSphere(file));
    }
    return files;
  };
  return {"audio_sphere", seeds, [](ByteSpan input) {
            TestInstall install;
            RawAudio audio(install.rsrc().heap);
            // The input is passed in directly as the file's contents, so nothing is added to the
            // install.
            tts_kx_NistSphere2PCM(install.rsrc(), "clip.sph", input, audio).Ignore();
          }};
}

// The input is the common file of the identification tables.
Target LidTablesTarget() {
  const auto seeds = [] {
    return std::vector<Bytes>{
        datakit::LidTrainer()
            .Learn("latn", "enu", "the weather was fine this morning and we walked")
            .Learn("latn", "frf", "le temps était beau ce matin et nous avons marché")
            .Learn("cyrl", "rur", "утром была хорошая погода")
            .CommonData()
            .Finish()};
  };
  return {"lid_tables", seeds, [](ByteSpan input) {
            TestInstall install;
            // Has to precede OpenComponent below, or the service would open without the tables.
            install.AddData("lid", input);
            test::InstallDictionary(install, {});
            // The dictionary service reads the tables as it opens.
            OwnedObject<IFeDctLkp> service;
            ObjectRegistration registration;
            Dictionaries dictionaries;
            lid::LidLanguageModel model(install.rsrc().heap, DctSource::kCommon);
            if (install.broker().OpenComponent("fe/fe_dctlkp", install.rsrc(), service).failed() ||
                registration
                    .Open(install.rsrc(), IFeDctLkp::kObjectName,
                          {1, service.table(), service.handle()})
                    .failed() ||
                dictionaries.Open(install.rsrc()).failed() ||
                model.ReadLanguages(dictionaries, "enu").failed() ||
                model.ReadScripts(dictionaries).failed())
              return;
            lid::Identifier identifier(dictionaries, Log(nullptr, lid::kModule),
                                       install.rsrc().heap);
            // Each text goes through both ways of identifying, and the empty one checks that no
            // first character is assumed.
            for (const std::string_view text :
                 {"The weather, le temps: утром 12 ab-cd été!", "x", ""}) {
              identifier.Identify(text, model, {.main_language{"enu"}}).Ignore();
              identifier.IdentifyMonolingual(text, model).Ignore();
            }
          }};
}

}  // namespace

std::vector<Target> MoreFormatTargets() {
  return {PandPTarget(),         ThaiParserTarget(), UserDictionaryTarget(),
          PolyphoneFontTarget(), SphereTarget(),     LidTablesTarget()};
}

}  // namespace kx::fuzz
