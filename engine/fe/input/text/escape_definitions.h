// The vocabulary of escape sequences, which is language data: the chunk "ESCD" of the text parser's
// file. It says which marker each key stands for, and what values it takes.
#pragma once

#include <optional>

#include "common/datafiles/riff_reader.h"
#include "common/regex/regex.h"
#include "fe/input/text/escape_format.h"

namespace kx {

// The result codes of the escape layer carry no module id; its log lines and events do.
inline constexpr ModuleInfo kEscapeCodes{"PP", "5.0", 0};
inline constexpr ModuleInfo kEscapeLogModule{"PP", "5.0", 211};

class EscapeDefinitions {
 public:
  struct Key {
    mrblstring name;
    MarkerType type;
    std::optional<u32> default_value;
  };
  struct Range {
    MarkerType type;
    u32 minimum;
    u32 maximum;
  };
  struct Validation {
    MarkerType type;
    u32 pattern_offset;
    EscapeValueKind kind;
    RegexPattern pattern;
  };

  // A pattern that the data lack is empty.
  struct Patterns {
    RegexPattern start;       // where a sequence begins
    RegexPattern key_form;    // group 1 is the key, group 2 or else 3 the value
    RegexPattern slash_form;  // group 1 is the character that names the type of input
  };

  EscapeDefinitions(Heap heap, RegexInstance& regex) : heap_(heap), regex_(regex) {}

  // Reads the open chunk, unless definitions are loaded already. After a failure none are.
  ErrorCode Load(mrblriff_reader& riff);
  void Free();
  bool loaded() const { return loaded_; }

  const Patterns& patterns() const { return patterns_; }
  // Each gives the first row that fits, or null.
  const Key* FindKey(std::string_view name) const;
  const Range* FindRange(MarkerType type) const;
  const Validation* FindValidation(MarkerType type) const;

  std::optional<u32> DefaultValue(MarkerType type) const;
  std::optional<std::string_view> DefaultString(MarkerType type) const;

  // Value words are names for numbers.
  bool HasValueWords() const { return !word_lists_.empty(); }
  bool HasValueWords(MarkerType type) const;
  std::optional<u32> NumberOfWord(MarkerType type, std::string_view word) const;

 private:
  struct Word {
    mrblstring text;
    u16 number;
  };
  struct WordList {
    MarkerType type;
    Vector<Word> words;
  };
  struct DefaultText {
    mrblstring text;
    Vector<MarkerType> types;
  };
  using RowReader = ErrorCode (EscapeDefinitions::*)(const mrblriff_reader&, ByteReader&);

  ErrorCode ReadChunks(mrblriff_reader& riff);
  ErrorCode ReadTable(mrblriff_reader& riff, RowReader read_row);
  ErrorCode ReadKey(const mrblriff_reader& riff, ByteReader& in);
  ErrorCode ReadRange(const mrblriff_reader& riff, ByteReader& in);
  ErrorCode ReadValidation(const mrblriff_reader& riff, ByteReader& in);
  ErrorCode ReadWordList(const mrblriff_reader& riff, ByteReader& in);
  ErrorCode ReadDefaultText(const mrblriff_reader& riff, ByteReader& in);
  ErrorCode ReadPatterns(mrblriff_reader& riff, Vector<u8>& area);
  RegexPattern* PatternNamed(std::string_view name);

  Heap heap_;
  RegexInstance& regex_;
  bool loaded_ = false;
  Patterns patterns_;
  Vector<Key> keys_{heap_};
  Vector<Range> ranges_{heap_};
  Vector<Validation> validations_{heap_};
  Vector<WordList> word_lists_{heap_};
  Vector<DefaultText> default_texts_{heap_};
};

}  // namespace kx
