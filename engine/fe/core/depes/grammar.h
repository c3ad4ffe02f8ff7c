// The tables of one rule grammar. They stay where they are in the mapped file; only the character
// classes are sorted into memory for fast tests. The rules' code is checked as it runs.
#pragma once

#include <bitset>
#include <optional>

#include "common/base/byte_reader.h"
#include "common/runtime/log.h"
#include "fe/core/depes/bytecode.h"

namespace kx::depes {

// Rows of characters, numbered from 0.
class FeatureTable {
 public:
  explicit FeatureTable(Heap heap) : rows_(heap), others_(heap) {}
  ErrorCode Load(ByteSpan rows);

  size_t size() const { return rows_.size(); }
  std::string_view Text(size_t row) const;

  bool Holds(size_t row, char32_t character) const {
    const Row& members = rows_[row];
    if (character < members.ascii.size()) return members.ascii[character];
    return std::binary_search(others_.begin() + members.first, others_.begin() + members.last,
                              character);
  }

 private:
  struct Row {
    std::bitset<128> ascii;
    u32 first = 0;  // its other characters in `others_`, sorted
    u32 last = 0;
  };

  ByteSpan bytes_;
  Vector<Row> rows_;
  Vector<char32_t> others_;
};

class DepesGrammar {
 public:
  struct Gram {
    GramKind kind;
    std::string_view name;
    size_t first_rule;  // from 0
    size_t end_rule;
    bool empty;
  };

  // One entry for each rule.
  struct Rules {
    PackedArray<u32> offset;  // of the byte behind the rule's type
    ByteSpan left_bytes;      // no focus starts in so many bytes at either end of the text
    ByteSpan right_bytes;
    ByteSpan pad_base;       // characters that a padded replacement writes besides its fillers
    ByteSpan skip_on_apply;  // rules to skip when a scan for the first match found one
    ByteSpan group_size;     // further members of the group that the rule opens
    ByteSpan need_byte1;     // bytes without which layer 0 cannot match
    ByteSpan need_byte2;
  };

  struct Domain {
    u8 kind;
    u8 row;
  };

  explicit DepesGrammar(Heap heap) : grams_(heap), classes_(heap), paired_(heap) {}

  // `part` must outlive the grammar. kNoRoom when a table runs past its end.
  ErrorCode Load(ByteSpan part, const Log& log);

  // The module's gram numbers. Its name is compared without regard to case.
  std::optional<ByteSpan> FindModule(std::string_view name) const;
  // Null when there is no gram of that number, which counts from 1.
  const Gram* FindGram(size_t number) const { return grams_.GetElemAt(number - 1); }

  size_t layer_count() const { return layer_count_; }
  const Rules& rules() const { return rules_; }
  ByteSpan code() const { return code_; }
  const FeatureTable& classes() const { return classes_; }
  const FeatureTable& paired() const { return paired_; }
  // The partner of a member of a paired row; 0 when the tables name none.
  char32_t Partner(size_t row, char32_t character) const;

  size_t variable_count() const { return domains_.size() / sizeof(Domain); }
  Domain DomainOf(size_t variable) const {
    return {domains_[2 * variable - 2], domains_[2 * variable - 1]};
  }

 private:
  class FieldReader;
  ErrorCode LoadGrams(FieldReader& in, u32 count, size_t rule_count);
  void LoadRules(FieldReader& in, size_t count);

  ByteSpan modules_;
  size_t layer_count_ = 0;
  Vector<Gram> grams_;
  FeatureTable classes_;
  FeatureTable paired_;
  ByteSpan partner_offsets_;
  ByteSpan domains_;
  Rules rules_;
  ByteSpan code_;
};

}  // namespace kx::depes
