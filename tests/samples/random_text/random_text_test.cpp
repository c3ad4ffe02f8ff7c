// Random texts of every kind of input, through the whole engine with each sample voice in both
// encodings: each request is spoken whole, and its markers are true to the text. Every word outside
// the escapes has its own word marker, in order, and is spoken; the phonemes of every phonetic
// region are spoken, its written text never; a bookmark or pause is reported where its escape is.
//
// KX_RANDOM_TEXTS sets how many texts each voice and encoding take, KX_RANDOM_SEED the seed of the
// first; a failure names the seed of its text, which with KX_RANDOM_TEXTS=1 and the test's name
// alone reproduces it. KX_RANDOM_TEXTS_DIR names a folder that receives each text as a file, named
// by voice, encoding and seed, to be spoken by another build.
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include <gmock/gmock.h>

#include "samples/data/english/phonemes.h"
#include "tests/support/api/speaker.h"
#include "tests/support/iconv_reference.h"
#include "tests/support/results.h"

namespace kx::test {
namespace {

constexpr char kEsc = '\x1b';
constexpr u32 kInvalidUtf8Event = 1933;

std::string Escape(std::string_view inside) { return kEsc + ("\\" + std::string(inside) + "\\"); }

u32 Setting(const char* name, u32 fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? u32(std::stoul(value)) : fallback;
}

// A stretch of the text, in UTF-8.
struct Piece {
  std::string text;
  bool spoken = false;     // a word that some word marker must hold, and whose phonemes come out
  bool only_utf8 = false;  // bytes that UTF-16 cannot carry
  u32 marker = 0;          // the public type of the marker that an escape must be reported as
  u32 value = 0;           // a bookmark's number
  int region = -1;         // the number of the phonetic region that the word is in
};

// An escape, with the marker that it must be reported as, if any.
Piece EscapePiece(const std::string& inside) {
  Piece piece{Escape(inside)};
  if (inside.starts_with("mrk=") && inside.size() > 4 && inside.find(kEsc) == inside.npos) {
    piece.marker = KX_MRK_BOOKMARK;
    piece.value = u32(std::atoi(inside.c_str() + 4));
  } else if (inside.starts_with("pause=") && inside != "pause=-5") {
    piece.marker = KX_MRK_PAUSE;
  }
  return piece;
}

// Phonemes that must be spoken one after the other, silences aside.
using Phonemes = std::vector<char>;

struct RandomText {
  std::vector<Piece> pieces;
  std::vector<Phonemes> regions;

  std::string Utf8() const {
    std::string text;
    for (const Piece& piece : pieces) text += piece.text;
    return text;
  }
};

Phonemes Codes(std::initializer_list<std::string_view> symbols) {
  Phonemes codes;
  for (const std::string_view symbol : symbols) {
    const auto found = std::ranges::find(samples::kPhonemes, symbol, &samples::Phoneme::symbol);
    codes.push_back(found->code);
  }
  return codes;
}

struct PhoneticWord {
  std::string written;
  Phonemes phonemes;
};

class TextMaker {
 public:
  explicit TextMaker(u32 seed) : random_(seed), invalid_bytes_(Chance(8)) {}

  RandomText Make() {
    const size_t size = Chance(20) ? 500 + random_() % 1000 : 10 + random_() % 200;
    while (Size() < size) AddSomething();
    // What may take the rest of the text with it comes last.
    if (Chance(6)) {
      AddRegion(0, true);
    } else if (Chance(4)) {
      Add(Any(kUnclosed));
    }
    return std::move(text_);
  }

 private:
  size_t Size() const {
    size_t size = 0;
    for (const Piece& piece : text_.pieces) size += piece.text.size();
    return size;
  }
  bool Chance(u32 one_in) { return random_() % one_in == 0; }
  template <class T>
  const T& Any(const std::vector<T>& choice) {
    return choice[random_() % choice.size()];
  }
  void Add(std::string text, bool spoken = false) {
    text_.pieces.push_back({std::move(text), spoken});
  }
  void AddEscape(const std::string& inside) { text_.pieces.push_back(EscapePiece(inside)); }

  void AddSomething() {
    switch (random_() % 12) {
      case 0:
      case 1:
      case 2:
        Add(Any(kWords), true);
        if (Chance(3)) Add(Any(kPunctuation));
        break;
      case 3:
        Add(std::to_string(random_() % (Chance(2) ? 100 : 100000)), true);
        break;
      case 4:
        Add(Any(kPunctuation));
        break;
      case 5: {
        const std::string& setting = Any(kSettings);
        if (setting == "readmode=char") char_mode_ = true;
        AddEscape(setting);
        break;
      }
      case 6:
        Add(Escape(Any(kMalformed)));
        break;
      case 7:
        AddRegion();
        break;
      case 8:
        if (!invalid_bytes_ || Chance(2)) {
          Add(std::string(1, '\0'));
        } else {
          text_.pieces.push_back({Any(kInvalid), false, true});
        }
        break;
      case 9:
        if (Chance(4)) Add(LongToken(), true);
        break;
      case 10:
        if (Chance(3)) AddManyMarkers();
        break;
      case 11:
        AddVoiceSwitch();
        break;
      default:
        break;
    }
    Add(Any(kBlanks));
  }

  std::string LongToken() {
    std::string token;
    const std::string unit = Any(std::vector<std::string>{"x.", "7", "ab", "é"});
    for (size_t count = 100 + random_() % (Chance(4) ? 1500 : 200); count > 0; --count)
      token += unit;
    return token;
  }

  // As many as fill the window of markers in blank text, or nearly so.
  void AddManyMarkers() {
    for (size_t count = 190 + random_() % 30; count > 0; --count)
      AddEscape("mrk=" + std::to_string(count));
  }

  // To any voice, often right behind a phonetic region that is still open, or one that the text
  // starts with; with another switch later, the text comes back to its first voice or goes on to a
  // third. The region goes on in the next voice until it is closed.
  void AddVoiceSwitch() {
    const bool in_region = Chance(2);
    if (in_region) AddRegion(0, true);
    AddEscape("voice=" + Any(kVoices));
    if (in_region) Add(" " + Escape("toi=orth"));
  }

  // A region in the slash form or in a key form, opened behind one of type `open` that is still
  // open, if any.
  void AddRegion(u32 open = 0, bool left_open = false) {
    const size_t kind = random_() % 4;
    static const std::vector<PhoneticWord>* const kAlphabets[] = {&kEngineWords, &kEngineWords,
                                                                  &kXtsWords, &kIpaWords};
    static const char* const kKeys[] = {nullptr, "qzp", "xts", "ipa"};
    // The types of input of the engine's phonemes, of XTS and of IPA.
    static const u32 kTypes[] = {43, 43, 70, 71};
    const std::vector<PhoneticWord>& words = *kAlphabets[kind];
    const std::string written = kind > 0 && Chance(3) ? ":" + Any(kWrittenTexts) : "";
    const int region = regions_++;
    // The same type again would close the open region; with a written text it opens its own.
    if (open == kTypes[kind] && written.empty()) Add(Escape("toi=orth") + " ");
    Add(kind == 0 ? kEsc + std::string("/+") : Escape(std::string("toi=") + kKeys[kind] + written));
    if (Chance(3)) Add(" ");
    const size_t count = 1 + random_() % 3;
    // The next region may follow the last word without a blank.
    const bool touching = !left_open && Chance(8);
    for (size_t left = count; left > 0; --left) {
      const PhoneticWord& word = Any(words);
      text_.pieces.push_back({word.written, false, false, 0, 0, char_mode_ ? -1 : region});
      if (!char_mode_) text_.regions.push_back(word.phonemes);
      if (left == 1 && touching) break;
      // What a region may hold: escapes that mark nothing, cuts, and bookmarks.
      if (Chance(3)) {
        Add(" ");
        AddEscape(Any(kInsideRegion));
      }
      Add(Chance(2) ? " " : "  ");
    }
    if (left_open) return;  // it ends with the request, or its caller closes it
    // Closed, or followed at once by another, with or without being closed first.
    if (!touching && !Chance(4))
      return Add(kind == 0 ? kEsc + std::string("/+") : Escape("toi=orth"));
    // A region may open right where the last one was closed, with or without a blank between.
    const bool closed = Chance(2);
    if (closed) Add(Escape("toi=orth") + (!touching && Chance(2) ? " " : ""));
    AddRegion(closed ? 0 : kTypes[kind]);
  }

  std::mt19937 random_;
  bool invalid_bytes_;  // then the request may be refused
  RandomText text_;
  bool char_mode_ = false;
  int regions_ = 0;

  const std::vector<std::string> kWords{"fish",     "Dr.", "$12",   "naïve", "don't", "café",
                                        "e-mail",   "50%", "Hello", "world", "I",     "3rd",
                                        "1,234.50", "a",   "Smith", "May",   "ÅÄÖ"};
  // Neither these nor a symbol need be spoken on their own.
  const std::vector<std::string> kPunctuation{",", ".", "?",  "!", "...", ";", ":", "—",
                                              "(", ")", "\"", "'", "-",   "/", "😀"};
  const std::vector<std::string> kBlanks{" ", " ", " ", "  ", "\n", "\t", "\n\n", " \u00a0"};
  const std::vector<std::string> kSettings{
      "rate=150",   "rate=70",       "pitch=120",     "vol=60",        "wait=5",        "wait=1",
      "pause=50",   "mrk=7",         "mrk=name",      "eos",           "eos=0",         "eos=1",
      "para",       "readmode=sent", "readmode=word", "readmode=char", "readmode=line", "tn=spell",
      "tn=normal",  "spell=50",      "domain=normal", "domain=news",   "lang=normal",   "rst",
      "voice=Lark", "voice=Finch",   "voice=Wren",    "toi=orth",      "voice",         "mrk",
      "mrk=",       "emph",          "nlu",           "mw=x",          "audio",         "prompt",
      "end=x",      "new=y:z",       "new=y",         "begin=w",       "brk=v"};
  const std::vector<std::string> kVoices{"Lark", "Finch", "Wren"};
  // Words that the texts hold nowhere else, so that their phonemes show when they are spoken.
  const std::vector<std::string> kWrittenTexts{"candle", "lemon", "candle lemon"};
  const std::vector<std::string> kMalformed{
      "rate=",      "rate=abc",
      "frob",       "pause=-5",
      "vol=999",    "toi=zzz",
      "readmode=7", "",
      "rate=50=60", "mrk=" + std::string(1, kEsc) + "\\rate=50",
      "eos=eos",    "toi=ipa:",
      "toi=qzp:",   "wait=99999999999"};
  const std::vector<std::string> kInsideRegion{
      "voice", "mrk", "mrk=",          "emph",          "nlu",   "mw=x",     "frob",
      "mrk=3", "eos", "readmode=sent", "domain=normal", "end=x", "tn=normal"};
  const std::vector<std::string> kUnclosed{
      kEsc + std::string("\\rate=120"), kEsc + std::string("\\toi=ipa:two"), std::string(1, kEsc),
      kEsc + std::string("\\"), kEsc + std::string("/")};
  const std::vector<std::string> kInvalid{"\xff", "\xc3", "\xe2\x82", "\xed\xa0\x80", "\xc0\xaf"};
  const std::vector<PhoneticWord> kEngineWords{{"dAg", Codes({"d", "A", "g"})},
                                               {"'ha&I", Codes({"h", "a&I"})},
                                               {"h$.'lo&U", Codes({"h", "$", "l", "o&U"})},
                                               {"k@t", Codes({"k", "@", "t"})}};
  const std::vector<PhoneticWord> kXtsWords{{"k@t", Codes({"k", "@", "t"})},
                                            {"h$.'lo&U", Codes({"h", "$", "l", "o&U"})}};
  const std::vector<PhoneticWord> kIpaWords{{"kæt", Codes({"k", "@", "t"})},
                                            {"dɑg", Codes({"d", "A", "g"})},
                                            {"həˈloʊ", Codes({"h", "$", "l", "o&U"})}};
};

// The text in the encoding of the request, and where each piece of it starts there.
struct Encoded {
  std::string bytes;
  std::vector<size_t> starts;    // one more than the pieces: the end
  std::vector<bool> boundaries;  // at each byte offset, whether a character starts there
};

Encoded Encode(const RandomText& text, bool utf16) {
  Encoded encoded;
  for (const Piece& piece : text.pieces) {
    encoded.starts.push_back(encoded.bytes.size());
    if (!utf16) {
      encoded.bytes += piece.text;
    } else if (!piece.only_utf8) {
      encoded.bytes += Iconv<char>("UTF-16LE", "UTF-8", piece.text);
    }
  }
  encoded.starts.push_back(encoded.bytes.size());
  const std::string& bytes = encoded.bytes;
  encoded.boundaries.assign(bytes.size() + 1, false);
  for (size_t at = 0; at < bytes.size();) {
    encoded.boundaries[at] = true;
    size_t length = 1;
    if (utf16) {
      const u32 unit = u8(bytes[at]) | u32(u8(bytes[at + 1])) << 8;
      length = unit >= 0xd800 && unit < 0xdc00 ? 4 : 2;
    } else {
      // A byte that does not begin a whole character stands for itself.
      const u8 lead = u8(bytes[at]);
      const size_t wanted = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 1;
      size_t whole = 1;
      while (whole < wanted && at + whole < bytes.size() && (u8(bytes[at + whole]) & 0xc0) == 0x80)
        ++whole;
      length = whole == wanted ? wanted : 1;
    }
    at += length;
  }
  encoded.boundaries.back() = true;
  return encoded;
}

// The phonemes of a request, silences aside.
std::string SpokenPhonemes(const Speech& speech) {
  std::string spoken;
  for (const SpokenMarker& phoneme : speech.MarkersOf(KX_MRK_PHONEME)) {
    if (char(phoneme.value) != samples::kSilence) spoken += char(phoneme.value);
  }
  return spoken;
}

// What must not be heard: the phonemes of the written texts of regions.
using Unheard = std::vector<std::pair<std::string, std::string>>;

// What is wrong with the markers of a request, or nothing.
std::string FaultsOf(const RandomText& text, const Encoded& encoded, const Speech& speech,
                     const Unheard& unheard) {
  std::ostringstream faults;
  const std::string& bytes = encoded.bytes;
  const std::vector<SpokenMarker> words = speech.MarkersOf(KX_MRK_WORD);
  u32 last = 0;
  for (const SpokenMarker& word : words) {
    const u64 end = u64{word.source_position} + word.source_length;
    if (end > bytes.size()) {
      faults << "a word at " << word.source_position << "+" << word.source_length
             << " ends behind the text\n";
      continue;
    }
    const std::string cut = bytes.substr(word.source_position, word.source_length);
    if (word.source_length == 0) faults << "an empty word at " << word.source_position << "\n";
    if (!encoded.boundaries[word.source_position] || !encoded.boundaries[end])
      faults << "the word '" << cut << "' is cut inside a character\n";
    if (word.source_position < last) faults << "the word '" << cut << "' is out of order\n";
    last = word.source_position;
  }
  for (const u32 type : {KX_MRK_BOOKMARK, KX_MRK_WAITFACTOR, KX_MRK_PAUSE}) {
    for (const SpokenMarker& marker : speech.MarkersOf(type)) {
      const u64 end = u64{marker.source_position} + marker.source_length;
      if (end > bytes.size() || !encoded.boundaries[marker.source_position] ||
          !encoded.boundaries[end])
        faults << "a marker of type " << type << " at " << marker.source_position << "+"
               << marker.source_length << " is not on the text's characters\n";
    }
  }
  // A bookmark or a pause is reported where its escape stands, once.
  for (const u32 type : {KX_MRK_BOOKMARK, KX_MRK_PAUSE}) {
    std::vector<size_t> reported(text.pieces.size(), 0);
    for (const SpokenMarker& marker : speech.MarkersOf(type)) {
      size_t piece = 0;
      while (piece < text.pieces.size() &&
             !(text.pieces[piece].marker == type &&
               encoded.starts[piece] == marker.source_position &&
               encoded.starts[piece + 1] - encoded.starts[piece] == marker.source_length &&
               (type != KX_MRK_BOOKMARK || text.pieces[piece].value == marker.value)))
        ++piece;
      if (piece == text.pieces.size()) {
        faults << "a marker of type " << type << " at " << marker.source_position << "+"
               << marker.source_length << " is not where an escape of it is\n";
      } else if (++reported[piece] == 2) {
        faults << "the escape '" << text.pieces[piece].text.substr(1) << "' is reported twice\n";
      }
    }
  }
  // Each word of the text, and each phonetic region, has a marker of its own; the phonemes of a
  // word follow its marker.
  size_t last_index = 0;
  std::set<int> regions;
  for (size_t piece = 0; piece < text.pieces.size(); ++piece) {
    const int region = text.pieces[piece].region;
    const bool starts_region = region >= 0 && regions.insert(region).second;
    if (region >= 0 && !starts_region) continue;
    if (!text.pieces[piece].spoken && !starts_region) continue;
    const size_t start = encoded.starts[piece];
    const auto holds = [&](const SpokenMarker& word) {
      return word.source_position <= start && start < word.source_position + word.source_length;
    };
    const auto marker = std::find_if(
        speech.markers.begin(), speech.markers.end(),
        [&](const SpokenMarker& word) { return word.type == KX_MRK_WORD && holds(word); });
    if (marker == speech.markers.end()) {
      faults << "the word '" << text.pieces[piece].text << "' has no marker\n";
      continue;
    }
    const size_t index = marker - speech.markers.begin();
    if (index < last_index) faults << "the word '" << text.pieces[piece].text << "' comes early\n";
    last_index = index;
    for (size_t other = piece + 1; region >= 0 && other < text.pieces.size(); ++other) {
      const int other_region = text.pieces[other].region;
      if ((text.pieces[other].spoken || (other_region >= 0 && other_region != region)) &&
          encoded.starts[other] < u64{marker->source_position} + marker->source_length)
        faults << "the word '" << text.pieces[piece].text << "' shares its marker\n";
    }
    if (!text.pieces[piece].spoken) continue;
    const auto next = std::find_if(marker + 1, speech.markers.end(),
                                   [](const SpokenMarker& m) { return m.type == KX_MRK_WORD; });
    const bool heard = std::any_of(marker + 1, next, [](const SpokenMarker& m) {
      return m.type == KX_MRK_PHONEME && char(m.value) != samples::kSilence;
    });
    if (!heard) faults << "the word '" << text.pieces[piece].text << "' is not spoken\n";
  }
  const std::string spoken = SpokenPhonemes(speech);
  size_t heard = 0;
  for (const Phonemes& region : text.regions) {
    const size_t found = spoken.find(std::string(region.begin(), region.end()), heard);
    if (found == std::string::npos) {
      faults << "the phonemes '" << std::string(region.begin(), region.end())
             << "' are not spoken as such, behind " << heard << " of '" << spoken << "'\n";
      break;
    }
    heard = found + region.size();
  }
  for (const auto& [written, phonemes] : unheard) {
    if (spoken.find(phonemes) != std::string::npos)
      faults << "the written text '" << written << "' is spoken\n";
  }
  return faults.str();
}

// The phonemes of the written texts of regions, as the voice speaks them.
Unheard UnheardOf(Speaker& speaker) {
  Unheard unheard;
  for (const char* written : {"candle", "lemon"}) {
    const Speech speech = speaker.Speak(written);
    EXPECT_OK(speech.result);
    unheard.emplace_back(written, SpokenPhonemes(speech));
    EXPECT_GE(unheard.back().second.size(), 4u) << written;
  }
  return unheard;
}

// A text with its bytes spelled out where they are not printable.
std::string Shown(const std::string& text) {
  std::ostringstream shown;
  for (const char c : text) {
    if (c == kEsc) {
      shown << "ESC";
    } else if (u8(c) < 0x20 && c != '\n') {
      shown << "<" << int(c) << ">";
    } else {
      shown << c;
    }
  }
  return shown.str();
}

struct Request {
  const char* voice;
  bool utf16;
  u32 stream;  // of texts: each request takes texts of its own
};
constexpr u32 kStreams = 8;

class RandomTexts : public testing::TestWithParam<Request> {};

TEST_P(RandomTexts, AreSpokenWholeWithTrueMarkers) {
  const char* const voice = GetParam().voice;
  const bool utf16 = GetParam().utf16;
  const u32 count = Setting("KX_RANDOM_TEXTS", 50);
  const u32 first_seed = Setting("KX_RANDOM_SEED", 1);
  Speaker speaker(KX_SAMPLE_DATA);
  ASSERT_OK(speaker.Select(voice));
  const Unheard unheard = UnheardOf(speaker);
  const auto select = [&] {
    ASSERT_OK(speaker.Select(voice));
    ASSERT_OK(speaker.Set({Param(KX_PARAM_TYPE_OF_CHAR, utf16 ? KX_CHAR_UTF16 : KX_CHAR_UTF8)}));
  };
  select();
  size_t failures = 0;
  for (u32 seed = first_seed; seed < first_seed + count && failures < 5; ++seed) {
    const RandomText text = TextMaker(seed * kStreams + GetParam().stream).Make();
    const Encoded encoded = Encode(text, utf16);
    if (const char* folder = std::getenv("KX_RANDOM_TEXTS_DIR")) {
      std::ofstream(std::string(folder) + "/" + voice + (utf16 ? "-utf16-" : "-utf8-") +
                    std::to_string(seed) + ".txt")
          << encoded.bytes;
    }
    const Speech speech = speaker.Speak(encoded.bytes);
    std::ostringstream failed;
    failed << "the request failed with 0x" << std::hex << speech.result.value() << "\n";
    std::string faults =
        speech.result.ok() ? FaultsOf(text, encoded, speech, unheard) : failed.str();
    // Bytes that are not UTF-8 are refused with their event.
    if (speech.result.failed() && speaker.log.HasEvent(kInvalidUtf8Event) && !utf16 &&
        std::ranges::any_of(text.pieces, &Piece::only_utf8))
      faults.clear();
    speaker.log.Clear();
    if (!faults.empty()) {
      ++failures;
      ADD_FAILURE() << "seed " << seed << ": " << faults << "in: " << Shown(text.Utf8());
    }
    // A voice escape leaves its voice selected.
    select();
  }
}

// Texts made by hand, with ESC written as "~": pieces of the text, the words among them that are
// spoken, and the phonetic words that are spoken as written.
// A piece that is one escape is reported where it stands; each of the phonetic words among the
// pieces is a region of its own, with its own word marker.
struct Mixed {
  std::vector<std::string> pieces;
  std::vector<size_t> spoken;
  std::vector<Phonemes> regions;
  std::vector<size_t> phonetic = {};
};

RandomText FromMixed(const Mixed& mixed) {
  RandomText text;
  for (size_t index = 0; index < mixed.pieces.size(); ++index) {
    std::string piece = mixed.pieces[index];
    const bool escape =
        piece.starts_with("~\\") && piece.ends_with('\\') && std::ranges::count(piece, '\\') == 2;
    std::replace(piece.begin(), piece.end(), '~', kEsc);
    text.pieces.push_back(escape ? EscapePiece(piece.substr(2, piece.size() - 3)) : Piece{piece});
    text.pieces.back().spoken = std::ranges::count(mixed.spoken, index) > 0;
    const auto phonetic = std::ranges::find(mixed.phonetic, index);
    if (phonetic != mixed.phonetic.end())
      text.pieces.back().region = int(phonetic - mixed.phonetic.begin());
  }
  text.regions = mixed.regions;
  return text;
}

TEST(MixedText, EveryWordIsSpokenWithItsMarker) {
  const Phonemes cat = Codes({"k", "@", "t"});
  const Phonemes dog = Codes({"d", "A", "g"});
  const Phonemes hello = Codes({"h", "$", "l", "o&U"});
  std::vector<Mixed> cases = {
      // Settings that stand alone in word mode, before a phonetic region.
      {{R"(~\readmode=word\ )", "ab", R"( ~\rate=120\ ~/+dAg)", " more words here."}, {1}, {dog}},
      {{R"(~\readmode=word\ )", "ab", R"( ~\vol=70\ ~/+dAg~/+ )", "more"}, {1, 3}, {dog}},
      // A region in IPA opened again at once behind a cut.
      {{"fish", R"( ~\toi=ipa\kæt ~\readmode=sent\~\toi=orth\~\toi=ipa\kæt ~\toi=orth\ )", "fish."},
       {0, 2},
       {cat, cat}},
      {{"fish", R"( ~\toi=ipa\kæt ~\domain=normal\~\toi=xts\k@t ~\toi=orth\ )", "fish."},
       {0, 2},
       {cat, cat}},
      // Escapes that mark nothing inside a region in IPA.
      {{"Fish", R"( ~\toi=ipa\kæt ~\voice\ dɑg həˈloʊ ~\frob\ kæt ~\toi=orth\ )", "fish."},
       {0, 2},
       {cat, dog, hello, cat}},
      // Regions side by side, one of which comes to nothing.
      {{"One", R"( ~\toi=ipa:two\q ~\toi=xts:x\ k@t ~\toi=orth\ )", "fish."}, {0, 2}, {cat}},
      {{"One", R"( ~\toi=ipa\q ~\toi=xts\ k@t ~\toi=orth\ )", "fish."}, {0, 2}, {cat}},
      // The engine's phonemes behind a region in another alphabet.
      {{"fish", R"( ~\toi=ipa:naïve\dɑg ~\toi=qzp\h$.'lo&U ~\toi=orth\ )", "fish"},
       {0, 2},
       {dog, hello}},
      {{R"(~\toi=xts\ k@t ~/+ h$.'lo&U ~/+ )", "café"}, {1}, {cat, hello}},
      // A region opened where the last one was closed, with no blank between.
      {{"fish", R"( ~/+ dAg ~\toi=orth\~/+ 'ha&I ~\toi=orth\ )", "more."},
       {0, 2},
       {dog, Codes({"h", "a&I"})}},
      {{"One ", R"(~\wait=5\)", " ", "two."}, {0, 3}, {}},
      // A region that the text starts with, open at a voice switch to each voice.
      {{R"(~/+dAg ~\voice=Finch\ ~\toi=orth\ )", "fish."}, {1}, {dog}},
      {{R"(~/+dAg ~\voice=Lark\ ~\toi=orth\ )", "fish."}, {1}, {dog}},
      {{R"(~\toi=ipa\kæt ~\voice=Wren\ ~\toi=orth\ )", "fish."}, {1}, {cat}},
      // Written texts name the regions; they are not spoken.
      {{R"(~\readmode=word\)", "fish", R"( ~/+dAg ~\toi=xts:candle\k@t ~\toi=orth\ )", "river."},
       {1, 3},
       {dog, cat}},
      {{"paper", "\n~\\toi=ipa:lemon\\fɪʃ ~\\tn=normal\\ ~\\toi=orth\\ ", "fish."},
       {0, 2},
       {Codes({"f", "I", "S"})}},
      // Bookmarks and pauses are reported where their escapes are, once.
      {{"fish", " ", R"(~\mrk=3\)", " ", R"(~\end=x\)", " ", "two."}, {0, 6}, {}},
      {{"fish", " ", R"(~\pause=40\)", " ", R"(~\new=y:z\)", " ", "two."}, {0, 6}, {}},
      {{"One,", " ", R"(~\pause=300\)", " ", "two."}, {0, 4}, {}},
      {{R"(~\pause=300\)", " ", "two."}, {2}, {}},
      // Regions side by side without blanks are words of their own.
      {{"fish ~/+", "dAg", "~/+~/+", "k@t", "~/+ ", "fish."}, {0, 5}, {dog, cat}, {1, 3}},
      {{"fish ~\\toi=ipa\\", "kæt", "~\\toi=xts\\", "k@t", "~\\toi=orth\\ ", "fish."},
       {0, 5},
       {cat, cat},
       {1, 3}},
  };
  // A region with a written text behind as many bookmarks as blank text may hold.
  Mixed crowded{{"fish.", " "}, {0}, {cat}};
  for (int count = 199; count > 0; --count)
    crowded.pieces.push_back("~\\mrk=" + std::to_string(count) + "\\");
  crowded.pieces.insert(crowded.pieces.end(), {R"( ~\toi=qzp:candle\k@t ~\toi=orth\ )", "two."});
  crowded.spoken.push_back(crowded.pieces.size() - 1);
  cases.push_back(crowded);
  Speaker speaker(KX_SAMPLE_DATA);
  for (const char* voice : {"Lark", "Finch", "Wren"}) {
    ASSERT_OK(speaker.Select(voice));
    const Unheard unheard = UnheardOf(speaker);
    for (const bool utf16 : {false, true}) {
      for (const Mixed& mixed : cases) {
        // A voice escape leaves its voice selected.
        ASSERT_OK(speaker.Select(voice));
        ASSERT_OK(
            speaker.Set({Param(KX_PARAM_TYPE_OF_CHAR, utf16 ? KX_CHAR_UTF16 : KX_CHAR_UTF8)}));
        const RandomText text = FromMixed(mixed);
        const Encoded encoded = Encode(text, utf16);
        const Speech speech = speaker.Speak(encoded.bytes);
        EXPECT_OK(speech.result) << voice << ": " << Shown(text.Utf8());
        if (speech.result.ok()) {
          EXPECT_EQ(FaultsOf(text, encoded, speech, unheard), "")
              << voice << (utf16 ? " in UTF-16: " : ": ") << Shown(text.Utf8());
        }
      }
    }
  }
}

// Behind a long token, the streams of a request can end at a voice switch after more than a read's
// worth of text was taken; what remains before the switch is still spoken.
TEST(MixedText, TextBeforeAVoiceSwitchSurvivesALongTokenAhead) {
  Speaker speaker(KX_SAMPLE_DATA);
  ASSERT_OK(speaker.Select("Lark"));
  const std::string tail = "\tfish? ~\\mrk=124\\ \r\n\n)\n\tquietly\" ~\\voice=Finch\\ seven";
  std::string text = std::string(2260, 'x') + tail;
  std::replace(text.begin(), text.end(), '~', kEsc);
  const Speech speech = speaker.Speak(text);
  ASSERT_OK(speech.result);
  std::vector<std::string> words;
  for (const SpokenMarker& word : speech.MarkersOf(KX_MRK_WORD))
    words.push_back(text.substr(word.source_position, word.source_length));
  EXPECT_THAT(words, testing::IsSupersetOf({")", "quietly\"", "seven"}));
}

// Punctuation that touches a phonetic region is part of its word, as it is of any other word; a
// region beside another is still a word of its own.
TEST(MixedText, PunctuationTouchingARegionIsPartOfItsWord) {
  Speaker speaker(KX_SAMPLE_DATA);
  ASSERT_OK(speaker.Select("Lark"));
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"(~/+dAg~/+), fish.", {"(~/+dAg~/+),", "fish."}},
      {"\"~\\toi=ipa\\kæt~\\toi=orth\\\". fish", {"\"~\\toi=ipa\\kæt~\\toi=orth\\\".", "fish"}},
      {"fish ~/+dAg~/+,~/+k@t~/+ fish.", {"fish", "dAg~/+,", "k@t", "fish."}},
      {"fish~/+dAg~/+(fish).", {"fish", "dAg", "(fish)."}}};
  for (auto [text, expected] : cases) {
    std::replace(text.begin(), text.end(), '~', kEsc);
    const Speech speech = speaker.Speak(text);
    ASSERT_OK(speech.result);
    std::vector<std::string> words;
    for (const SpokenMarker& word : speech.MarkersOf(KX_MRK_WORD)) {
      std::string cut = text.substr(word.source_position, word.source_length);
      std::replace(cut.begin(), cut.end(), kEsc, '~');
      words.push_back(cut);
    }
    EXPECT_EQ(words, expected) << Shown(text);
  }
}

// However many blanks stand before it, a token that nothing breaks is cut at the same characters.
TEST(MixedText, ALongTokenIsCutAtTheSameCharactersWhereverItStands) {
  Speaker speaker(KX_SAMPLE_DATA);
  ASSERT_OK(speaker.Select("Lark"));
  std::string token;
  for (int i = 0; i < 800; ++i) token += "x.";
  std::vector<std::vector<u32>> cuts;
  for (const size_t blanks : {0, 42}) {
    const Speech speech = speaker.Speak(std::string(blanks, ' ') + token);
    ASSERT_OK(speech.result);
    cuts.emplace_back();
    for (const SpokenMarker& word : speech.MarkersOf(KX_MRK_WORD))
      cuts.back().push_back(word.source_position - u32(blanks));
  }
  EXPECT_GT(cuts[0].size(), 1u);
  EXPECT_EQ(cuts[0], cuts[1]);
}

INSTANTIATE_TEST_SUITE_P(Sample, RandomTexts,
                         testing::Values(Request{"Lark", false, 0}, Request{"Finch", true, 1},
                                         Request{"Wren", false, 2}, Request{"Lark", true, 3},
                                         Request{"Finch", false, 4}, Request{"Wren", true, 5}),
                         [](const auto& request) {
                           return std::string(request.param.voice) +
                                  (request.param.utf16 ? "Utf16" : "Utf8");
                         });

}  // namespace
}  // namespace kx::test
