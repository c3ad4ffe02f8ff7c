// Text, headers, resources and the files of the sample install, each through a whole request.
#include <numeric>

#include "common/base/byte_reader.h"
#include "common/text/utf8_convert.h"
#include "datakit/prompts/apdb_writer.h"
#include "datakit/rewrite/rule_set_writer.h"
#include "datakit/speech/audio_container_writer.h"
#include "datakit/speech/audio_file_writer.h"
#include "datakit/speech/celp_packer.h"
#include "datakit/speech/vssq5_encoder.h"
#include "fuzz/prompt_seeds.h"
#include "fuzz/target.h"
#include "samples/data/install/pipeline.h"
#include "tests/be/synth/decoders/celp_reference.h"
#include "tests/support/api/speaker.h"
#include "tests/support/samples/sample_install.h"

namespace kx::fuzz {
namespace {

using datakit::ToBytes;
using test::Speaker;

// A voice that is only the front end, which many more inputs get through in a second.
const std::string kMuteVoice = "Mute";

// Larger files are not the input themselves; the input is a list of changes to them.
constexpr size_t kLargestWholeFile = 32 * 1024;
// Keeps an input that asks for very long speech from holding up the run.
constexpr int kMaxBuffers = 40;

// The order matters: the first three are also what SpeakEverything and SpeakWithLips say, while
// the text targets take the whole list as seeds.
constexpr std::u16string_view kTexts[] = {
    u"Dr. Smith paid $1,234.50 on the 3rd of May 1999, didn't he? “Naïve” café 😀!",
    u"\x1b\\rate=200\\\x1b\\vol=90\\One\x1b\\pause=50\\ \x1b\\mrk=7\\two \x1b\\pitch=150\\three.",
    u"\x1b\\tn=spell\\abc\x1b\\tn=normal\\ \x1b/+h@.'lo&U\x1b/+ \x1b\\eos=1\\\x1b\\lang=enu\\at "
    u"5:30.",
    u"\x1b\\readmode=word\\a b\n\n\x1b\\voice=Lark\\c \x1b\\audio=\"x.wav\"\\ \x1b\\rst\\",
    u"\x1b\\audio=\"x-kalimorix-speechbase://synth/finch/full/vssq5/16#3\"\\\x1b\\wait=3\\"
    u"\x1b\\spell=120\\\x1b\\tn=spell\\IBM\x1b\\tn=normal\\. \x1b\\toi=xts\\hE\"lo\x1b\\toi=orth\\ "
    u"\x1b\\para\\\x1b\\mw\\New York\x1b\\mw\\ \x1b/>ni3 hao3\x1b/> \x1b/^kitAb\x1b/^ end.",
};

Bytes Utf8Of(std::u16string_view text) {
  // Three bytes for each UTF-16 unit are enough: a single unit needs at most three, and a
  // surrogate pair such as 😀 needs four of its six. The surplus is cut off after the conversion.
  Bytes bytes(3 * text.size());
  const std::span room(reinterpret_cast<char*>(bytes.data()), bytes.size());
  bytes.resize(tts_kx_utf8_Utf16ToUtf8(text, room).produced);
  return bytes;
}

Bytes Utf16Of(std::u16string_view text) { return datakit::ByteWriter().Array<u16>(text).Take(); }

// Returned as a writer rather than as text, so that HeaderTarget can still add a resource to it.
datakit::HeaderWriter MutePipeline() {
  return samples::DescribePipeline({kMuteVoice, "female", "none", 16000, {"fe/fe_deinitlingdb"}});
}

std::string MuteHeader() { return MutePipeline().Text(); }

constexpr const char* kRewritingType = "application/x-kalimorix-rettt+text";
const std::string kRewritingFile = "rewriting.txt";
// Turns "3rd" into "3 th", \x20 being the space. The first of kTexts and the sentence of
// HeaderTarget both contain a match.
const std::string kRewritingRules =
    "[header]\nlanguage = *\ncharset = \"utf-8\"\n[data]\n/(\\d+)rd/i --> \"$1\\x20th\"\n";

// One install, loaded at first use and shared by the targets of this file. It is never deleted, so
// it outlasts whatever still uses it at exit. A file or broker text that a target puts in stays
// there, which is why those targets set theirs anew in each run.
test::SampleInstall& Install() {
  static test::SampleInstall& install = *[] {
    auto* loaded = new test::SampleInstall;
    // Appended, so the sample voices remain and Mute can be selected beside them.
    loaded->broker_text += MuteHeader();
    loaded->AddFile(kRewritingFile, ToBytes(kRewritingRules));
    return loaded;
  }();
  return install;
}

// Opens an engine for `use(speaker)`, so that no input depends on the one before.
template <class Use>
void WithVoice(const std::string& voice, Use use) {
  {
    Speaker speaker(Install());
    // Each request is cut to as many buffers.
    speaker.on_message = [buffers = 0](KX_CALLBACKMSG& message) mutable {
      // The count lives in the lambda between calls and starts again with each request. Only
      // requests for a buffer raise it: the first 40 are granted and the 41st is answered with
      // KX_E_STOPPED.
      if (message.id == KX_MSG_BEGINPROCESS) buffers = 0;
      return message.id == KX_MSG_OUTBUFREQ && ++buffers > kMaxBuffers ? KX_E_STOPPED : KX_OK;
    };
    if (speaker.Select(voice).ok()) use(speaker);
  }
  // The block above has destroyed the speaker by now, so a block still live is one that the engine
  // did not give back. This is checked even where the voice could not be selected.
  EXPECT_EQ(Install().heap.live_blocks(), 0u);
}

void SpeakEverything(Speaker& speaker) {
  // The first three texts neither switch the voice nor insert audio, so the speech stays with the
  // voice under test.
  for (const std::u16string_view text : std::span(kTexts).first(3))
    speaker.Speak(AsText(Utf8Of(text)));
}

Target TextTarget(std::string name, const std::string& voice, u16 encoding) {
  const auto seeds = [encoding] {
    std::vector<Bytes> texts;
    for (const std::u16string_view text : kTexts)
      texts.push_back(encoding == KX_CHAR_UTF8 ? Utf8Of(text) : Utf16Of(text));
    return texts;
  };
  // The closure outlives this call, so it captures by copy; a reference to `voice` could dangle.
  return {name, seeds, [=](ByteSpan text) {
            WithVoice(voice, [&](Speaker& speaker) {
              EXPECT_OK(speaker.Set({test::Param(KX_PARAM_TYPE_OF_CHAR, encoding)}));
              speaker.Speak(AsText(text));
            });
          }};
}

// Every query that reads the headers, for every language and voice that they list.
void QueryHeaders(KX_HCLASS engine) {
  constexpr u16 kRoom = 8;
  KX_LANGUAGE languages[kRoom];
  u16 language_count = kRoom;
  const KX_ERROR listed = kx_ttsGetLanguageList(engine, languages, &language_count);
  // Too little room is no reason to stop, as the entries that did fit can still be walked.
  if (listed != KX_OK && listed != KX_E_NO_ROOM) return;
  // The count goes in as the room and comes back as the number of languages, which may be larger
  // than the array. If a header lists 12 and the count says so, the walk still ends after 8.
  for (const KX_LANGUAGE& language : std::span(languages, std::min(language_count, kRoom))) {
    char xts[KX_TEXT_SIZE];
    KX_CLMINFO clm;
    kx_ttsGetXtsInfo(engine, language.name, 0, xts);
    kx_ttsGetClmInfo(engine, nullptr, language.id, &clm);
    KX_VOICEINFO voices[kRoom];
    u16 voice_count = kRoom;
    kx_ttsGetVoiceList(engine, language.name, 0, voices, &voice_count);
    for (const KX_VOICEINFO& voice : std::span(voices, std::min(voice_count, kRoom))) {
      KX_SPEECHDBINFO databases[kRoom];
      u16 database_count = kRoom;
      kx_ttsGetSpeechDBList(engine, nullptr, language.id, voice.voice, databases, &database_count);
    }
  }
}

// The input is the broker text. The Mute voice and one sample voice are spoken where it names them.
Target HeaderTarget() {
  return {"header",
          [] {
            // From small to large: the Mute voice alone, the same with a resource that names the
            // rewriting file of the install, and the full broker text with the sample voices.
            return std::vector<Bytes>{
                ToBytes(MuteHeader()),
                ToBytes(MutePipeline().Resource(kRewritingFile, kRewritingType).Text()),
                ToBytes(Install().broker_text)};
          },
          [](ByteSpan input) {
            const std::string_view text = AsText(input);
            // Set before a Speaker is made, so that the engine opens on the headers of this input.
            Install().broker_text = text;
            {
              Speaker speaker(Install());
              if (speaker.Open().ok()) QueryHeaders(speaker.engine());
            }
            for (const std::string& voice : {kMuteVoice, std::string("Finch")}) {
              // A plain search, which spares opening an engine for a voice that the text cannot
              // describe.
              if (text.find(voice) == std::string_view::npos) continue;
              WithVoice(voice, [](Speaker& speaker) { speaker.Speak("Hi 3rd 2."); });
            }
            // Covers the speaker used for the queries, since WithVoice makes its own check only
            // for voices that are named.
            EXPECT_EQ(Install().heap.live_blocks(), 0u);
          }};
}

// The input is loaded as a resource of the type; then the texts are spoken, and `also`.
Target ResourceTarget(std::string name, const char* content_type,
                      std::function<std::vector<Bytes>()> seeds,
                      const std::string& voice = kMuteVoice, std::string also = "") {
  return {name, seeds, [=](ByteSpan data) {
            WithVoice(voice, [&](Speaker& speaker) {
              // Data that the engine refuses ends the run without speech, so little time goes into
              // inputs that are plainly broken.
              if (!speaker.Load(content_type, AsText(data)).ok()) return;
              SpeakEverything(speaker);
              if (!also.empty()) speaker.Speak(also);
            });
          }};
}

// The return type of the seed lambda decides between the overloads: one Bytes selects this one, a
// vector of them the one above.
Target ResourceTarget(std::string name, const char* content_type, std::function<Bytes()> seed) {
  return ResourceTarget(name, content_type, [seed] { return std::vector<Bytes>{seed()}; });
}

// A database of two prompts in two groups, one of them recorded.
datakit::ApdbSpec PlainPrompts(const std::string& voice) {
  // Every word carries two numbers for each of its phonemes: "pEd" has three phonemes and the
  // numbers 1 to 6, "tu" has two and 7 to 10.
  datakit::ApdbPrompt paid{.name = "paid",
                           .user_norm = "paid",
                           .system_norm = "paid",
                           .words = {{"pEd", {1, 2, 3, 4, 5, 6}}}};
  datakit::ApdbPrompt two{.name = "two",
                          .user_norm = "two three",
                          .system_norm = "two three",
                          .words = {{"tu", {7, 8, 9, 10}}, {"Tri", {1, 2, 3, 4, 5, 6}}}};
  return {.attributes = {{"Lng", "ENU"},
                         {"Voice", voice},
                         {"Domain", "d"},
                         {"AllPunctuation", ".,?!"},
                         {"PhrasePunctuation", ","},
                         {"OriOrth", ""}},
          .groups = {{.prompts = {paid, two}}, {.recorded = true, .prompts = {two}}}};
}

// Prompts are only used by the voice that the database names, and by its back end.
Target PromptTarget(std::string name, const std::string& voice) {
  // The last text switches to domain d, the one that PlainPrompts declares, contains its "paid"
  // and "two three" as ordinary words, and also asks for the prompt "two" by name.
  return ResourceTarget(
      name, "application/x-kalimorix-activeprompt-db;mode=automatic;uriprefix=x/",
      [voice] {
        return std::vector<Bytes>{datakit::WriteApdb(PlainPrompts(voice)),
                                  datakit::WriteApdb(RichPrompts("ENU", voice))};
      },
      voice,
      "\x1b\\domain=d\\Hello there, he paid two three. \x1b\\prompt=d::two\\ "
      "\x1b\\prompt=d::hi\\ on the 3rd of May.");
}

// A file that the text has inserted into the speech of the voice.
Target AudioTarget(const std::string& name, const std::string& extension, Bytes seed,
                   const std::string& voice = "Finch") {
  const std::string file = "clip." + extension;
  return {name, [seed] { return std::vector<Bytes>{seed}; },
          [file, voice](ByteSpan content) {
            // The file has to be in the install before the text that refers to it is spoken; each
            // run replaces the one before.
            Install().AddFile(file, content);
            WithVoice(voice, [&](Speaker& speaker) {
              speaker.Speak("\x1b\\rate=130\\\x1b\\audio=\"" + file + "\"\\");
            });
          }};
}

std::vector<Target> AudioTargets() {
  constexpr u32 kHertz = 16000;
  // 400 samples at 16000 Hz are 25 ms, short enough for many runs in a second.
  const std::vector<i16> clip(400, 1000);
  datakit::AuFile au{.sample_rate = kHertz};
  // AU samples are stored high byte first: 1000 is 0x03E8 and becomes 03 E8.
  for (const i16 sample : clip) au.data.insert(au.data.end(), {u8(sample >> 8), u8(sample)});
  // The CELP decoder is for 22050 Hz, the rate of Wren.
  test::RandomCelp random;
  std::vector<datakit::CelpFrame> frames;
  while (frames.size() < 8) frames.push_back(random.Frame(1, 1));
  const datakit::ChunkedAudioContainer celp{
      .sample_count = 1000, .speech = datakit::Pack155mrf22(random.Codebooks(), frames)};
  return {AudioTarget("audio_wav", "wav", datakit::WriteWav(clip, {.rate = kHertz})),
          // A file with a header is taken whatever its encoding; ".au" has no content type.
          AudioTarget("audio_au", "ulaw", datakit::WriteAu(au)),
          AudioTarget("audio_osa", "osa",
                      datakit::WriteAudioContainer({.sample_rate = kHertz,
                                                    .sample_count = u32(clip.size()),
                                                    .speech = datakit::EncodeVssq5(clip)})),
          AudioTarget("audio_osa_celp", "osa", datakit::WriteAudioContainer(celp), "Wren")};
}

// Each change is {u32 offset, u8 closeness to the file's start, u8 new value}.
constexpr size_t kChangeSize = 6;

// `file` is a copy, so changes do not add up from one run to the next. It must not be empty,
// because the offset is taken modulo its size; FileTarget only comes here with files above
// kLargestWholeFile.
Bytes Changed(Bytes file, ByteSpan changes) {
  for (ByteReader in(changes); in.remaining() >= kChangeSize;) {
    const size_t offset = in.U32() % file.size();
    // The remainder is taken before the shift, which is therefore 0 to 15 and can only move the
    // place towards the start. Offset 70000 with closeness 4 lands on 4375. Small places are thus
    // hit more often, which favours what stands at the head of a file.
    const size_t place = offset >> in.U8() % 16;
    file[place] = in.U8();
  }
  return file;
}

std::string VoiceThatReads(std::string_view broker_id) {
  for (const std::string& voice : test::kSampleVoices) {
    // Whole path pieces are compared, without regard to case, so "synth/finch/full" belongs to
    // Finch, but a piece that merely contains the name does not count.
    for (const std::string_view piece : Tokens(broker_id, "/")) {
      if (EqualsNoCase(piece, voice)) return voice;
    }
  }
  // Speech data that names no voice still needs one that synthesises; the rest goes to the faster
  // Mute.
  return broker_id.starts_with("synth") ? "Lark" : kMuteVoice;
}

// Speaks, then asks the mouth position of each phoneme spoken and of every small id, since with
// the Mute voice no phoneme is spoken.
void SpeakWithLips(Speaker& speaker) {
  constexpr u16 kSmallIds = 256;
  std::vector<u16> ids(kSmallIds);
  std::iota(ids.begin(), ids.end(), u16(0));
  for (const std::u16string_view text : std::span(kTexts).first(3)) {
    for (const test::SpokenMarker& marker :
         speaker.Speak(AsText(Utf8Of(text))).MarkersOf(KX_MRK_PHONEME))
      ids.push_back(u16(marker.value));
  }
  // An id may come up twice, once from the small ones and once from the speech, which does no harm
  // to a query whose answer is not looked at.
  for (const u16 id : ids) {
    KX_LIPSYNC lips;
    kx_ttsGetLipSyncInfo(speaker.instance(), id, &lips);
  }
}

Target FileTarget(const std::string& broker_id) {
  std::string name = "file_" + broker_id;
  // Slashes would read as directories if the target's name were used for a path.
  std::replace(name.begin(), name.end(), '/', '_');
  // Read once, when the target is built, and kept in the closures: runs overwrite the file in the
  // install, but changes are still applied to the original.
  const Bytes file = ToBytes(Install().FileText(broker_id));
  const bool whole = file.size() <= kLargestWholeFile;
  // For a large file the seed is a single change record of six bytes 0xa5. Its closeness is 165 %
  // 16 = 5, so the place is the offset divided by 32.
  return {name, [=] { return std::vector<Bytes>{whole ? file : Bytes(kChangeSize, 0xa5)}; },
          [=](ByteSpan input) {
            Install().AddFile(broker_id, whole ? input : Changed(file, input));
            // These files are reached through the lip positions too, so the run asks for them
            // besides speaking.
            if (broker_id.starts_with("phonmap"))
              WithVoice("Finch", SpeakWithLips);
            else
              WithVoice(VoiceThatReads(broker_id), SpeakEverything);
          }};
}

Targets EngineTargets() {
  Targets targets = {
      TextTarget("text_utf8", kMuteVoice, KX_CHAR_UTF8),
      TextTarget("text_utf16", kMuteVoice, KX_CHAR_UTF16),
      HeaderTarget(),
      ResourceTarget("rewriting_text", kRewritingType, [] { return ToBytes(kRewritingRules); }),
      PromptTarget("prompts", "Finch"),
      PromptTarget("prompts_Lark", "Lark"),
      ResourceTarget("rewriting_binary", "application/x-kalimorix-rettt+bin",
                     [] {
                       // "Dr." becomes "Doctor" and, as case is ignored and the captured letter is
                       // kept, "dr." becomes "doctor". The first of kTexts begins with such a
                       // match.
                       return datakit::WriteRewriteRules(
                           {.rules = {{R"(\b(D)r\.)", "$1octor", kRegexCaseless}}});
                     }),
  };
  for (const std::string& voice : test::kSampleVoices) {
    targets.push_back(TextTarget("text_" + voice, voice, KX_CHAR_UTF8));
    targets.push_back(TextTarget("text_utf16_" + voice, voice, KX_CHAR_UTF16));
  }
  for (const Target& target : AudioTargets()) targets.push_back(target);
  // One target for each file, so a file added to the sample install gets its own without a change
  // here.
  for (const std::string& broker_id : Install().FileNames())
    targets.push_back(FileTarget(broker_id));
  return targets;
}

// The function itself is handed over, not its result, as building the list loads the sample
// install and reads its files. It stands after the constants that it uses, which are initialised
// in the order of this file.
const Registration kRegistration(EngineTargets);

}  // namespace
}  // namespace kx::fuzz
