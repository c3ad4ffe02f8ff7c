#include "fe/mosynt/kb/lexicon.h"

#include <limits>

#include "fe/mosynt/kb/kb_file.h"
#include "fe/mosynt/kb/kb_format.h"

namespace kx::mosynt {
namespace {

// Seven bits a byte, the most significant first. A number that is no i32 fails the reader.
u32 ReadVarint(ByteReader& in) {
  constexpr u8 kMore = 0x80;
  constexpr int kMaxBytes = 5;
  u64 value = 0;
  u8 byte = kMore;
  for (int count = 0; count < kMaxBytes && (byte & kMore); ++count) {
    byte = in.U8();
    value = value * kMore + byte % kMore;
  }
  return in.Require(byte < kMore && value <= std::numeric_limits<i32>::max()) ? u32(value) : 0;
}

// Offsets are 0 for "none". Siblings and children lie behind a node, so no walk goes in circles.
struct Node {
  std::string_view label;
  u32 sibling = 0;
  u32 parent = 0;
  u32 child = 0;
  u32 entries = 0;
  bool has_costs = false;
};

u32 ReadForwardOffset(ByteReader& in) {
  const u32 distance = ReadVarint(in);
  return in.Require(distance < in.remaining()) ? u32(in.position() + distance) : 0;
}

Node ReadNode(const Trie& trie, u32 offset) {
  ByteReader in = ByteReader(trie.bytes).At(offset);
  const u8 flags = in.U8();
  Node node{.label = in.Text(flags & kLabelLengthMask), .has_costs = (flags & kHasCosts) != 0};
  if (flags & kHasSibling) node.sibling = ReadForwardOffset(in);
  if (trie.has_back_offsets) {
    const u32 distance = ReadVarint(in);
    if (distance > 0 && distance < offset) node.parent = offset - distance;
  }
  if (flags & kHasChild) node.child = ReadForwardOffset(in);
  if (flags & kHasEntries) node.entries = u32(in.position());
  return in.ok() ? node : Node();
}

Trie ReadPart(ByteReader& in) {
  constexpr size_t kAlignment = 4;
  const auto read_flag = [&in] { return (in.U32() & 0xff) != 0; };
  const bool compressed = read_flag();
  Trie trie{.bytes = {}, .has_back_offsets = read_flag()};
  trie.bytes = in.Bytes(in.U32());
  in.Skip(kAlignment - trie.bytes.size() % kAlignment);
  in.Require(compressed && in.U32() == kKbEndMark);
  return trie;
}

}  // namespace

LexEntry::LexEntry(Trie trie, u32 node, bool has_cost, size_t offset) {
  ByteReader in = ByteReader(trie.bytes).At(offset);
  const SymbolId cons = ReadVarint(in);
  if (cons == kNoSymbol) return;
  const u32 cost = has_cost ? ReadVarint(in) : 0;
  const std::string_view phon = in.CString();
  if (!in.ok()) return;
  trie_ = trie;
  phon_ = phon;
  node_ = node;
  next_ = u32(in.position());
  cons_ = cons;
  cost_ = std::max(i32(cost), 1);
  has_cost_ = has_cost;
}

LexEntry LexEntry::GetNextEntry() const { return {trie_, node_, has_cost_, next_}; }

void LexEntry::GetEntryGraph(BoundedText& out) const {
  out.Clear();
  if (!IsValidEntry()) return;
  if (!trie_.has_back_offsets) {
    out.App("???");
    return;
  }
  for (u32 offset = node_; offset != 0;) {
    const Node node = ReadNode(trie_, offset);
    for (size_t i = node.label.size(); i-- > 0;) out.App(node.label[i]);
    offset = node.parent;
  }
  std::ranges::reverse(out.span());
}

bool LexCursor::LookupChar(char ch) {
  const Node node = ReadNode(trie_, node_);
  if (label_position_ < node.label.size()) {
    if (node.label[label_position_] != ch) return false;
    ++label_position_;
    return true;
  }
  for (u32 offset = node.child; offset != 0;) {
    const Node child = ReadNode(trie_, offset);
    if (child.label.empty() || u8(child.label[0]) > u8(ch)) break;
    if (child.label[0] == ch) {
      node_ = offset;
      label_position_ = 1;
      return true;
    }
    offset = child.sibling;
  }
  return false;
}

bool LexCursor::Lookup(std::string_view bytes) {
  return std::ranges::all_of(bytes, [this](char ch) { return LookupChar(ch); });
}

LexEntry LexCursor::GetFirstEntry() const {
  const Node node = ReadNode(trie_, node_);
  if (node.entries == 0 || label_position_ < node.label.size()) return {};
  return {trie_, node_, node.has_costs, node.entries};
}

ErrorCode KbLex::loadLex(const ResourceBundle& rsrc, LexKind kind) {
  FinishLex();
  if (size_t(kind) >= kLexFileNames.size()) return kBadKbData;
  const LexFileName& file = kLexFileNames[size_t(kind)];
  DetachedData data;
  const ErrorCode read = LoadSingleChunk(rsrc, file.short_name, FourCC(file.form), data);
  if (read.failed()) return Optional(read);

  ByteReader in = data.reader();
  in.Require(LexKind(in.U16()) == kind);
  in.Skip(sizeof(u16));
  const u32 part_count = in.U32();
  if (part_count == 0) return in.ok() ? kOk : kBadKbData;
  in.Skip(sizeof(u32));
  const Trie first = ReadPart(in);
  // Further parts are checked, but nothing looks into them.
  for (u32 part = 1; part < part_count && in.ok(); ++part) ReadPart(in);
  if (!in.ok()) return kBadKbData;
  data_ = std::move(data);
  trie_ = first;
  return kOk;
}

ErrorCode KbLex::InitLex(const ResourceBundle& rsrc, LexKind kind) {
  const ErrorCode result = loadLex(rsrc, kind);
  return kind == LexKind::kFullForms && !result.Is(Reason::kOutOfMemory) ? kOk : result;
}

LexEntry KbLex::Find(std::string_view key) const {
  LexCursor cursor = StartLookup();
  return cursor.Lookup(key) ? cursor.GetFirstEntry() : LexEntry();
}

}  // namespace kx::mosynt
