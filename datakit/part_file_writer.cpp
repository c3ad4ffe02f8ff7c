/*
 * Writes a header, a directory of names and then the contents, filling in each offset once the
 * position it refers to is known.
 */
#include "datakit/part_file_writer.h"

namespace kx::datakit {
namespace {

constexpr std::uint32_t kByteOrderMark = 0xFEFF;
constexpr std::size_t kTypeTagSize = 8;
constexpr std::size_t kDictionaryHeaderSize = 40;
constexpr std::size_t kGrammarHeaderSize = 72;
constexpr std::size_t kWordSize = 4;

}  // namespace

Bytes WritePartFile(PartFileKind kind, const std::vector<NamedPart>& parts) {
  const bool grammar = kind == PartFileKind::kGrammar;
  ByteWriter out;
  out.U32(kByteOrderMark).Text("MARBELON").Field(grammar ? "depes" : "SYS_DCT", kTypeTagSize);
  const std::size_t directory_end_field = out.size();
  out.Zeros((grammar ? kGrammarHeaderSize : kDictionaryHeaderSize) - out.size());

  std::vector<std::size_t> offset_fields;
  for (const NamedPart& part : parts) {
    // The size after padding is where this part's offset word goes; it is kept for the second loop
    // to patch.
    offset_fields.push_back(out.StringZ(part.name).AlignTo(kWordSize).size());
    out.U32(0);
    if (grammar) out.U32(part.content.size());
  }
  out.PatchU32(directory_end_field, out.size());

  for (std::size_t i = 0; i < parts.size(); ++i) {
    out.PatchU32(offset_fields[i], out.AlignTo(kWordSize).size());
    // The length counts its own word, so 10 bytes of content store 14, and the part's offset
    // points at this word.
    if (!grammar) out.U32(kWordSize + parts[i].content.size());
    out.Append(parts[i].content);
  }
  return out.Take();
}

}  // namespace kx::datakit
