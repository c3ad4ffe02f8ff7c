// Thai text that no dictionary knows, read by rules: the text is cut into syllables, one reading
// is kept at each position, and each syllable is transcribed with its tone. Text is Windows-874.
#pragma once

#include "common/base/mrblstring.h"
#include "common/base/result.h"

namespace kx {

inline constexpr ModuleInfo kThaiRulesModule{"PP_WORD_PARSER", "5.0", 0xd5};

// A dictionary word next to the text; empty when there is none.
struct ThaiWordRecord {
  std::string_view orthography;
  std::string_view transcription;
};

class ThaiSyllableParser {
 public:
  static constexpr size_t kMaxText = 63;
  static constexpr size_t kMaxOutput = 127;

  enum Merge : u8 { kAlone = 0, kWithPrevious = 1, kWithNext = 2, kWithBoth = 3 };

  // Reads `text`, of 1 to 63 bytes; when the rules can only spell it, tries again with the words
  // around it, and says in `merge` which of them the output includes. The output holds at most
  // 127 bytes.
  ErrorCode tts_kx_o2t_Transcribe(std::string_view text, const ThaiWordRecord& previous,
                                  const ThaiWordRecord& next, mrblstring& output, u8& merge);

  // A transcription in the parser's phone letters, ended by a NUL.
  using TranscriptionBuffer = std::array<char, 64>;

  struct Candidate {
    u8 start = 0;
    u8 end = 0;
    char discard = ' ';
    char type = 'F';
    char klass = 'R';
    u8 rule = 0;
    std::array<char, 32> text{};
    TranscriptionBuffer transcription{};
    u8 score = 1;

    std::string_view Text() const { return text.data(); }
    std::string_view Transcription() const { return transcription.data(); }
    bool discarded() const { return discard == 'Y'; }
  };

  // Transcribes one candidate: -1 discarded or silent, -2 no text, 0 transcribed, 1 spelled.
  static i32 rule2phone(Candidate& candidate);

 private:
  struct Group {
    u8 position = 0;
    u8 count = 0;
    u8 alive = 0;
    u8 first = 0;
  };
  static constexpr size_t kMaxGroups = 64;
  static constexpr size_t kMaxCandidates = 128;

  // Parses and chains; fails with the rules' code when the text does not fit.
  ErrorCode Read(std::string_view text, mrblstring& output, bool& spelled);
  bool SParser(std::string_view text);
  bool Expand(size_t position, i32 leading);
  bool AddCandidate(const Candidate& candidate);
  i32 GroupAt(size_t position) const;
  void MarkLeadingCandidates(size_t position);
  void JoinSilentSyllables();
  void SortAndIndex();
  void Prune(Group& group);
  void Discard(Group& group, Candidate& candidate);
  bool WParser(std::array<char, kMaxOutput + 1>& chained, size_t& size, bool& spelled);

  std::array<char, kMaxText + 1> word_{};
  size_t length_ = 0;
  std::array<Group, kMaxGroups> groups_{};
  size_t group_count_ = 0;
  std::array<Candidate, kMaxCandidates> candidates_{};
  size_t candidate_count_ = 0;
};

}  // namespace kx
