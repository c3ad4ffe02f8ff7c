// A table is its length and as many u16 words. An inner node is the number of its branches, a value
// index and a child offset for each, and its default class; a leaf is a class. Classes are value
// indexes too.
#include "fe/core/igtree/igtree.h"

namespace kx {
namespace {

constexpr size_t kMaxTables = 128;
constexpr size_t kUsualActiveNodes = 100;
constexpr size_t kWordSize = sizeof(u16);
constexpr u16 kAnyValue = 0xFFFF;
constexpr u16 kContinued = 0xFFFF;

constexpr ErrorCode kBadData = IgTreeModel::kModule.Error(Reason::kBadData);

// A length or an offset is the sum of its words, all but the last of which are kContinued.
u64 ReadWordCount(ByteReader& in) {
  u64 sum = 0;
  u16 word = 0;
  do {
    word = in.U16();
    sum += word;
  } while (word == kContinued);
  return sum;
}

ErrorCode AsOwn(ErrorCode code) {
  return code.Is(Reason::kOutOfMemory) ? IgTreeModel::kModule.Relabel(code) : code;
}

}  // namespace

ErrorCode IgTreeModel::Init(mrblriff_reader& riff) {
  Deinit();
  const ErrorCode result = AsOwn(Load(riff));
  if (result.failed()) Deinit();
  return result;
}

ErrorCode IgTreeModel::Load(mrblriff_reader& riff) {
  KX_TRY(riff.ForEachChunk([&](const RiffChunk& chunk) { return LoadChunk(riff, chunk.id); }));
  if (tables_.empty()) return kBadData;
  KX_TRY(feature_order_.Resize(tables_.size()));
  KX_TRY(feature_names_.Resize(tables_.size(), heap_));
  KX_TRY(active_.Reserve(kUsualActiveNodes));
  return next_.Reserve(kUsualActiveNodes);
}

ErrorCode IgTreeModel::LoadChunk(mrblriff_reader& riff, u32 id) {
  ByteReader in;
  switch (id) {
    case FourCC("TABL"):
      return LoadTables(riff);
    case FourCC("DSTR"):
      KX_TRY(riff.GetChunkData(in));
      return LoadValues(riff, in);
    case FourCC("FEAT"):
      KX_TRY(riff.GetChunkData(in));
      feature_order_.Clear();
      while (in.remaining() >= kWordSize) KX_TRY(feature_order_.Add(in.U16()));
      return kOk;
    case FourCC("FNAM"):
      KX_TRY(riff.GetChunkData(in));
      feature_names_.Clear();
      while (!in.at_end()) {
        KX_TRY(feature_names_.Emplace(heap_));
        KX_TRY(riff.ReadStringZ(in, feature_names_.back()));
      }
      return kOk;
    case FourCC("PARA"):
      KX_TRY(riff.GetChunkData(in));
      return LoadParameters(riff, in);
    case FourCC("APOS"):
      KX_TRY(riff.GetChunkData(in));
      return in.at_end() ? kOk : riff.ReadStringZ(in, accentable_pos_);
    default:
      return kOk;
  }
}

ErrorCode IgTreeModel::LoadValues(const mrblriff_reader& riff, ByteReader in) {
  values_.Clear();
  KX_TRY(values_.Reserve(in.size()));
  KX_TRY(value_offsets_.Fill(1, 0));
  mrblstring value(heap_);
  while (!in.at_end()) {
    KX_TRY(riff.ReadStringZ(in, value));
    KX_TRY(values_.Append({value.CStr(), value.size() + 1}));
    KX_TRY(value_offsets_.Add(u32(values_.size())));
  }
  return kOk;
}

ErrorCode IgTreeModel::LoadParameters(const mrblriff_reader& riff, ByteReader in) {
  parameters_.Clear();
  while (!in.at_end()) {
    KX_TRY(parameters_.Add({mrblstring(heap_), mrblstring(heap_)}));
    KX_TRY(riff.ReadStringZ(in, parameters_.back().name));
    if (!in.at_end()) KX_TRY(riff.ReadStringZ(in, parameters_.back().value));
  }
  return kOk;
}

ErrorCode IgTreeModel::LoadTables(mrblriff_reader& riff) {
  tables_.Clear();
  KX_TRY(riff.DetachChunkData(table_data_));
  for (ByteReader in = table_data_.reader(); in.remaining() >= kWordSize;) {
    KX_TRY(tables_.Add(in.Bytes(ReadWordCount(in) * kWordSize)));
    if (!in.ok() || tables_.size() > kMaxTables) return kBadData;
  }
  return kOk;
}

ErrorCode IgTreeModel::Process(std::span<const std::string_view> values,
                               std::string_view& class_name) {
  class_name = "";
  if (!is_loaded()) return kModule.Error(Reason::kNotInitialised);
  u16 class_index = 0;
  KX_TRY(AsOwn(Classify(values, class_index)));
  const std::optional<std::string_view> name = Value(class_index);
  class_name = name.value_or("");
  return name ? kOk : kBadData;
}

ErrorCode IgTreeModel::Classify(std::span<const std::string_view> values, u16& class_index) {
  // The default of the first node that headed the list and had no branch for its value.
  std::optional<u16> fallback;
  KX_TRY(active_.Fill(1, 0));
  for (size_t level = 0; level + 1 < tables_.size(); ++level) {
    const size_t feature = feature_order_[level];
    const std::string_view value = feature < values.size() ? values[feature] : "";
    next_.Clear();
    for (size_t i = 0; i < active_.size(); ++i) {
      Step step;
      KX_TRY(Follow(level, active_[i], value, step));
      if (i == 0 && !fallback && !step.exact) fallback = step.default_class;
    }
    if (next_.empty()) {
      class_index = *fallback;
      return kOk;
    }
    active_.Swap(next_);
  }
  ByteReader leaf = ByteReader(tables_.back()).At(active_.front() * kWordSize);
  class_index = leaf.U16();
  return leaf.ok() ? kOk : kBadData;
}

// Adds the children that the value leads to.
ErrorCode IgTreeModel::Follow(size_t level, u32 node, std::string_view value, Step& step) {
  const size_t child_words = tables_[level + 1].size() / kWordSize;
  ByteReader in = ByteReader(tables_[level]).At(node * kWordSize);
  for (u16 branches = in.U16(); branches > 0; --branches) {
    const u16 label = in.U16();
    const u64 child = ReadWordCount(in);
    if (!in.ok()) break;
    if (label != kAnyValue && Value(label) != value) continue;
    step.exact |= label != kAnyValue;
    if (child >= child_words) return kBadData;
    // Nodes may be shared, and the paths through them then multiply from level to level. A second
    // visit changes nothing, so a long list takes each node once.
    const bool is_long = next_.size() >= kUsualActiveNodes;
    if (!is_long || std::ranges::find(next_, child) == next_.end()) KX_TRY(next_.Add(u32(child)));
  }
  step.default_class = in.U16();
  return in.ok() ? kOk : kBadData;
}

std::optional<std::string_view> IgTreeModel::Value(size_t index) const {
  if (index + 1 >= value_offsets_.size()) return std::nullopt;
  const u32 start = value_offsets_[index];
  return std::string_view(values_.CStr() + start, value_offsets_[index + 1] - start - 1);
}

}  // namespace kx
