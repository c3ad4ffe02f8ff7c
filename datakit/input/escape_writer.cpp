/*
 * Collects the escape keys of a language and writes them as one RIFF form. Number, Text and Words
 * are shorthands that fill several tables at once: a key row always, and limits, default texts, or
 * word values with a validation pattern as needed. The tables other than the key list are maps, so
 * a later entry for the same marker type or pattern name replaces the earlier one, except that
 * default texts gather their types. Write then puts each table into its own chunk inside ESCD.
 */
#include "datakit/input/escape_writer.h"

namespace kx::datakit {
namespace {

// Only a bookmark's value may begin with a backslash; the matcher itself finds where a value ends.
constexpr char kKeyForm[] = R"(\\\s*(?|((?i)mrk)\s*=\s*((?:\\[\\"]|[^\\])*+))"
                            R"(|(\w+)\s*(?:=\s*([^\\]*)|()))\\)";

// In reverse order, a word comes before those that it begins with.
std::string AnyOf(const EscapeVocabulary::ValueWords& words) {
  // \Q and \E make each word literal. The words char, line, sent and word give
  // \Qword\E|\Qsent\E|\Qline\E|\Qchar\E.
  std::string pattern;
  for (auto word = words.rbegin(); word != words.rend(); ++word)
    pattern += (pattern.empty() ? "\\Q" : "|\\Q") + word->first + "\\E";
  return pattern;
}

void WriteRows(ByteWriter& out, const auto& rows, auto write_row) {
  // The count precedes the rows, in nested lists as well.
  out.U16(rows.size());
  for (const auto& row : rows) write_row(row);
}

}  // namespace

EscapeVocabulary::EscapeVocabulary() {
  Pattern(kEscapeStartPattern, R"(^\e)");
  Pattern(kEscapeKeyFormPattern, kKeyForm);
  Pattern(kEscapeSlashFormPattern, "/([+>^])");
}

EscapeVocabulary& EscapeVocabulary::Number(std::string key, MarkerType type, Limits limits,
                                           std::optional<u32> default_value) {
  // Limits belong to the marker type, not to the key, so two keys of one type share the limits set
  // last.
  ranges_[type] = limits;
  return Key(std::move(key), type, default_value);
}

EscapeVocabulary& EscapeVocabulary::Text(std::string key, MarkerType type,
                                         std::string default_text) {
  // A default text goes into its own table; the key row then holds kEscapeNoDefault.
  if (!default_text.empty()) DefaultText(type, std::move(default_text));
  return Key(std::move(key), type);
}

EscapeVocabulary& EscapeVocabulary::Words(std::string key, MarkerType type, ValueWords words,
                                          std::string default_word) {
  std::optional<u32> default_value;
  // The default has to be one of the words, since at() throws otherwise. The lookup and AnyOf both
  // have to come before words is moved away. For readmode, "sent" gives 1.
  if (!default_word.empty()) default_value = words.at(default_word);
  Validate(type, AnyOf(words), EscapeValueKind::kString);
  return MapWords(type, std::move(words)).Key(std::move(key), type, default_value);
}

EscapeVocabulary& EscapeVocabulary::Key(std::string key, MarkerType type,
                                        std::optional<u32> default_value) {
  keys_.push_back({std::move(key), type, default_value.value_or(kEscapeNoDefault)});
  return *this;
}

EscapeVocabulary& EscapeVocabulary::Validate(MarkerType type, std::string pattern,
                                             EscapeValueKind kind) {
  validations_[type] = {std::move(pattern), kind};
  return *this;
}

EscapeVocabulary& EscapeVocabulary::MapWords(MarkerType type, ValueWords words) {
  words_[type] = std::move(words);
  return *this;
}

EscapeVocabulary& EscapeVocabulary::DefaultText(MarkerType type, std::string text) {
  // One text can serve several types: "normal" in StandardEscapes becomes a single row listing the
  // types of lang, tn and domain.
  default_texts_[std::move(text)].push_back(type);
  return *this;
}

EscapeVocabulary& EscapeVocabulary::Pattern(std::string_view name, std::string source) {
  patterns_[std::string(name)] = std::move(source);
  return *this;
}

Bytes EscapeVocabulary::Write(const RiffOptions& options) const {
  RiffWriter riff("PPTE", options);
  const auto table = [&](std::string_view id, const auto& rows, auto write_row) {
    riff.Chunk(id, [&] { WriteRows(riff, rows, write_row); });
  };
  // Gathers all pattern sources; a table row stores only what Add returns for its pattern.
  PatternArea area;

  riff.BeginChunk("ESCD");
  table("EMAP", keys_, [&](const KeyRow& key) {
    riff.U16(kEscapeKeyKind).StringW(key.name).U16(key.type).U32(key.default_value);
  });
  table("ENRG", ranges_, [&](const auto& row) {
    riff.U16(row.first).U32(row.second.minimum).U32(row.second.maximum);
  });
  table("EVDN", validations_, [&](const auto& row) {
    riff.U16(row.first).U32(area.Add(row.second.pattern)).U16(u16(row.second.kind));
  });
  table("EENU", words_, [&](const auto& row) {
    WriteRows(riff.U16(row.first), row.second,
              [&](const auto& word) { riff.StringW(word.first).U16(word.second); });
  });
  table("ESTR", default_texts_, [&](const auto& row) {
    WriteRows(riff.StringW(row.first), row.second, [&](MarkerType type) { riff.U16(type); });
  });

  // The name rows are built ahead of their chunk because building them still adds patterns, and
  // the chunk begins with the area's final size. EPAT also comes after EVDN, whose patterns share
  // the area.
  ByteWriter names = riff.NewPayload();
  WriteRows(names, patterns_,
            [&](const auto& row) { names.StringW(row.first).U16(0).U32(area.Add(row.second)); });
  riff.Chunk("EPAT",
             [&] { riff.U32(area.size()).U32(0).Append(area.bytes()).Append(names.bytes()); });
  return riff.EndChunk().Finish();
}

// Keys with a default of 1, such as eos and para, are meant to stand alone. The words of toi
// include the three that a vocabulary with Words keys needs.
EscapeVocabulary StandardEscapes() {
  EscapeVocabulary escapes;
  // How it sounds.
  escapes.Number("rate", MARKER_SET_RATE_100, {50, 400}, 100)
      .Number("vol", MARKER_SET_VOLUME_100, {0, 100}, 80)
      .Number("pitch", MARKER_SET_PITCH_100, {50, 200}, 100)
      .Number("wait", MARKER_SET_WAIT_FACTOR, {0, 9}, 1)
      .Number("spell", MARKER_SET_SPELL_PAUSE, {1, 65535}, 300)
      .Text("voice", MARKER_SET_VOICE)
      .Text("emph", MARKER_EMPHASIS)
      .Key("sent_accent", MARKER_PUT_SENTENCE_ACCENT, 1)
      .Key("rst", MARKER_SET_DEFAULT);
  // How the text is read.
  escapes.Text("lang", MARKER_SET_LANG, "normal")
      .Text("tn", MARKER_SET_TN, "normal")
      .Text("domain", MARKER_SET_DOMAIN, "normal")
      .Words("readmode", MARKER_SET_READ_MODE, {{"sent", 1}, {"char", 2}, {"word", 3}, {"line", 4}},
             "sent")
      .Words("toi", MARKER_SET_TYPE_OF_INPUT,
             {{"orth", UTOI_ORTH},
              {"qzp", UTOI_PHON_QZP},
              {"xts", UTOI_PHON_XTS},
              {"ipa", UTOI_PHON_UNICODEIPA},
              {"pyt", UTOI_PHON_PYT},
              {"diacritized", UTOI_ORTH_DIACRITIZED}},
             "orth");
  // How it is divided.
  escapes.Key("eos", MARKER_SENTENCE_BOUNDARY, 1)
      .Key("para", MARKER_PARAGRAPH_BOUNDARY, 1)
      .Key("mw", MARKER_MULTIWORD)
      .Text("nlu", MARKER_NLU)
      .Text("brk", MARKER_BRK)
      .Text("begin", MARKER_BEGIN)
      .Text("end", MARKER_END)
      .Text("new", MARKER_NEW);
  // What is put into it.
  escapes.Number("pause", MARKER_INSERT_PAUSE, {1, 65535}, 200)
      .Text("mrk", MARKER_INSERT_BOOKMARK)
      .Text("audio", MARKER_INSERT_AUDIO)
      .Text("prompt", MARKER_INSERT_PROMPT);
  return escapes;
}

}  // namespace kx::datakit
