/*
 * Loads the symbol patterns and the merge rules from their data chunks, and finds which pattern
 * matches at a place in the text. Both loaders pass the chunk to a Read that fills the list as it
 * goes; if Read fails they empty the list, so no partial one stays in use. Loaded patterns are
 * kept when another chunk comes, while loaded rules are dropped for the new ones.
 */
#include "fe/wordparsers/regions/region_data.h"

namespace kx {
namespace {

ErrorCode StatusOf(const ByteReader& in) {
  return in.ok() ? kOk : kWordParserModule.Error(Reason::kBadData);
}

ErrorCode ReadTypes(ByteReader& in, Vector<u16>& types) {
  for (const u16 type : in.Array<u16>(in.U16())) KX_TRY(types.Add(type));
  return kOk;
}

}  // namespace

ErrorCode SymDefs::getSYMDefs(mrblriff_reader& riff) {
  if (loaded()) return kOk;
  KX_LOG(log_, kLogDetail, "[WPARSER] get SYM definitions");
  ByteReader in;
  KX_TRY(riff.GetChunkData(in));
  const ErrorCode code = Read(in);
  if (code.failed()) freeSYMDefs();
  return kWordParserModule.Relabel(code);
}

void SymDefs::freeSYMDefs() {
  KX_LOG(log_, kLogDetail, "[WPARSER] free SYM definitions");
  definitions_.Reset();
}

ErrorCode SymDefs::Read(ByteReader in) {
  const u32 area_size = in.U32();
  // Passes over a block that gives its own length; the pattern area lies behind it, and the
  // definitions behind that refer to the area by offset.
  in.Skip(in.U32());
  const ByteSpan area = in.Bytes(area_size);
  for (u16 count = in.U16(); count > 0; --count) {
    Definition definition{in.U16(), {}};
    const u32 offset = in.U32();
    // Stops before an offset read past the end is used; StatusOf then reports the bad data.
    if (!in.ok()) break;
    KX_TRY(regex_.LoadAt(area, offset, definition.pattern));
    KX_TRY(definitions_.Add(std::move(definition)));
  }
  return StatusOf(in);
}

ErrorCode SymDefs::Match(const RegexSubject& text, size_t offset, u32& type, size_t& end) const {
  end = offset;
  for (const Definition& definition : definitions_) {
    std::array<RegexGroup, 1> whole;
    const RegexResult result = regex_.Exec(definition.pattern, text, offset, kRegexAnchored, whole);
    KX_TRY(ReportRegexFailure(log_, result));
    // An empty match does not count, so a caller sees `end` beyond `offset` exactly when a type
    // was set. The order of the definitions decides between several matches.
    if (!result.matched() || whole[0].end <= i32(offset)) continue;
    type = definition.type;
    end = size_t(whole[0].end);
    break;
  }
  return kOk;
}

ErrorCode MerDefs::getMERDefs(mrblriff_reader& riff) {
  if (!rules_.empty()) freeMERDefs();
  KX_LOG(log_, kLogDetail, "[WPARSER] get MER definitions");
  ByteReader in;
  KX_TRY(riff.GetChunkData(in));
  const ErrorCode code = Read(in);
  if (code.failed()) freeMERDefs();
  return kWordParserModule.Relabel(code);
}

void MerDefs::freeMERDefs() {
  KX_LOG(log_, kLogDetail, "[WPARSER] free MER definitions");
  rules_.Reset();
}

ErrorCode MerDefs::Read(ByteReader in) {
  for (u16 count = in.U16(); count > 0 && in.ok(); --count) {
    KX_TRY(rules_.Emplace(rules_.heap()));
    // Stays valid while the lists are filled, as nothing is added to rules_ until the next turn.
    MergeRule& rule = rules_.back();
    rule.anchor = in.U16();
    rule.result = in.U16();
    rule.once = in.U16() == 1;
    for (Vector<u16>* types : {&rule.left, &rule.right, &rule.next}) KX_TRY(ReadTypes(in, *types));
  }
  return StatusOf(in);
}

}  // namespace kx
