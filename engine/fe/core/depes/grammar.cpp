#include "fe/core/depes/grammar.h"

#include "common/base/strings.h"
#include "fe/core/depes/layer_texts.h"
#include "interfaces/fe_depes.h"

namespace kx::depes {
namespace {

// The code names a layer in one byte.
constexpr int kMaxLayers = 255;

}  // namespace

ErrorCode FeatureTable::Load(ByteSpan rows) {
  bytes_ = rows;
  KX_TRY(rows_.Resize(rows.size() / kFeatureRowBytes));
  for (size_t index = 0; index < rows_.size(); ++index) {
    Row& row = rows_[index];
    row.first = u32(others_.size());
    CharacterReader members(Text(index));
    while (const char32_t character = members.Next()) {
      if (character < row.ascii.size()) {
        row.ascii[character] = true;
      } else {
        KX_TRY(others_.Add(character));
      }
    }
    row.last = u32(others_.size());
    std::sort(others_.begin() + row.first, others_.end());
  }
  return kOk;
}

std::string_view FeatureTable::Text(size_t row) const {
  return UpToNul(Slice(AsText(bytes_), row * kFeatureRowBytes, kFeatureRowBytes));
}

// Reads the fields of the part, each at its own alignment, and traces them.
class DepesGrammar::FieldReader {
 public:
  FieldReader(ByteSpan part, const Log& log) : in_(part), log_(log) {}

  ByteReader& bytes() { return in_; }

  u32 U32() {
    Align(sizeof(u32));
    KX_LOG(log_, kLogDetail, "Reading U32 at offset %zu", in_.position());
    return in_.U32();
  }

  template <class T>
  PackedArray<T> Array(u64 count) {
    if (sizeof(T) > 1) Align(sizeof(T));
    KX_LOG(log_, kLogDetail, "Reading U%zu buffer of size %u at offset %zu", 8 * sizeof(T),
           u32(count * sizeof(T)), in_.position());
    return in_.Array<T>(count);
  }

  ByteSpan Bytes(u64 count) { return Array<u8>(count).bytes(); }

 private:
  void Align(size_t alignment) {
    KX_LOG(log_, kLogDetail, "Offset before alignment is %zu", in_.position());
    in_.Align(alignment);
    KX_LOG(log_, kLogDetail, "Offset after alignment to %zu bytes is %zu", alignment,
           in_.position());
  }

  ByteReader in_;
  const Log& log_;
};

ErrorCode DepesGrammar::Load(ByteSpan part, const Log& log) {
  FieldReader in(part, log);
  modules_ = in.Bytes(in.U32());
  const i16 layer_count = i16(in.U32());
  const u32 gram_count = in.U32();
  const u64 class_rows = in.U32();
  const u64 paired_rows = in.U32();
  in.U32();  // reserved
  const u16 variable_count = u16(in.U32());
  const u16 rule_count = u16(in.U32());
  const u32 code_size = in.U32();

  KX_TRY(LoadGrams(in, gram_count, rule_count));
  KX_TRY(classes_.Load(in.Bytes(class_rows * kFeatureRowBytes)));
  KX_TRY(paired_.Load(in.Bytes(paired_rows * kFeatureRowBytes)));
  partner_offsets_ = in.Bytes(paired_rows * kFeatureRowBytes);
  domains_ = in.Bytes(variable_count * sizeof(Domain));
  LoadRules(in, rule_count);
  code_ = in.Bytes(code_size);

  if (!in.bytes().ok()) return kFeDepesModule.Error(Reason::kNoRoom);
  if (layer_count < 1 || layer_count > kMaxLayers) {
    return kFeDepesModule.Error(Reason::kIncompatibleData);
  }
  layer_count_ = size_t(layer_count);
  return kOk;
}

ErrorCode DepesGrammar::LoadGrams(FieldReader& in, u32 count, size_t rule_count) {
  const ByteSpan kinds = in.Bytes(count);
  ByteReader names = in.bytes();
  for (size_t i = 0; i < kinds.size(); ++i) in.bytes().CString();
  const PackedArray<u16> first = in.Array<u16>(count);
  const PackedArray<u16> last = in.Array<u16>(count);
  if (!in.bytes().ok()) return kFeDepesModule.Error(Reason::kNoRoom);

  KX_TRY(grams_.Reserve(count));
  for (size_t i = 0; i < count; ++i) {
    const bool empty = first[i] == 0;
    if (!empty && last[i] > rule_count) return kFeDepesModule.Error(Reason::kNoRoom);
    KX_TRY(grams_.Add({GramKind(kinds[i]), names.CString(), first[i] - size_t{1}, last[i], empty}));
  }
  return kOk;
}

void DepesGrammar::LoadRules(FieldReader& in, size_t count) {
  rules_.offset = in.Array<u32>(count);
  for (ByteSpan* attribute :
       {&rules_.left_bytes, &rules_.right_bytes, &rules_.pad_base, &rules_.skip_on_apply,
        &rules_.group_size, &rules_.need_byte1, &rules_.need_byte2}) {
    *attribute = in.Bytes(count);
  }
}

std::optional<ByteSpan> DepesGrammar::FindModule(std::string_view name) const {
  for (ByteReader in(modules_); !in.at_end();) {
    const std::string_view entry = in.CString();
    in.Align(sizeof(u32));
    const ByteSpan grams = in.Bytes(in.U32());
    if (in.ok() && EqualsNoCase(entry, name)) return grams;
  }
  return std::nullopt;
}

char32_t DepesGrammar::Partner(size_t row, char32_t character) const {
  const size_t offset = paired_.Text(row).find(Utf8Char(character));
  if (offset == std::string_view::npos) return 0;
  const u8 partner_offset = partner_offsets_[row * kFeatureRowBytes + offset];
  const DecodedChar partner = DecodeUtf8(Slice(paired_.Text(row ^ 1), partner_offset));
  return partner.code.ok() ? partner.value : 0;
}

}  // namespace kx::depes
