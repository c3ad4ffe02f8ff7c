// What a language's data say about regions: the patterns that find them, and the rules that give
// neighbours one type. fe/input/word/word_format.h has the layout of the two chunks.
#pragma once

#include "common/datafiles/riff_reader.h"
#include "fe/wordparsers/regions/region_sentence.h"

namespace kx {

class SymDefs {
 public:
  struct Definition {
    u32 type;
    RegexPattern pattern;
  };

  SymDefs(const ResourceBundle& rsrc, RegexInstance& regex)
      : log_(rsrc, kRegionLogModule), regex_(regex), definitions_(rsrc.heap) {}

  // The first chunk counts.
  ErrorCode getSYMDefs(mrblriff_reader& riff);
  void freeSYMDefs();
  bool loaded() const { return !definitions_.empty(); }

  // The first definition that matches some text at `offset`: its type, and the end of the match.
  // Without one `end` is `offset`.
  ErrorCode Match(const RegexSubject& text, size_t offset, u32& type, size_t& end) const;

 private:
  ErrorCode Read(ByteReader in);

  Log log_;
  RegexInstance& regex_;
  Vector<Definition> definitions_;
};

struct MergeRule {
  explicit MergeRule(Heap heap) : left(heap), right(heap), next(heap) {}

  u32 anchor = UTOI_UNDEF;
  u32 result = UTOI_UNDEF;
  bool once = false;  // applies to the first region, of whatever type
  Vector<u16> left;   // the types of the regions that join, as many as there are
  Vector<u16> right;
  Vector<u16> next;  // without a right list: the types of the one region that joins
};

class MerDefs {
 public:
  explicit MerDefs(const ResourceBundle& rsrc) : log_(rsrc, kRegionLogModule), rules_(rsrc.heap) {}

  // The last chunk counts.
  ErrorCode getMERDefs(mrblriff_reader& riff);
  void freeMERDefs();

  std::span<const MergeRule> rules() const { return rules_.span(); }

 private:
  ErrorCode Read(ByteReader in);

  Log log_;
  Vector<MergeRule> rules_;
};

}  // namespace kx
