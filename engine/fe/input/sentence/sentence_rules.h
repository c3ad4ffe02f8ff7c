// A language's sentence-end definitions, as loaded from the chunk "EOSD".
#pragma once

#include "common/datafiles/riff_reader.h"
#include "fe/input/blocks/parser_setup.h"
#include "fe/input/sentence/sentence_format.h"

namespace kx {

// The name under which the scanner and its helpers log.
inline constexpr ModuleInfo kScannerModule{"PP", "5.0", kSentParserModule.id};

enum class RuleList { kRunningText, kPortionEnd };

struct SentenceRule {
  u16 selector;
  RegexPattern pattern;
};

class SentenceRules {
 public:
  SentenceRules(const ResourceBundle& rsrc, RegexInstance& regex)
      : log_(rsrc, kScannerModule),
        regex_(regex),
        rules_(rsrc.heap),
        running_text_(rsrc.heap),
        portion_end_(rsrc.heap),
        phrase_boundaries_(rsrc.heap) {}

  // Does nothing when rules are loaded already.
  ErrorCode getEOSDefs(mrblriff_reader& riff);
  void freeEOSDefs();
  bool loaded() const { return !rules_.empty(); }

  // Indexes of rules, in the order in which they apply.
  std::span<const u16> list(RuleList which) const {
    return which == RuleList::kRunningText ? running_text_.span() : portion_end_.span();
  }
  const SentenceRule& operator[](u16 index) const { return rules_[index]; }
  std::string_view phrase_boundaries() const { return phrase_boundaries_; }
  BackScanMode back_scan_mode() const { return back_scan_mode_; }

 private:
  ErrorCode Read(ByteReader in);
  ErrorCode ReadRules(ByteReader& in);
  ErrorCode ReadList(ByteReader& in, Vector<u16>& list) const;

  Log log_;
  RegexInstance& regex_;
  Vector<SentenceRule> rules_;
  Vector<u16> running_text_;
  Vector<u16> portion_end_;
  mrblstring phrase_boundaries_;
  BackScanMode back_scan_mode_ = BackScanMode::kInvalid;
};

}  // namespace kx
