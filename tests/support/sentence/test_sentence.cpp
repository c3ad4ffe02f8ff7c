/*
 * Turns short specs into the records of a linguistic database, and such records back into strings
 * that a test can compare. Writing settles the sentence text first, joining it from the records if
 * none is given, then stores it with the markers and appends tokens and words, whose spans are
 * found by searching that text. Reading goes through one template for words and tokens, which
 * takes names and element sizes from the field table.
 */
#include "tests/support/sentence/test_sentence.h"

#include "fe/core/lingdb/field_table.h"
#include "fe/core/lingdb/lingdb.h"
#include "tests/support/results.h"

namespace kx::test {
namespace {

// Whether the record owns its text, rather than lying over that of others.
bool OwnsText(const WordSpec& word) { return IsSpokenWordType(word.type); }
bool OwnsText(const TokenSpec& token) { return IsBasicTokenType(token.type); }

// Skips records that lie over others, whose text would otherwise appear twice: a phrase over
// "Hello," and "you." adds nothing, and a blank as gap gives "Hello, you.".
template <class Spec>
std::string JoinTexts(const std::vector<Spec>& specs, std::string_view gap) {
  std::string text;
  for (const Spec& spec : specs) {
    if (OwnsText(spec)) text.append(text.empty() ? "" : gap).append(spec.text);
  }
  return text;
}

// Each search starts behind the last owning record. In "Hello, you." the phrase takes 0 to 11 but
// leaves `owned` alone, so "Hello," is still found at 0 to 6, and "you.", searched from 6, at 7 to
// 11. A word over others must therefore be listed before them.
template <class R, class Spec>
void WriteRecords(const Sentence& sentence, const std::vector<Spec>& specs) {
  std::pair<size_t, size_t> owned;  // the span of the last record that owns its text
  R record;
  for (const Spec& spec : specs) {
    // A token over others can follow the basic token it starts with; one that starts further back
    // needs a given span.
    const bool looks_back = std::is_same_v<R, Token> && !OwnsText(spec);
    const size_t found = sentence.Text().find(spec.text, looks_back ? owned.first : owned.second);
    ASSERT_TRUE(spec.span || found != std::string_view::npos)
        << "not in the sentence: " << spec.text;
    const auto span = spec.span.value_or(std::pair(found, found + spec.text.size()));
    if (OwnsText(spec)) owned = span;
    ASSERT_OK(sentence.Append(record, spec.type, span.first, span.second));
    for (const auto& field : spec.fields) ASSERT_OK(field.write(record));
  }
}

// "LD_W_PHON" gives "PHON" and "WORD_DCT" gives "DCT".
std::string WithoutPrefix(std::string_view name, size_t words) {
  while (words-- > 0) TakeField(name, '_');
  return std::string(name);
}

// The element size decides the reading: 1 is text up to its NUL, 2 is u16, anything else u32.
// Numbers are unsigned, so a 16-bit -1 reads 65535.
std::string DescribeValue(const Sentence& sentence, RecordId record, const FieldInfo& field) {
  void* data = nullptr;
  u16 count = 0;
  EXPECT_OK(sentence.table().readDirectField(sentence.handle(), record, field.id, data, count));
  if (field.element_size == 1) return std::string(UpToNul({static_cast<char*>(data), count}));
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    const u32 number =
        field.element_size == 2 ? static_cast<u16*>(data)[i] : static_cast<u32*>(data)[i];
    text += (i == 0 ? "" : ",") + std::to_string(number);
  }
  return text;
}

template <class R>
std::vector<std::string> Describe(const Sentence& sentence, RecordRange<R> records, RecordType kind,
                                  const std::vector<FieldId>& fields) {
  std::vector<std::string> lines;
  for (const R record : records) {
    std::string line = WithoutPrefix(NameOf(record.Type()), 1);
    line.append("[").append(record.Orthography()).append("]");
    for (const FieldId id : fields) {
      if (!record.Has(id)) continue;
      const FieldInfo& field = tts_kx_LD_FIELDOFFSETSD[kind][id];
      line +=
          " " + WithoutPrefix(field.name, 2) + "=" + DescribeValue(sentence, record.id(), field);
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

void WriteSentence(const Sentence& sentence, const SentenceSpec& spec) {
  std::string text = spec.text;
  if (text.empty()) text = JoinTexts(spec.words, " ");
  if (text.empty()) text = JoinTexts(spec.tokens, "");
  std::vector<MarkerT> markers = spec.markers;
  if (markers.empty() || markers.front().type != MARKER_SYNC) {
    // Lengths count bytes: 11 for "Hello, you.".
    const u32 length = u32(text.size());
    markers.insert(markers.begin(), {.type = MARKER_SYNC, .ref_len = length, .cur_len = length});
  }

  ASSERT_OK(sentence.Clear());
  ASSERT_OK(sentence.Reset());
  // Must precede WriteRecords, which searches this text.
  ASSERT_OK(sentence.Set(LD_SE_TEXT, text));
  ASSERT_OK(sentence.SetArray(LD_SE_MARKERS, markers));
  // Comes before the given fields, so that one of them can replace it.
  ASSERT_OK(sentence.Set(LD_SE_EOS, 0));
  for (const auto& field : spec.fields) ASSERT_OK(field.write(sentence));
  WriteRecords<Token>(sentence, spec.tokens);
  WriteRecords<Word>(sentence, spec.words);
}

std::vector<std::string> DescribeWords(const Sentence& sentence,
                                       const std::vector<FieldId>& fields) {
  return Describe(sentence, sentence.Words(), LD_WORD_REC, fields);
}

std::vector<std::string> DescribeTokens(const Sentence& sentence,
                                        const std::vector<FieldId>& fields) {
  return Describe(sentence, sentence.Tokens(), LD_TOKEN_REC, fields);
}

std::vector<std::string> DescribeMarkers(std::span<const MarkerT> markers) {
  std::vector<std::string> lines;
  for (const MarkerT& marker : markers) {
    std::string line = WithoutPrefix(tts_kx_getMarkerString(marker.type), 1);
    // A string marker keeps its brackets even when empty; a numeric one drops them at 0.
    if (IsStringMarkerType(marker.type)) {
      line.append("(").append(marker.text()).append(")");
    } else if (marker.value() != 0) {
      line += "(" + std::to_string(marker.value()) + ")";
    }
    line += "@" + std::to_string(marker.cur_pos);
    if (marker.cur_len != 0) line += "+" + std::to_string(marker.cur_len);
    lines.push_back(line);
  }
  return lines;
}

const iLingDB& LingdbTable() {
  const ObjectInterface* table = nullptr;
  EXPECT_OK(tts_kx_lingdb_GetInterface(1, table));
  return *InterfaceCast<iLingDB>(table);
}

TestLingdb::TestLingdb(const ResourceBundle& rsrc) {
  EXPECT_OK(object_.Open(&LingdbTable(), kNullHandle, rsrc));
  // Registered with a null handle: a lookup yields the functions, not this open database.
  if (rsrc.objc != nullptr) {
    EXPECT_OK(registration_.Open(rsrc, kLingdbObject, {1, &LingdbTable(), kNullHandle}));
  }
}

}  // namespace kx::test
