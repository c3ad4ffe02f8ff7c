#include "fe/input/blocks/data_container.h"

namespace kx {
namespace {

constexpr u16 kTextGranularity = 64;
constexpr u16 kMarkerGranularity = 8;
constexpr u16 kStringGranularity = 16;

}  // namespace

ErrorCode StringPool::AddString(std::string_view text, u32& offset) {
  offset = u32(size());
  KX_TRY(Append(text));
  const ErrorCode code = Add('\0');
  if (code.failed()) Truncate(offset);
  return code;
}

ErrorCode StringPool::FindOrAddString(std::string_view text, u32& offset) {
  for (std::string_view rest = view(); !rest.empty();) {
    offset = u32(size() - rest.size());
    if (TakeField(rest, '\0') == text) return kOk;
  }
  return AddString(text, offset);
}

ErrorCode StringPool::PointersToOffsets(std::span<IntMarkerT> markers) {
  for (IntMarkerT& marker : markers) {
    if (!IsStringMarkerType(marker.type)) continue;
    u32 offset = kNoString;
    if (marker.arg.string() != nullptr) KX_TRY(AddString(marker.text(), offset));
    marker.arg = offset;
  }
  return kOk;
}

void StringPool::OffsetsToPointers(std::span<IntMarkerT> markers) const {
  for (IntMarkerT& marker : markers) {
    if (IsStringMarkerType(marker.type)) marker.arg = At(marker.value());
  }
}

// A zero byte follows the copy.
ErrorCode MarkerAttachments::Keep(std::span<const std::byte> bytes, void*& copy) {
  Vector<std::byte> kept(copies_.heap());
  KX_TRY(module_->Relabel(kept.Resize(bytes.size() + 1)));
  std::copy(bytes.begin(), bytes.end(), kept.begin());
  copy = kept.data();
  return module_->Relabel(copies_.Add(std::move(kept)));
}

ErrorCode MarkerAttachments::SetExtension(IntMarkerT& marker, std::string_view text) {
  void* copy = nullptr;
  KX_TRY(Keep(std::as_bytes(std::span(text)), copy));
  marker.extension = static_cast<const char*>(copy);
  return kOk;
}

ErrorCode MarkerAttachments::SetPieces(IntMarkerT& marker, std::span<const RemovedSpan> pieces) {
  if (!std::in_range<u16>(pieces.size())) return module_->Error(Reason::kBadArgument);
  void* copy = nullptr;
  if (!pieces.empty()) KX_TRY(Keep(std::as_bytes(pieces), copy));
  marker.pieces = static_cast<RemovedSpan*>(copy);
  marker.piece_count = u16(pieces.size());
  return kOk;
}

DataContainer::DataContainer(Heap heap, const ModuleInfo& module)
    : raw_input(heap, module, BlockId::kRawInput, kTextGranularity),
      text(heap, module, BlockId::kText, kTextGranularity),
      markers(heap, module, BlockId::kMarkers, kMarkerGranularity),
      strings(heap, module, BlockId::kStrings, kStringGranularity),
      nlu_strings(heap, module, BlockId::kNluStrings, kStringGranularity),
      out_text(heap, module, BlockId::kOutText, kTextGranularity),
      out_markers(heap, module, BlockId::kOutMarkers, kMarkerGranularity),
      work_text(heap, module, BlockId::kWorkText, kTextGranularity),
      held_markers(heap, module, BlockId::kHeldMarkers, kMarkerGranularity),
      attachments(heap, module) {}

void DataContainer::Clear() {
  const auto clear = [](auto&... blocks) { ((blocks.Clear(), blocks.end_of_input = false), ...); };
  clear(raw_input, text, markers, strings, nlu_strings, out_text, out_markers, work_text,
        held_markers);
  attachments.Clear();
}

ErrorCode DataContainer::ImportMarkers(std::span<const IntMarkerT> from_stream,
                                       MarkerBlock& block) {
  KX_TRY(block.RequestBlock(block.size() + from_stream.size()));
  for (IntMarkerT marker : from_stream) {
    KX_TRY(strings.PointersToOffsets({&marker, 1}));
    if (marker.extension != nullptr) KX_TRY(attachments.SetExtension(marker, marker.extension));
    KX_TRY(block.Add(marker));
  }
  return kOk;
}

}  // namespace kx
