// Reads the three kinds of chunk that the blocks of a token rule file are made of.
#include "fe/normalise/tokentn/rule_data.h"

namespace kx::tokentn {
namespace {

constexpr size_t kReserved = sizeof(u16);
constexpr size_t kMinStringSize = sizeof(u16) + 1;
// The minimum sizes count the fields that a record has in every case. Here they are function,
// argument length, submatch and child count, 8 bytes; a module name or an argument comes on top.
// MakeRoom uses them to refuse a count that the chunk cannot hold before memory is taken for it.
constexpr size_t kMinNodeSize = 4 * sizeof(u16);
constexpr size_t kMinRuleSize = 6 * sizeof(u16);
constexpr size_t kMinPatternSize = 5 * sizeof(u16);
constexpr size_t kMinDomainSize = 6 * sizeof(u16);
constexpr int kMaxTreeDepth = 64;

ErrorCode Status(const ByteReader& in) { return in.ok() ? kOk : kFailure; }

// Only 1 sets the flag, whereas ReadRule takes any number but 0 for its two.
bool ReadFlag(ByteReader& in) { return in.U16() == 1; }

// A string is stored with both a length and a closing NUL, and the two must agree. The view points
// into the chunk, so the chunk's data must outlive whatever keeps the view.
std::string_view ReadTerminated(ByteReader& in, size_t length) {
  const std::string_view text = in.CString();
  in.Require(text.size() == length);
  return text;
}

std::string_view ReadString(ByteReader& in) { return ReadTerminated(in, in.U16()); }

// Makes `count` elements from `args`, if the chunk can hold that many.
template <class T, class... Args>
ErrorCode MakeRoom(ByteReader& in, size_t count, size_t min_size, Vector<T>& list, Args... args) {
  return in.RequireRoom(count, min_size) ? list.Resize(list.size() + count, args...) : kFailure;
}

// Fills the node `index`, and adds its children side by side.
ErrorCode ReadNode(ByteReader& in, u32 index, int depth, Vector<FunctionNode>& nodes) {
  FunctionNode node;
  if (const u16 id = in.U16(); id <= u16(Function::kIsExactToken)) node.function = Function(id);
  if (node.function == Function::kRuleModule) node.module = ReadString(in);
  // An argument of length 0 has no NUL after it, unlike an empty string read by ReadString.
  if (const u16 length = in.U16(); length > 0) node.argument = ReadTerminated(in, length);
  node.submatch = in.U16();
  node.child_count = u8(in.U16());
  node.first_child = u32(nodes.size());
  // The node is built apart and stored by index, because making room for children may move the
  // list. A root at 0 with two children gets them at 1 and 2; a child of node 1 then goes to 3, so
  // that siblings stay together.
  nodes[index] = node;

  in.Require(depth < kMaxTreeDepth);
  KX_TRY(MakeRoom(in, node.child_count, kMinNodeSize, nodes));
  for (u32 i = 0; i < node.child_count; ++i)
    KX_TRY(ReadNode(in, node.first_child + i, depth + 1, nodes));
  return kOk;
}

ErrorCode ReadTree(ByteReader& in, Vector<FunctionNode>& nodes, std::optional<u32>& root) {
  // The trees of a set share one list, so the root is the index of the slot that Emplace is about
  // to add.
  root = u32(nodes.size());
  KX_TRY(nodes.Emplace());
  return ReadNode(in, *root, 0, nodes);
}

ErrorCode ReadRule(ByteReader& in, ByteSpan names, Vector<FunctionNode>& nodes, TokenRule& rule) {
  in.Skip(kReserved);
  ByteReader name = ByteReader(names).At(in.U16());
  rule.name = name.CString().data();
  rule.pattern = in.U16();
  const bool has_check = in.U16() != 0;
  const bool has_expansion = in.U16() != 0;
  in.Skip(kReserved);
  KX_TRY(Status(in));
  // The name is read through a reader of its own, so a bad offset does not show in `in` and has to
  // be tested separately.
  if (!name.ok()) return kBeyondTable;
  if (has_check) KX_TRY(ReadTree(in, nodes, rule.check));
  return has_expansion ? ReadTree(in, nodes, rule.expansion) : kOk;
}

ErrorCode ReadPattern(ByteReader& in, Layout layout, ByteSpan area, RegexInstance& regex,
                      PatternEntry& entry) {
  const u32 offset = layout.wide_offsets ? in.U32() : in.U16();
  in.Skip(kReserved);
  entry.submatch_count = in.U16();
  in.Skip(kReserved);
  entry.trigger = Trigger(in.U16());
  KX_TRY(Status(in));
  return regex.LoadAt(area, offset, entry.pattern);
}

void ReadDomain(ByteReader& in, Layout layout, TnDomainEntry& domain) {
  const std::string_view text = in.Text(in.U16());
  for (std::string_view* name : {&domain.name, &domain.lookup_name}) {
    const u16 offset = in.U16();
    // Both names lie in one text: in "ab", NUL, "cd", the offsets 0 and 3 give "ab" and "cd". An
    // offset equal to the size gives an empty name.
    in.Require(offset <= text.size());
    *name = UpToNul(Slice(text, offset));
  }
  domain.stands_for_normal = ReadFlag(in);
  domain.is_normal = ReadFlag(in);
  domain.has_list = ReadFlag(in);
  if (domain.has_list) {
    in.Skip(kReserved);
    domain.list = in.U16();
  }
  // The pairs are read only to step over them and note that there are some; the compact layout has
  // no field for them.
  if (!layout.compact_domains) domain.has_pairs = !in.Array<u16>(2 * in.U16()).empty();
}

ErrorCode ReadPriorityList(ByteReader& in, Layout layout, Vector<TnTokenRef>& list) {
  const auto read_index = [&] { return layout.compact_domains ? u16{in.U8()} : in.U16(); };
  // Two single bytes are the smallest entry, that of the compact layout. The block of each
  // reference is filled in later, by LinkPriorityLists.
  KX_TRY(MakeRoom(in, in.U16(), 2 * sizeof(u8), list));
  for (TnTokenRef& ref : list) {
    ref.set_name = read_index();
    ref.rule = read_index();
  }
  return kOk;
}

}  // namespace

ErrorCode ReadRemaps(ByteReader in, Vector<TnRemapEntry>& remaps) {
  constexpr u16 kModeWithEntries = 0;
  if (in.U16() != kModeWithEntries) return kOk;
  for (u16 entries = in.U16(); entries > 0 && in.ok(); --entries) {
    TnRemapEntry remap;
    remap.target = ReadString(in);
    remap.domain.index = in.U16();
    remap.domain.block = in.U16();
    // Each tag becomes an entry of its own with the same target and domain, so 3 tags add 3
    // remaps. Testing the reader ends the loop early when the chunk runs out.
    for (u16 tags = in.U16(); tags > 0 && in.ok(); --tags) {
      remap.tag = ReadString(in);
      KX_TRY(remaps.Add(remap));
    }
  }
  return Status(in);
}

ErrorCode ReadRuleSet(ByteReader in, Layout layout, RegexInstance& regex, RuleSet& set) {
  set.name = ReadString(in);
  const u16 rule_count = in.U16();
  const u16 pattern_count = in.U16();
  const u32 names_size = in.U32();
  const u32 patterns_size = in.U32();
  const ByteSpan names = in.Bytes(names_size);
  in.Skip(in.U32());  // the spare area
  const ByteSpan patterns = in.Bytes(patterns_size);

  KX_TRY(MakeRoom(in, rule_count, kMinRuleSize, set.rules));
  for (TokenRule& rule : set.rules) {
    KX_TRY(ReadRule(in, names, set.nodes, rule));
    // The patterns are not read yet, so the count from the head of the chunk serves as the limit:
    // with 4 patterns, 0 to 3 pass.
    if (rule.pattern >= pattern_count) return kBeyondTable;
  }
  KX_TRY(MakeRoom(in, pattern_count, kMinPatternSize, set.patterns));
  for (PatternEntry& entry : set.patterns) KX_TRY(ReadPattern(in, layout, patterns, regex, entry));
  return kOk;
}

ErrorCode ReadDomainDefinitions(ByteReader in, Layout layout, DomainDefinitions& definitions) {
  definitions.identifier = ReadString(in);
  definitions.type = in.U16();
  const u16 domain_count = in.U16();
  KX_TRY(MakeRoom(in, in.U16(), kMinStringSize, definitions.set_names));
  for (std::string_view& name : definitions.set_names) name = ReadString(in);
  KX_TRY(MakeRoom(in, domain_count, kMinDomainSize, definitions.domains));
  for (TnDomainEntry& domain : definitions.domains) ReadDomain(in, layout, domain);
  KX_TRY(MakeRoom(in, in.U16(), sizeof(u16), definitions.lists, definitions.lists.heap()));
  for (Vector<TnTokenRef>& list : definitions.lists) KX_TRY(ReadPriorityList(in, layout, list));
  // ReadDomain returns no code, so a chunk that ended too soon is noticed here at the latest.
  return Status(in);
}

}  // namespace kx::tokentn
