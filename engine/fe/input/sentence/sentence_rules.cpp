/*
 * Loads a language's sentence-end rules from its data chunk and frees them again. The rules come
 * first, because the two lists that follow are checked against their number. A load that fails
 * midway is undone as a whole, since loaded() looks at the rules alone and would take a partial
 * set for a complete one.
 */
#include "fe/input/sentence/sentence_rules.h"

namespace kx {

ErrorCode SentenceRules::getEOSDefs(mrblriff_reader& riff) {
  if (loaded()) return kOk;
  KX_LOG(log_, kLogDetail, "[SPARSER] get EOS definitions");
  ByteReader in;
  KX_TRY(riff.GetChunkData(in));
  const ErrorCode code = Read(in);
  if (code.failed()) freeEOSDefs();
  return kScannerModule.Relabel(code);
}

void SentenceRules::freeEOSDefs() {
  if (loaded()) KX_LOG(log_, kLogDetail, "[SPARSER] free EOS definitions");
  rules_.Reset();
  running_text_.Reset();
  portion_end_.Reset();
  phrase_boundaries_.Clear();
}

ErrorCode SentenceRules::Read(ByteReader in) {
  KX_TRY(ReadRules(in));
  KX_TRY(ReadList(in, running_text_));
  KX_TRY(ReadList(in, portion_end_));
  KX_TRY(phrase_boundaries_.Assign(in.FixedText(in.U16())));
  back_scan_mode_ = BackScanMode(in.U16());
  // Read errors are gathered by the reader and tested once here, after the last field.
  if (!in.ok()) return kScannerModule.Error(Reason::kBadData);
  if (back_scan_mode_ == BackScanMode::kInvalid) return kScannerModule.Error(Reason::kBadArgument);
  return kOk;
}

ErrorCode SentenceRules::ReadRules(ByteReader& in) {
  const u32 area_size = in.U32();
  in.Skip(in.U32());
  const ByteSpan area = in.Bytes(area_size);
  for (u16 count = in.U16(); count > 0; --count) {
    SentenceRule rule{in.U16(), {}};
    const u32 offset = in.U32();
    if (!in.ok()) break;
    KX_TRY(regex_.LoadAt(area, offset, rule.pattern));
    KX_TRY(rules_.Add(std::move(rule)));
  }
  return kOk;
}

ErrorCode SentenceRules::ReadList(ByteReader& in, Vector<u16>& list) const {
  list.Clear();
  for (const u16 index : in.Array<u16>(in.U16())) {
    // With 12 rules the indexes 0 to 11 are kept, and 12 is not added.
    if (in.Require(index < rules_.size())) KX_TRY(list.Add(index));
  }
  return kOk;
}

}  // namespace kx
