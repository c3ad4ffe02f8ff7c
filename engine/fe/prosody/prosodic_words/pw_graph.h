// Chooses the prosodic words of a sentence. The gaps between its words are the vertices of a graph
// whose edges are the single words and the runs that a rule joins; the best path gives the groups.
#pragma once

#include "common/base/strings.h"
#include "fe/prosody/prosodic_words/pw_rules.h"
#include "interfaces/lingdb_records.h"

namespace kx::prosody {

inline constexpr std::string_view kLatinLanguage = "latin";
// A word of at most this many bytes can be one Chinese character.
inline constexpr size_t kMaxSingleCharacterBytes = 5;

struct PwWord {
  std::string_view text;
  std::string_view pos;
  bool latin = false;
  size_t syllables = 1;
  i32 start = 0;
  i32 end = 0;
  RecordId record = kNoRecord;
};

// A run of words.
struct PwGroup {
  size_t first;
  size_t count;
  bool of_single_characters = false;
};

// Whether one of the sorted positions lies between `start` and `end`, and at neither.
bool IsSeparated(std::span<const i32> separators, i32 start, i32 end);

class PwGraph {
 public:
  PwGraph(Heap heap, const Log& log, const PwRules& rules)
      : log_(log), rules_(rules), vertices_(heap), edges_(heap) {}

  // Replaces `groups` by the best ones, in the order of the text. None spans a separator.
  ErrorCode Process(std::span<const PwWord> words, std::span<const i32> separators,
                    Vector<PwGroup>& groups);

 private:
  static constexpr u32 kNone = UINT32_MAX;

  struct Vertex {
    u32 newest_edge = kNone;
    i32 best_score = -INT32_MAX;
    u32 predecessor = kNone;
  };
  struct Edge {
    u32 target;
    i32 score;
    u32 older_edge;  // of the same source
  };

  ErrorCode InsertEdge(size_t from, size_t to, u32 weight);
  ErrorCode InsertRuleEdges(std::span<const PwWord> words, size_t index,
                            std::span<const i32> separators);
  void FindBestPath();
  void LogGroup(std::span<const PwWord> words) const;

  Log log_;
  const PwRules& rules_;
  Vector<Vertex> vertices_;
  Vector<Edge> edges_;
};

// Joins runs of groups that are one Chinese character each. A run ends behind a character of
// `stopwords`, behind punctuation and behind its eighth word.
void GroupSingleCharacters(std::span<const PwWord> words, std::string_view stopwords,
                           Vector<PwGroup>& groups);

}  // namespace kx::prosody
