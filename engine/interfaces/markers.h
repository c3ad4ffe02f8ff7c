// Markers tie events in the speech to places in the text. They travel beside the text or audio, as
// fixed-size records in a stream of their own.
#pragma once

#include "common/base/types.h"

namespace kx {

enum MarkerType : u32 {
  MARKER_UNDEF = 0,
  MARKER_WORD = 1,
  MARKER_SENTENCE_BOUNDARY = 2,
  MARKER_ESC_SENTENCE_BOUNDARY = 3,
  MARKER_PARAGRAPH_BOUNDARY = 4,
  MARKER_TERM = 5,
  MARKER_SET_TYPE_OF_DOCUMENT = 6,
  MARKER_SET_TYPE_OF_INPUT = 7,  // value: a TypeOfInput
  MARKER_INSERT_PAUSE = 8,       // value: milliseconds
  MARKER_PUT_SENTENCE_ACCENT = 9,
  MARKER_PUT_WORD_STRESS_1 = 10,
  MARKER_PUT_WORD_STRESS_2 = 11,
  MARKER_SET_DOMAIN = 12,
  MARKER_SET_DEFAULT = 13,
  MARKER_SET_PARTOFSPEECH = 14,
  MARKER_SET_PITCH_100 = 16,
  MARKER_SET_RATE_100 = 18,
  MARKER_SET_RATE_WPM = 19,
  MARKER_SET_READ_MODE = 20,
  MARKER_SET_TN = 21,
  MARKER_SET_VOICE = 22,
  MARKER_SET_VOLUME_100 = 24,
  MARKER_SET_WAIT_FACTOR = 25,
  MARKER_INSERT_AUDIO = 26,
  MARKER_INSERT_BOOKMARK = 29,
  MARKER_SET_SPELL_PAUSE = 31,
  MARKER_MULTIWORD = 32,
  MARKER_PHONEME = 33,  // value: a 16-bit phoneme id
  MARKER_SET_PHON = 34,
  MARKER_SET_LANG = 36,
  MARKER_SET_HEXA = 37,
  MARKER_PHONEME_QZP = 38,  // the eight bytes of the argument are the symbol itself
  MARKER_INT_HEXA = 39,
  MARKER_INSERT_PROMPT = 40,
  MARKER_INT_WORD = 41,
  MARKER_SET_LANG_BIAS = 42,  // text: "weight,language"
  MARKER_PROSODY = 50,
  MARKER_NLU = 51,
  MARKER_EMPHASIS = 52,
  MARKER_SET_PITCHDYN = 53,
  MARKER_BRK = 54,
  MARKER_BEGIN = 55,
  MARKER_END = 56,
  MARKER_NEW = 57,
  MARKER_UDCTREF = 998,
  MARKER_REF = 999,     // also what the text parsers turn a deleted marker into
  MARKER_SYNC = 16384,  // opens each batch; a text unit when its reference length is not 0
};

// The value of a MARKER_SET_TYPE_OF_INPUT marker.
enum TypeOfInput : u32 {
  UTOI_UNDEF = 0,
  UTOI_BLANK = 1,
  UTOI_ORTH_NATIVE = 2,
  UTOI_ORTH_LATIN = 3,
  UTOI_ORTH_DIGIT = 4,
  UTOI_ORTH_FW_SYMBOL = 5,
  UTOI_ORTH_HW_SYMBOL = 6,
  UTOI_ORTH_FW_PUNC = 7,
  UTOI_ORTH_HW_PUNC = 8,
  UTOI_ORTH_SPELL = 14,
  UTOI_ORTH = 15,
  UTOI_PHON_PYT = 16,
  UTOI_PHON_QZP = 43,
  UTOI_ORTH_SPELL_ALPHANUMERIC = 44,
  UTOI_ORTH_DIACRITIZED = 60,
  UTOI_PHON_XTS = 70,
  UTOI_PHON_UNICODEIPA = 71,
};

// Whether the argument of a marker of this type is a string; otherwise it is a number.
constexpr bool IsStringMarkerType(MarkerType type) {
  switch (type) {
    case MARKER_SET_TYPE_OF_DOCUMENT:
    case MARKER_SET_DOMAIN:
    case MARKER_SET_TN:
    case MARKER_SET_VOICE:
    case MARKER_INSERT_AUDIO:
    case MARKER_INSERT_BOOKMARK:
    case MARKER_SET_PHON:
    case MARKER_SET_LANG:
    case MARKER_SET_HEXA:
    case MARKER_INT_HEXA:
    case MARKER_INSERT_PROMPT:
    case MARKER_SET_LANG_BIAS:
    case MARKER_PROSODY:
    case MARKER_NLU:
    case MARKER_EMPHASIS:
    case MARKER_BRK:
    case MARKER_BEGIN:
    case MARKER_END:
    case MARKER_NEW:
      return true;
    default:
      return false;
  }
}

// Whether the words on both sides of such a marker must not be joined into one.
constexpr bool SeparatesWords(MarkerType type) {
  switch (type) {
    case MARKER_SET_TYPE_OF_DOCUMENT:
    case MARKER_INSERT_PAUSE:
    case MARKER_SET_DOMAIN:
    case MARKER_INSERT_AUDIO:
    case MARKER_INSERT_BOOKMARK:
    case MARKER_MULTIWORD:
    case MARKER_INSERT_PROMPT:
    case MARKER_NLU:
    case MARKER_BRK:
    case MARKER_BEGIN:
    case MARKER_END:
    case MARKER_NEW:
      return true;
    default:
      return false;
  }
}

struct MarkerName {
  MarkerType type;
  const char* name;
};

#define KX_ROW(type) \
  { type, #type }
// clang-format off
inline constexpr MarkerName MARKER2STRING[] = {
    KX_ROW(MARKER_UNDEF), KX_ROW(MARKER_PHONEME), KX_ROW(MARKER_PHONEME_QZP), KX_ROW(MARKER_WORD),
    KX_ROW(MARKER_MULTIWORD), KX_ROW(MARKER_TERM), KX_ROW(MARKER_SENTENCE_BOUNDARY),
    KX_ROW(MARKER_ESC_SENTENCE_BOUNDARY), KX_ROW(MARKER_PARAGRAPH_BOUNDARY),
    KX_ROW(MARKER_SET_TYPE_OF_DOCUMENT), KX_ROW(MARKER_SET_TYPE_OF_INPUT),
    KX_ROW(MARKER_INSERT_PAUSE), KX_ROW(MARKER_PUT_SENTENCE_ACCENT),
    KX_ROW(MARKER_PUT_WORD_STRESS_1), KX_ROW(MARKER_PUT_WORD_STRESS_2), KX_ROW(MARKER_SET_DOMAIN),
    KX_ROW(MARKER_SET_DEFAULT), KX_ROW(MARKER_SET_PARTOFSPEECH), KX_ROW(MARKER_SET_PITCH_100),
    KX_ROW(MARKER_SET_RATE_100), KX_ROW(MARKER_SET_RATE_WPM), KX_ROW(MARKER_SET_READ_MODE),
    KX_ROW(MARKER_SET_SPELL_PAUSE), KX_ROW(MARKER_SET_TN), KX_ROW(MARKER_SET_VOICE),
    KX_ROW(MARKER_SET_VOLUME_100), KX_ROW(MARKER_SET_WAIT_FACTOR), KX_ROW(MARKER_INSERT_AUDIO),
    KX_ROW(MARKER_INSERT_BOOKMARK), KX_ROW(MARKER_SET_PHON), KX_ROW(MARKER_SET_LANG),
    KX_ROW(MARKER_SET_LANG_BIAS), KX_ROW(MARKER_SET_HEXA), KX_ROW(MARKER_INT_HEXA),
    KX_ROW(MARKER_INSERT_PROMPT), KX_ROW(MARKER_INT_WORD), KX_ROW(MARKER_SYNC), KX_ROW(MARKER_REF),
    KX_ROW(MARKER_UDCTREF), KX_ROW(MARKER_PROSODY), KX_ROW(MARKER_NLU), KX_ROW(MARKER_EMPHASIS),
    KX_ROW(MARKER_SET_PITCHDYN), KX_ROW(MARKER_BRK), KX_ROW(MARKER_BEGIN), KX_ROW(MARKER_END),
    KX_ROW(MARKER_NEW)};
// clang-format on
#undef KX_ROW

// "MARKER_UNDEF" for a code without a name.
constexpr const char* tts_kx_getMarkerString(MarkerType type) {
  for (const MarkerName& row : MARKER2STRING) {
    if (row.type == type) return row.name;
  }
  return MARKER2STRING[0].name;
}

// The eight bytes that a marker carries: a number or a string, as its type says. It converts from
// both, so `.arg = 200` and `.arg = "spell"` work. It never owns the string; a stream or the
// linguistic database makes its own copy of a marker's string when the marker is written to it.
class MarkerArg {
 public:
  constexpr MarkerArg() = default;
  constexpr MarkerArg(u32 value) : bits_(value) {}
  constexpr MarkerArg(int value) : bits_(u32(value)) {}
  MarkerArg(const char* string) : bits_(reinterpret_cast<std::uintptr_t>(string)) {}

  constexpr u32 value() const { return u32(bits_); }
  // May be null.
  const char* string() const { return reinterpret_cast<const char*>(bits_); }

  constexpr u64 bits() const { return bits_; }
  static constexpr MarkerArg FromBits(u64 bits) {
    MarkerArg arg;
    arg.bits_ = bits;
    return arg;
  }

  // The string if `type` carries one, else "". Never null.
  const char* TextFor(MarkerType type) const {
    return IsStringMarkerType(type) && bits_ != 0 ? string() : "";
  }

 private:
  u64 bits_ = 0;
};

// `MarkerT{.type = MARKER_SET_TN, .cur_pos = 4, .arg = "spell"}`
struct MarkerT {
  MarkerType type = MARKER_UNDEF;
  u32 ref_pos = 0;  // the marked bytes of the request's input text
  u32 ref_len = 0;
  u32 cur_pos = 0;  // the place in the data that carries the marker now: bytes, frames or samples
  u32 cur_len = 0;
  u32 unused = 0;
  MarkerArg arg;

  constexpr u32 value() const { return arg.value(); }
  // Both are empty for a type that carries a number.
  const char* CStr() const { return arg.TextFor(type); }
  std::string_view text() const { return CStr(); }

  constexpr bool IsTextUnit() const { return type == MARKER_SYNC && ref_len != 0; }
  // Whether the text from here on has another normalisation type, language or pronunciation.
  constexpr bool StartsRegion() const {
    return type == MARKER_SET_TN || type == MARKER_SET_LANG || type == MARKER_SET_PHON;
  }
};
static_assert(sizeof(MarkerT) == 32 && offsetof(MarkerT, arg) == 24);

// Input text that was taken out of a type-of-input region.
struct RemovedSpan {
  u32 offset;  // from the reference position of the sentence
  u32 length;
};

enum class MarkerOrigin : u32 {
  kText = 0,    // stands for something in the text, or is a sync marker
  kSystem = 1,  // made from a parameter or from another marker
};

enum class PhoneticAlphabet : u32 { kNone = 0, kEngine = 1, kXts = 2, kIpa = 3 };

// The richer record in which the text, sentence and word parsers carry a marker.
struct IntMarkerT {
  MarkerOrigin origin = MarkerOrigin::kText;
  u32 reserved1 = 0;
  RemovedSpan* pieces = nullptr;  // the holder's own: a stream copies only the pointer
  u16 piece_count = 0;
  u16 reserved2 = 0;
  MarkerType type = MARKER_UNDEF;
  u32 ref_pos = 0;
  u32 ref_len = 0;
  u32 cur_pos = 0;
  u32 cur_len = 0;
  MarkerArg arg;
  const char* extension = nullptr;  // the written text that stands for a phonetic region, or null
  PhoneticAlphabet extension_alphabet = PhoneticAlphabet::kNone;
  u32 reserved3 = 0;

  constexpr u32 ref_end() const { return ref_pos + ref_len; }
  constexpr u32 cur_end() const { return cur_pos + cur_len; }
  constexpr u32 value() const { return arg.value(); }
  const char* CStr() const { return arg.TextFor(type); }
  std::string_view text() const { return CStr(); }
};
static_assert(sizeof(IntMarkerT) == 64 && offsetof(IntMarkerT, arg) == 40);

}  // namespace kx
