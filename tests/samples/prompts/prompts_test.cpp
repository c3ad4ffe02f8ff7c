// Prompts of a database loaded with textspeak -x, in the speech of the sample voices.
#include <gmock/gmock.h>

#include <random>

#include "datakit/prompts/apdb_writer.h"
#include "tests/support/api/speaker.h"
#include "tests/support/run_command.h"
#include "tests/support/signals.h"
#include "tests/support/temp_dir.h"

namespace kx::test {
namespace {

using datakit::ApdbGroup;
using datakit::ApdbPrompt;
using datakit::ApdbSpec;
using testing::HasSubstr;

class Prompts : public testing::Test {
 protected:
  // The output of textspeak, which writes the samples to `speech`.
  CommandResult Speak(const std::string& voice, const std::string& text, const ApdbSpec* db,
                      const std::string& parameters = "") {
    datakit::WriteFile(folder / "text", text);
    std::string load;
    if (db != nullptr) {
      datakit::WriteFile(folder / "shop.apdb", datakit::WriteApdb(*db));
      load = " -x 'application/x-kalimorix-activeprompt-db" + mode + parameters + " " +
             folder / "shop.apdb'";
    }
    const CommandResult run =
        RunCommand(TEXTSPEAK " -I " KX_SAMPLE_DATA " -v " + voice + " -e -T 2 -i " +
                   folder / "text" + " -o " + folder / "speech" + load + " 2>&1");
    EXPECT_EQ(run.status, 0) << run.output;
    speech = datakit::ReadFile(folder / "speech");
    return run;
  }

  static ApdbSpec Database(const std::string& voice, std::vector<ApdbGroup> groups) {
    return {.attributes = {{"Lng", "ENU"},
                           {"Voice", voice},
                           {"Domain", "shop"},
                           {"PhrasePunctuation", ","},
                           {"AllPunctuation", ".,"}},
            .groups = std::move(groups)};
  }

  // A clip of a quarter of a second, written as `name`.wav; gives its samples as they are stored.
  datakit::Bytes WriteClip(const std::string& name) {
    const Pcm clip = Voiced(4000, 16000, 250, 100);
    const datakit::Bytes bytes = datakit::ByteWriter().Array<i16>(clip).Take();
    datakit::WriteFile(folder / "clip.raw", bytes);
    EXPECT_EQ(RunCommand("sox -e signed -b 16 -c 1 -r 16000 " + folder / "clip.raw " +
                         folder / (name + ".wav"))
                  .status,
              0);
    return bytes;
  }

  TempDir folder;
  std::string mode = ";mode=automatic";  // how the database is loaded
  datakit::Bytes speech;
};

size_t Occurrences(const datakit::Bytes& in, const datakit::Bytes& part) {
  size_t count = 0;
  for (auto at = std::search(in.begin(), in.end(), part.begin(), part.end()); at != in.end();
       at = std::search(at + part.size(), in.end(), part.begin(), part.end())) {
    ++count;
  }
  return count;
}

size_t Occurrences(const std::string& in, const std::string& part) {
  size_t count = 0;
  for (size_t at = in.find(part); at != in.npos; at = in.find(part, at + part.size())) ++count;
  return count;
}

constexpr const char* kAutomatic = "application/x-kalimorix-activeprompt-db;mode=automatic";

std::string PromptEscape(const std::string& identifier) {
  return "\x1b\\prompt=" + identifier + "\\";
}

TEST_F(Prompts, ARecordedPromptIsHeardAsItWasRecorded) {
  const datakit::Bytes clip_bytes = WriteClip("bell");
  const ApdbPrompt bell{.name = "bell",
                        .user_norm = "ring the bell",
                        .system_norm = "ring the bell",
                        .words = {{"r"}, {"D"}, {"b"}}};
  const ApdbSpec db = Database("Lark", {{.recorded = true, .prompts = {bell}}});
  const CommandResult run = Speak("Lark", "Please ring the bell now.", &db,
                                  ";uriprefix=" + folder.path() + "/;urisuffix=.wav");
  EXPECT_THAT(run.output, HasSubstr("PromptId=shop::bell"));
  const auto found =
      std::search(speech.begin(), speech.end(), clip_bytes.begin(), clip_bytes.end());
  ASSERT_NE(found, speech.end());
  EXPECT_GT(found - speech.begin(), 4000);  // behind "please"

  // Without the database the words are spoken.
  Speak("Lark", "Please ring the bell now.", nullptr);
  EXPECT_EQ(std::search(speech.begin(), speech.end(), clip_bytes.begin(), clip_bytes.end()),
            speech.end());
}

// Two unit ids for each phoneme of the words.
ApdbPrompt UnitPrompt(std::uint32_t first_unit) {
  ApdbPrompt hello{.name = "hi", .user_norm = "hello there", .system_norm = "hello there"};
  for (const std::string phonemes : {"h$-\"lo", "\"DEr"}) {
    datakit::ApdbWord word{.text = phonemes};
    for (const char phoneme : phonemes) {
      if (phoneme == '-' || phoneme == '"') continue;
      word.unit_ids.push_back(first_unit++);
      word.unit_ids.push_back(first_unit++);
    }
    hello.words.push_back(word);
  }
  return hello;
}

TEST_F(Prompts, ATextPromptIsSpokenFromTheUnitsThatItNames) {
  const std::string text = "Say hello there.";
  Speak("Finch", text, nullptr);
  const datakit::Bytes plain = speech;

  const ApdbSpec first = Database("Finch", {{.prompts = {UnitPrompt(100)}}});
  EXPECT_THAT(Speak("Finch", text, &first).output, HasSubstr("PromptId=shop::hi"));
  const datakit::Bytes from_first = speech;
  EXPECT_NE(from_first, plain);
  Speak("Finch", text, &first);
  EXPECT_EQ(speech, from_first);

  const ApdbSpec second = Database("Finch", {{.prompts = {UnitPrompt(300)}}});
  Speak("Finch", text, &second);
  EXPECT_NE(speech, from_first);
  EXPECT_NE(speech, plain);
}

// A unit that the voice does not have, as a prompt made for another voice may name, is chosen as
// if the prompt named none there: the sentence is spoken, and the prompt with it.
TEST_F(Prompts, AUnitThatTheVoiceLacksIsChosenByTheSearch) {
  Speech expected;
  for (const u32 unit : {0xffffffffu, 70000u, 0x7ffffffeu}) {
    SCOPED_TRACE(unit);
    ApdbPrompt hello = UnitPrompt(100);
    hello.words[0].unit_ids[1] = unit;
    const datakit::Bytes db = datakit::WriteApdb(Database("Finch", {{.prompts = {hello}}}));
    Speaker speaker(KX_SAMPLE_DATA);
    ASSERT_OK(speaker.Select("Finch"));
    ASSERT_OK(speaker.Load(kAutomatic, std::string(db.begin(), db.end())));
    const Speech speech = speaker.Speak("Say hello there.");
    ASSERT_OK(speech.result);
    EXPECT_EQ(speech.MarkersOf(KX_MRK_PROMPT).size(), 1u);
    if (unit == 0xffffffffu) expected = speech;
    EXPECT_EQ(speech.pcm, expected.pcm);
  }
}

// A prompt that no database holds is left out with its event, and the words around it are spoken as
// if the text had blanks in its place. The application hears of no prompt there.
TEST_F(Prompts, APromptThatNoDatabaseHoldsIsLeftOut) {
  Speaker speaker(KX_SAMPLE_DATA);
  ASSERT_OK(speaker.Select("Lark"));
  const datakit::Bytes db = datakit::WriteApdb(Database("Lark", {{.prompts = {UnitPrompt(100)}}}));
  ASSERT_OK(speaker.Load(kAutomatic, std::string(db.begin(), db.end())));
  for (const std::string identifier : {"shop::missing", "other::hi", "hi", "::", "shop::"}) {
    SCOPED_TRACE(identifier);
    const std::string escape = PromptEscape(identifier);
    const Speech reference = speaker.Speak("Hi. " + std::string(escape.size(), ' ') + " End.");
    ASSERT_OK(reference.result);
    speaker.log.Clear();
    const std::string text = "Hi. " + escape + " End.";
    const Speech speech = speaker.Speak(text);
    EXPECT_OK(speech.result);
    const LoggedEvent* event = speaker.log.FindEvent(47016);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->Value("prompt"), identifier);
    EXPECT_EQ(speech.pcm, reference.pcm);
    EXPECT_EQ(speech.MarkersOf(KX_MRK_WORD), reference.MarkersOf(KX_MRK_WORD));
    EXPECT_THAT(speech.MarkersOf(KX_MRK_PROMPT), testing::IsEmpty());
    const std::vector<SpokenMarker> words = speech.MarkersOf(KX_MRK_WORD);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(text.substr(words[0].source_position, words[0].source_length), "Hi.");
    EXPECT_EQ(text.substr(words[1].source_position, words[1].source_length), "End.");
  }
  // A prompt behind it in the sentence is still spoken.
  const std::string missing = PromptEscape("shop::missing");
  const std::string found = PromptEscape("shop::hi");
  const Speech alone = speaker.Speak("Hi. " + std::string(missing.size(), ' ') + found + " End.");
  ASSERT_OK(alone.result);
  const Speech both = speaker.Speak("Hi. " + missing + found + " End.");
  EXPECT_OK(both.result);
  EXPECT_EQ(both.pcm, alone.pcm);
  EXPECT_GT(both.pcm.size(), speaker.Speak("Hi. End.").pcm.size() + 8000);
  const std::vector<SpokenMarker> prompts = both.MarkersOf(KX_MRK_PROMPT);
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].text, "shop::hi");
}

// A prompt that stands alone in the text is spoken once, as it is when a full stop follows it: its
// words are not matched again, nor spoken beside it.
TEST_F(Prompts, APromptThatStandsAloneIsSpokenOnce) {
  const datakit::Bytes clip = WriteClip("clip16");
  const ApdbPrompt bell{.name = "clip16",
                        .user_norm = "ring the bell",
                        .system_norm = "ring the bell",
                        .words = {{"r"}, {"D"}, {"b"}}};
  const ApdbSpec recorded = Database("Finch", {{.recorded = true, .prompts = {bell}}});
  const std::string audio = ";uriprefix=" + folder.path() + "/;urisuffix=.wav";
  const std::string escape = PromptEscape("shop::clip16");
  for (const std::string loading : {"", ";mode=automatic"}) {
    SCOPED_TRACE(loading);
    mode = loading;
    Speak("Finch", escape + ".", &recorded, audio);
    const datakit::Bytes followed = speech;
    const CommandResult alone = Speak("Finch", escape, &recorded, audio);
    EXPECT_EQ(Occurrences(alone.output, "PromptId=shop::clip16"), 1u);
    EXPECT_EQ(Occurrences(speech, clip), 1u);
    EXPECT_EQ(speech, followed);
  }
  // Audio that cannot be fetched leaves the prompt out: its words are spoken, and no prompt is
  // reported.
  const CommandResult unheard =
      Speak("Finch", escape, &recorded, ";uriprefix=" + folder.path() + "/none/;urisuffix=.wav");
  EXPECT_THAT(unheard.output, testing::Not(HasSubstr("[Prompt]")));
  EXPECT_EQ(Occurrences(speech, clip), 0u);
  EXPECT_GT(speech.size(), 16000u);

  for (const std::string voice : {"Finch", "Lark"}) {
    SCOPED_TRACE(voice);
    Speaker speaker(KX_SAMPLE_DATA);
    ASSERT_OK(speaker.Select(voice));
    const datakit::Bytes db = datakit::WriteApdb(Database(voice, {{.prompts = {UnitPrompt(100)}}}));
    ASSERT_OK(speaker.Load(kAutomatic, std::string(db.begin(), db.end())));
    const Speech followed = speaker.Speak(PromptEscape("shop::hi") + ".");
    ASSERT_OK(followed.result);
    const Speech alone = speaker.Speak(PromptEscape("shop::hi"));
    ASSERT_OK(alone.result);
    EXPECT_EQ(alone.MarkersOf(KX_MRK_PROMPT).size(), 1u);
    EXPECT_EQ(alone.pcm, followed.pcm);
  }
}

// A prompt inside a word or a number divides it: each side is read on its own, as if blanks stood
// around the prompt, and each side's word marker gives its own characters.
TEST_F(Prompts, APromptInsideAWordOrNumberDividesIt) {
  Speaker speaker(KX_SAMPLE_DATA);
  ASSERT_OK(speaker.Select("Lark"));
  const datakit::Bytes db = datakit::WriteApdb(Database("Lark", {{.prompts = {UnitPrompt(100)}}}));
  ASSERT_OK(speaker.Load(kAutomatic, std::string(db.begin(), db.end())));
  // The words that markers give, in their order.
  const auto words = [](const std::string& text, const Speech& speech) {
    std::vector<std::string> sources;
    for (const SpokenMarker& word : speech.MarkersOf(KX_MRK_WORD)) {
      if (word.source_length != 0)
        sources.push_back(text.substr(word.source_position, word.source_length));
    }
    return sources;
  };
  const auto with_prompts = [](std::string text) {
    for (size_t at = text.find('%'); at != text.npos; at = text.find('%', at))
      text.replace(at, 1, PromptEscape("shop::hi"));
    return text;
  };
  const std::pair<const char*, const char*> cases[] = {
      {"Call 12%34 now.", "Call 12 % 34 now."},
      {"Ask for%today.", "Ask for % today."},
      {"Hel%lo, x%%y.", "Hel % lo, x % % y."},
      {"Add 12,%,34.", "Add 12, % ,34."},
      // In word read mode too.
      {"\x1b\\readmode=word\\Call 12%34 now.", "\x1b\\readmode=word\\Call 12 % 34 now."},
      {"\x1b\\readmode=word\\Ask for%today.", "\x1b\\readmode=word\\Ask for % today."}};
  for (const auto& [glued, spaced] : cases) {
    SCOPED_TRACE(glued);
    const std::string inside_text = with_prompts(glued), spaced_text = with_prompts(spaced);
    const Speech with_blanks = speaker.Speak(spaced_text);
    ASSERT_OK(with_blanks.result);
    const Speech inside = speaker.Speak(inside_text);
    ASSERT_OK(inside.result);
    EXPECT_EQ(inside.pcm, with_blanks.pcm);
    EXPECT_EQ(inside.MarkersOf(KX_MRK_PROMPT).size(), with_blanks.MarkersOf(KX_MRK_PROMPT).size());
    EXPECT_EQ(words(inside_text, inside), words(spaced_text, with_blanks));
  }
}

// What is heard, in its order: the words of the text, the prompts that markers report, and the
// clips "user" and "bell", each where it starts.
std::vector<std::string> Timeline(const std::string& text, const Speech& speech,
                                  const std::vector<std::pair<std::string, Pcm>>& clips) {
  std::vector<std::pair<size_t, std::string>> heard;
  for (const SpokenMarker& marker : speech.markers) {
    if (marker.type == KX_MRK_WORD && marker.source_length != 0) {
      heard.emplace_back(marker.sample, text.substr(marker.source_position, marker.source_length));
    } else if (marker.type == KX_MRK_PROMPT) {
      heard.emplace_back(marker.sample, "prompt " + marker.text);
    }
  }
  // A clip comes behind the markers at its first sample.
  for (const auto& [name, clip] : clips) {
    for (auto at = speech.pcm.begin();; at += std::ssize(clip)) {
      at = std::search(at, speech.pcm.end(), clip.begin(), clip.end());
      if (at == speech.pcm.end()) break;
      heard.emplace_back(size_t(at - speech.pcm.begin()) + 1, name);
    }
  }
  std::ranges::stable_sort(heard, {}, &std::pair<size_t, std::string>::first);
  std::vector<std::string> names;
  for (auto& [sample, name] : heard) names.push_back(std::move(name));
  return names;
}

// Audio beside a prompt that the text names plays where the text puts it, in every voice, and is
// inserted as it was recorded.
TEST_F(Prompts, AudioBesideANamedPromptPlaysWhereTheTextPutsIt) {
  const std::string user = "\x1b\\audio=\"" + folder / "user.wav" + "\"\\";
  const std::string hi = PromptEscape("shop::hi"), bell = PromptEscape("shop::bell");
  const std::string pause = "\x1b\\pause=500\\";
  struct Row {
    std::string text;
    std::vector<std::string> heard;
  };
  std::vector<Row> rows = {
      {"Hi " + user + hi + " there.", {"Hi", "user", "prompt shop::hi", "there."}},
      {"Hi " + hi + user + " there.", {"Hi", "prompt shop::hi", "user", "there."}},
      {" " + user + bell, {"user", "prompt shop::bell", "bell"}},
      {"Hi " + bell + user + " there.", {"Hi", "prompt shop::bell", "bell", "user", "there."}},
      {"Hi " + pause + user + pause + hi + " there.", {"Hi", "user", "prompt shop::hi", "there."}},
      // A matched recorded prompt is reported behind its audio.
      {"Please ring the bell now.",
       {"Please", "ring", "bell", "prompt shop::bell", "the", "bell", "now."}},
  };
  // And words, clips and prompts in random order, escapes side by side with or without a blank.
  std::mt19937 random(1);
  const auto any = [&random](size_t count) { return size_t(random() % count); };
  static const char* const kWords[] = {"Hi", "cat", "fish", "now", "today", "you"};
  const std::vector<std::pair<std::string, std::vector<std::string>>> escapes = {
      {user, {"user"}}, {hi, {"prompt shop::hi"}}, {bell, {"prompt shop::bell", "bell"}}};
  for (const size_t fixed = rows.size(); rows.size() < fixed + 40;) {
    Row row;
    bool word_before = false;
    for (size_t items = 2 + any(7); items > 0; --items) {
      const bool word = any(2) == 0;
      if (word || word_before || any(2) == 0) row.text += ' ';
      if (word) {
        row.heard.push_back(kWords[any(std::size(kWords))]);
        row.text += row.heard.back();
      } else {
        const auto& [escape, heard] = escapes[any(escapes.size())];
        row.text += escape;
        row.heard.insert(row.heard.end(), heard.begin(), heard.end());
      }
      word_before = word;
    }
    rows.push_back(row);
  }
  // The rate of the inserter stays set behind this.
  rows.push_back({"Hi " + user + hi + " there. \x1b\\rate=50\\ Now it is slow.",
                  {"Hi", "user", "prompt shop::hi", "there.", "Now", "it", "is", "slow."}});
  const ApdbPrompt ring{.name = "bell",
                        .user_norm = "ring the bell",
                        .system_norm = "ring the bell",
                        .words = {{"r"}, {"D"}, {"b"}}};
  for (const auto& [voice, hertz] : {std::pair{"Lark", 16000}, {"Wren", 22050}, {"Finch", 16000}}) {
    SCOPED_TRACE(voice);
    const Pcm user_clip = Voiced(5000, hertz, 300, 100), bell_clip = Voiced(4000, hertz, 200, 50);
    for (const auto& [name, clip] : {std::pair{"user", user_clip}, {"bell", bell_clip}}) {
      datakit::WriteFile(folder / "clip.raw", datakit::ByteWriter().Array<i16>(clip).Take());
      ASSERT_EQ(RunCommand("sox -e signed -b 16 -c 1 -r " + std::to_string(hertz) + " " +
                           folder / "clip.raw " + folder / (std::string(name) + ".wav"))
                    .status,
                0);
    }
    Speaker speaker(KX_SAMPLE_DATA);
    ASSERT_OK(speaker.Select(voice));
    const datakit::Bytes db = datakit::WriteApdb(
        Database(voice, {{.prompts = {UnitPrompt(100)}}, {.recorded = true, .prompts = {ring}}}));
    const std::string type =
        std::string(kAutomatic) + ";uriprefix=" + folder.path() + "/;urisuffix=.wav";
    ASSERT_OK(speaker.Load(type.c_str(), std::string(db.begin(), db.end())));
    for (const Row& row : rows) {
      SCOPED_TRACE(row.text);
      const Speech speech = speaker.Speak(row.text);
      ASSERT_OK(speech.result);
      EXPECT_EQ(Timeline(row.text, speech, {{"user", user_clip}, {"bell", bell_clip}}), row.heard);
    }
  }
}

// What the application hears of a text where each '%' stands for a prompt: the speech, and each
// marker with the characters that it gives. Blanks that stand next to a prompt are not counted, so
// that a text and the same text with blanks around its prompts give the same characters.
struct Heard {
  std::vector<i16> pcm;
  std::vector<std::pair<SpokenMarker, std::string>> markers;
  bool operator==(const Heard&) const = default;
};

Heard Hear(Speaker& speaker, const std::string& text_with_marks) {
  const std::string escape = PromptEscape("shop::hi");
  std::string text = text_with_marks;
  for (size_t at = text.find('%'); at != text.npos; at = text.find('%', at + escape.size()))
    text.replace(at, 1, escape);
  const Speech speech = speaker.Speak(text);
  EXPECT_OK(speech.result);
  Heard heard{speech.pcm, {}};
  for (SpokenMarker marker : speech.markers) {
    std::string source = text.substr(marker.source_position, marker.source_length);
    for (const std::string& blank_next_to_it : {" " + escape, escape + " "}) {
      for (size_t at = source.find(blank_next_to_it); at != source.npos;
           at = source.find(blank_next_to_it, at)) {
        source.replace(at, blank_next_to_it.size(), escape);
      }
    }
    marker.source_position = marker.source_length = 0;
    heard.markers.emplace_back(marker, source);
  }
  return heard;
}

// A sentence of words and numbers, some with punctuation behind them, and one or two prompts
// ('%') between two letters or digits.
std::string GluedSentence(std::mt19937& random) {
  static const char* const kWords[] = {"the",   "shop", "opens", "at", "nine",   "call",
                                       "today", "and",  "price", "it", "order",  "a",
                                       "hello", "for",  "you",   "ab", "number", "cd"};
  const auto any = [&random](size_t count) { return size_t(random() % count); };
  for (;;) {
    std::string text;
    const size_t items = 2 + any(6);
    for (size_t k = 0; k < items; ++k) {
      if (k > 0) text += ' ';
      text += any(3) == 0 ? std::to_string(1 + any(any(2) == 0 ? 99 : 99999))
                          : kWords[any(std::size(kWords))];
      if (any(5) == 0) text += ",;"[any(2)];
    }
    if (any(2) == 0) text += '.';
    std::vector<size_t> inside;
    for (size_t at = 1; at < text.size(); ++at) {
      if (std::isalnum(u8(text[at - 1])) && std::isalnum(u8(text[at]))) inside.push_back(at);
    }
    if (inside.empty()) continue;
    std::vector<size_t> prompts = {inside[any(inside.size())]};
    if (any(4) == 0) prompts.push_back(inside[any(inside.size())]);
    std::ranges::sort(prompts, std::greater());
    for (const size_t at : prompts) text.insert(at, 1, '%');
    return text;
  }
}

// The same text with one blank on each side of a prompt, and one between two.
std::string Spaced(const std::string& glued) {
  std::string spaced;
  for (const char c : glued)
    spaced += c != '%' ? std::string(1, c) : spaced.ends_with("% ") ? "% " : " % ";
  return spaced;
}

struct GluedRun {
  const char* voice;
  size_t sentences;  // random ones, behind the fixed ones
  u32 seed;
};
void PrintTo(const GluedRun& run, std::ostream* out) { *out << run.voice; }

class GluedPrompts : public Prompts, public testing::WithParamInterface<GluedRun> {};

// Sentences with prompts between letters or digits speak as they do with blanks around the
// prompts, PCM and markers: the parts of a divided word or number, and the words and numbers
// behind them, are read as in the spaced text.
TEST_P(GluedPrompts, SpeakAsWithBlanksAroundThem) {
  const auto [voice, count, seed] = GetParam();
  // Before the random ones: a number behind a divided word was read digit by digit.
  std::vector<std::string> texts = {"ab%cd 12", "th%e 1234", "1%234; 56"};
  std::mt19937 random(seed);
  while (texts.size() < 3 + count) texts.push_back(GluedSentence(random));
  Speaker speaker(KX_SAMPLE_DATA);
  ASSERT_OK(speaker.Select(voice));
  const datakit::Bytes db = datakit::WriteApdb(Database(voice, {{.prompts = {UnitPrompt(100)}}}));
  ASSERT_OK(speaker.Load(kAutomatic, std::string(db.begin(), db.end())));
  for (const std::string& glued : texts) {
    const Heard inside = Hear(speaker, glued), with_blanks = Hear(speaker, Spaced(glued));
    EXPECT_TRUE(inside.pcm == with_blanks.pcm) << glued << ": the speech differs";
    EXPECT_TRUE(inside.markers == with_blanks.markers) << glued << ": the markers differ";
  }
}

// The parametric voices are slow to speak: most of the sentences go to the fast one.
INSTANTIATE_TEST_SUITE_P(Sample, GluedPrompts,
                         testing::Values(GluedRun{"Finch", 240, 1}, GluedRun{"Lark", 30, 2},
                                         GluedRun{"Wren", 30, 3}),
                         [](const testing::TestParamInfo<GluedRun>& info) {
                           return std::string(info.param.voice);
                         });

// A damaged prompt is refused as the database is read: one that the text names is left out as a
// missing one is, and its text, when the sentence holds it, is spoken as words. The database's
// other prompts are spoken.
TEST_F(Prompts, ADamagedPromptIsRefusedAndTheRestIsSpoken) {
  ApdbPrompt bad = UnitPrompt(200);
  bad.name = "bad";
  bad.user_norm = bad.system_norm = "ring the bell";
  ApdbPrompt no_orthography = bad;
  no_orthography.system_norm = "";
  ApdbPrompt outside = bad;
  outside.entry_bytes[10] = {0xf0, 0xff};  // the system text's distance
  ApdbPrompt many_words = bad;
  many_words.entry_bytes[18] = {0xff, 0xff};  // the number of words
  ApdbPrompt not_utf8 = bad;
  not_utf8.system_norm = "ring the b\xe9ll";
  ApdbPrompt phonemes_not_utf8 = bad;
  phonemes_not_utf8.words[1].text = "\xe9";
  ApdbPrompt phonemes_outside = bad;
  phonemes_outside.words[1].text_offset = 0xfff0;
  ApdbPrompt nothing_spoken = bad;
  nothing_spoken.entry_bytes[16] = {0xff, 0xff};  // no spoken text
  ApdbPrompt no_words = bad;
  no_words.entry_bytes[18] = {0, 0};
  ApdbPrompt empty_spoken = bad;
  for (datakit::ApdbWord& word : empty_spoken.words) word.text = "";
  ApdbPrompt word_without_phonemes = bad;
  word_without_phonemes.words[1].text = "";
  const std::string escape = PromptEscape("shop::bad");
  const std::string named = "Hi. " + escape + " End.";
  const std::string holding = "Please ring the bell now.";
  const struct {
    const char* damage;
    ApdbPrompt prompt;
  } cases[] = {
      {"empty orthography", no_orthography},
      {"system text outside the pool", outside},
      {"65535 words", many_words},
      {"system text not UTF-8", not_utf8},
      {"phonemes not UTF-8", phonemes_not_utf8},
      {"phonemes outside the pool", phonemes_outside},
      {"no spoken text", nothing_spoken},
      {"no words", no_words},
      {"empty spoken text", empty_spoken},
      {"a word without phonemes", word_without_phonemes},
  };
  for (const auto& [damage, prompt] : cases) {
    SCOPED_TRACE(damage);
    const datakit::Bytes file =
        datakit::WriteApdb(Database("Lark", {{.prompts = {prompt, UnitPrompt(100)}}}));
    Speaker speaker(KX_SAMPLE_DATA);
    ASSERT_OK(speaker.Select("Lark"));
    const Speech spoken = speaker.Speak(holding);
    ASSERT_OK(spoken.result);
    const Speech blank = speaker.Speak("Hi. " + std::string(escape.size(), ' ') + " End.");
    ASSERT_OK(blank.result);
    ASSERT_OK(speaker.Load(kAutomatic, std::string(file.begin(), file.end())));

    speaker.log.Clear();
    const Speech left_out = speaker.Speak(named);
    EXPECT_OK(left_out.result);
    EXPECT_EQ(left_out.pcm, blank.pcm);
    EXPECT_THAT(left_out.MarkersOf(KX_MRK_PROMPT), testing::IsEmpty());
    const LoggedEvent* event = speaker.log.FindEvent(47016);
    EXPECT_NE(event, nullptr);
    if (event != nullptr) {
      EXPECT_EQ(event->Value("prompt"), "shop::bad");
    }

    const Speech words = speaker.Speak(holding);
    EXPECT_OK(words.result);
    EXPECT_EQ(words.pcm, spoken.pcm);
    EXPECT_THAT(words.MarkersOf(KX_MRK_PROMPT), testing::IsEmpty());

    const Speech others = speaker.Speak("Say hello there.");
    EXPECT_OK(others.result);
    EXPECT_EQ(others.MarkersOf(KX_MRK_PROMPT).size(), 1u);
  }
}

}  // namespace
}  // namespace kx::test
