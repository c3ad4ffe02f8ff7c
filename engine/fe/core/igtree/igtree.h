// Classifies a vector of symbolic features with a decision tree that tests one feature on each
// level. A branch is labelled with a value or stands for any value, so several paths are followed
// at once; the first that reaches a leaf wins.
//
//   KX_TRY(riff.ObjOpen(RiffSource::kBroker, name, IgTreeModel::kForm, IgTreeModel::kVersion));
//   KX_TRY(model_.Init(riff));
//   KX_TRY(model_.Process(values, boundary));  // one value for each of model_.feature_names()
#pragma once

#include <optional>

#include "common/datafiles/riff_reader.h"

namespace kx {

class IgTreeModel {
 public:
  static constexpr ModuleInfo kModule{"IGTREE", "5.0", 0xde};
  static constexpr u32 kForm = FourCC("IGTR");
  static constexpr u32 kVersion = RiffVersion(5, 2, 4);

  struct Parameter {
    mrblstring name;
    mrblstring value;
  };

  explicit IgTreeModel(Heap heap) : heap_(heap) {}

  // Reads the chunks from the reader's position on; the reader may then be closed. A failure leaves
  // the model empty.
  ErrorCode Init(mrblriff_reader& riff);
  void Deinit() { *this = IgTreeModel(heap_); }
  bool is_loaded() const { return !tables_.empty(); }

  // `values` are indexed by feature number, and one that is missing counts as empty. The class is
  // the model's own NUL-terminated text. kBadData when the path leaves the tree's tables.
  ErrorCode Process(std::span<const std::string_view> values, std::string_view& class_name);

  // The number of tables. The last "feature" is the class, which needs no value.
  size_t feature_count() const { return tables_.size(); }
  // There are feature_count() of them; those that the file does not name are empty.
  std::span<const mrblstring> feature_names() const { return feature_names_.span(); }
  std::span<const Parameter> parameters() const { return parameters_.span(); }
  // The parts of speech that can take an accent, separated by blanks.
  const mrblstring& accentable_pos() const { return accentable_pos_; }

 private:
  struct Step {
    bool exact = false;  // a branch had the very value
    u16 default_class = 0;
  };

  ErrorCode Load(mrblriff_reader& riff);
  ErrorCode LoadChunk(mrblriff_reader& riff, u32 id);
  ErrorCode LoadValues(const mrblriff_reader& riff, ByteReader in);
  ErrorCode LoadParameters(const mrblriff_reader& riff, ByteReader in);
  ErrorCode LoadTables(mrblriff_reader& riff);

  ErrorCode Classify(std::span<const std::string_view> values, u16& class_index);
  ErrorCode Follow(size_t level, u32 node, std::string_view value, Step& step);
  std::optional<std::string_view> Value(size_t index) const;

  Heap heap_;
  RiffDetachedData table_data_;
  Vector<ByteSpan> tables_{heap_};  // one for each level, then the leaves
  Vector<u16> feature_order_{heap_};
  mrblstring values_{heap_};          // each with its terminator
  Vector<u32> value_offsets_{heap_};  // and that of their end
  Vector<mrblstring> feature_names_{heap_};
  Vector<Parameter> parameters_{heap_};
  mrblstring accentable_pos_{heap_};

  // The nodes of one level that Process follows, as word offsets, and their children.
  Vector<u32> active_{heap_};
  Vector<u32> next_{heap_};
};

}  // namespace kx
