// The working storage of the text, sentence and word parsers: blocks of text, markers and strings
// that grow on demand and keep their memory from one call to the next. Failures carry the id of the
// parser that owns the container.
#pragma once

#include "common/base/strings.h"
#include "common/base/vector.h"
#include "interfaces/markers.h"

namespace kx {

// Traces name a block by this number.
enum class BlockId : u16 {
  kRawInput = 1000,
  kText = 1010,
  kMarkers = 1011,
  kStrings = 1012,
  kNluStrings = 1013,
  kOutText = 1020,
  kOutMarkers = 1021,
  kWorkText = 1029,
  kHeldMarkers = 1039,
};

// An array whose indexes fit 16 bits. Growing beyond that gives kBadArgument; an operation that
// fails leaves the block as it was.
template <class T>
class DatacBlock : private Vector<T> {
  using Base = Vector<T>;

 public:
  DatacBlock(Heap heap, const ModuleInfo& module, BlockId id, u16 granularity)
      : Base(heap), module_(&module), id_(id), granularity_(granularity) {}

  using Base::back, Base::begin, Base::capacity, Base::data, Base::empty, Base::end, Base::front;
  using Base::Clear, Base::GetElemAt, Base::Remove, Base::RemoveIf, Base::Truncate;
  using Base::size, Base::span, Base::operator[];

  BlockId id() const { return id_; }
  const ModuleInfo& module() const { return *module_; }
  size_t max_size() const { return std::numeric_limits<u16>::max() - granularity_; }
  std::string_view view() const requires std::is_same_v<T, char> { return {data(), size()}; }

  // Makes room for `count` elements in all.
  ErrorCode RequestBlock(size_t count) {
    if (count > max_size()) return module_->Error(Reason::kBadArgument);
    if (count <= capacity()) return kOk;
    return module_->Relabel(Base::Reserve((count / granularity_ + 1) * granularity_));
  }
  // Empties the block and gives its memory back.
  void ReleaseBlock() { Base::Reset(); }

  // New elements are zero.
  ErrorCode Resize(size_t count) {
    KX_TRY(RequestBlock(count));
    return Base::Resize(count);
  }

  // `index` and `count` are cut to the block. `elements` may lie in the block itself.
  ErrorCode Replace(size_t index, size_t count, std::span<const T> elements) {
    const size_t removed = std::min(count, size() - std::min(index, size()));
    if (size() - removed + elements.size() > max_size())
      return module_->Error(Reason::kBadArgument);
    return module_->Relabel(Base::Replace(index, count, elements));
  }
  ErrorCode Assign(std::span<const T> elements) { return Replace(0, size(), elements); }
  ErrorCode Insert(size_t index, std::span<const T> elements) {
    return Replace(index, 0, elements);
  }
  ErrorCode Append(std::span<const T> elements) { return Insert(size(), elements); }
  ErrorCode AddElemAt(size_t index, T element) { return Insert(index, {&element, 1}); }
  ErrorCode Add(T element) { return AddElemAt(size(), element); }

  // Set by the owner when the block holds the last data of the request.
  bool end_of_input = false;

 private:
  const ModuleInfo* module_;
  BlockId id_;
  u16 granularity_;
};

// Pass text as a std::string_view: a literal would bring its NUL along.
using TextBlock = DatacBlock<char>;
using MarkerBlock = DatacBlock<IntMarkerT>;

// In a block, the value of a marker that carries a string is an offset into a pool, or this.
inline constexpr u32 kNoString = 0xffffffff;

// NUL-terminated strings laid end to end, each known by its offset.
class StringPool : public TextBlock {
 public:
  using TextBlock::TextBlock;

  // Null for kNoString and any other offset outside the pool. Lasts until the pool grows.
  const char* At(u32 offset) const { return GetElemAt(offset); }
  // Empty for a marker that has no string.
  std::string_view TextOf(const IntMarkerT& marker) const {
    return IsStringMarkerType(marker.type) ? ViewOf(At(marker.value())) : "";
  }

  // `text` may lie in the pool.
  ErrorCode AddString(std::string_view text, u32& offset);
  // The same, unless the pool already holds an equal string.
  ErrorCode FindOrAddString(std::string_view text, u32& offset);

  // Between the form that markers have in a stream (pointers) and in a block (offsets).
  ErrorCode PointersToOffsets(std::span<IntMarkerT> markers);
  void OffsetsToPointers(std::span<IntMarkerT> markers) const;
};

// Owns what markers point to besides their value: extension strings and piece lists. A marker can
// so be copied, moved or dropped freely; what it points to stays in place until Clear.
class MarkerAttachments {
 public:
  MarkerAttachments(Heap heap, const ModuleInfo& module) : module_(&module), copies_(heap) {}

  ErrorCode SetExtension(IntMarkerT& marker, std::string_view text);
  ErrorCode SetPieces(IntMarkerT& marker, std::span<const RemovedSpan> pieces);
  void Clear() { copies_.Clear(); }

 private:
  ErrorCode Keep(std::span<const std::byte> bytes, void*& copy);

  const ModuleInfo* module_;
  Vector<Vector<std::byte>> copies_;
};

// Every block that a parser may use. One that it leaves alone takes no memory.
struct DataContainer {
  // `module` is a constant.
  DataContainer(Heap heap, const ModuleInfo& module);

  // Empties all blocks and clears their end-of-input flags.
  void Clear();
  // Appends markers that were read from a stream to `block`, with their strings in `strings` and
  // their extension strings in `attachments`.
  ErrorCode ImportMarkers(std::span<const IntMarkerT> from_stream, MarkerBlock& block);

  TextBlock raw_input;       // what the escape layer has not consumed yet
  TextBlock text;            // the text parser's output, the sentence parser's input
  MarkerBlock markers;       // of `text`
  StringPool strings;        // of the markers in all blocks
  StringPool nlu_strings;    // of the NLU markers that the word parser inserts
  TextBlock out_text;        // one sentence
  MarkerBlock out_markers;   // of `out_text`
  TextBlock work_text;       // scratch space of the region normaliser
  MarkerBlock held_markers;  // sentence ends in text that the sentence parser has yet to emit
  MarkerAttachments attachments;
};

}  // namespace kx
