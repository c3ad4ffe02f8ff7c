#include "fe/core/lingdb/dump.h"

#include "common/base/numbers.h"
#include "common/text/utf8_convert.h"
#include "fe/core/lingdb/dump_text.h"
#include "fe/core/lingdb/field_table.h"

namespace kx {
namespace {

constexpr size_t kMaxTextLength = 4000;
constexpr size_t kMaxNumbers16 = 32;
constexpr size_t kMaxNumbers32 = 1024;

// How each kind of record is printed; indexed by RecordType.
struct Element {
  const char* name;
  const char* indent;
  const char* field_indent;
};
constexpr Element kElements[] = {{},
                                 {"SentenceRecord", "", "  "},
                                 {"WordRecord", " ", "    "},
                                 {"TokenRecord", " ", "    "},
                                 {"SI_LAYER", "    ", "      "},
                                 {"SI_W_TOKEN", "      ", "        "}};

constexpr MarkerType kBareMarkers[] = {MARKER_UNDEF,
                                       MARKER_WORD,
                                       MARKER_SET_TYPE_OF_INPUT,
                                       MARKER_PUT_SENTENCE_ACCENT,
                                       MARKER_PUT_WORD_STRESS_1,
                                       MARKER_PUT_WORD_STRESS_2,
                                       MARKER_SET_DEFAULT,
                                       MARKER_SET_PARTOFSPEECH,
                                       MARKER_SYNC};
constexpr MarkerType kNumberMarkers[] = {
    MARKER_SENTENCE_BOUNDARY, MARKER_PARAGRAPH_BOUNDARY, MARKER_TERM,
    MARKER_INSERT_PAUSE,      MARKER_SET_PITCH_100,      MARKER_SET_RATE_100,
    MARKER_SET_RATE_WPM,      MARKER_SET_READ_MODE,      MARKER_SET_VOLUME_100,
    MARKER_SET_WAIT_FACTOR,   MARKER_SET_SPELL_PAUSE,    MARKER_MULTIWORD,
    MARKER_PHONEME,           MARKER_PHONEME_QZP,        MARKER_SET_PITCHDYN};
constexpr MarkerType kNamelessStringMarkers[] = {MARKER_INT_HEXA, MARKER_SET_LANG_BIAS,
                                                 MARKER_PROSODY};

bool IsAmong(MarkerType type, std::span<const MarkerType> types) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

const char* MarkerNameInDump(MarkerType type) {
  constexpr std::string_view kPrefix = "MARKER_";
  const bool named = IsStringMarkerType(type)
                         ? !IsAmong(type, kNamelessStringMarkers)
                         : IsAmong(type, kBareMarkers) || IsAmong(type, kNumberMarkers);
  return named ? tts_kx_getMarkerString(type) + kPrefix.size() : "UNKNOWN";
}

// A record of any kind, with the untyped access that the field table needs.
class RawRecord : public AnyRecord {
 public:
  explicit RawRecord(const AnyRecord& record) : AnyRecord(record) {}

  RawRecord Next() const { return RawRecord(Neighbour(&iLingDB::findNextCommonParent)); }
  RecordRange<RawRecord> Children(RecordType type) const {
    return RecordRange(RawRecord(FirstChild(type)));
  }

  template <class T>
  std::span<const T> As(FieldId field) const {
    const Elements stored = Stored(field);
    return {static_cast<const T*>(stored.data), stored.count};
  }
  std::string_view Text(FieldId field) const { return UpToNul(AsText(As<u8>(field))); }
};

class Dumper {
 public:
  Dumper(const Sentence& sentence, DumpStyle style, const Log& log, Heap heap)
      : sentence_(sentence), style_(style), log_(log), value_(heap), converted_(heap) {}

  void PrintRecord(const RawRecord& record, RecordType type);

 private:
  void PrintOrthography(const Word& word, const char* indent);
  void PrintField(const RawRecord& record, const FieldInfo& field, const char* indent);
  void PrintLine(const char* indent, const char* name, const char* value, const char* gap = " ");
  void PrintMarkers(const char* indent, const char* name, std::span<const MarkerT> markers);

  // These answer with `value_`.
  const char* Rendered(std::string_view text);
  const char* RenderedPhonemes(std::string_view phonemes);
  template <class T>
  const char* Rendered(std::span<const T> numbers, size_t limit);

  const Sentence& sentence_;
  DumpStyle style_;
  const Log& log_;
  mrblstring value_;
  mrblstring converted_;
};

void Dumper::PrintRecord(const RawRecord& record, RecordType type) {
  const Element& element = kElements[type];
  log_.OutText(style_.level, "%s<%s>\n", element.indent, element.name);
  if (type == LD_WORD_REC) PrintOrthography(Word(record), element.field_indent);
  for (const FieldInfo& field : tts_kx_LD_FIELDOFFSETSD[type]) {
    if (record.Has(field.id)) PrintField(record, field, element.field_indent);
  }
  for (const RecordType child_type :
       {LD_TOKEN_REC, LD_WORD_REC, LD_SI_LAYER_REC, LD_SI_TOKEN_REC}) {
    if (LD_ChildParentD[child_type] != type) continue;
    for (const RawRecord child : record.Children(child_type)) PrintRecord(child, child_type);
  }
  log_.OutText(style_.level, "%s</%s>\n", element.indent, element.name);
}

void Dumper::PrintOrthography(const Word& word, const char* indent) {
  if (sentence_.Array(LD_SE_TEXT).size() > 1 && word.Has(LD_W_FROMPOS) && word.Has(LD_W_TOPOS)) {
    PrintLine(indent, "LD_W_ORTH", Rendered(word.Orthography()));
  }
}

void Dumper::PrintField(const RawRecord& record, const FieldInfo& field, const char* indent) {
  const auto print = [&](const char* value) { PrintLine(indent, field.name, value); };
  switch (field.form) {
    case FieldForm::kNumber:
      return print(tts_kx_QZ_utoa(record.As<u16>(field.id)[0]).CStr());
    case FieldForm::kFlag:
      return print(record.As<u32>(field.id)[0] != 0 ? "true" : "false");
    case FieldForm::kWordType:
      return print(NameOf(record.As<WordType>(field.id)[0]));
    case FieldForm::kTokenType:
      return print(NameOf(record.As<TokenType>(field.id)[0]));
    case FieldForm::kText:
      return print(Rendered(record.Text(field.id)));
    case FieldForm::kPhonemes:
      return print(RenderedPhonemes(record.Text(field.id)));
    case FieldForm::kNumbers16:
      return print(Rendered(record.As<u16>(field.id), kMaxNumbers16));
    case FieldForm::kNumbers32:
      return PrintLine(indent, field.name, Rendered(record.As<u32>(field.id), kMaxNumbers32), "");
    case FieldForm::kMarkers:
      return PrintMarkers(indent, field.name, record.As<MarkerT>(field.id));
  }
}

void Dumper::PrintLine(const char* indent, const char* name, const char* value, const char* gap) {
  log_.OutText(style_.level, "%s<%s> %s%s</%s>\n", indent, name, value, gap, name);
}

void Dumper::PrintMarkers(const char* indent, const char* name, std::span<const MarkerT> markers) {
  log_.OutText(style_.level, "%s<%s>\n", indent, name);
  for (const MarkerT& marker : markers) {
    const NumberText number = tts_kx_QZ_utoa(marker.value());
    const char* value = nullptr;
    if (IsStringMarkerType(marker.type)) value = Rendered(marker.text());
    if (IsAmong(marker.type, kNumberMarkers)) value = number.CStr();
    const char* type = MarkerNameInDump(marker.type);
    if (value != nullptr) {
      log_.OutText(style_.level, "%s  <MARKER> %u %u %s (%s) %u %u </MARKER>\n", indent,
                   marker.ref_pos, marker.ref_len, type, value, marker.cur_pos, marker.cur_len);
    } else {
      log_.OutText(style_.level, "%s  <MARKER> %u %u %s %u %u </MARKER>\n", indent, marker.ref_pos,
                   marker.ref_len, type, marker.cur_pos, marker.cur_len);
    }
  }
  log_.OutText(style_.level, "%s</%s>\n", indent, name);
}

const char* Dumper::Rendered(std::string_view text) {
  value_.Clear();
  (style_.escaped ? tts_kx_LD_escapeXML(value_, text) : value_.Append(text)).Ignore();
  tts_kx_LD_cutStringAfter(value_, kMaxTextLength);
  return value_.CStr();
}

const char* Dumper::RenderedPhonemes(std::string_view phonemes) {
  converted_.Clear();
  AppendDepesAsUtf8(phonemes, converted_).Ignore();
  return Rendered(converted_);
}

template <class T>
const char* Dumper::Rendered(std::span<const T> numbers, size_t limit) {
  value_.Clear();
  for (const T number : numbers.first(std::min(numbers.size(), limit))) {
    value_.AppendAll({tts_kx_QZ_utoa(number), " "}).Ignore();
  }
  return value_.CStr();
}

}  // namespace

void DumpSentence(const Sentence& sentence, DumpStyle style, const Log& log, Heap heap) {
  Dumper(sentence, style, log, heap).PrintRecord(RawRecord(sentence), LD_SENTENCE_REC);
}

}  // namespace kx
